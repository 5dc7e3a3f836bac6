// tarsel: turns a transistor-level SPICE deck of an IC's buffers into an
// IBIS 1.1 model file. The run itself is tarsel_main (run.cpp).
#include "base/fatal.h"
#include "exec/simulator.h"
#include "run/run.h"

int main(int argc, char** argv) {
  tarsel::adoptorphans();  // what a simulator leaves behind comes back to tarsel
  try {
    return tarsel::tarsel_main(argc, argv);
  } catch (const tarsel::fatal_error&) {
    return -1;
  }
}

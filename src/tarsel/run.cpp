// The run driver: see run.h.
#include "tarsel/run.h"

#include <cstdio>

int tarsel_main(int argc, char**) {
  if (argc < 2 || argc > 3) {
    std::fprintf(stderr, "Usage:   tarsel input_filename [output_filename]\n");
    return -1;
  }
  return 0;
}

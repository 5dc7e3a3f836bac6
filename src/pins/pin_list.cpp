// The pin list reader: see pin_list.h.
#include "pins/pin_list.h"

int addpinlist(FILE*, FILE*) { return 1; }

pin_entry& addpin(const char*, const char*) {
  pinstate.pins.emplace_back();
  return pinstate.pins.back();
}

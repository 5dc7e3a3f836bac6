// Pin lookups, registry, dump and cleanup: see pin_queries.h.
#include "pins/pin_queries.h"

#include <cstdio>

#include "tarsel/fatal.h"

pin_state pinstate;

pin_entry& getpin(const char* name) {
  for (auto& p : pinstate.pins)
    if (p.pin == name) return p;
  fatal();
}
pin_entry& findground() {
  for (auto& p : pinstate.pins)
    if (p.model_type == kGnd) return p;
  fatal();
}
pin_entry& findpower() {
  for (auto& p : pinstate.pins)
    if (p.model_type == kPower) return p;
  fatal();
}
int has_inpin(const pin_entry& pin) { return pin.inpin.empty() ? 0 : 1; }
int has_enable(const pin_entry& pin) { return pin.enable.empty() ? 0 : 1; }
int addmod(const char* name) {
  for (auto& m : pinstate.models)
    if (m == name) return 1;
  pinstate.models.emplace_back(name);
  return 0;
}
void printpinlist() {}
void pinclean() { pinstate.pins.clear(); }
void modclean() { pinstate.models.clear(); }

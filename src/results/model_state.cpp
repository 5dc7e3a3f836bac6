// The results' run-wide state: see model_state.h.
#include "results/model_state.h"

namespace tarsel {

model_state modelstate;

void startreads(const pin_entry* power) {
  modelstate = model_state{};
  modelstate.power_pin = power;
}

}  // namespace tarsel

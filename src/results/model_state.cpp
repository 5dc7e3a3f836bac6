// The results' run-wide state: see model_state.h.
#include "results/model_state.h"

namespace tarsel {

model_state modelstate;

void startreads(const pin_entry* power, const pin_entry* clamp_rail) {
  modelstate = model_state{};
  modelstate.power_pin = power;
  modelstate.clamp_rail = clamp_rail;
}

}  // namespace tarsel

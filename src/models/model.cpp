// The model driver: see model.h.
#include "models/model.h"

#include "models/dc_decks.h"
#include "models/iv_tables.h"
#include "models/model_state.h"
#include "models/ramp.h"
#include "pins/pin_queries.h"

void addmodels(FILE* out, int technology) {
  for (auto& p : pinstate.pins)
    if (p.model_type < kPower) makemodel(p, out, technology);
}

void makemodel(pin_entry& pin, FILE* out, int technology) {
  if (addmod(pin.model_name.c_str()) || pin.no_model) return;
  (void)out;
  (void)technology;
}

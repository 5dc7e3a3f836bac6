// The transistor-circuit side of the self-check: the body of a check deck,
// which drives the buffer's input with one edge, as the V-T table decks do
// (the same supply, enable, pulse and held-input cards, plan/edge_decks.h),
// and puts a check load on its pad in place of their 50-ohm load.
#pragma once

#include <cstdio>

#include "base/corner.h"
#include "self_check/check_loads.h"
#include "pins/pin_entry.h"
#include "plan/deck_state.h"

namespace tarsel {

// The deck body of one check job: the edge's drive, the load's cards, the
// transient analysis printed every thousandth of the run, the pad's print
// line.
void checkbody(FILE* deck, const model_frame& f, const pin_entry& model_pin, corner c,
               bool rising, chk_load load);

}  // namespace tarsel

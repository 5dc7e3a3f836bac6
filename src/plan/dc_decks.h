// The twelve DC sweep decks of a model: their bodies.
#pragma once

#include <cstddef>
#include <cstdio>

#include "pins/pin_entry.h"

#include "base/corner.h"
#include "plan/deck_state.h"
#include "plan/job_kind.h"

namespace tarsel {

// Writes the body of one DC deck (sources, .DC and .PRINT lines) of a DC
// kind: gnd_clamp, pulldown, power_clamp or pullup.
void dcbody(FILE* deck, const model_frame& f, const pin_entry& model_pin, job_kind kind,
            corner c);

// The table's deck body of the four DC kinds: dcbody.
void dcjobbody(FILE* deck, const model_frame& f, const pin_entry& model_pin,
               const deck_facts& kind, corner c);

// Most points the .DC line of a DC kind's deck can make a simulator print:
// its steps from start to stop, one more for a stop point reached by
// rounding.
std::size_t sweeppoints(const model_frame& f, job_kind kind, corner c);

}  // namespace tarsel

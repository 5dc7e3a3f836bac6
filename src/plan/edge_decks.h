// The transient decks: the bodies of the six [Ramp] decks and of the
// twelve V-T table decks of an IBIS 2.1 file.
#pragma once

#include <cstdio>

#include "base/corner.h"
#include "pins/pin_entry.h"
#include "plan/deck_state.h"
#include "plan/job_kind.h"

namespace tarsel {

// How often a transient deck prints: every hundredth of the run for a
// [Ramp] deck, every thousandth for a V-T table deck.
enum class edge_steps { ramp, waveform };

// Writes the body of one [Ramp] deck: the load against the edge (to ground
// for a rising, to the supply for a falling one; an open-drain model's both
// edges into the supply).
void rampbody(FILE* deck, const model_frame& f, const pin_entry& model_pin, corner c, bool rising,
              double fine_step = 0);

// Writes the body of one transient deck: the input edge that makes the
// model pin rise or fall, its 50-ohm load to ground or to the supply, the
// analysis and the print line.
void edgebody(FILE* deck, const model_frame& f, const pin_entry& model_pin, corner c, bool rising,
              load_return load, edge_steps steps, double fine_step = 0);

// The parts of edgebody that a deck with another load (the self-check's)
// shares: every source but the load (supply, enable, the input pulse, the
// held inputs), and the transient analysis with the pad's print line.
void edgedrive(FILE* deck, const model_frame& f, const pin_entry& model_pin, corner c, bool rising);
// max_step (s), when above 0, bounds the simulator's own time step (the
// fourth field of the .TRAN line); without it the print step does.
// fine_step (s), when above 0, is the print step and the bound of the
// simulator's step both (an edge rerun finer, ibis/edge_refine.h).
void edgeanalysis(FILE* deck, const pin_entry& model_pin, edge_steps steps, double max_step = 0,
                  double fine_step = 0);

// The table's deck bodies of the transient kinds: rampbody for the two
// [Ramp] kinds, for the four V-T kinds (IBIS 2.1) edgebody with the
// kind's edge and load, printing ten times as often.
void rampjobbody(FILE* deck, const model_frame& f, const pin_entry& model_pin,
                 const deck_facts& kind, corner c);
void vtjobbody(FILE* deck, const model_frame& f, const pin_entry& model_pin,
               const deck_facts& kind, corner c);

}  // namespace tarsel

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

// The transistor reference is never the simulation a table came from: its
// own analysis bounds the simulator's time step by a step fine for the
// model's edge, refstep(), and tightens the simulator's relative
// tolerance to kChkRefReltol (from SPICE's 1e-3).
inline constexpr double kChkRefReltol = 1e-4;
// The reference's maximum time step (s): the model's fastest [Ramp] 20 %-80 %
// time at the corner over kChkRefStepsPerEdge, at most the run's print
// step (a thousandth of the run) and at least kChkRefShortestStep.
inline constexpr double kChkRefStepsPerEdge = 200;
inline constexpr double kChkRefShortestStep = 0.25e-12;
double refstep(double ramp_dt_rise, double ramp_dt_fall, double run_time);

// The deck body of one check job: the edge's drive, the load's cards, the
// relative tolerance reltol (none at 0: the simulator's own), the transient
// analysis printed every thousandth of the run with max_step (s) as its
// largest time step, the pad's print line.
void checkbody(FILE* deck, const model_frame& f, const pin_entry& model_pin, corner c,
               bool rising, chk_load load, chk_line line, double max_step,
               double reltol = kChkRefReltol);

}  // namespace tarsel

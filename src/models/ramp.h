// The [Ramp] section: the bodies of its six transient decks (and of the
// V-T table decks), their reads and the dV/dt lines.
#pragma once

#include <cstdio>

#include "base/corner.h"
#include "models/job_kinds.h"
#include "pins/pin_entry.h"

// How often a transient deck prints: every hundredth of the run for a
// [Ramp] deck, every thousandth for a V-T table deck.
enum class edge_steps { ramp, waveform };

// Writes the body of one [Ramp] deck: the load against the edge (to ground
// for a rising, to the supply for a falling one; an open-drain model's both
// edges into the supply).
void rampbody(FILE* deck, const model_frame& f, const pin_entry& model_pin, corner c, int rising);

// Writes the body of one transient deck: the input edge that makes the
// model pin rise (rising 1) or fall, its 50-ohm load to ground or to the
// supply (kGroundFixture, kSupplyFixture), the analysis and the print line.
void edgebody(FILE* deck, const model_frame& f, const pin_entry& model_pin, corner c, int rising,
              int fixture, edge_steps steps);

// The table's deck body and reader of the two [Ramp] kinds: rampbody, and
// getrampdata raising the corner's modelstate.ramp_aborted.
void rampjobbody(FILE* deck, const model_frame& f, const pin_entry& model_pin, job_kind kind,
                 corner c);
void readrampjob(job_kind kind, corner c, int& aborted);

// The section around the jobs: its head before the rising jobs, the
// dV/dt_r line after them, the dV/dt_f line and the closing line after the
// falling ones.
void ramphead(FILE* out, const pin_entry& model_pin);
void risingline(FILE* out, const pin_entry& model_pin);
void fallingline(FILE* out, const pin_entry& model_pin);

// Writes the dV/dt_r (rising 1) or dV/dt_f line from modelstate.ramp_results,
// NA in each column whose job is aborted.
void ramplines(FILE* out, int rising, const per_corner<int>& aborted);

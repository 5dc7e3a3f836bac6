// The [Ramp] section: six transient jobs and the dV/dt lines.
#pragma once

#include <cstdio>

#include "pins/pin_entry.h"

// How often a transient deck prints: every hundredth of the run for a
// [Ramp] deck, every thousandth for a V-T table deck.
enum class edge_steps { ramp, waveform };

// Writes the body of one [Ramp] deck: the load against the edge (to ground
// for a rising, to the supply for a falling one; an open-drain model's both
// edges into the supply).
void rampbody(FILE* deck, const pin_entry& model_pin, int corner, int rising);

// Writes the body of one transient deck: the input edge that makes the
// model pin rise (rising 1) or fall, its 50-ohm load to ground or to the
// supply (kGroundFixture, kSupplyFixture), the analysis and the print line.
void edgebody(FILE* deck, const pin_entry& model_pin, int corner, int rising, int fixture,
              edge_steps steps);

// Runs the rising and falling jobs and writes [Ramp] (driving models only).
void rampsection(const pin_entry& model_pin, FILE* out);

// Writes the dV/dt_r (rising 1) or dV/dt_f line from modelstate.ramp_results,
// NA in each column whose job is aborted (aborted indexed by corner - 1).
void ramplines(FILE* out, int rising, const int aborted[3]);

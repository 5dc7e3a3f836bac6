// The [Ramp] section: six transient jobs and the dV/dt lines.
#pragma once

#include <cstdio>

#include "pins/pin_entry.h"

// The load of the [Ramp] decks (kGroundFixture or kSupplyFixture): against
// the edge, to ground for a rising and to the supply for a falling one; an
// open-drain model's both edges into the supply.
int rampfixture(const pin_entry& model_pin, int rising);

// Writes the body of one [Ramp] deck: edgebody into rampfixture's load.
void rampbody(FILE* deck, const pin_entry& model_pin, int corner, int rising);

// Writes the body of one transient deck: the input edge that makes the
// model pin rise (rising 1) or fall, its 50-ohm load to ground or to the
// supply (fixture), the analysis and the print line.
void edgebody(FILE* deck, const pin_entry& model_pin, int corner, int rising, int fixture);

// Runs the rising and falling jobs and writes [Ramp] (driving models only).
void rampsection(const pin_entry& model_pin, FILE* out);

// Writes the dV/dt_r (rising 1) or dV/dt_f line from modelstate.ramp_results,
// NA in each column whose job is aborted (aborted indexed by corner - 1).
void ramplines(FILE* out, int rising, const int aborted[3]);

// The [Ramp] section: six transient jobs and the dV/dt lines.
#pragma once

#include <cstdio>

#include "pins/pin_entry.h"

// Writes the body of one transient deck.
void rampbody(FILE* deck, const pin_entry& model_pin, int corner, int rising);

// Runs the rising and falling jobs and writes [Ramp] (driving models only).
void rampsection(const pin_entry& model_pin, FILE* out);

// Writes the dV/dt_r (rising 1) or dV/dt_f line from modelstate.ramp_results,
// NA in each column whose job is aborted (aborted indexed by corner - 1).
void ramplines(FILE* out, int rising, const int aborted[3]);

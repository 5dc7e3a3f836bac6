// The [Ramp] section: six transient jobs and the dV/dt lines.
#pragma once

#include <cstdio>

#include "pins/pin_entry.h"

// Writes the body of one transient deck.
void rampbody(FILE* deck, const pin_entry& model_pin, int corner, int rising);

// Runs the rising and falling jobs and writes [Ramp] (driving models only).
void rampsection(const pin_entry& model_pin, FILE* out, int technology);

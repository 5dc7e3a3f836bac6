// The IBIS 2.1 waveform tables of a driving model: their transient jobs and
// the [Rising Waveform] and [Falling Waveform] tables into 50 ohm to ground
// and to the supply.
#pragma once

#include <cstdio>

#include "pins/pin_entry.h"

// For an IBIS 2.1 file, after [Ramp]: for each edge (rising, falling) and
// each load that suits the model (50 ohm to ground, 50 ohm to the supply;
// Open_drain: the supply alone), runs the three corners' jobs and writes the
// table. Writes nothing for an IBIS 1.1 file or a model that does not drive
// its pin.
void waveformsection(const pin_entry& model_pin, FILE* out);

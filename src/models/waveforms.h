// The IBIS 2.1 waveform tables of a driving model: the transient jobs they
// need beyond the [Ramp] jobs, and the [Rising Waveform] and [Falling
// Waveform] tables into 50 ohm to ground and to the supply.
#pragma once

#include <cstdio>

#include "pins/pin_entry.h"

// For an IBIS 2.1 file, after [Ramp] (whose jobs left their waveforms in
// modelstate.waves): runs the rising edge into the supply load and the
// falling edge into the ground load at the three corners (Open_drain: none,
// both its [Ramp] edges already run into the supply), then writes a rising
// and a falling table for each load that suits the model. Writes nothing
// for an IBIS 1.1 file or a model that does not drive its pin.
void waveformsection(const pin_entry& model_pin, FILE* out);

// Assembly of the four I-V tables from the read-back DC sweeps.
#pragma once

#include <cstdio>

#include "pins/pin_entry.h"

namespace tarsel {

void pulldowntable(FILE* out, const pin_entry& model_pin);   // [Pulldown]
void gndclamptable(FILE* out, const pin_entry& model_pin);   // presence test, [GND_clamp]
void pulluptable(FILE* out, const pin_entry& model_pin);     // [Pullup]
void powerclamptable(FILE* out, const pin_entry& model_pin); // presence test, [POWER_clamp]

}  // namespace tarsel

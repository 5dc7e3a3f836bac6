// Assembly of the four I-V tables from the read-back DC sweeps.
#pragma once

#include <cstdio>

#include "pins/pin_entry.h"

namespace tarsel {

struct model_build;

// Each writes its table from m's DC results and abort flags, into
// m.iv_table first (the result checks read it there).

void pulldowntable(FILE* out, const pin_entry& model_pin, model_build& m);   // [Pulldown]
void gndclamptable(FILE* out, const pin_entry& model_pin, model_build& m);   // presence test, [GND_clamp]
void pulluptable(FILE* out, const pin_entry& model_pin, model_build& m);     // [Pullup]
void powerclamptable(FILE* out, const pin_entry& model_pin, model_build& m); // presence test, [POWER_clamp]

}  // namespace tarsel

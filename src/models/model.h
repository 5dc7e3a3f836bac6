// The model driver: one [Model] section per model name.
#pragma once

#include <cstdio>

#include "pins/pin_entry.h"

// Writes one [Model] section per model name, from the first pin using it,
// running the model's simulator jobs; POWER, GND and NC pins have none.
void addmodels(FILE* out);
// Builds the model of one pin, unless its name was built already or the
// pin says NoModel.
void makemodel(pin_entry& pin, FILE* out);

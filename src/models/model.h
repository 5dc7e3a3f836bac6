// The model driver: one [Model] section per model name.
#pragma once

#include <sys/types.h>

#include <cstdio>

#include "pins/pin_entry.h"

// Writes one [Model] section per model name, from the first pin using it,
// running the model's simulator jobs; POWER, GND and NC pins have none.
void addmodels(FILE* out);
// Builds the model of one pin, unless its name was built already or the
// pin says NoModel.
void makemodel(pin_entry& pin, FILE* out);
// Where the netlist starts in the run's first deck (the first model's
// first job), 0 when the run builds no model.
off_t firstnetlistoffset();

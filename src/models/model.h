// The model driver: one [Model] section per model name.
#pragma once

#include <cstdio>

#include "pins/pin_entry.h"

void addmodels(FILE* out, int technology);
void makemodel(pin_entry& pin, FILE* out, int technology);

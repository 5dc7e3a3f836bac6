// The twelve DC sweep jobs of a model: deck bodies, runs and reads.
#pragma once

#include <cstdio>

#include "pins/pin_entry.h"

enum dc_curve : int { kGndClamp = 0, kPulldown = 1, kPowerClamp = 2, kPullup = 3 };

// Writes the body of one DC deck (sources, .DC and .PRINT lines).
void dcbody(FILE* deck, const pin_entry& model_pin, dc_curve curve, int corner);

// Runs the three jobs (typ, min, max) of one curve and reads them back.
void rundccurve(const pin_entry& model_pin, int technology, dc_curve curve);

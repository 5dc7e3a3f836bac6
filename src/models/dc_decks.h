// The twelve DC sweep jobs of a model: deck bodies and reads.
#pragma once

#include <cstdio>

#include "pins/pin_entry.h"

#include "base/corner.h"
#include "models/job_kinds.h"

// The four DC curves, numbered as their rows of the table of curves.
enum dc_curve : int { kGndClamp = 0, kPulldown = 1, kPowerClamp = 2, kPullup = 3 };

// Writes the body of one DC deck (sources, .DC and .PRINT lines).
void dcbody(FILE* deck, const model_frame& f, const pin_entry& model_pin, dc_curve curve,
            corner c);

// The table's deck body and reader of the four DC kinds: dcbody, and
// getspicedata with the arguments of the curve and corner, raising the
// curve's abort flag of the corner (in modelstate).
void dcjobbody(FILE* deck, const model_frame& f, const pin_entry& model_pin, job_kind kind,
               corner c);
void readdcjob(job_kind kind, corner c, int& aborted);

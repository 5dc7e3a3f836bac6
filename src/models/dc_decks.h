// The twelve DC sweep jobs of a model: deck bodies, runs and reads.
#pragma once

#include <cstdio>

#include "pins/pin_entry.h"

enum dc_curve : int { kGndClamp = 0, kPulldown = 1, kPowerClamp = 2, kPullup = 3 };

// Writes the body of one DC deck (sources, .DC and .PRINT lines).
void dcbody(FILE* deck, const pin_entry& model_pin, dc_curve curve, int corner);

// Sets forceto of every driving buffer's control pins as the clamp decks
// hold them: enable pins at their disabling level, input pins at 0.0 V.
void markinputs();

// Runs the three jobs (typ, min, max) of one curve and reads them back.
void rundccurve(const pin_entry& model_pin, dc_curve curve);

// What one DC job hands to the job frame and to getspicedata: its prefix,
// the message when its deck cannot be created, the reader's arguments and
// the abort flag it raises (in modelstate).
struct dc_job {
  const char* prefix;
  const char* deck_fail_fmt;
  int row;
  int first_run;
  int supply_relative;
  int save_as;
  int* aborted;
};
dc_job dcjob(dc_curve curve, int corner);

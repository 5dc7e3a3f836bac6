// The twelve DC sweep jobs of a model: deck bodies, runs and reads.
#pragma once

#include <cstdio>

#include "pins/pin_entry.h"

enum dc_curve : int { kGndClamp = 0, kPulldown = 1, kPowerClamp = 2, kPullup = 3 };

// Writes the body of one DC deck (sources, .DC and .PRINT lines).
void dcbody(FILE* deck, const pin_entry& model_pin, dc_curve curve, int corner);

// Runs the three jobs (typ, min, max) of one curve and reads them back.
void rundccurve(const pin_entry& model_pin, int technology, dc_curve curve);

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

// ---- levels shared by the DC and transient decks

// Supply of a corner (kTyp, kMin, kMax) from the POWER pin.
float cornersupply(const pin_entry& power, int corner);

// Driving levels of a buffer's control pins. A non-zero polarity means an
// inverting input pin or an active-low enable pin.
inline float pulldownlevel(const pin_entry& in) { return in.polarity ? in.vih : in.vil; }
inline float pulluplevel(const pin_entry& in) { return in.polarity ? in.vil : in.vih; }
inline float enablinglevel(const pin_entry& en) { return en.polarity ? en.vil : en.vih; }
inline float disablinglevel(const pin_entry& en) { return en.polarity ? en.vih : en.vil; }

// The model's input pin (Output, I/O, 3-state, Open_drain) and enable pin
// (when the model pin names one), or nullptr.
pin_entry* modelinput(const pin_entry& model_pin);

// 1 when the pin sits on the ground pin's node: such an input is held by the
// ground itself, and a source from ground to ground would short the deck.
int ongroundnode(const pin_entry& pin);
pin_entry* modelenable(const pin_entry& model_pin);

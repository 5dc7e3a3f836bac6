// The AC decks of a measured C_comp: the jobs of a model (one per state,
// pad level and corner) and the body of each deck: the pad driven by a
// small AC source on a DC level, the buffer off or driven, the other inputs
// held as in the DC decks, the AC analysis at 10 MHz, 100 MHz and 1 GHz.
#pragma once

#include <cstdio>
#include <string>
#include <vector>

#include "models/ac_reader.h"
#include "pins/pin_entry.h"

// What the buffer does while its pad is measured. A buffer that can be
// turned off is measured off: Input and the enabled buffers (I/O, 3-state)
// with the enable at its disabling level, Open_drain released (its input at
// the level that would drive a push-pull output high). An Output cannot be
// turned off and is measured in each driven state.
enum class ac_state { off, released, driven_low, driven_high };

// The pad's DC levels: 0, 25, 50, 75 and 100 % of the corner's supply.
inline constexpr int kAcLevels = 5;
// The printed frequencies (Hz); C_comp is read at the middle one, the other
// two tell whether the pad is a capacitor there.
inline constexpr double kAcFrequencies[3] = {10e6, 100e6, 1e9};
inline constexpr int kAcMeasured = 1;  // index of 100 MHz

// One AC job of a model.
struct ac_job {
  std::string prefix;  // state letter, level digit, corner letter: "c0t", "l4x", ...
  ac_state state;
  int level;   // 0 .. kAcLevels - 1
  int corner;  // kTyp, kMin, kMax
};

// The states a buffer type is measured in (none for POWER, GND, NC).
std::vector<ac_state> acstates(int model_type);

// The AC jobs of a buffer type: corner by corner (typ first), state by
// state, level by level. The job's files are its prefix and the pin name,
// as for the DC and transient jobs.
std::vector<ac_job> acjobs(int model_type);

// The pad's DC level of a job (V), from the corner's supply.
double aclevel(const ac_job& job);

// The form of the printed current the decks ask for, for the reader.
inline constexpr ac_form kAcPrintForm = ac_form::rectangular;

// Writes the body of one AC deck (sources, .AC and .PRINT lines). The
// printed quantity is the complex current of VOUTTSL: with the 1 V AC
// source, the pad's admittance is its negative.
void acbody(FILE* deck, const pin_entry& model_pin, const ac_job& job);

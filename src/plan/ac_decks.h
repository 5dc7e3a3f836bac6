// The AC decks of a measured C_comp: what each AC kind of job measures (the
// buffer's state and the pad's DC level) and the body of its deck: the pad
// driven by a small AC source on a DC level, the buffer off or driven, the
// other inputs held as in the DC decks, the AC analysis at 10 MHz, 100 MHz
// and 1 GHz.
#pragma once

#include <cstdio>

#include "base/corner.h"
#include "pins/pin_entry.h"
#include "plan/deck_state.h"
#include "plan/job_kind.h"

namespace tarsel {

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

// What one AC job measures.
struct ac_job {
  ac_state state;
  int level;  // 0 .. kAcLevels - 1
};

// What an AC kind measures: the twenty AC kinds are five levels of each
// state, in the order of ac_state.
constexpr ac_job acjob(job_kind kind) {
  const int i = static_cast<int>(kind) - static_cast<int>(job_kind::ac_off_0);
  return {static_cast<ac_state>(i / kAcLevels), i % kAcLevels};
}

// The pad's DC level of a job at a corner (V), from the corner's supply.
double aclevel(const model_frame& f, const ac_job& job, corner c);

// Writes the body of one AC deck (sources, .AC and .PRINT lines). The
// printed quantity is the complex current of VOUTTSL: with the 1 V AC
// source, the pad's admittance is its negative.
void acbody(FILE* deck, const model_frame& f, const pin_entry& model_pin, const ac_job& job,
            corner c);
// The table's deck body of the AC kinds.
void acjobbody(FILE* deck, const model_frame& f, const pin_entry& model_pin,
               const deck_facts& kind, corner c);

}  // namespace tarsel

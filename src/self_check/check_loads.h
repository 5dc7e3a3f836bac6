// The loads the self-check runs both circuits on, and the cards that put
// one on the pad. The transistor deck and the behavioural deck write the
// load with the same cards, so the two see one circuit.
#pragma once

#include <cstdio>

namespace tarsel {

// The two IBIS fixtures and a load that neither is: a 50 ohm lossless line
// of 1 ns into 5 pF, whose open end reflects the edge back to the pad.
enum class chk_load : int { ground = 0, supply = 1, line = 2 };
inline constexpr int kChkLoads = 3;

inline constexpr double kChkFixtureOhm = 50;
inline constexpr double kChkLineOhm = 50;
inline constexpr double kChkLineDelay = 1e-9;  // s
inline constexpr double kChkLineCap = 5e-12;   // F

// "50 ohm to ground", "50 ohm to supply", "1 ns line into 5 pF".
const char* loadname(chk_load load);
// "ground", "supply", "line": the load's short name in CSV rows.
const char* loadkey(chk_load load);

// Whether a model gets a check load: an Open_drain model, which only sinks,
// gets the fixture to the supply alone (into ground it never leaves 0 V,
// and nothing pulls the line up).
inline bool loadsuits(chk_load load, bool open_drain) {
  return !open_drain || load == chk_load::supply;
}

// Writes the load's cards between the pad node and the ground node (the
// supply node for the fixture to the supply).
void loadcards(FILE* deck, chk_load load, const char* pad, const char* ground,
               const char* supply);

}  // namespace tarsel

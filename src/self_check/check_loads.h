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

// How the line is written. ngspice's lossless line (T) sets a breakpoint
// wherever the wave it sends on bends; by default (REL=1) on a slowly
// settling tail it keeps setting them ever closer until the run stops
// ("Timestep too small"). With REL=2 it sets fewer and completes (the
// figures of runs that completed before move by less than 0.1 %). The
// other model, a lossless LTRA line of the same impedance and delay, is
// the retry of a transistor job that still stops.
enum class chk_line : int { tline = 0, ltra = 1 };
// "T line (REL=2)", "LTRA line": how the page names the line model.
const char* linename(chk_line line);

// Writes the load's cards between the pad node and the ground node (the
// supply node for the fixture to the supply); the line as line says.
void loadcards(FILE* deck, chk_load load, const char* pad, const char* ground,
               const char* supply, chk_line line = chk_line::tline);

}  // namespace tarsel

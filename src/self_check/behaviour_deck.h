// The behavioural circuit of one IBIS model: the deck (chk*.spi) that
// re-simulates the model tarsel wrote, from the file's data alone, for one
// corner, edge and check load. It runs in ngspice as it is
// (`ngspice -b chkNAME.spi`).
#pragma once

#include <cstdio>
#include <string>
#include <vector>

#include "self_check/check_loads.h"
#include "self_check/ibis_model.h"

namespace tarsel {

// How far the pullup (ku) and the pulldown (kd) are switched on over an
// edge: 0 off, 1 fully on as in its I-V table.
struct chk_switching {
  bool from_waveforms = false;  // false: a linear switching over the [Ramp] time
  bool clamped = false;         // a solved value lay beyond [kChkKLow, kChkKHigh]
  std::vector<double> t;        // s, strictly increasing; held outside
  std::vector<double> ku, kd;   // at each time
};

// The switching of an edge. With V-T tables of the edge (as many as the
// model has switched I-V tables, two for a push-pull buffer), ku and kd
// solve, on the union of the tables' times, the current balance at the pad
// for every table at once:
//   ku Ipu(Vcc - V) + kd Ipd(V) = (Vfix - V) / R - Igc(V) - Ipc(Vcc - V) - C_comp dV/dt
// (least squares when there are more tables than unknowns; a singular
// moment keeps the values before it). While every table's waveform is
// still within kChkPinBand of its swing of its first level, ku and kd are
// the settled state before the edge (pinned, not solved: a balance of
// nearly equal currents there can give any value, -335 for one shared
// cell). After it each is kept within [kChkKLow, kChkKHigh] (the shared
// cells' tables solve within -1.3 and 1.6) and ends as solved: a table's
// last rows may lie on a tail still settling, whose driver is not yet
// fully on, and the pad of a 50 ohm fixture barely shows the difference
// that fully on would make to a lighter load. Without them, ku and kd change
// linearly over the time [Ramp] gives for the full swing (its 20 %-80 %
// time / 0.6), from 0 s; with neither, the edge is a step at 0 s.
inline constexpr double kChkPinBand = 0.005;
inline constexpr double kChkKLow = -1.5, kChkKHigh = 2.5;
chk_switching switching(const chk_model& m, chk_corner corner, bool rising);

// The pad voltages (V) the model's I-V tables hold at a corner: the
// stretch both switched tables present cover (the pullup's voltages
// counted down from the supply), -Vcc to 2 Vcc as tarsel writes them.
// Beyond it the behavioural circuit's pwl() sources extrapolate their end
// segments. (A clamp table covers only its own side of the range, and
// beyond it carries on flat.)
struct chk_range {
  bool known = false;  // false: the model has no I-V table
  double lo = 0, hi = 0;
};
chk_range tablerange(const chk_model& m, chk_corner corner);

// Writes the deck: title, supply, the I-V tables as B-sources on the pad
// (table voltages of the pullup and POWER clamp relative to the supply),
// C_comp, the switching sources, the load (its line as line says), a
// transient run of run_time seconds printed every thousandth of it (its
// time step at most max_step seconds, when above 0: the transistor
// reference's), the print line and .END. The pad node is "pad".
void behaviourdeck(FILE* deck, const chk_model& m, chk_corner corner, bool rising,
                   chk_load load, double run_time, chk_line line = chk_line::tline,
                   double max_step = 0);

// Where the behavioural pad leaves its tables' voltages (range) by more
// than a hundredth of their span: "" when it never does, else
// "behavioural circuit left its tables: 28.8 V at 0.1 ns" (the first such
// moment).
std::string lefttables(const std::vector<double>& t, const std::vector<double>& v,
                       const chk_range& range);

}  // namespace tarsel

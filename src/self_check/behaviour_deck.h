// The behavioural circuit of one IBIS model: the deck (chk*.spi) that
// re-simulates the model tarsel wrote, from the file's data alone, for one
// corner, edge and check load. It runs in ngspice as it is
// (`ngspice -b chkNAME.spi`).
#pragma once

#include <cstdio>
#include <vector>

#include "self_check/check_loads.h"
#include "self_check/ibis_model.h"

namespace tarsel {

// How far the pullup (ku) and the pulldown (kd) are switched on over an
// edge: 0 off, 1 fully on as in its I-V table.
struct chk_switching {
  bool from_waveforms = false;  // false: a linear switching over the [Ramp] time
  std::vector<double> t;        // s, strictly increasing; held outside
  std::vector<double> ku, kd;   // at each time
};

// The switching of an edge. With V-T tables of the edge (as many as the
// model has switched I-V tables, two for a push-pull buffer), ku and kd
// solve, on the union of the tables' times, the current balance at the pad
// for every table at once:
//   ku Ipu(Vcc - V) + kd Ipd(V) = (Vfix - V) / R - Igc(V) - Ipc(Vcc - V) - C_comp dV/dt
// (least squares when there are more tables than unknowns; a singular
// moment keeps the values before it). Without them, ku and kd change
// linearly over the time [Ramp] gives for the full swing (its 20 %-80 %
// time / 0.6), from 0 s; with neither, the edge is a step at 0 s.
chk_switching switching(const chk_model& m, chk_corner corner, bool rising);

// Writes the deck: title, supply, the I-V tables as B-sources on the pad
// (table voltages of the pullup and POWER clamp relative to the supply),
// C_comp, the switching sources, the load, a transient run of run_time
// seconds printed every thousandth of it, the print line and .END. The pad
// node is "pad".
void behaviourdeck(FILE* deck, const chk_model& m, chk_corner corner, bool rising,
                   chk_load load, double run_time);

}  // namespace tarsel

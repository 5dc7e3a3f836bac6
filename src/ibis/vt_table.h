// IBIS 2.1 V-T tables ([Rising Waveform], [Falling Waveform]): the choice of
// at most 100 rows from the waveforms a transient simulator printed for the
// typical, minimum and maximum corners, and the writer of one table.
#pragma once

#include <array>
#include <cstdio>
#include <vector>

#include "results/model_state.h"

namespace tarsel {

// IBIS 2.1 allows at most 100 rows in a waveform table.
inline constexpr int kVtMaxRows = 100;
// Linear interpolation between the rows stays this close to every simulated
// point, as a fraction of the corner's swing (its highest minus its lowest
// voltage).
inline constexpr double kVtTolerance = 0.005;
// Resolution of the printed numbers: voltages to 0.1 mV, times to 1 fs. An
// error below half a printed voltage step needs no row, and rows stand at
// least two time steps apart so that their printed times always increase.
inline constexpr double kVtVoltStep = 1e-4;
inline constexpr double kVtTimeStep = 1e-15;
// Largest time (s) and voltage (V) a sample may have: no edge runs that long
// and no pad sees such a voltage, and a row must stay within 80 characters
// (at 0.1 s, "100000000.000000nS", a row is 60 characters long).
inline constexpr double kVtTimeLimit = 0.1;
inline constexpr double kVtVoltLimit = 1e5;

// One table row: time and the voltage of each corner (typ, min, max).
struct vt_row {
  double t = 0;
  std::array<double, 3> v{};  // NaN in a column that is not present
};

// The rows of one table and how well they follow the simulated waveforms.
struct vt_table {
  bool usable = false;            // false: no typical waveform, the table is left out
  std::array<bool, 3> present{};  // columns with data (typ, min, max); the others print NA
  std::vector<vt_row> rows;       // strictly increasing times, first and last samples included
  double max_error = 0;           // worst interpolation error, fraction of its column's swing
  bool within = true;             // false: kVtMaxRows rows could not meet kVtTolerance
};

// Picks the rows for the three waveforms (indexed typ, min, max). The rows
// share one time column taken from the union of the sample times: the first
// and last times, and between them few enough rows to keep linear
// interpolation within 0.15 % of each column's swing (or half a printed
// voltage step, if larger) at every sample time; when kVtMaxRows rows
// cannot do that, within kVtTolerance. When kVtMaxRows rows cannot do that
// either, they are placed for the smallest error found and within is false
// (max_error says how far off, for a warning). When those rows move a
// column's 20 %, 50 % or 80 % crossing by more than 0.2 % of its 20 %-80 %
// time (a slow tail), the rows are placed again around key rows on the
// samples either side of each crossing, so the table's edge times are the
// waveform's.
// A column's voltage at a row is the linear interpolation of its own
// samples, held at its first or last value outside its time span.
//
// Samples with a non-finite time or voltage, a time or voltage beyond
// kVtTimeLimit or kVtVoltLimit, or a time below the one before, are passed
// over; at a repeated time the last sample counts. A column whose
// job is present but has no usable sample is treated as failed. A flat
// waveform gives its first and last rows only, a single sample one row.
// Cost: O(points log points).
vt_table vtrows(const std::array<vt_wave, 3>& waves);

// The test load of a table.
struct vt_fixture {
  double r = 50;              // R_fixture, ohm
  std::array<double, 3> v{};  // V_fixture, V_fixture_min, V_fixture_max (V)
};

// Writes [Rising Waveform] (rising set) or [Falling Waveform] with the
// fixture's lines and the table's rows; NA in each column that is not
// present. Writes nothing for a table that is not usable.
void writevttable(FILE* out, bool rising, const vt_fixture& fixture, const vt_table& table);

}  // namespace tarsel

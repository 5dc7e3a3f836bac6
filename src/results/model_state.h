// The results' value types (a model's DC results, one DC job's reading,
// transient samples, waveforms and ramp levels) and the readers' own state
// while they read a model's jobs (its supplies, the waveform being read,
// the simulator's words shown).
#pragma once

#include <array>
#include <cstddef>
#include <cstdio>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "base/corner.h"
#include "pins/pin_entry.h"
#include "plan/deck_state.h"

namespace tarsel {

// A DC sweep or a waveform: row 0 the swept voltage (or the time), rows 1-3
// the typ/min/max values at the same index (cornercolumn). The rows start with room for
// the 152 points the sweeps are sized for and grow when a simulator prints
// more, so no point is ever lost or written out of bounds.
struct sweep_buffer {
  static constexpr std::size_t kRowPoints = 152;
  std::array<std::vector<double>, 4> rows{
      std::vector<double>(kRowPoints), std::vector<double>(kRowPoints),
      std::vector<double>(kRowPoints), std::vector<double>(kRowPoints)};

  void set(int row, std::size_t i, double v) {
    auto& r = rows[static_cast<std::size_t>(row)];
    if (i >= r.size()) r.resize(i + 1, 0.0);
    r[i] = v;
  }
  // Value at i, or 0.0 past the end of the row.
  double get(int row, std::size_t i) const {
    const auto& r = rows[static_cast<std::size_t>(row)];
    return i < r.size() ? r[i] : 0.0;
  }
};

// One printed point of a transient run: time from the start of the input
// edge (s) and the pin voltage (V).
struct vt_sample {
  double t = 0;
  double v = 0;
};

// The waveform of one corner's job, its samples in the order printed.
struct vt_wave {
  bool present = false;            // false when the job failed
  std::vector<vt_sample> samples;  // times increasing, a time may repeat
};

// The 20 % and 80 % levels and times of the last transient job of a corner.
struct ramp_result {
  double volt20 = 0;  // V
  double volt80 = 0;  // V
  double time20 = 0;  // s
  double time80 = 0;  // s
};

// A model's DC results: the current sweep and copies of its clamp sweeps,
// which its I-V table writers read. The typical run of a curve sets the
// voltages (row 0) and the count of points. Owned by the model being built
// (ibis/model.h), reset with it.
struct dc_results {
  sweep_buffer sweep_data;        // current sweep
  sweep_buffer gnd_clamp_data;    // copy of the GND clamp sweep
  sweep_buffer power_clamp_data;  // copy of the POWER clamp sweep
  int sweep_points = 0;
  int gnd_clamp_points = 0;
  int power_clamp_points = 0;
};

// What one DC job's output gave: its points in the order printed (the
// swept voltage and the current through VOUTTSL, as the simulator printed
// them, also those read before a fault), and whether the job failed.
struct dc_read {
  bool aborted = false;
  std::vector<std::pair<double, double>> points;
};

// The readers' own state while they read the jobs of one model: its
// typical supply, the waveform being read and the simulator's words
// already shown. What they read goes to the results the caller hands them.
// The model being built holds one (ibis/model.h), from nothing, so nothing
// of one model's reads reaches the next; the readers are handed it.
struct model_state {
  const pin_entry* power_pin = nullptr;  // the model's POWER pin: the typical supply

  // ---- the waveform of the transient job being read (rows 0 and 1)
  sweep_buffer sweep_data;
  std::size_t wave_points = 0;  // points of the waveform in it

  // ---- the simulator's own error lines already shown for this model
  std::vector<std::string> simulator_lines;
};
}  // namespace tarsel

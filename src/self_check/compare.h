// The figures of the self-check: one waveform of the transistor circuit and
// one of the behavioural circuit, on the same load, edge and corner,
// measured the same way and set side by side.
#pragma once

#include <string>
#include <vector>

#include "self_check/check_loads.h"
#include "self_check/ibis_model.h"

namespace tarsel {

// A printed waveform: times (s, increasing) and the pad voltage (V).
struct chk_wave {
  std::vector<double> t, v;
};

// What is measured on one waveform. Levels 20 %, 50 %, 80 % lie between the
// first and the last sample's voltage (the settled levels before and after
// the edge); each time is the first crossing after the input edge, linear
// between the samples.
struct chk_measure {
  bool ok = false;        // false: no swing, or a level never crossed
  double v_start = 0, v_end = 0;
  double swing = 0;       // |v_end - v_start|, V
  double edge = 0;        // 20 %-80 % time, s
  double delay = 0;       // 50 % time after the input edge, s
  double overshoot = 0;   // beyond the final level, % of the swing
  double undershoot = 0;  // beyond the starting level, away from the edge, % of the swing
};
chk_measure measurewave(const chk_wave& w, double t_edge);

// The figures that compare: every error as a percentage, of the transistor
// waveform's swing (levels, overshoot, undershoot, waveform difference) or
// of its own value (edge time, delay).
enum class chk_figure : int { level, edge, delay, overshoot, undershoot, waveform };
inline constexpr int kChkFigures = 6;
// "settled level", "edge time", "delay", "overshoot", "undershoot", "waveform".
const char* figurename(chk_figure f);

struct chk_figures {
  bool ok = false;  // false: a waveform could not be measured
  chk_measure transistor, ibis;
  double error[kChkFigures] = {};  // by chk_figure, %
  chk_figure worst = chk_figure::level;
  double worst_error = 0;
};

// Compares the behavioural waveform against the transistor's. The edge
// window, over which the largest difference is taken, runs from the input
// edge until both waveforms stay within 2 % of the swing of their final
// levels.
chk_figures comparewaves(const chk_wave& transistor, const chk_wave& ibis, double t_edge);

// One checked case: a model on one load, edge and corner.
struct chk_case {
  std::string model;
  chk_load load = chk_load::ground;
  bool rising = true;
  chk_corner corner = chk_corner::typ;
  double t_edge = 0;  // start of the input edge (s)
  chk_wave transistor, ibis;
  chk_figures figures;
};

// A model's worst case: the case and figure of the largest error (nullptr
// when none of the model's cases could be measured).
struct chk_worst {
  const chk_case* where = nullptr;
  chk_figure figure = chk_figure::level;
  double error = 0;
};
chk_worst worstof(const std::vector<chk_case>& cases, const std::string& model);

}  // namespace tarsel

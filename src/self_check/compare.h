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
  bool ok = false;        // false: no swing, a level never crossed, or a degenerate edge
  const char* why = "";   // when not ok: why not, in words ("no swing")
  double v_start = 0, v_end = 0;
  double swing = 0;       // |v_end - v_start|, V
  double edge = 0;        // 20 %-80 % time, s
  double delay = 0;       // 50 % time after the input edge, s
  double overshoot = 0;   // beyond the final level, % of the swing
  double undershoot = 0;  // beyond the starting level, away from the edge, % of the swing
};
chk_measure measurewave(const chk_wave& w, double t_edge);

// The first time after t_edge at which the waveform reaches level going
// up (or down, up false), linear between samples; NaN when it never does.
double crossingtime(const chk_wave& w, double level, bool up, double t_edge);
// The waveform's voltage at t, linear between samples, held at the ends
// (w has at least one sample).
double voltageat(const chk_wave& w, double t);

// An edge faster than this (s) is taken for a degenerate waveform (times
// that do not resolve it), not for an edge: no pad switches in a
// femtosecond, and a figure relative to it would be meaningless.
inline constexpr double kChkShortestEdge = 1e-15;

// Settling: a waveform has settled when, over the last kChkSettleTail of
// its run, it stays within kChkSettleBand of its swing of its last level.
// A case whose waveforms have not both settled is marked unsettled: its
// levels, and so its 20 %, 50 % and 80 % points, are not final.
inline constexpr double kChkSettleBand = 0.02;
inline constexpr double kChkSettleTail = 0.1;
bool settledwave(const chk_wave& w, double swing);
// How far the waveform gets from its last level over the last
// kChkSettleTail of its run (the samples settledwave weighs), % of swing.
double tailmove(const chk_wave& w, double swing);

// The figures that compare: every error as a percentage, of the transistor
// waveform's swing (levels, overshoot, undershoot, waveform difference) or
// of its own value (edge time, delay).
enum class chk_figure : int { level, edge, delay, overshoot, undershoot, waveform };
inline constexpr int kChkFigures = 6;
// "settled level", "edge time", "delay", "overshoot", "undershoot", "waveform".
const char* figurename(chk_figure f);

struct chk_figures {
  bool ok = false;       // false: a waveform could not be measured
  std::string why;       // when not ok: why not ("transistor waveform: no swing")
  bool settled = false;  // both waveforms settled by the end of their runs
  double tail_move[2] = {};  // transistor's, behavioural's: tailmove, %
  chk_measure transistor, ibis;
  double error[kChkFigures] = {};  // by chk_figure, %
  chk_figure worst = chk_figure::level;
  double worst_error = 0;
};

// Compares the behavioural waveform against the transistor's. The edge
// window, over which the largest difference is taken, runs from the input
// edge until both waveforms stay within 2 % of the swing of their final
// levels. The delay error is in % of the transistor's delay, or of a tenth
// of its edge time where the delay is shorter (a pad that moves with its
// input has no delay to scale by). Every figure is finite: a waveform
// whose figures would not be is not measured.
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
  // Why the case is not scored although it has figures (the behavioural
  // circuit left its tables), or why it has none (a job's failure in the
  // simulator's words); "" when there is nothing to say.
  std::string note;
  bool left_tables = false;  // the behavioural pad left the tables' voltage range
  chk_line line = chk_line::tline;  // how the line load was written
  double run_time = 0;              // the transient run's length (s)
  double ref_step = 0;              // the transistor reference's largest time step (s)
  double ref_reltol = 0;            // and its relative tolerance (0: the simulator's own)
};

// Why a check job stopped, from the simulator's line about it: ngspice's
// "doAnalyses: TRAN:  Timestep too small; time = 5.14749e-09, ..." becomes
// "Timestep too small at 5.15 ns, pad 0.23 V above the supply" (the pad
// voltage the job printed last by then, against 0 V and vcc); another line
// is quoted as it is; "" without one.
std::string stopcause(const std::string& simulator_line, const chk_wave& printed, double vcc);

// Whether a case's figures count towards its model's worst error: measured,
// settled, and the behavioural circuit kept within its tables.
bool scored(const chk_case& c);

// A model's worst case: the case and figure of the largest error among its
// scored cases (nullptr when none of them is scored).
struct chk_worst {
  const chk_case* where = nullptr;
  chk_figure figure = chk_figure::level;
  double error = 0;
};
chk_worst worstof(const std::vector<chk_case>& cases, const std::string& model);

}  // namespace tarsel

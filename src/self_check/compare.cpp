// The comparison of the self-check: see compare.h.
#include "self_check/compare.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace tarsel {

namespace {

// The last time the waveform is farther than band volts from its final level.
double settles(const chk_wave& w, double band) {
  // Walks back from the end, so the first sample found outside the band is the last one outside.
  // The time given is that of the sample after it, the first from which the waveform stays inside.
  // The waveform must not be empty.
  for (std::size_t i = w.t.size(); i-- > 0;)
    if (std::fabs(w.v[i] - w.v.back()) > band) return w.t[std::min(i + 1, w.t.size() - 1)];
  // No sample is outside the band: settled from the start.
  return w.t.front();
}

// a against b, in % of scale (never zero: the callers pass a measured,
// positive edge time or delay floor).
double relative(double a, double b, double scale) { return 100.0 * std::fabs(a - b) / scale; }

}  // namespace

double crossingtime(const chk_wave& w, double level, bool up, double t_edge) {
  for (std::size_t i = 1; i < w.t.size(); ++i) {
    // Samples before the edge cannot be the crossing, but the last of them still serves as the
    // left end of the interpolation.
    if (w.t[i] < t_edge) continue;
    const bool reached = up ? w.v[i] >= level : w.v[i] <= level;
    if (!reached) continue;
    const double dv = w.v[i] - w.v[i - 1];
    // A flat step has no slope to divide by; the level is already reached here.
    if (dv == 0) return w.t[i];
    // From 0.8 V at 1 ns to 1.8 V at 2 ns, level 1.0 V gives f = 0.2 and so 1.2 ns. The clamp
    // matters when the previous sample was already past the level: f then stays at 0 instead of
    // extrapolating backwards.
    const double f = std::clamp((level - w.v[i - 1]) / dv, 0.0, 1.0);
    // The interval may begin before the edge, so the result is held at t_edge or later.
    return std::max(t_edge, w.t[i - 1] + (w.t[i] - w.t[i - 1]) * f);
  }
  return std::nan("");
}

double voltageat(const chk_wave& w, double t) {
  if (t <= w.t.front()) return w.v.front();
  if (t >= w.t.back()) return w.v.back();
  // The two returns above keep j between 1 and the last index, with t[j - 1] <= t < t[j], so the
  // division below never has a zero step.
  const std::size_t j = std::upper_bound(w.t.begin(), w.t.end(), t) - w.t.begin();
  const double f = (t - w.t[j - 1]) / (w.t[j] - w.t[j - 1]);
  return w.v[j - 1] + (w.v[j] - w.v[j - 1]) * f;
}

const char* figurename(chk_figure f) {
  // In the order of chk_figure, whose value is the index: a change to one needs the same change in
  // the other.
  static const char* const kNames[] = {"settled level", "edge time", "delay",
                                       "overshoot",     "undershoot", "waveform"};
  return kNames[static_cast<int>(f)];
}

chk_measure measurewave(const chk_wave& w, double t_edge) {
  chk_measure m;
  if (w.t.size() < 2 || w.t.size() != w.v.size()) return m;
  m.v_start = w.v.front();
  m.v_end = w.v.back();
  m.swing = std::fabs(m.v_end - m.v_start);
  // Below a millivolt there is no edge to measure.
  if (!(m.swing > 1e-3)) return m.why = "no swing", m;
  const bool up = m.v_end > m.v_start;
  // Signed, so the same formulas serve both directions: falling from 3.3 V to 0 V, the 20 % level
  // is 3.3 - 0.66 = 2.64 V.
  const double d = m.v_end - m.v_start;
  const double t20 = crossingtime(w, m.v_start + 0.2 * d, up, t_edge);
  const double t50 = crossingtime(w, m.v_start + 0.5 * d, up, t_edge);
  const double t80 = crossingtime(w, m.v_start + 0.8 * d, up, t_edge);
  if (!std::isfinite(t20) || !std::isfinite(t50) || !std::isfinite(t80))
    return m.why = "an edge level is never crossed", m;
  m.edge = t80 - t20;
  m.delay = t50 - t_edge;
  // Once this has passed, the edge time is positive, which comparewaves needs to divide by it.
  if (!(m.edge >= kChkShortestEdge) || !std::isfinite(m.edge) || !std::isfinite(m.delay))
    return m.why = "a degenerate edge (its times do not resolve it)", m;
  const auto [lo, hi] = std::minmax_element(w.v.begin(), w.v.end());
  const double beyond_end = up ? *hi - m.v_end : m.v_end - *lo;
  const double beyond_start = up ? m.v_start - *lo : *hi - m.v_start;
  m.overshoot = 100.0 * std::max(0.0, beyond_end) / m.swing;
  m.undershoot = 100.0 * std::max(0.0, beyond_start) / m.swing;
  m.ok = true;
  return m;
}

double tailmove(const chk_wave& w, double swing) {
  if (w.t.size() < 2) return std::nan("");
  const double tail_from = w.t.back() - kChkSettleTail * (w.t.back() - w.t.front());
  // A sample counts when the time settles() would give from it, its
  // follower's, falls in the tail.
  double most = 0;
  for (std::size_t i = w.t.size(); i-- > 0;) {
    // Times increase, so every earlier sample would fail this test too. A sample just before the
    // tail still counts if its follower is inside it, which keeps this figure in step with
    // settledwave.
    if (w.t[std::min(i + 1, w.t.size() - 1)] <= tail_from) break;
    most = std::max(most, std::fabs(w.v[i] - w.v.back()));
  }
  return 100.0 * most / swing;
}

bool settledwave(const chk_wave& w, double swing) {
  if (w.t.size() < 2) return false;
  const double tail_from = w.t.back() - kChkSettleTail * (w.t.back() - w.t.front());
  return settles(w, kChkSettleBand * swing) <= tail_from;
}

chk_figures comparewaves(const chk_wave& transistor, const chk_wave& ibis, double t_edge) {
  static constexpr char kInfinite[] = "a figure of the waveforms is not finite";
  chk_figures f;
  f.transistor = measurewave(transistor, t_edge);
  f.ibis = measurewave(ibis, t_edge);
  if (!f.transistor.ok) return f.why = std::string("transistor waveform: ") + f.transistor.why, f;
  if (!f.ibis.ok) return f.why = std::string("IBIS waveform: ") + f.ibis.why, f;
  // The transistor's swing is the one scale for both waveforms, also for the settling band and the
  // tail figures below.
  const double swing = f.transistor.swing;
  const chk_measure &a = f.transistor, &b = f.ibis;
  double* e = f.error;
  e[int(chk_figure::level)] =
      100.0 * std::max(std::fabs(b.v_start - a.v_start), std::fabs(b.v_end - a.v_end)) / swing;
  e[int(chk_figure::edge)] = relative(b.edge, a.edge, a.edge);
  // With an edge of 1 ns and a delay of 0.02 ns the scale is 0.1 ns, so a difference of 0.01 ns
  // counts as 10 %, not 50 %.
  e[int(chk_figure::delay)] = relative(b.delay, a.delay, std::max(a.delay, 0.1 * a.edge));
  // Both are already percentages, each of its own waveform's swing, so this error and the next are
  // plain differences in points.
  e[int(chk_figure::overshoot)] = std::fabs(b.overshoot - a.overshoot);
  e[int(chk_figure::undershoot)] = std::fabs(b.undershoot - a.undershoot);

  const double band = 0.02 * swing;
  const double end = std::max(settles(transistor, band), settles(ibis, band));
  // Both waveforms are linear between their samples, so between neighbouring times of the merged
  // set their difference is linear too and peaks at one of them. The order of the times does not
  // matter.
  std::vector<double> times;
  for (const chk_wave* w : {&transistor, &ibis})
    for (double t : w->t)
      if (t >= t_edge && t <= end) times.push_back(t);
  double worst = 0;
  for (double t : times) worst = std::max(worst, std::fabs(voltageat(transistor, t) - voltageat(ibis, t)));
  e[int(chk_figure::waveform)] = 100.0 * worst / swing;

  for (int k = 0; k < kChkFigures; ++k) {
    // Tested before the comparison below, which a NaN would fail unnoticed.
    if (!std::isfinite(e[k])) {
      // A fresh result, so that no half-filled errors or measures go out with the failure.
      chk_figures none;
      none.why = kInfinite;
      return none;
    }
    // Strictly greater: on a tie the figure earlier in chk_figure stays the worst.
    if (e[k] > f.worst_error) f.worst_error = e[k], f.worst = static_cast<chk_figure>(k);
  }
  f.settled = settledwave(transistor, swing) && settledwave(ibis, swing);
  f.tail_move[0] = tailmove(transistor, swing);
  f.tail_move[1] = tailmove(ibis, swing);
  f.ok = true;
  return f;
}

std::string stopcause(const std::string& line, const chk_wave& printed, double vcc) {
  static constexpr char kTimestep[] = "Timestep too small";
  static constexpr char kAtFmt[] = "%s at %.3g ns";
  static constexpr char kAboveFmt[] = ", pad %.2f V above the supply";
  static constexpr char kBelowFmt[] = ", pad %.2f V below ground";
  static constexpr char kPadFmt[] = ", pad at %.2f V";
  if (line.empty()) return "";
  const std::size_t at = line.find(kTimestep);
  if (at == std::string::npos) return "\"" + line + "\"";
  const std::size_t time_at = line.find("time = ", at);
  double t = NAN;
  // Skips the 7 characters of "time = "; strtod stops at the comma after the number.
  if (time_at != std::string::npos) t = std::strtod(line.c_str() + time_at + 7, nullptr);
  if (!std::isfinite(t)) return kTimestep;
  char text[160];
  int n = std::snprintf(text, sizeof text, kAtFmt, kTimestep, t * 1e9);
  // The pad's last printed voltage at or before the stop.
  const std::size_t k = std::upper_bound(printed.t.begin(), printed.t.end(), t) - printed.t.begin();
  // Without a sample by the time of the stop, the text ends after the time. The tests on n ensure
  // that the first part was not cut off and that there is room to append.
  if (k > 0 && n > 0 && n < int(sizeof text)) {
    const double v = printed.v[k - 1];
    if (v > vcc) std::snprintf(text + n, sizeof text - n, kAboveFmt, v - vcc);
    else if (v < 0) std::snprintf(text + n, sizeof text - n, kBelowFmt, -v);
    else std::snprintf(text + n, sizeof text - n, kPadFmt, v);
  }
  return text;
}

bool scored(const chk_case& c) { return c.figures.ok && c.figures.settled && !c.left_tables; }

chk_worst worstof(const std::vector<chk_case>& cases, const std::string& model) {
  chk_worst w;
  for (const chk_case& c : cases) {
    if (c.model != model || !scored(c)) continue;
    // The first scored case is taken even with an error of 0, so a null where means that none was
    // scored. The pointer leads into the caller's vector and holds only while that is alive and
    // unchanged.
    if (!w.where || c.figures.worst_error > w.error)
      w.where = &c, w.figure = c.figures.worst, w.error = c.figures.worst_error;
  }
  return w;
}

}  // namespace tarsel

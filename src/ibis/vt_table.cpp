// V-T tables: picks the rows of a [Rising Waveform] or [Falling Waveform]
// table from the printed transient waveforms of the three corners and
// writes the table.
//
// A transient simulator prints thousands of points at adaptive steps, dense
// on the edge and sparse where the pin has settled; IBIS 2.1 takes at most
// 100 rows and an IBIS simulator draws straight lines between them. The rows
// are placed by reach: from the first sample, each next row is the farthest
// sample time whose straight line from the row before still meets every
// column's waveform within its tolerance; the last sample ends the table.
// Each reach is found by doubling and halving, so a table costs
// O(points log points). This takes fewer rows than adding rows one by one
// where the error is largest (on a 10,000-point ringing edge drawn to
// 0.5 %, 86 rows where that needs more than 100).
//
// The rows aim well inside the 0.5 % promised (kTarget): an IBIS simulator
// reading a table drawn to 0.5 % of the swing shifts a fast edge's 20 %-80 %
// time by up to 1.5 % (the cmos33 buffer's rising edge into the supply),
// drawn to 0.15 % by 0.4 %, for some 30 to 50 rows instead of 15 to 25.
// When 100 rows are not enough for that, the tolerances are loosened
// together, by bisection, to the least that fits in 100; the table follows
// its waveforms within kVtTolerance as long as that least loosening stays
// below kVtTolerance / kTarget.
//
// A voltage tolerance does not bound the edge's timing where the edge is
// slow: on a tail that settles over 100 ns, 0.15 % of the swing is
// nanoseconds at the 80 % level. So when the rows move a column's 20 %,
// 50 % or 80 % crossing by more than 0.2 % of its 20 %-80 % time, they are
// placed again with key rows on the samples around each crossing, which
// the reach may not pass; tables that keep their crossings keep their rows.
#include "ibis/vt_table.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <limits>

namespace tarsel {

namespace {

// Fraction of each column's swing the rows aim at while 100 rows suffice.
constexpr double kTarget = 0.0015;
// Share of kVtTolerance a loosened aim may reach and still count as within
// it: the rest is room for the rounding of the printed numbers.
constexpr double kAim = 0.98;

// ======================================================== cleaned columns

// One column's usable samples: finite, times strictly increasing.
struct column {
  std::vector<double> t, v;
  double swing = 0;  // highest minus lowest voltage
};

column cleancolumn(const vt_wave& w) {
  column c;
  if (!w.present) return c;
  for (const vt_sample& s : w.samples) {
    if (!(std::fabs(s.t) <= kVtTimeLimit) || !(std::fabs(s.v) <= kVtVoltLimit)) continue;
    if (!c.t.empty() && s.t < c.t.back()) continue;
    // A simulator prints a breakpoint twice; the later value is the one
    // the waveform goes on from.
    if (!c.t.empty() && s.t == c.t.back()) {
      c.v.back() = s.v;
      continue;
    }
    c.t.push_back(s.t);
    c.v.push_back(s.v);
  }
  if (!c.v.empty()) {
    const auto [lo, hi] = std::minmax_element(c.v.begin(), c.v.end());
    c.swing = *hi - *lo;
  }
  return c;
}

// The union of the columns' sample times, each at least two printed time
// steps after the one before; the last is the latest sample time.
std::vector<double> candidates(const std::array<column, 3>& cols) {
  std::vector<double> all;
  for (const column& c : cols) all.insert(all.end(), c.t.begin(), c.t.end());
  std::sort(all.begin(), all.end());
  std::vector<double> out;
  for (double t : all)
    if (out.empty() || t - out.back() >= 2 * kVtTimeStep) out.push_back(t);
  if (!out.empty()) out.back() = all.back();
  return out;
}

// The column's voltage at each of the increasing times: linear between its
// samples, its first or last value outside them.
std::vector<double> resample(const column& c, const std::vector<double>& times) {
  std::vector<double> out(times.size());
  std::size_t j = 0;
  for (std::size_t i = 0; i < times.size(); ++i) {
    const double t = times[i];
    while (j + 1 < c.t.size() && c.t[j + 1] <= t) ++j;
    if (t <= c.t.front()) out[i] = c.v.front();
    else if (j + 1 >= c.t.size()) out[i] = c.v.back();
    else
      out[i] = c.v[j] + (c.v[j + 1] - c.v[j]) * (t - c.t[j]) / (c.t[j + 1] - c.t[j]);
  }
  return out;
}

// ======================================================== row search

// The columns on the shared time grid.
struct grid {
  std::vector<double> t;
  std::array<std::vector<double>, 3> v;  // empty for a column not present
};

// Largest error of the straight line from grid point a to b over the
// points inside, each column's error times its weight.
double measure(const grid& g, const std::array<double, 3>& weight, std::size_t a, std::size_t b) {
  double worst = 0;
  const double dt = g.t[b] - g.t[a];
  for (std::size_t i = a + 1; i < b; ++i) {
    const double f = (g.t[i] - g.t[a]) / dt;
    for (std::size_t c = 0; c < 3; ++c) {
      const std::vector<double>& v = g.v[c];
      if (v.empty()) continue;
      const double line = v[a] + (v[b] - v[a]) * f;
      worst = std::max(worst, std::fabs(v[i] - line) * weight[c]);
    }
  }
  return worst;
}

// Rows by the longest reach: from each row the next one is the farthest
// grid point whose straight line keeps every point in between within 1
// (error times weight), found by doubling the reach and then halving the
// gap; a reach never passes a key row (keys: increasing grid indices), so
// every key becomes a row. Stops once more than kVtMaxRows rows are placed.
std::vector<std::size_t> reach(const grid& g, const std::array<double, 3>& weight,
                               const std::vector<std::size_t>& keys) {
  const std::size_t n = g.t.size();
  auto fits = [&](std::size_t a, std::size_t b) { return measure(g, weight, a, b) <= 1.0; };
  std::vector<std::size_t> rows{0};
  while (rows.back() + 1 < n && rows.size() <= std::size_t{kVtMaxRows}) {
    const std::size_t a = rows.back();
    const auto key = std::upper_bound(keys.begin(), keys.end(), a);
    const std::size_t last = key == keys.end() ? n - 1 : std::min(*key, n - 1);
    std::size_t good = a + 1, bad = last + 1;
    for (std::size_t step = 2;; step *= 2) {
      const std::size_t b = std::min(a + step, last);
      if (!fits(a, b)) {
        bad = b;
        break;
      }
      good = b;
      if (b == last) break;
    }
    while (bad - good > 1) {
      const std::size_t mid = good + (bad - good) / 2;
      (fits(a, mid) ? good : bad) = mid;
    }
    rows.push_back(good);
  }
  return rows;
}

// ======================================================== edge levels

// The levels of an edge's timing: its 20 %-80 % time and its 50 % point,
// each a fraction of the way from the first to the last voltage.
constexpr double kEdgeLevels[] = {0.2, 0.5, 0.8};
// How far a table's crossing of each level may move from the waveform's,
// as a fraction of the waveform's 20 %-80 % time: the 20 %-80 % time then
// stays within 0.4 %, what a table drawn to kTarget gives a fast edge.
constexpr double kEdgeShift = 0.002;

// A column with an edge to time: a swing above the printed voltage step.
bool hasedge(const std::vector<double>& v) {
  return v.size() >= 2 && std::fabs(v.back() - v.front()) > kVtVoltStep;
}

// The first index i >= 1 at which v reaches level going from v.front()
// towards v.back(), or 0 when it never does.
std::size_t firstcrossing(const std::vector<double>& v, double level) {
  const bool up = v.back() > v.front();
  for (std::size_t i = 1; i < v.size(); ++i)
    if (up ? v[i] >= level : v[i] <= level) return i;
  return 0;
}

// The time the line through the points (t[idx[k]], v[idx[k]]) first
// reaches level, or NaN.
double crossingtime(const grid& g, const std::vector<double>& v,
                    const std::vector<std::size_t>& idx, double level) {
  std::vector<double> pv(idx.size());
  for (std::size_t k = 0; k < idx.size(); ++k) pv[k] = v[idx[k]];
  const std::size_t k = pv.size() < 2 ? 0 : firstcrossing(pv, level);
  if (k == 0) return std::numeric_limits<double>::quiet_NaN();
  const double t0 = g.t[idx[k - 1]], t1 = g.t[idx[k]];
  if (pv[k] == pv[k - 1]) return t1;
  return t0 + (t1 - t0) * (level - pv[k - 1]) / (pv[k] - pv[k - 1]);
}

// True when the rows move a column's 20 %, 50 % or 80 % crossing by more
// than kEdgeShift of its 20 %-80 % time. A straight line drawn within a
// voltage tolerance can miss a crossing by far more where the edge is
// slow: on a tail that settles over 100 ns, 0.15 % of the swing is
// nanoseconds.
bool missesedge(const grid& g, const std::vector<std::size_t>& rows) {
  std::vector<std::size_t> all(g.t.size());
  for (std::size_t i = 0; i < all.size(); ++i) all[i] = i;
  for (const std::vector<double>& v : g.v) {
    if (!hasedge(v)) continue;
    double exact[3], drawn[3];
    for (int k = 0; k < 3; ++k) {
      const double level = v.front() + kEdgeLevels[k] * (v.back() - v.front());
      exact[k] = crossingtime(g, v, all, level);
      drawn[k] = crossingtime(g, v, rows, level);
    }
    const double edge = exact[2] - exact[0];
    if (!(edge > 0)) continue;
    for (int k = 0; k < 3; ++k)
      if (!(std::fabs(drawn[k] - exact[k]) <= kEdgeShift * edge)) return true;
  }
  return false;
}

// Key rows that pin each column's 20 %, 50 % and 80 % crossings: the two
// grid points around each, so the table's line between them is the
// waveform's own.
std::vector<std::size_t> edgekeys(const grid& g) {
  std::vector<std::size_t> keys;
  for (const std::vector<double>& v : g.v) {
    if (!hasedge(v)) continue;
    for (double f : kEdgeLevels) {
      const std::size_t i = firstcrossing(v, v.front() + f * (v.back() - v.front()));
      if (i == 0) continue;
      keys.push_back(i - 1);
      keys.push_back(i);
    }
  }
  std::sort(keys.begin(), keys.end());
  keys.erase(std::unique(keys.begin(), keys.end()), keys.end());
  return keys;
}

}  // namespace

// ======================================================== rows

vt_table vtrows(const std::array<vt_wave, 3>& waves) {
  vt_table table;
  std::array<column, 3> cols;
  for (std::size_t c = 0; c < 3; ++c) {
    cols[c] = cleancolumn(waves[c]);
    table.present[c] = !cols[c].t.empty();
  }
  if (!table.present[0]) {
    table.present = {};
    return table;
  }
  table.usable = true;

  grid g;
  g.t = candidates(cols);
  // Weights that make 1 the error aimed at (kTarget of the swing, never
  // below half a printed voltage step), and weights that give the error as
  // a fraction of the swing (0 for a flat column).
  std::array<double, 3> per_target{}, per_swing{};
  for (std::size_t c = 0; c < 3; ++c) {
    if (!table.present[c]) continue;
    g.v[c] = resample(cols[c], g.t);
    per_target[c] = 1.0 / std::max(kTarget * cols[c].swing, kVtVoltStep / 2);
    per_swing[c] = cols[c].swing > 0 ? 1.0 / cols[c].swing : 0.0;
  }

  // The rows of the aim if 100 are enough; else the rows of the smallest
  // common loosening of the aim that fits in 100 rows. A loosening by the
  // error of the single line from first to last row lets that line fit, but
  // a shorter line from the first row may still miss and stop the reach,
  // hence the doubling.
  // When those rows move an edge's 20 %, 50 % or 80 % crossing, the rows
  // are placed again around key rows that pin the crossings.
  const std::size_t limit = kVtMaxRows;
  auto place = [&](const std::vector<std::size_t>& keys, bool& within) {
    auto loosened = [&](double scale) {
      std::array<double, 3> w = per_target;
      for (double& x : w) x /= scale;
      return reach(g, w, keys);
    };
    std::vector<std::size_t> rows = loosened(1);
    within = true;
    if (rows.size() > limit) {
      double lo = 1, hi = std::max(1.0, measure(g, per_target, 0, g.t.size() - 1));
      while (loosened(hi).size() > limit) lo = hi, hi *= 2;
      for (int k = 0; k < 40; ++k) {
        const double mid = std::sqrt(lo * hi);
        (loosened(mid).size() > limit ? lo : hi) = mid;
      }
      rows = loosened(hi);
      within = hi <= kAim * kVtTolerance / kTarget;
    }
    return rows;
  };
  std::vector<std::size_t> rows = place({}, table.within);
  if (missesedge(g, rows)) {
    const std::vector<std::size_t> keys = edgekeys(g);
    // A key-pinned table still fits in kVtMaxRows rows: at most 18 keys.
    bool within = true;
    std::vector<std::size_t> pinned = place(keys, within);
    if (pinned.size() <= limit) rows = std::move(pinned), table.within = within;
  }

  for (std::size_t k = 0; k < rows.size(); ++k) {
    const std::size_t i = rows[k];
    vt_row r;
    r.t = g.t[i];
    for (std::size_t c = 0; c < 3; ++c)
      r.v[c] = table.present[c] ? g.v[c][i] : std::numeric_limits<double>::quiet_NaN();
    table.rows.push_back(r);
    if (k == 0) continue;
    table.max_error = std::max(table.max_error, measure(g, per_swing, rows[k - 1], i));
  }
  return table;
}

// ======================================================== table text

namespace {

static constexpr char kRisingKeyword[] = "[Rising Waveform]\n";
static constexpr char kFallingKeyword[] = "[Falling Waveform]\n";
static constexpr char kResistanceFmt[] = "%s = %g\n";
static constexpr char kVoltageFmt[] = "%s = %.3f\n";
static constexpr char kNaFmt[] = "%s = NA\n";
static constexpr const char* kFixtureNames[3] = {"V_fixture", "V_fixture_min", "V_fixture_max"};
static constexpr char kHeadLine[] =
    "|         time        V(typ)        V(min)        V(max)\n";
static constexpr char kBarLine[] = "|\n";
// Times in ns to 1 fs (kVtTimeStep), voltages to 0.1 mV (kVtVoltStep).
static constexpr char kTimeFmt[] = "%12.6fnS";
static constexpr char kVoltFmt[] = "%13.4fV";
static constexpr char kNaField[] = "            NA";
static constexpr char kRowEnd[] = "\n";

// A voltage the table can carry: finite, and short enough to keep the row
// within 80 characters (no pad voltage comes near).
bool printable(double v) { return std::fabs(v) <= kVtVoltLimit; }

}  // namespace

void writevttable(FILE* out, bool rising, const vt_fixture& fixture, const vt_table& table) {
  if (!table.usable) return;
  std::fputs(rising ? kRisingKeyword : kFallingKeyword, out);
  if (std::isfinite(fixture.r)) std::fprintf(out, kResistanceFmt, "R_fixture", fixture.r);
  else std::fprintf(out, kNaFmt, "R_fixture");
  for (std::size_t c = 0; c < 3; ++c) {
    if (printable(fixture.v[c])) std::fprintf(out, kVoltageFmt, kFixtureNames[c], fixture.v[c]);
    else std::fprintf(out, kNaFmt, kFixtureNames[c]);
  }
  std::fputs(kHeadLine, out);
  std::fputs(kBarLine, out);
  for (const vt_row& r : table.rows) {
    std::fprintf(out, kTimeFmt, r.t * 1e9);
    for (std::size_t c = 0; c < 3; ++c) {
      // A level that rounds to zero prints as 0.0000V, never as -0.0000V.
      const double v = std::fabs(r.v[c]) < kVtVoltStep / 2 ? 0.0 : r.v[c];
      if (table.present[c] && printable(v)) std::fprintf(out, kVoltFmt, v);
      else std::fputs(kNaField, out);
    }
    std::fputs(kRowEnd, out);
  }
  std::fputs(kBarLine, out);
}

}  // namespace tarsel

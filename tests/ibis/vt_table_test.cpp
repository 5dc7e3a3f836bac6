// V-T tables: the row rule on synthetic edges (a step, a ringing edge, slow
// ramps, 10,000 points, corners on their own time grids), the cases with
// too much detail for 100 rows, degenerate waveforms, and the table text
// with its NA forms.
#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <functional>
#include <limits>
#include <sstream>
#include <string>
#include <vector>

#include "ibis/vt_table.h"
#include "test_support.h"

using namespace tarsel;

namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kPi = 3.14159265358979323846;

using shape = std::function<double(double)>;

// n samples of f from t0 to t1; spacing grows as the square of the index
// when dense_start is set, the way an adaptive step spreads out after an
// edge at t0.
vt_wave sampled(const shape& f, double t0, double t1, int n, bool dense_start = false) {
  vt_wave w;
  w.present = true;
  for (int i = 0; i < n; ++i) {
    double x = static_cast<double>(i) / (n - 1);
    if (dense_start) x *= x;
    const double t = t0 + (t1 - t0) * x;
    w.samples.push_back({t, f(t)});
  }
  return w;
}

// 0 V to 3.3 V edge starting at t0: exponential rise with time constant
// tau, ringing at freq with the given overshoot fraction.
shape ringing(double t0, double tau, double freq, double overshoot, double vlow = 0,
              double vhigh = 3.3) {
  return [=](double t) {
    if (t <= t0) return vlow;
    const double x = t - t0;
    const double env = std::exp(-x / tau);
    return vlow + (vhigh - vlow) * (1 - env * (std::cos(2 * kPi * freq * x) -
                                               overshoot * std::sin(2 * kPi * freq * x)));
  };
}

// Table column c at time t, as an IBIS simulator reads it: straight lines
// between the rows, held at the end rows outside them.
double tablevalue(const vt_table& tb, std::size_t c, double t) {
  const auto& r = tb.rows;
  if (t <= r.front().t) return r.front().v[c];
  if (t >= r.back().t) return r.back().v[c];
  std::size_t j = 1;
  while (r[j].t < t) ++j;
  const double f = (t - r[j - 1].t) / (r[j].t - r[j - 1].t);
  return r[j - 1].v[c] + (r[j].v[c] - r[j - 1].v[c]) * f;
}

// Largest |table - sample| over every sample of every present column, as a
// fraction of that column's swing.
double worsterror(const vt_table& tb, const std::array<vt_wave, 3>& w) {
  double worst = 0;
  for (std::size_t c = 0; c < 3; ++c) {
    if (!tb.present[c]) continue;
    double lo = w[c].samples[0].v, hi = lo;
    for (const vt_sample& s : w[c].samples) lo = std::min(lo, s.v), hi = std::max(hi, s.v);
    if (hi == lo) continue;
    for (const vt_sample& s : w[c].samples)
      worst = std::max(worst, std::fabs(tablevalue(tb, c, s.t) - s.v) / (hi - lo));
  }
  return worst;
}

// The rules every table must keep: row count, strictly increasing times,
// first and last rows at the settled levels.
void checkrows(const vt_table& tb, const std::array<vt_wave, 3>& w) {
  ASSERT_TRUE(tb.usable);
  ASSERT_FALSE(tb.rows.empty());
  EXPECT_LE(tb.rows.size(), static_cast<std::size_t>(kVtMaxRows));
  for (std::size_t i = 1; i < tb.rows.size(); ++i)
    ASSERT_LT(tb.rows[i - 1].t, tb.rows[i].t) << "row " << i;
  for (std::size_t c = 0; c < 3; ++c) {
    if (!tb.present[c]) continue;
    EXPECT_EQ(tb.rows.front().v[c], w[c].samples.front().v) << "first row, column " << c;
    EXPECT_EQ(tb.rows.back().v[c], w[c].samples.back().v) << "last row, column " << c;
  }
}

std::string table_text(const vt_table& tb, bool rising = true,
                       vt_fixture fx = {50, {3.3, 3.0, 3.6}}) {
  return capture([&](FILE* f) { writevttable(f, rising, fx, tb); });
}

// The rows of a written table read back as an IBIS parser reads them:
// time in ns, the voltages, NaN for NA.
vt_table readback(const std::string& text, const std::array<bool, 3>& present) {
  vt_table tb;
  tb.usable = true;
  tb.present = present;
  std::istringstream in(text);
  std::string line;
  while (std::getline(in, line)) {
    if (line.empty() || line.find("nS") == line.npos) continue;
    std::istringstream fields(line);
    std::string f;
    fields >> f;
    vt_row r;
    r.t = std::stod(f) * 1e-9;
    for (double& v : r.v) {
      fields >> f;
      v = f == "NA" ? kNaN : std::stod(f);
    }
    tb.rows.push_back(r);
  }
  return tb;
}

void checklinelengths(const std::string& text) {
  std::istringstream in(text);
  std::string line;
  while (std::getline(in, line)) EXPECT_LE(line.size(), 80u) << line;
}

// ======================================================== the row rule

struct edge_case {
  const char* what;
  std::array<vt_wave, 3> waves;
  std::size_t max_rows;  // rows the case should need at most
  double max_error;      // as a fraction of the swing: the rows' aim, or kVtTolerance
};

// What the rows aim at while 100 of them suffice.
constexpr double kAimed = 0.0015;

TEST(VtRows, SyntheticEdgesMeetTheToleranceWithinTheRowLimit) {
  const shape step = [](double t) { return t < 1e-9 ? 0.0 : 3.3; };
  const shape ramp = [](double t) {  // 0 to 3.3 V linearly from 1 ns to 9 ns
    return 3.3 * std::clamp((t - 1e-9) / 8e-9, 0.0, 1.0);
  };
  const shape rc = [](double t) { return t < 1e-9 ? 3.3 : 3.3 * std::exp(-(t - 1e-9) / 2e-9); };
  // 10,000 printed points, one of them printed twice.
  vt_wave dense = sampled(ringing(2e-9, 1.5e-9, 1.2e9, 0.4), 0, 2e-8, 10000);
  dense.samples.insert(dense.samples.begin() + 1000, dense.samples[1000]);
  const std::vector<edge_case> cases = {
      {"a step between two samples: its two sides and the ends",
       {sampled(step, 0, 5e-9, 501), sampled(step, 0, 5e-9, 501), sampled(step, 0, 5e-9, 501)},
       4, kAimed},
      {"a ringing edge with 40 % overshoot, corners of their own speed: 100 rows",
       {sampled(ringing(1e-9, 1e-9, 1e9, 0.4), 0, 1e-8, 2000, true),
        sampled(ringing(1.3e-9, 1.6e-9, 0.7e9, 0.3, 0.0, 3.0), 0, 1.2e-8, 1700, true),
        sampled(ringing(0.8e-9, 0.7e-9, 1.4e9, 0.5, 0.0, 3.6), 0, 0.9e-8, 2300, true)},
       100, kVtTolerance},
      {"a slow linear ramp: four rows",
       {sampled(ramp, 0, 1e-8, 1001), sampled(ramp, 0, 1e-8, 1001), sampled(ramp, 0, 1e-8, 1001)},
       4, kAimed},
      {"a falling RC edge, typical corner only",
       {sampled(rc, 0, 2e-8, 3000), vt_wave{}, vt_wave{}},
       40, kAimed},
      {"10,000 points of ringing, one time printed twice",
       {dense, sampled(ringing(2.2e-9, 1.8e-9, 1e9, 0.3), 0, 2e-8, 10000),
        sampled(ringing(1.8e-9, 1.2e-9, 1.4e9, 0.5), 0, 2e-8, 10000)},
       100, kVtTolerance},
  };
  for (const edge_case& k : cases) {
    SCOPED_TRACE(k.what);
    const vt_table tb = vtrows(k.waves);
    checkrows(tb, k.waves);
    EXPECT_LE(tb.rows.size(), k.max_rows);
    const double err = worsterror(tb, k.waves);
    EXPECT_LE(err, k.max_error);
    EXPECT_TRUE(tb.within);
    EXPECT_NEAR(tb.max_error, err, 1e-12) << "reported error";
    const std::string text = table_text(tb);
    checklinelengths(text);
    EXPECT_LE(worsterror(readback(text, tb.present), k.waves), kVtTolerance) << "as printed";
  }
}

// A falling edge of a current-limited pre-driver, 3.3 V to 0.3 V in a 200 ns
// run printed every 0.2 ns: a fast step of a fraction `fast` of the swing,
// then a tail settling with time constant tau (about 100 ns to settle),
// with an optional ring on the step. Each corner on its own time scale.
vt_wave slowtail(double fast, double tau, double ring, double scale) {
  return sampled(
      [=](double t) {
        const double x = std::max(0.0, t - 2e-9);
        return 3.3 - 3.0 * (fast * (1 - std::exp(-x / (1e-9 * scale))) +
                            (1 - fast) * (1 - std::exp(-x / (tau * scale)))) +
               ring * std::exp(-x / 20e-9) * std::sin(2 * kPi * x / 3e-9);
      },
      0, 200e-9, 1001);
}

// First time the straight lines through (t[i], v[i]) reach level.
double firstreach(const std::vector<double>& t, const std::vector<double>& v, double level) {
  for (std::size_t i = 1; i < t.size(); ++i)
    if ((v.back() < v.front()) ? v[i] <= level : v[i] >= level)
      return t[i - 1] + (t[i] - t[i - 1]) * (level - v[i - 1]) / (v[i] - v[i - 1]);
  return kNaN;
}

TEST(VtRows, SlowTailKeepsTheEdgeTimes) {
  // Where the 80 % level lies on the slow tail, 0.15 % of the swing is
  // nanoseconds: rows drawn by voltage alone moved the 20 %-80 % time by
  // 1.5 % (first case) and 7.6 % (second). The rows must keep every
  // column's 20 %, 50 % and 80 % crossings within 0.2 % of its 20 %-80 %
  // time, within 100 rows.
  struct row {
    const char* name;
    double fast, tau, ring;
  };
  const row rows[] = {{"70 % fast step, 40 ns tail", 0.7, 40e-9, 0},
                      {"60 % fast step ringing, 40 ns tail", 0.6, 40e-9, 0.1},
                      {"50 % fast step ringing hard, 40 ns tail", 0.5, 40e-9, 0.2}};
  for (const row& r : rows) {
    SCOPED_TRACE(r.name);
    const std::array<vt_wave, 3> w{slowtail(r.fast, r.tau, r.ring, 1.0),
                                   slowtail(r.fast, r.tau, r.ring, 1.15),
                                   slowtail(r.fast, r.tau, r.ring, 0.85)};
    const vt_table tb = vtrows(w);
    checkrows(tb, w);
    for (std::size_t c = 0; c < 3; ++c) {
      std::vector<double> st, sv, rt, rv;
      for (const vt_sample& x : w[c].samples) st.push_back(x.t), sv.push_back(x.v);
      for (const vt_row& x : tb.rows) rt.push_back(x.t), rv.push_back(x.v[c]);
      const double lo = sv.front(), d = sv.back() - sv.front();
      const double edge = firstreach(st, sv, lo + 0.8 * d) - firstreach(st, sv, lo + 0.2 * d);
      for (double f : {0.2, 0.5, 0.8})
        EXPECT_NEAR(firstreach(rt, rv, lo + f * d), firstreach(st, sv, lo + f * d), 0.002 * edge)
            << "column " << c << " level " << f;
    }
  }
}

TEST(VtRows, TooMuchDetailKeepsOneHundredRowsAndSaysHowFarOff) {
  // 60 full cycles of 1 V ringing cannot be drawn with 100 straight lines.
  const shape buzz = [](double t) { return std::sin(2 * kPi * 6e9 * t); };
  const std::array<vt_wave, 3> w = {sampled(buzz, 0, 1e-8, 5000), vt_wave{}, vt_wave{}};
  const vt_table tb = vtrows(w);
  checkrows(tb, w);
  EXPECT_EQ(tb.rows.size(), static_cast<std::size_t>(kVtMaxRows));
  EXPECT_FALSE(tb.within);
  EXPECT_GT(tb.max_error, kVtTolerance);
  EXPECT_NEAR(tb.max_error, worsterror(tb, w), 1e-12);
}

TEST(VtRows, CornersOnTheirOwnTimeSpansAreHeldAtTheirEnds) {
  // The minimum corner's job stops at 3 ns, the maximum corner's starts at
  // 1 ns: outside its span a column keeps its first or last value.
  const shape edge = ringing(0.5e-9, 0.3e-9, 2e9, 0.2);
  const std::array<vt_wave, 3> w = {sampled(edge, 0, 5e-9, 800), sampled(edge, 0, 3e-9, 300),
                                    sampled(edge, 1e-9, 5e-9, 500)};
  const vt_table tb = vtrows(w);
  ASSERT_TRUE(tb.usable);
  EXPECT_EQ(tb.rows.front().t, 0.0);
  EXPECT_EQ(tb.rows.back().t, 5e-9);
  EXPECT_EQ(tb.rows.front().v[2], w[2].samples.front().v);
  EXPECT_EQ(tb.rows.back().v[1], w[1].samples.back().v);
  EXPECT_LE(worsterror(tb, w), kVtTolerance);
}

TEST(VtRows, DegenerateWaveforms) {
  const shape edge = ringing(1e-9, 1e-9, 1e9, 0.3);
  vt_wave one;
  one.present = true;
  one.samples = {{2e-9, 1.5}};
  vt_wave flat = sampled([](double) { return 0.4; }, 0, 1e-8, 200);
  // A stuck output with 20 uV of noise, below what the printed digits show.
  vt_wave stuck = sampled([](double t) { return 3.3 + 2e-5 * std::sin(7e10 * t); }, 0, 1e-8, 900);
  vt_wave broken = sampled(edge, 0, 1e-8, 50);
  broken.samples[10].v = kNaN;
  broken.samples[20].t = std::numeric_limits<double>::infinity();
  broken.samples[30].t = 0;  // goes back in time
  broken.samples[40].v = 2e5;  // no pad sees 200 kV
  broken.samples.push_back({4.4e44, 3.3});  // a time that would not print in 80 characters
  vt_wave nothing_usable;
  nothing_usable.present = true;
  nothing_usable.samples = {{kNaN, 1.0}, {1e-9, kNaN}};
  vt_wave failed = sampled(edge, 0, 1e-8, 50);
  failed.present = false;
  struct row {
    const char* what;
    std::array<vt_wave, 3> waves;
    bool usable;
    std::size_t rows;            // expected row count (0: do not check)
    std::array<bool, 3> present;
  };
  const std::vector<row> cases = {
      {"typical job failed: no table", {failed, flat, flat}, false, 0, {false, false, false}},
      {"typical job printed no usable point: no table",
       {nothing_usable, flat, flat}, false, 0, {false, false, false}},
      {"no samples at all: no table", {vt_wave{true, {}}, flat, flat}, false, 0,
       {false, false, false}},
      {"a single sample: one row", {one, vt_wave{}, vt_wave{}}, true, 1, {true, false, false}},
      {"flat in every corner: first and last rows", {flat, flat, flat}, true, 2,
       {true, true, true}},
      {"noise below the printed digits: first and last rows", {stuck, flat, vt_wave{}}, true, 2,
       {true, true, false}},
      {"bad samples passed over, min column without a usable point is NA",
       {broken, nothing_usable, failed}, true, 0, {true, false, false}},
  };
  for (const row& k : cases) {
    SCOPED_TRACE(k.what);
    const vt_table tb = vtrows(k.waves);
    EXPECT_EQ(tb.usable, k.usable);
    EXPECT_EQ(tb.present, k.present);
    if (!k.usable) {
      EXPECT_TRUE(tb.rows.empty());
      EXPECT_EQ(table_text(tb), "");
      continue;
    }
    if (k.rows) {
      EXPECT_EQ(tb.rows.size(), k.rows);
    }
    for (std::size_t i = 1; i < tb.rows.size(); ++i) EXPECT_LT(tb.rows[i - 1].t, tb.rows[i].t);
    for (const vt_row& r : tb.rows) EXPECT_TRUE(std::isfinite(r.v[0]));
    for (const vt_row& r : tb.rows) EXPECT_LE(r.t, kVtTimeLimit);
    for (const vt_row& r : tb.rows) EXPECT_LE(std::fabs(r.v[0]), kVtVoltLimit);
    checklinelengths(table_text(tb));
    EXPECT_TRUE(tb.within);
  }
}

TEST(VtRows, TimesCloserThanThePrintedStepBecomeOneRow) {
  // A jump printed at two times 0.3 fs apart, the step of the time column:
  // the two would print as one time, so they make one row.
  vt_wave w;
  w.present = true;
  w.samples = {{0, 0}, {1e-9, 0}, {1e-9 + 0.3e-15, 3.3}, {1.2e-9, 3.3}, {2e-9, 3.0}};
  const vt_table printed = readback(table_text(vtrows({w, vt_wave{}, vt_wave{}})),
                                    {true, false, false});
  ASSERT_GE(printed.rows.size(), 3u);
  for (std::size_t i = 1; i < printed.rows.size(); ++i)
    EXPECT_LT(printed.rows[i - 1].t, printed.rows[i].t) << "row " << i;
}

// ======================================================== table text

TEST(VtTableText, GoldenTable) {
  // A falling edge from 3.3 V with two knees, rows placed by the rule; a
  // level a hair below 0 V prints as 0.0000V, not -0.0000V.
  const shape fall = [](double t) {
    if (t < 1e-9) return 3.3;
    if (t < 2e-9) return 3.3 - 2.8 * (t - 1e-9) / 1e-9;
    return 0.5 - 0.5 * std::min((t - 2e-9) / 2e-9, 1.0);
  };
  const std::array<vt_wave, 3> w = {sampled(fall, 0, 5e-9, 51),
                                    sampled([&](double t) { return fall(t) * 0.9; }, 0, 5e-9, 51),
                                    sampled([](double) { return -1e-6; }, 0, 5e-9, 2)};
  const vt_table tb = vtrows(w);
  EXPECT_EQ(table_text(tb, false, {50, {3.3, 3.0, 3.6}}),
            "[Falling Waveform]\n"
            "R_fixture = 50\n"
            "V_fixture = 3.300\n"
            "V_fixture_min = 3.000\n"
            "V_fixture_max = 3.600\n"
            "|         time        V(typ)        V(min)        V(max)\n"
            "|\n"
            "    0.000000nS       3.3000V       2.9700V       0.0000V\n"
            "    1.000000nS       3.3000V       2.9700V       0.0000V\n"
            "    2.000000nS       0.5000V       0.4500V       0.0000V\n"
            "    4.000000nS       0.0000V       0.0000V       0.0000V\n"
            "    5.000000nS       0.0000V       0.0000V       0.0000V\n"
            "|\n");
}

TEST(VtTableText, NaForms) {
  vt_table tb;
  tb.usable = true;
  tb.rows = {{0, {0.0, 0.01, -0.02}}, {1.25e-9, {1.65, kNaN, 1.9}}, {1.5e-8, {3.3, 2.97, 1e6}}};
  struct row {
    const char* what;
    std::array<bool, 3> present;
    vt_fixture fixture;
    const char* expected;  // the lines after the head
  };
  const std::vector<row> cases = {
      {"min job failed", {true, false, true}, {50, {0, 0, 0}},
       "    0.000000nS       0.0000V            NA      -0.0200V\n"
       "    1.250000nS       1.6500V            NA       1.9000V\n"
       "   15.000000nS       3.3000V            NA            NA\n"},
      {"max job failed", {true, true, false}, {50, {0, 0, 0}},
       "    0.000000nS       0.0000V       0.0100V            NA\n"
       "    1.250000nS       1.6500V            NA            NA\n"
       "   15.000000nS       3.3000V       2.9700V            NA\n"},
      {"both failed, fixture voltages not numbers", {true, false, false},
       {50, {5.0, kNaN, std::numeric_limits<double>::infinity()}},
       "    0.000000nS       0.0000V            NA            NA\n"
       "    1.250000nS       1.6500V            NA            NA\n"
       "   15.000000nS       3.3000V            NA            NA\n"},
  };
  for (const row& k : cases) {
    SCOPED_TRACE(k.what);
    tb.present = k.present;
    const std::string text = table_text(tb, true, k.fixture);
    const std::string head = "|\n";
    const std::size_t start = text.find(head) + head.size();
    EXPECT_EQ(text.substr(start), std::string(k.expected) + "|\n");
    EXPECT_EQ(text.find("nan"), text.npos);
    EXPECT_EQ(text.find("inf"), text.npos);
    checklinelengths(text);
  }
  tb.present = {true, false, false};
  EXPECT_NE(table_text(tb, true, {50, {5.0, kNaN, 1.0}}).find("V_fixture_min = NA\n"),
            std::string::npos);
}

}  // namespace

// I-V tables from synthetic sweeps: row selection, the clamp subtraction and
// the straight line beyond the supply, NA columns, the aborted forms, the
// clamp presence tests and the clamp table thinning, and degenerate sweeps.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "ibis/model.h"
#include "test_model.h"
#include "base/settings.h"
#include "ibis/iv_tables.h"
#include "results/model_state.h"
#include "test_support.h"

using namespace tarsel;

namespace {

// The sweep rows (and table columns) of the corners: cornercolumn.
constexpr int kTyp = cornercolumn(corner::typ);
constexpr int kMin = cornercolumn(corner::min);
constexpr int kMax = cornercolumn(corner::max);

// Current of a corner (kTyp, kMin, kMax) at a table voltage.
using curve = std::function<double(int, double)>;

// A voltage as the reader gets it from a printed decimal number.
double dec(double x) { return std::round(x * 1e4) / 1e4; }

// Fills a buffer the way the reader does: count points from start in steps
// of step; with relative set, row 0 holds t minus the swept voltage.
void fill(sweep_buffer& b, int& points, double start, double step, int count, bool relative,
          float t, const curve& f) {
  for (int i = 0; i < count; ++i) {
    const double swept = dec(start + i * step);
    const double v = relative ? static_cast<double>(t) - swept : swept;
    b.set(0, static_cast<std::size_t>(i), v);
    for (int c = kTyp; c <= kMax; ++c) b.set(c, static_cast<std::size_t>(i), f(c, v));
  }
  points = count;
}

std::string head(const char* keyword) {
  return std::string(keyword) + "|  Voltage        I(typ)        I(min)        I(max)\n|\n";
}

std::string row(double v, double t, double n, double x) {
  char buf[128];
  std::snprintf(buf, sizeof buf, "   %7.3f    %11.3e   %11.3e   %11.3e\n", v, t, n, x);
  return buf;
}

// Expected table: a row for each voltage with the currents of f.
std::string table(const char* keyword, const std::vector<double>& volts, const curve& f) {
  std::string s = head(keyword);
  for (double v : volts) s += row(v, f(kTyp, v), f(kMin, v), f(kMax, v));
  return s + "|\n";
}

// from, from + step, ... up to to (inclusive), as printed decimals.
std::vector<double> range(double from, double to, double step) {
  std::vector<double> v;
  for (int i = 0; dec(from + i * step) <= to + 1e-9; ++i) v.push_back(dec(from + i * step));
  return v;
}

std::vector<double> join(std::vector<std::vector<double>> parts) {
  std::vector<double> all;
  for (auto& p : parts) all.insert(all.end(), p.begin(), p.end());
  return all;
}

// Voltages of the row lines of a printed table.
std::vector<double> volts(const std::string& text) {
  std::vector<double> v;
  std::istringstream in(text);
  std::string line;
  double x;
  while (std::getline(in, line))
    if (line[0] != '|' && line[0] != '[' && std::sscanf(line.c_str(), "%lf", &x) == 1)
      v.push_back(x);
  return v;
}

// The row line of voltage v (without its newline), or "" when none.
std::string line(const std::string& text, double v) {
  std::istringstream in(text);
  std::string l;
  double x;
  while (std::getline(in, l))
    if (l[0] != '|' && l[0] != '[' && std::sscanf(l.c_str(), "%lf", &x) == 1 &&
        std::fabs(x - v) < 1e-6)
      return l;
  return "";
}

// The three currents of a row line, NA as nan.
std::vector<double> currents(const std::string& l) {
  std::istringstream in(l);
  std::string w;
  std::vector<double> v;
  in >> w;
  while (in >> w) v.push_back(w == "NA" ? NAN : std::stod(w));
  return v;
}

void expectvolts(const std::string& text, const std::vector<double>& want) {
  const auto got = volts(text);
  ASSERT_EQ(got.size(), want.size());
  for (std::size_t i = 0; i < got.size(); ++i) EXPECT_NEAR(got[i], want[i], 1e-6) << "row " << i;
}

const curve kLinear = [](int c, double v) {
  return (c == kTyp ? 0.01 : c == kMin ? 0.008 : 0.012) * v;
};

class IvTablesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    resetstate();
    gnd.model_type = buffer_type::gnd;
    pwr.model_type = buffer_type::power;
    supply(0.0f, 5.0f, 4.5f, 5.5f);
    testmodel.ground_pin = &gnd;
    testmodel.power_pin = &pwr;
  }
  void TearDown() override { resetstate(); }

  void supply(float g, float t, float tmin, float tmax) {
    gnd.vil = g;
    pwr.vpwr_typ = t;
    pwr.vpwr_min = tmin;
    pwr.vpwr_max = tmax;
  }
  // The pulldown sweep of a 5 V supply: 151 points, -5 V to 10 V.
  void pulldownsweep(const curve& f) {
    fill(testmodel.dc.sweep_data, testmodel.dc.sweep_points, -5.0, 0.1, 151, false, 5.0f, f);
  }
  // The pullup sweep: the same output voltages, stored as 5 V minus them.
  void pullupsweep(const curve& f) {
    fill(testmodel.dc.sweep_data, testmodel.dc.sweep_points, -5.0, 0.1, 151, true, 5.0f, f);
  }
  void gndclampsweep(const curve& f) {
    fill(testmodel.dc.gnd_clamp_data, testmodel.dc.gnd_clamp_points, -5.0, 0.1, 101, false, 5.0f, f);
  }
  void powerclampsweep(const curve& f) {
    fill(testmodel.dc.power_clamp_data, testmodel.dc.power_clamp_points, 5.0, 0.1, 51, true, 5.0f, f);
  }

  std::string pulldown() { return capture([&](FILE* f) { pulldowntable(f, pin, testmodel); }); }
  std::string pullup() { return capture([&](FILE* f) { pulluptable(f, pin, testmodel); }); }
  std::string gndclamp() { return capture([&](FILE* f) { gndclamptable(f, pin, testmodel); }); }
  std::string powerclamp() { return capture([&](FILE* f) { powerclamptable(f, pin, testmodel); }); }

  pin_entry gnd, pwr, pin;
};

// ======================================================== plain passes

TEST_F(IvTablesTest, PlainPulldownOf151PointsHas91Rows) {
  for (buffer_type type : {buffer_type::output, buffer_type::open_drain}) {
    SCOPED_TRACE(static_cast<int>(type));
    pin.model_type = type;
    pulldownsweep(kLinear);
    const std::string text = pulldown();
    const auto want = join({range(-5.0, -1.4, 0.4), range(-1.0, 6.0, 0.1), range(6.4, 10.0, 0.4)});
    ASSERT_EQ(want.size(), 91u);
    EXPECT_EQ(text, table("[Pulldown]\n", want, kLinear));
    EXPECT_EQ(static_cast<int>(testmodel.iv_table.size()), 91);
    // The exact bytes of a row.
    EXPECT_NE(text.find("\n    -5.000     -5.000e-02    -4.000e-02    -6.000e-02\n"),
              std::string::npos);
  }
}

TEST_F(IvTablesTest, PlainPullupWalksDownTheSweep) {
  pin.model_type = buffer_type::output;
  pullupsweep(kLinear);
  const auto want = join({range(-5.0, -1.4, 0.4), range(-1.0, 6.0, 0.1), range(6.4, 10.0, 0.4)});
  EXPECT_EQ(pullup(), table("[Pullup]\n", want, kLinear));
  EXPECT_EQ(static_cast<int>(testmodel.iv_table.size()), 91);
}

// The pulldown's lower tail tests G - 1.0 V twice; the pullup's loop tests
// G - 1.05 V and its skip G - 1.0 V.
TEST_F(IvTablesTest, LowerTailThresholds) {
  struct Case {
    const char* name;
    bool up;
    std::vector<double> v;     // table voltages in walking order
    std::vector<double> want;  // rows
  };
  const Case cases[] = {
      {"pulldown enters the tail at -1.03 V", false,
       {-1.2, -1.03, -1.02, -1.01, 0.0, 1.0}, {-1.2, 0.0, 1.0}},
      {"pullup leaves -1.03 V to the middle", true,
       {-1.2, -1.03, -1.02, -1.01, 0.0, 1.0}, {-1.2, -1.03, -1.02, -1.01, 0.0, 1.0}},
      {"pullup skips only below -1.0 V", true,
       {-1.2, -1.1, -1.03, -1.01, 0.0, 1.0}, {-1.2, 0.0, 1.0}},
  };
  pin.model_type = buffer_type::output;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto& b = testmodel.dc.sweep_data;
    const std::size_t n = c.v.size();
    for (std::size_t i = 0; i < n; ++i) {
      const std::size_t at = c.up ? n - 1 - i : i;  // the pullup sweep falls with the index
      b.set(0, at, c.v[i]);
      for (int k = kTyp; k <= kMax; ++k) b.set(k, at, 1e-3);
    }
    testmodel.dc.sweep_points = static_cast<int>(n);
    expectvolts(c.up ? pullup() : pulldown(), c.want);
  }
}

// ======================================================== I/O: subtraction and line

namespace io {
// GND clamp: a diode below ground, and a current above ground that only a
// wrong subtraction would show.
double gndclamp(int, double v) { return v < 0 ? 0.1 * v : (v > 0.05 ? 0.5 : 0.0); }
double slope(int c) { return c == kTyp ? 0.01 : c == kMin ? 0.008 : 0.012; }
double supply(int c) { return c == kTyp ? 5.0 : c == kMin ? 4.5 : 5.5; }
// Pulldown: linear driver, the clamp diode, and a bend past the corner's supply.
double pulldown(int c, double v) {
  const double over = v > supply(c) ? v - supply(c) : 0.0;
  return slope(c) * v + (v < 0 ? 0.1 * v : 0.0) + 0.1 * over * over;
}
// POWER clamp: conducts above the supply (negative table voltage).
double powerclamp(int, double v) { return v < 0 ? -0.1 * v : 0.0; }
// Pullup: current out of the pin, the clamp, and a bend past 5 V.
double pullup(int c, double v) {
  const double over = v > 5.0 ? v - 5.0 : 0.0;
  return -slope(c) * v + (v < 0 ? -0.1 * v : 0.0) - 0.1 * over * over;
}
}  // namespace io

// The three currents of the table row at each voltage.
struct current_row {
  double v;
  double typ, min, max;
};
template <std::size_t N>
void expectcurrents(const std::string& text, const current_row (&rows)[N]) {
  for (const auto& c : rows) {
    SCOPED_TRACE(c.v);
    const auto got = currents(line(text, c.v));
    ASSERT_EQ(got.size(), 3u);
    EXPECT_NEAR(got[0], c.typ, 1e-6);
    EXPECT_NEAR(got[1], c.min, 1e-6);
    EXPECT_NEAR(got[2], c.max, 1e-6);
  }
}

TEST_F(IvTablesTest, SubtractingPulldownOfAnIOModel) {
  pin.model_type = buffer_type::io;
  gndclampsweep(io::gndclamp);
  pulldownsweep(io::pulldown);
  const std::string text = pulldown();
  ASSERT_EQ(text.substr(0, 11), "[Pulldown]\n");
  expectvolts(text, join({range(-5.0, -1.4, 0.4), range(-1.0, 5.0, 0.1), range(5.4, 9.8, 0.4),
                          {10.0}}));
  const current_row cases[] = {
      {-5.0, -0.05, -0.04, -0.06},     // subtracted: the clamp diode is gone
      {-1.0, -0.01, -0.008, -0.012},
      {0.0, 0.0, 0.0, 0.0},
      {2.0, 0.02, 0.016, 0.024},       // raw below the supplies
      {4.5, 0.045, 0.036, 0.054},
      {4.6, 0.046, 0.0378, 0.0552},    // typ at its low anchor: raw; min on its line
      {4.8, 0.0484, 0.0398, 0.0576},   // max still below its low anchor: raw
      {10.0, 0.1108, 0.0918, 0.1298},  // each corner's own chord, extended
  };
  expectcurrents(text, cases);
}

TEST_F(IvTablesTest, SubtractingPullupOfAThreeStateModel) {
  pin.model_type = buffer_type::three_state;
  powerclampsweep(io::powerclamp);
  pullupsweep(io::pullup);
  const std::string text = pullup();
  ASSERT_EQ(text.substr(0, 9), "[Pullup]\n");
  expectvolts(text, join({range(-5.0, -1.4, 0.4), range(-1.0, 5.0, 0.1), range(5.4, 9.8, 0.4),
                          {10.0}}));
  const current_row cases[] = {
      {-5.0, 0.05, 0.04, 0.06},  // subtracted against the POWER clamp point 50
      {-1.0, 0.01, 0.008, 0.012},
      {3.0, -0.03, -0.024, -0.036},  // raw
      // Beyond the supply: the chord through the anchors at 4.6 V and 5.1 V,
      // extended; the current keeps growing out of the pin.
      {5.4, -0.0556, -0.0448, -0.0664},
      {10.0, -0.1108, -0.0908, -0.1308},
  };
  expectcurrents(text, cases);
}

// Points of the subtracted regions without a clamp point to pair with keep
// their raw current.
TEST_F(IvTablesTest, UnpairedPointsKeepTheirRawCurrent) {
  {
    SCOPED_TRACE("pullup with a GND level above 0 V");
    supply(0.5f, 5.0f, 4.5f, 5.5f);
    pin.model_type = buffer_type::io;
    powerclampsweep(io::powerclamp);
    pullupsweep(io::pullup);
    const std::string text = pullup();
    EXPECT_NEAR(currents(line(text, 0.3))[0], io::pullup(kTyp, 0.3), 1e-6);
    EXPECT_NEAR(currents(line(text, -0.5))[0], 0.005, 1e-6);  // paired, subtracted
  }
  {
    SCOPED_TRACE("pulldown with a short GND clamp sweep");
    supply(0.0f, 5.0f, 4.5f, 5.5f);
    gndclampsweep(io::gndclamp);
    testmodel.dc.gnd_clamp_points = 45;  // up to -0.6 V
    pulldownsweep(io::pulldown);
    const std::string text = pulldown();
    EXPECT_NEAR(currents(line(text, -0.6))[0], -0.006, 1e-6);
    EXPECT_NEAR(currents(line(text, -0.5))[0], io::pulldown(kTyp, -0.5), 1e-6);
  }
}

// ======================================================== NA and aborted forms

TEST_F(IvTablesTest, FailedCornersPrintNA) {
  enum { kPd, kPu, kGc, kPc };
  struct Case {
    const char* name;
    buffer_type type;
    int which;
    int* flag;
    double v;
    std::string want;
  };
  const Case cases[] = {
      {"I/O pulldown, minimum GND clamp failed", buffer_type::io, kPd, &testmodel.gnd_clamp_aborted[corner::min], 2.0,
       "     2.000      2.000e-02         NA        2.400e-02"},
      {"Output pulldown, maximum failed", buffer_type::output, kPd, &testmodel.pulldown_aborted[corner::max], 2.0,
       "     2.000      2.000e-02     1.600e-02         NA  "},
      {"3-state pullup, maximum POWER clamp failed", buffer_type::three_state, kPu, &testmodel.power_clamp_aborted[corner::max],
       3.0, "     3.000     -3.000e-02    -2.400e-02         NA  "},
      {"GND clamp, maximum failed", buffer_type::input, kGc, &testmodel.gnd_clamp_aborted[corner::max], -1.0,
       "    -1.000     -1.000e-01    -1.000e-01         NA  "},
      {"POWER clamp, minimum failed", buffer_type::input, kPc, &testmodel.power_clamp_aborted[corner::min], -1.0,
       "    -1.000      1.000e-01         NA        1.000e-01"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    resetstate();
    testmodel.ground_pin = &gnd;
    testmodel.power_pin = &pwr;
    pin.model_type = c.type;
    gndclampsweep(io::gndclamp);
    powerclampsweep(io::powerclamp);
    if (c.which == kPu) {
      pullupsweep(io::pullup);
    } else {
      pulldownsweep(io::pulldown);
    }
    *c.flag = 1;
    std::string text;
    switch (c.which) {
      case kPd: text = pulldown(); break;
      case kPu: text = pullup(); break;
      case kGc: text = gndclamp(); break;
      default: text = powerclamp(); break;
    }
    EXPECT_EQ(line(text, c.v), c.want);
    // Every row carries the NA, and the table is closed as usual.
    const std::size_t rows = volts(text).size();
    EXPECT_GT(rows, 40u);
    std::size_t na = 0;
    for (std::size_t p = text.find("NA"); p != std::string::npos; p = text.find("NA", p + 1)) ++na;
    EXPECT_EQ(na, rows);
    EXPECT_EQ(text.substr(text.size() - 3), "\n|\n");
  }
}

TEST_F(IvTablesTest, AbortedForms) {
  const std::string pd =
      "[Pulldown]\n| SPICE JOB ABORTED. \n"
      "|  Voltage        I(typ)       I(min)       I(max)\n|\n"
      "    -5.000           NA \n    10.000           NA \n|\n";
  const std::string pu =
      "[Pullup]\n| SPICE JOB ABORTED. \n"
      "|  Voltage        I(typ)       I(min)       I(max)\n|\n"
      "    -5.000           NA \n    10.000           NA \n|\n";
  {
    SCOPED_TRACE("typical pulldown failed");
    pin.model_type = buffer_type::output;
    pulldownsweep(kLinear);
    testmodel.pulldown_aborted[corner::typ] = 1;
    EXPECT_EQ(pulldown(), pd);
  }
  {
    SCOPED_TRACE("typical GND clamp of an I/O model failed: aborted pulldown, no clamp table");
    resetstate();
    testmodel.ground_pin = &gnd;
    testmodel.power_pin = &pwr;
    pin.model_type = buffer_type::io;
    gndclampsweep(io::gndclamp);
    pulldownsweep(io::pulldown);
    testmodel.gnd_clamp_aborted[corner::typ] = 1;
    EXPECT_EQ(pulldown(), pd);
    EXPECT_EQ(testmodel.pulldown_aborted[corner::typ], 1);
    EXPECT_EQ(gndclamp(), "");
    EXPECT_EQ(testmodel.gnd_clamp_present, 0);
  }
  {
    SCOPED_TRACE("typical POWER clamp of a 3-state model failed");
    resetstate();
    testmodel.ground_pin = &gnd;
    testmodel.power_pin = &pwr;
    pin.model_type = buffer_type::three_state;
    powerclampsweep(io::powerclamp);
    pullupsweep(io::pullup);
    testmodel.power_clamp_aborted[corner::typ] = 1;
    EXPECT_EQ(pullup(), pu);
    EXPECT_EQ(powerclamp(), "");
  }
  {
    SCOPED_TRACE("an Open_drain pulldown does not take the GND clamp's failure");
    resetstate();
    testmodel.ground_pin = &gnd;
    testmodel.power_pin = &pwr;
    pin.model_type = buffer_type::open_drain;
    pulldownsweep(kLinear);
    testmodel.gnd_clamp_aborted[corner::typ] = 1;
    EXPECT_EQ(pulldown().substr(0, 14), "[Pulldown]\n|  ");
    EXPECT_EQ(testmodel.pulldown_aborted[corner::typ], 0);
  }
}

// ======================================================== clamp tables

TEST_F(IvTablesTest, GndClampIsThinnedNearTheSupply) {
  pin.model_type = buffer_type::io;
  gndclampsweep(io::gndclamp);
  const auto want = join({range(-5.0, 3.5, 0.1), range(3.7, 4.9, 0.2), {5.0}});
  EXPECT_EQ(gndclamp(), table("[GND_clamp]\n", want, io::gndclamp));
  EXPECT_EQ(testmodel.gnd_clamp_present, 1);
}

// A ground level above 0 V widens the part of the GND clamp sweep every
// point of which is kept (104 rows); no table may pass the 100 rows IBIS
// allows, and the first and last points of the sweep stay.
TEST_F(IvTablesTest, GndClampOfARaisedGroundFitsIn100Rows) {
  pin.model_type = buffer_type::io;
  supply(1.0f, 5.5f, 5.0f, 6.0f);
  fill(testmodel.dc.gnd_clamp_data, testmodel.dc.gnd_clamp_points, -5.5, 0.1, 111, false, 5.5f,
       io::gndclamp);
  const auto v = volts(gndclamp());
  EXPECT_EQ(v.size(), 100u);
  EXPECT_NEAR(v.front(), -5.5, 1e-6);
  EXPECT_NEAR(v.back(), 5.5, 1e-6);
}

TEST_F(IvTablesTest, PowerClampIsThinnedNearTheSupply) {
  pin.model_type = buffer_type::input;
  {
    SCOPED_TRACE("5 V supply: no point lies above 3.5 V, all 51 are printed");
    powerclampsweep(io::powerclamp);
    EXPECT_EQ(powerclamp(), table("[POWER_clamp]\n", range(-5.0, 0.0, 0.1), io::powerclamp));
  }
  {
    SCOPED_TRACE("1 V supply: every second point above -0.5 V, and 0 V always");
    supply(0.0f, 1.0f, 0.9f, 1.1f);
    fill(testmodel.dc.power_clamp_data, testmodel.dc.power_clamp_points, 1.0, 0.1, 11, true, 1.0f,
         io::powerclamp);
    EXPECT_EQ(powerclamp(), table("[POWER_clamp]\n", {-1.0, -0.9, -0.8, -0.7, -0.6, -0.5, -0.3,
                                                       -0.1, 0.0},
                                  io::powerclamp));
  }
}

TEST_F(IvTablesTest, ClampPresenceAroundTheTolerance) {
  struct Case {
    const char* name;
    bool power;
    double tolerance;
    double below;   // current at every point below the GND level (sign of the clamp)
    double above;   // current at every other point
    buffer_type type;
    bool present;
    bool written;
  };
  const Case cases[] = {
      {"GND: currents within the tolerance", false, 1e-6, -0.9e-6, -1.0, buffer_type::io, false, false},
      {"GND: exactly the tolerance", false, 1e-6, -1e-6, 0.0, buffer_type::io, false, false},
      {"GND: just past the tolerance", false, 1e-6, -1.1e-6, 0.0, buffer_type::io, true, true},
      {"GND: tolerance 0, a tiny current", false, 0.0, -1e-15, 0.0, buffer_type::io, true, true},
      {"GND: tolerance 0, no current", false, 0.0, 0.0, -1.0, buffer_type::io, false, false},
      {"GND: wrong sign", false, 1e-6, 1.0, 0.0, buffer_type::io, false, false},
      {"GND: an Output model gets no table", false, 1e-6, -1.0, 0.0, buffer_type::output, true, false},
      {"POWER: currents within the tolerance", true, 1e-6, 0.9e-6, 1.0, buffer_type::input, false, false},
      {"POWER: just past the tolerance", true, 1e-6, 1.1e-6, 0.0, buffer_type::input, true, true},
      {"POWER: tolerance 0, a tiny current", true, 0.0, 1e-15, 0.0, buffer_type::input, true, true},
      {"POWER: wrong sign", true, 1e-6, -1.0, 0.0, buffer_type::input, false, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    resetstate();
    testmodel.ground_pin = &gnd;
    testmodel.power_pin = &pwr;
    decksettings.clamp_tolerance = c.tolerance;
    pin.model_type = c.type;
    const curve f = [&](int, double v) { return v < 0.0 ? c.below : c.above; };
    std::string text;
    if (c.power) {
      powerclampsweep(f);
      text = powerclamp();
      EXPECT_EQ(testmodel.power_clamp_present, c.present ? 1 : 0);
    } else {
      gndclampsweep(f);
      text = gndclamp();
      EXPECT_EQ(testmodel.gnd_clamp_present, c.present ? 1 : 0);
    }
    EXPECT_EQ(!text.empty(), c.written);
  }
}

// ======================================================== degenerate sweeps

// Whatever the point count, every walk ends inside the data: an empty
// sweep gives the head lines alone, a short one its points.
TEST_F(IvTablesTest, ShortAndEmptySweeps) {
  struct Case {
    const char* name;
    buffer_type type;
    int which;  // 0 pulldown, 1 pullup, 2 GND clamp, 3 POWER clamp
  };
  const Case cases[] = {
      {"plain pulldown", buffer_type::output, 0}, {"subtracting pulldown", buffer_type::io, 0},
      {"plain pullup", buffer_type::output, 1},   {"subtracting pullup", buffer_type::io, 1},
      {"GND clamp", buffer_type::io, 2},          {"POWER clamp", buffer_type::io, 3},
  };
  const char* keywords[] = {"[Pulldown]\n", "[Pullup]\n", "[GND_clamp]\n", "[POWER_clamp]\n"};
  for (const auto& c : cases) {
    for (int n : {0, 1, 2, 3, 7}) {
      SCOPED_TRACE(std::string(c.name) + ", points " + std::to_string(n));
      resetstate();
      auto& ms = testmodel.dc;
      testmodel.ground_pin = &gnd;
      testmodel.power_pin = &pwr;
      pin.model_type = c.type;
      // Clamp currents everywhere, so the presence tests pass with any point.
      const curve f = [&](int, double) { return c.which == 3 ? 1.0 : -1.0; };
      fill(ms.sweep_data, ms.sweep_points, -5.0, 0.1, n, c.which == 1, 5.0f, f);
      fill(ms.gnd_clamp_data, ms.gnd_clamp_points, -5.0, 0.1, n, false, 5.0f, f);
      fill(ms.power_clamp_data, ms.power_clamp_points, 5.1, 0.1, n, true, 5.0f, f);
      std::string text;
      switch (c.which) {
        case 0: text = pulldown(); break;
        case 1: text = pullup(); break;
        case 2: text = gndclamp(); break;
        default: text = powerclamp(); break;
      }
      if (c.which >= 2 && n == 0) {
        EXPECT_EQ(text, "");  // no point, no clamp current
        continue;
      }
      EXPECT_EQ(text.substr(0, head(keywords[c.which]).size()), head(keywords[c.which]));
      // Driver tables: every point lies in a thinned tail, whose last point
      // is always kept. Clamp tables: no point is thinned.
      const int rows = c.which >= 2 ? n : n == 3 ? 2 : n == 7 ? 3 : n;
      EXPECT_EQ(volts(text).size(), static_cast<std::size_t>(rows));
      if (c.which < 2) {
        EXPECT_EQ(static_cast<int>(testmodel.iv_table.size()), rows);
      }
    }
  }
  {
    SCOPED_TRACE("an empty table is the head lines and the closing bar");
    pin.model_type = buffer_type::output;
    testmodel.dc.sweep_points = 0;
    EXPECT_EQ(pulldown(), head("[Pulldown]\n") + "|\n");
  }
}

// Sweeps whose voltages never leave a region, or whose count claims more
// points than the rows hold.
TEST_F(IvTablesTest, WalksStayInsideTheData) {
  auto& ms = testmodel.dc;
  {
    SCOPED_TRACE("point count beyond the rows");
    pin.model_type = buffer_type::io;
    gndclampsweep(io::gndclamp);
    pulldownsweep(io::pulldown);
    ms.sweep_points = 100000;
    ms.gnd_clamp_points = 100000;
    EXPECT_LE(volts(pulldown()).size(), sweep_buffer::kRowPoints);
    EXPECT_LE(volts(gndclamp()).size(), sweep_buffer::kRowPoints);
  }
  {
    SCOPED_TRACE("every point below the supplies: no anchors, no line");
    resetstate();
    testmodel.ground_pin = &gnd;
    testmodel.power_pin = &pwr;
    supply(0.0f, 20.0f, 19.0f, 21.0f);
    pin.model_type = buffer_type::io;
    gndclampsweep(io::gndclamp);
    pulldownsweep(io::pulldown);
    const std::string text = pulldown();
    // the lower tail, then every point: 121 rows, thinned to 100
    EXPECT_EQ(volts(text).size(), 100u);
    EXPECT_NEAR(currents(line(text, 10.0))[0], io::pulldown(kTyp, 10.0), 1e-6);
  }
  {
    SCOPED_TRACE("a maximum supply beyond the sweep: raw maximum currents");
    resetstate();
    testmodel.ground_pin = &gnd;
    testmodel.power_pin = &pwr;
    supply(0.0f, 5.0f, 4.5f, 9.96f);
    pin.model_type = buffer_type::io;
    gndclampsweep(io::gndclamp);
    pulldownsweep(io::pulldown);
    const auto got = currents(line(pulldown(), 10.0));
    EXPECT_NEAR(got[0], 0.1108, 1e-6);  // typ and min keep their lines
    EXPECT_NEAR(got[1], 0.0918, 1e-6);
    EXPECT_NEAR(got[2], io::pulldown(kMax, 10.0), 1e-6);
  }
  // Bent, so that a line through made-up anchors would differ from it.
  const curve kSquare = [](int, double v) { return v * v; };
  {
    SCOPED_TRACE("anchors with fewer than five points below them: raw currents");
    resetstate();
    testmodel.ground_pin = &gnd;
    testmodel.power_pin = &pwr;
    supply(0.0f, 0.1f, 0.1f, 0.1f);
    pin.model_type = buffer_type::three_state;
    fill(ms.gnd_clamp_data, ms.gnd_clamp_points, 0.0, 0.1, 3, false, 0.1f, io::gndclamp);
    fill(ms.sweep_data, ms.sweep_points, 0.0, 0.1, 5, false, 0.1f, kSquare);
    const std::string text = pulldown();
    expectvolts(text, {0.0, 0.1, 0.4});
    EXPECT_NEAR(currents(line(text, 0.4))[0], 0.16, 1e-9);
  }
  {
    SCOPED_TRACE("pullup anchors with fewer than five points above them: raw currents");
    resetstate();
    testmodel.ground_pin = &gnd;
    testmodel.power_pin = &pwr;
    supply(0.0f, 0.1f, 0.1f, 0.1f);
    pin.model_type = buffer_type::io;
    fill(ms.power_clamp_data, ms.power_clamp_points, 0.1, 0.1, 2, true, 0.1f, io::powerclamp);
    fill(ms.sweep_data, ms.sweep_points, -0.1, 0.1, 5, true, 0.1f, kSquare);
    const std::string text = pullup();
    expectvolts(text, {-0.2, -0.1, 0.0, 0.1, 0.2});
    EXPECT_NEAR(currents(line(text, 0.2))[0], 0.04, 1e-9);
  }
  {
    SCOPED_TRACE("more than 100 rows are thinned to 100, the first and last kept");
    resetstate();
    testmodel.ground_pin = &gnd;
    testmodel.power_pin = &pwr;
    supply(0.0f, 5.0f, 4.5f, 5.5f);
    pin.model_type = buffer_type::output;
    fill(ms.sweep_data, ms.sweep_points, -0.9, 0.01, 600, false, 5.0f, kLinear);
    const auto v = volts(pulldown());
    ASSERT_EQ(v.size(), 100u);
    EXPECT_NEAR(v.front(), -0.9, 1e-6);
    EXPECT_NEAR(v.back(), -0.9 + 599 * 0.01, 1e-6);
  }
}

TEST_F(IvTablesTest, NonFiniteValuesPrintNA) {
  pin.model_type = buffer_type::output;
  pulldownsweep(kLinear);
  testmodel.dc.sweep_data.set(kTyp, 50, NAN);      // 0.0 V
  testmodel.dc.sweep_data.set(kMax, 60, INFINITY);  // 1.0 V
  const std::string text = pulldown();
  EXPECT_EQ(line(text, 0.0), "     0.000          NA        0.000e+00     0.000e+00");
  EXPECT_EQ(line(text, 1.0), "     1.000      1.000e-02     8.000e-03         NA  ");
  EXPECT_EQ(text.find("nan"), std::string::npos);
  EXPECT_EQ(text.find("inf"), std::string::npos);
}

}  // namespace

// A POWER clamp on a rail of its own, above the pullup's 5, 4.5 and 5.5 V
// (7, 6 and 8 V) or below them (2.5, 2.2 and 2.8 V): its table voltages are
// relative to that rail, so the pullup takes out the clamp current at the
// same pad voltage, each corner by its own rail difference, and keeps the
// driver's own current; paired by index it would take out the current of
// a pad volts away.
TEST_F(IvTablesTest, PullupSubtractsAClampOfItsOwnRailAtThePadVoltage) {
  const struct {
    float typ, min, max;
    double upto;  // highest table voltage whose row is checked
    double span;  // of the clamp sweep: the rail, or up to the pullup's top at every corner
  } rails[] = {{7.0f, 6.0f, 8.0f, 0.0, 7.0}, {2.5f, 2.2f, 2.8f, 5.0, 7.7}};
  for (const auto& r : rails) {
    SCOPED_TRACE(r.typ);
    SetUp();
    pin_entry esd;
    esd.model_type = buffer_type::power;
    esd.vpwr_typ = r.typ, esd.vpwr_min = r.min, esd.vpwr_max = r.max, esd.vpwr_given = 3;
    testmodel.clamp_rail = &esd;
    pin.model_type = buffer_type::io;
    // by column: the rail minus the pullup's supply
    const double shift[] = {0, r.typ - 5.0, r.min - 4.5, r.max - 5.5};
    // The clamp diode: 1 A/V from 0.5 V above its rail.
    auto diode = [](double above) { return above > 0.5 ? above - 0.5 : 0.0; };
    const curve clamp = [&](int, double vcl) { return diode(-vcl); };
    const curve driver = [](int c, double v) {
      return (c == kTyp ? 0.01 : c == kMin ? 0.008 : 0.012) * v;
    };
    const curve measured = [&](int c, double v) { return driver(c, v) + diode(-(v + shift[c])); };
    fill(testmodel.dc.power_clamp_data, testmodel.dc.power_clamp_points, r.typ, 0.1,
         static_cast<int>(std::lround(r.span * 10)) + 1, true, r.typ, clamp);
    pullupsweep(measured);
    const std::string text = pullup();
    int checked = 0;
    for (double v : range(-5.0, r.upto, 0.1)) {
      const std::string l = line(text, v);
      if (l.empty()) continue;
      SCOPED_TRACE(l);
      const std::vector<double> i = currents(l);
      ASSERT_EQ(i.size(), 3u);
      for (int c = kTyp; c <= kMax; ++c) EXPECT_NEAR(i[c - 1], driver(c, v), 2e-5);
      ++checked;
    }
    EXPECT_GE(checked, 10);
    // The clamp table itself runs from 0 down to minus the sweep's span.
    const std::vector<double> pc = volts(powerclamp());
    ASSERT_FALSE(pc.empty());
    EXPECT_NEAR(pc.front(), -r.span, 1e-6);
    EXPECT_EQ(pc.back(), 0.0);
  }
}

// A GND clamp on a rail of its own above the pulldown's (1.0, 0.9 and
// 1.1 V over the ground the pulldown stands on): its table voltages are the
// pad's minus that rail, so the pulldown takes out the clamp current at the
// same pad voltage, each corner by its own rail difference, and keeps the
// driver's own current.
TEST_F(IvTablesTest, PulldownSubtractsAClampOfItsOwnRailAtThePadVoltage) {
  pin_entry rail;
  rail.model_type = buffer_type::power;
  rail.vpwr_typ = 1.0f, rail.vpwr_min = 0.9f, rail.vpwr_max = 1.1f, rail.vpwr_given = 3;
  testmodel.gnd_clamp_rail = &rail;
  pin.model_type = buffer_type::io;
  const double level[] = {0, 1.0, 0.9, 1.1};  // by column
  auto diode = [](double below) { return below > 0.5 ? -(below - 0.5) : 0.0; };
  const curve clamp = [&](int, double vcl) { return diode(-vcl); };
  const curve measured = [&](int c, double v) {
    return kLinear(c, v) + diode(-(v - level[c]));
  };
  // The clamp sweep reaches the pulldown's -5 V at every corner: -6.1 V up
  // to 5 V from its rail.
  fill(testmodel.dc.gnd_clamp_data, testmodel.dc.gnd_clamp_points, -6.1, 0.1, 112, false, 5.0f,
       clamp);
  pulldownsweep(measured);
  const std::string text = pulldown();
  int checked = 0;
  for (double v : range(-5.0, 4.0, 0.1)) {
    const std::string l = line(text, v);
    if (l.empty()) continue;
    SCOPED_TRACE(l);
    const std::vector<double> i = currents(l);
    ASSERT_EQ(i.size(), 3u);
    for (int c = kTyp; c <= kMax; ++c) EXPECT_NEAR(i[c - 1], kLinear(c, v), 2e-5);
    ++checked;
  }
  EXPECT_GE(checked, 40);
}

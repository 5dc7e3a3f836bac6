// The IBIS rules on hand-made IBIS files: a file of clean models (an
// Input, an Output, an I/O with V-T tables, an Open_drain, all of linear
// 20 ohm drivers and diode clamps, their [Ramp] and V-T ends at the load
// lines' operating points) passes every rule; each fault, one a case, makes
// its own rule fire with its grade and no other rule; the shipped example's
// file passes.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdarg>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>

#include "rules/ibis_rules.h"
#include "rules/load_line.h"
#include "self_check/ibis_reader.h"

namespace tarsel {
namespace {

constexpr double kVcc = 3.3, kRon = 20;

// What a case changes in the clean file.
struct faults {
  int pulldown_rows = 0;            // rows of the Output's [Pulldown]; 0: the clean 31
  double pulldown_from = -kVcc;     // the Output's [Pulldown] first voltage
  bool pulldown_dip = false;        // its current falls back at 5 V
  bool pullup_zero = false;         // the Output's [Pullup] carries no current
  bool gnd_clamp_leaks = false;     // the Input's [GND_clamp] conducts inside the rails
  bool od_pullup = false;           // the Open_drain gets a [Pullup]
  double rising_end_scale = 1;      // the I/O's rising waveform into 50 ohm to 0 V, scaled
  double vt_step = 0.05e-9;         // row step of the I/O's rising waveform into 50 ohm to Vcc
  double falling_delay = 0.2e-9;    // start of the I/O's falling edge into 50 ohm to Vcc
  double ramp_dv_r = 0;             // the Output's dV/dt_r typ; 0: the clean one
  const char* ramp_dt_f = "1.0n";   // the Output's dV/dt_f max time
  const char* ccomp = "C_comp  3.0pF  2.5pF  3.5pF";
  const char* io_ccomp = nullptr;   // the I/O model's C_comp line; nullptr: as ccomp
  const char* l_pkg = "L_pkg  2.0nH  1.5nH  2.5nH";
  const char* component = "demo";
  bool vinl = true;                 // the Input model's Vinl line
  bool long_line = false;           // one comment line of 90 characters
  bool ramp_section = true;         // the Output's [Ramp]
};

void add(std::string& s, const char* fmt, ...) __attribute__((format(printf, 2, 3)));
void add(std::string& s, const char* fmt, ...) {
  char line[512];
  va_list ap;
  va_start(ap, fmt);
  std::vsnprintf(line, sizeof line, fmt, ap);
  va_end(ap);
  s += line;
}

// An I-V table of f(v) over from..to in n rows, the same current in all
// three columns.
void ivtable(std::string& s, const char* key, double from, double to, int n,
             const std::function<double(double)>& f) {
  add(s, "%s\n", key);
  for (int k = 0; k < n; ++k) {
    const double v = from + (to - from) * k / (n - 1);
    const double i = f(v);
    add(s, "  %8.4f  %12.5e  %12.5e  %12.5e\n", v, i, i, i);
  }
}

double pulldown(double v) { return v / kRon; }
double pullup(double u) { return -u / kRon; }
double gndclamp(double v) { return v < -0.6 ? (v + 0.6) / 2 : 0; }
double powerclamp(double u) { return u < -0.6 ? -(u + 0.6) / 2 : 0; }

// A V-T table from `from` to `to` volts: a smooth step starting at `delay`,
// 1 ns long, rows every `step` up to `end` seconds.
void vttable(std::string& s, bool rising, double v_fix, double from, double to, double delay,
             double step, double end) {
  add(s, "[%s Waveform]\nR_fixture = 50\nV_fixture = %.3f\nV_fixture_min = %.3f\n"
         "V_fixture_max = %.3f\n",
      rising ? "Rising" : "Falling", v_fix, v_fix, v_fix);
  const int n = static_cast<int>(std::lround(end / step));
  for (int k = 0; k <= n; ++k) {
    const double t = k * step;
    const double x = std::clamp((t - delay) / 1e-9, 0.0, 1.0);
    const double v = from + (to - from) * x * x * (3 - 2 * x);
    add(s, "  %10.4fnS  %8.4f  %8.4f  %8.4f\n", t * 1e9, v, v, v);
  }
}

std::string cleanfile(const faults& f) {
  // Operating points of the 20 ohm drivers: into 50 ohm to 0 V the pullup
  // gives Vcc 50/70, into 50 ohm to Vcc the pulldown gives Vcc 20/70.
  const double high_gnd = kVcc * 50 / 70, low_vcc = kVcc * 20 / 70;
  const double dv = 0.6 * high_gnd;
  std::string s;
  add(s, "[IBIS Ver]  2.1\n[File name]  demo.ibs\n[File Rev]  1.0\n[Component]  %s\n"
         "[Manufacturer]  Nobody\n[Package]\nR_pkg  0.2  0.1  0.3\n%s\nC_pkg  1.0pF  0.8pF  1.2pF\n",
      f.component, f.l_pkg);
  if (f.long_line) s += "|" + std::string(89, 'x') + "\n";
  s += "[Pin] signal_name model_name R_pin L_pin C_pin\n1 VDD POWER\n2 GND GND\n"
       "3 IN in_buf 0.2 2nH 0.5pF\n4 OUT out_buf\n5 IO io_buf\n6 OD od_buf\n";
  auto header = [&](const char* name, const char* type, const char* ccomp) {
    add(s, "[Model] %s\nModel_type %s\n", name, type);
    if (std::string(type) == "Input" || std::string(type) == "I/O") {
      if (f.vinl || std::string(type) != "Input") s += "Vinl = 0.8V\n";
      s += "Vinh = 2.0V\n";
    }
    add(s, "%s\n[Voltage range]  %.3f  %.3f  %.3f\n", ccomp, kVcc, kVcc, kVcc);
  };
  auto clamps = [&](bool leak) {
    ivtable(s, "[GND_clamp]", -kVcc, kVcc, 34, [leak](double v) {
      return gndclamp(v) + (leak && v > 0 ? v / 500 : 0);
    });
    ivtable(s, "[POWER_clamp]", -kVcc, 0, 34, powerclamp);
  };
  auto ramp = [&](double dv_r) {
    add(s, "[Ramp]\ndV/dt_r  %.3f/1.0n  %.3f/1.0n  %.3f/1.0n\n", dv_r, dv, dv);
    add(s, "dV/dt_f  %.3f/1.0n  %.3f/1.0n  %.3f/%s\n", dv, dv, dv, f.ramp_dt_f);
  };

  header("in_buf", "Input", f.ccomp);
  clamps(f.gnd_clamp_leaks);

  header("out_buf", "Output", f.ccomp);
  const int rows = f.pulldown_rows > 0 ? f.pulldown_rows : 31;
  ivtable(s, "[Pulldown]", f.pulldown_from, 2 * kVcc, rows, [&f](double v) {
    return pulldown(v) - (f.pulldown_dip && v > 4.9 && v < 5.5 ? 0.05 : 0);
  });
  ivtable(s, "[Pullup]", -kVcc, 2 * kVcc, 31,
          [&f](double u) { return f.pullup_zero ? 0 : pullup(u); });
  if (f.ramp_section) ramp(f.ramp_dv_r > 0 ? f.ramp_dv_r : dv);

  header("io_buf", "I/O", f.io_ccomp ? f.io_ccomp : f.ccomp);
  ivtable(s, "[Pulldown]", -kVcc, 2 * kVcc, 31, pulldown);
  ivtable(s, "[Pullup]", -kVcc, 2 * kVcc, 31, pullup);
  clamps(false);
  ramp(dv);
  vttable(s, true, 0, 0, high_gnd * f.rising_end_scale, 0.2e-9, 0.05e-9, 3e-9);
  vttable(s, true, kVcc, low_vcc, kVcc, 0.2e-9, f.vt_step, 3e-9);
  vttable(s, false, 0, high_gnd, 0, 0.2e-9, 0.05e-9, 3e-9);
  vttable(s, false, kVcc, kVcc, low_vcc, f.falling_delay, 0.07e-9,
          f.falling_delay + 1.5e-9);

  header("od_buf", "Open_drain", f.ccomp);
  ivtable(s, "[Pulldown]", -kVcc, 2 * kVcc, 31, pulldown);
  if (f.od_pullup) ivtable(s, "[Pullup]", -kVcc, 2 * kVcc, 31, pullup);
  clamps(false);
  add(s, "[Ramp]\nR_load = 50\ndV/dt_r  %.3f/1.0n  %.3f/1.0n  %.3f/1.0n\n", dv, dv, dv);
  add(s, "dV/dt_f  %.3f/1.0n  %.3f/1.0n  %.3f/1.0n\n", dv, dv, dv);
  s += "[End]\n";
  return s;
}

std::string listfindings(const std::vector<rule_finding>& found) {
  std::string s;
  for (const rule_finding& f : found)
    s += f.rule + " (" + gradename(f.grade) + ") " + f.model + ": " + f.text + "\n";
  return s;
}

TEST(IbisRulesTest, CleanFilePassesEveryRule) {
  const std::vector<rule_finding> found = runrules(cleanfile({}), "demo.ibs");
  EXPECT_TRUE(found.empty()) << listfindings(found);
  const chk_rule_results res = ruleresults(cleanfile({}), "demo.ibs", found);
  EXPECT_EQ(res.level, "IQ1");  // V-T tables on the I/O model only
  ASSERT_EQ(res.rows.size(), ibisrules().size());
  for (const chk_rule_row& r : res.rows)
    for (chk_verdict v : r.verdicts) EXPECT_NE(v, chk_verdict::fail) << r.id;
}

struct fault_case {
  const char* name;
  const char* rule;
  rule_grade grade;
  faults f;
};

faults with(std::function<void(faults&)> change) {
  faults f;
  change(f);
  return f;
}

TEST(IbisRulesTest, EachFaultFiresItsRuleAlone) {
  const fault_case kCases[] = {
      {"a comment line of 90 characters", "STR-LINE", rule_grade::error,
       with([](faults& f) { f.long_line = true; })},
      {"a C_comp line of one value", "STR-NUM", rule_grade::error,
       with([](faults& f) { f.io_ccomp = "C_comp  3pF"; })},
      {"a component name of 41 characters", "STR-NAME", rule_grade::error,
       with([](faults& f) { f.component = "a_component_name_of_forty_one_characters_"; })},
      {"an Output without [Ramp]", "STR-KEY", rule_grade::error,
       with([](faults& f) { f.ramp_section = false; })},
      {"a [Pulldown] of 101 rows", "STR-ROWS", rule_grade::error,
       with([](faults& f) { f.pulldown_rows = 101; })},
      {"C_comp min above typ", "STR-ORDER", rule_grade::warn,
       with([](faults& f) { f.ccomp = "C_comp  3.0pF  3.2pF  3.5pF"; })},
      {"a [Pulldown] that falls back at 5 V", "IV-MONO", rule_grade::warn,
       with([](faults& f) { f.pulldown_dip = true; })},
      {"a [GND_clamp] with 500 ohm to ground", "IV-CLAMP", rule_grade::warn,
       with([](faults& f) { f.gnd_clamp_leaks = true; })},
      {"a [Pullup] without current", "IV-DRIVE", rule_grade::error,
       with([](faults& f) { f.pullup_zero = true; })},
      {"a [Pulldown] from 0 V", "IV-RANGE", rule_grade::warn,
       with([](faults& f) { f.pulldown_from = 0; })},
      {"a rising waveform ending 15 % low", "VT-END", rule_grade::error,
       with([](faults& f) { f.rising_end_scale = 0.85; })},
      {"a rising waveform ending 5 % low", "VT-END", rule_grade::warn,
       with([](faults& f) { f.rising_end_scale = 0.95; })},
      {"a waveform of a row per 0.5 ns", "VT-POINTS", rule_grade::warn,
       with([](faults& f) { f.vt_step = 0.5e-9; })},
      {"a falling edge 5 ns after the table starts", "VT-LEADIN", rule_grade::warn,
       with([](faults& f) { f.falling_delay = 5e-9; })},
      {"a dV/dt_r of 1.0 V for a 2.36 V swing", "RAMP-DV", rule_grade::error,
       with([](faults& f) { f.ramp_dv_r = 1.0; })},
      {"a dV/dt_f over 0.00n", "RAMP-DT", rule_grade::error,
       with([](faults& f) { f.ramp_dt_f = "0.00n"; })},
      {"a dV/dt_f over -1p", "RAMP-DT", rule_grade::error,
       with([](faults& f) { f.ramp_dt_f = "-1p"; })},
      {"an Input model without Vinl", "Q-VIN", rule_grade::warn,
       with([](faults& f) { f.vinl = false; })},
      {"a C_comp of 30 pF", "Q-CCOMP", rule_grade::warn,
       with([](faults& f) { f.ccomp = "C_comp  30pF  25pF  35pF"; })},
      {"an Open_drain with a [Pullup]", "Q-OD", rule_grade::error,
       with([](faults& f) { f.od_pullup = true; })},
      {"an L_pkg of 500 nH", "Q-PKG", rule_grade::warn,
       with([](faults& f) { f.l_pkg = "L_pkg  500nH  400nH  600nH"; })},
  };
  std::vector<std::string> covered;
  for (const fault_case& c : kCases) {
    SCOPED_TRACE(c.name);
    const std::vector<rule_finding> found = runrules(cleanfile(c.f), "demo.ibs");
    ASSERT_FALSE(found.empty());
    for (const rule_finding& f : found) {
      EXPECT_EQ(f.rule, c.rule) << listfindings(found);
      EXPECT_EQ(f.grade, c.grade) << listfindings(found);
    }
    covered.push_back(c.rule);
  }
  for (const ibis_rule& r : ibisrules())
    EXPECT_NE(std::find(covered.begin(), covered.end(), r.id), covered.end())
        << "no case for rule " << r.id;
}

TEST(IbisRulesTest, FindingsNameTheRuleTheModelAndTheValue) {
  faults f;
  f.rising_end_scale = 0.85;
  const std::vector<rule_finding> found = runrules(cleanfile(f), "demo.ibs");
  char* text = nullptr;
  std::size_t size = 0;
  FILE* err = open_memstream(&text, &size);
  writefindings(err, found);
  std::fclose(err);
  const std::string out(text, size);
  std::free(text);
  EXPECT_EQ(out,
            "tarsel: warning: rule VT-END: model io_buf, [Rising Waveform] 50 ohm to 0 V, typ: "
            "last point 2.004 V, the I-V tables give 2.357 V (15 %).\n"
            "tarsel: warning: rule VT-END: model io_buf, [Rising Waveform] 50 ohm to 0 V, min: "
            "last point 2.004 V, the I-V tables give 2.357 V (15 %).\n"
            "tarsel: warning: rule VT-END: model io_buf, [Rising Waveform] 50 ohm to 0 V, max: "
            "last point 2.004 V, the I-V tables give 2.357 V (15 %).\n");
  EXPECT_EQ(errorcount(found), 3);
  const chk_rule_results res = ruleresults(cleanfile(f), "demo.ibs", found);
  EXPECT_EQ(res.level, "none");
}

// The I/O buffer's [Pulldown] less its clamp turns back where the clamp
// takes over; the sum the simulator uses does not, and no finding is made.
TEST(IbisRulesTest, DrivingTableThatTurnsBackOnlyWithoutItsClampPasses) {
  std::string s = cleanfile({});
  // The io_buf [Pulldown] rows below -0.6 V: the driver less a clamp that
  // the table's own clamp gives back.
  std::string out;
  std::istringstream in(s);
  bool io = false, pd = false;
  for (std::string line; std::getline(in, line);) {
    if (line.rfind("[Model] io_buf", 0) == 0) io = true;
    else if (line.rfind("[Model]", 0) == 0) io = false;
    if (line[0] == '[') pd = io && line == "[Pulldown]";
    double v = 0;
    if (pd && line[0] != '[' && std::sscanf(line.c_str(), "%lf", &v) == 1 && v < -0.6) {
      const double i = pulldown(v) - gndclamp(v);
      char row[128];
      std::snprintf(row, sizeof row, "  %8.4f  %12.5e  %12.5e  %12.5e", v, i, i, i);
      line = row;
    }
    out += line + "\n";
  }
  const std::vector<rule_finding> found = runrules(out, "demo.ibs");
  EXPECT_TRUE(found.empty()) << listfindings(found);
}

TEST(IbisRulesTest, LoadLineOfLinearDrivers) {
  const std::vector<chk_model> models = readibis(cleanfile({}), "demo.ibs");
  const chk_model& io = models[2];
  EXPECT_NEAR(operatingpoint(io, chk_corner::typ, drive_state::high, 50, 0), kVcc * 50 / 70, 1e-6);
  EXPECT_NEAR(operatingpoint(io, chk_corner::typ, drive_state::low, 50, kVcc), kVcc * 20 / 70,
              1e-6);
  EXPECT_NEAR(operatingpoint(io, chk_corner::typ, drive_state::off, 50, kVcc), kVcc, 1e-6);
  // Tables on rails of their own: the 20 ohm pullup hangs from 2.5 V, the
  // pulldown stands on 1.0 V.
  chk_model railed = io;
  railed.refs[static_cast<int>(chk_table::pullup)] = {true, {2.5, 2.5, 2.5}};
  railed.refs[static_cast<int>(chk_table::pulldown)] = {true, {1.0, 1.0, 1.0}};
  EXPECT_NEAR(operatingpoint(railed, chk_corner::typ, drive_state::high, 50, 0), 2.5 * 50 / 70,
              1e-6);
  EXPECT_NEAR(operatingpoint(railed, chk_corner::typ, drive_state::low, 50, kVcc),
              1.0 + (kVcc - 1.0) * 20 / 70, 1e-6);
}

TEST(IbisRulesTest, ShippedExamplePasses) {
  std::ifstream in(TARSEL_TEST_DIR "/demo/expected.ibs");
  std::stringstream text;
  text << in.rdbuf();
  ASSERT_FALSE(text.str().empty());
  const std::vector<rule_finding> found = runrules(text.str(), "demo.ibs");
  EXPECT_TRUE(found.empty()) << listfindings(found);
}

}  // namespace
}  // namespace tarsel

// C_comp by AC analysis: the AC reader on captured ngspice output and on the
// other simulators' forms, the deck bodies of the measurement, and the
// capacitance, the corner columns and the warnings computed from the points.
#include <cmath>
#include <numbers>
#include <string>
#include <vector>

#include "base/settings.h"
#include "exec/job_state.h"
#include "ibis/c_comp.h"
#include "ibis/job_kinds.h"
#include "ibis/model.h"
#include "pins/pin_queries.h"
#include "plan/ac_decks.h"
#include "plan/deck_cards.h"
#include "results/ac_reader.h"
#include "results/model_state.h"
#include "pin_builder.h"
#include "test_support.h"

using namespace tarsel;

namespace {

const std::string kFixtures = TARSEL_TEST_DIR "/results/fixtures/";

// ================================================================ reader

TEST(AcReader, CapturedNgspiceOutput) {
  // The fixture is ngspice's output as the spice3 adapter passes it on, with
  // the CPU-time line it adds after a completed run; without that line the
  // run did not complete (a simulator that died after two rows).
  const std::string captured = readfile(kFixtures + "ngspice_ac.out");
  const std::string cut = captured.substr(0, captured.find("CPU time"));
  EXPECT_TRUE(readacoutput(simulator::spice3, ac_form::rectangular, cut, "").aborted);

  const ac_result r = readacoutput(simulator::spice3, ac_form::rectangular,
                                   readfile(kFixtures + "ngspice_ac.out"), "");
  ASSERT_FALSE(r.aborted);
  ASSERT_EQ(r.points.size(), 3u);
  EXPECT_EQ(r.points[0].freq, 1e7);
  EXPECT_EQ(r.points[0].re, -1.90427e-08);  // "re," of the complex vector
  EXPECT_EQ(r.points[0].im, -1.06810e-04);
  EXPECT_EQ(r.points[2].freq, 1e9);
  EXPECT_EQ(r.points[2].im, -1.06147e-02);

  // A deck ngspice failed on prints no table; its words come from stderr.
  const ac_result bad = readacoutput(simulator::spice3, ac_form::rectangular,
                                     readfile(kFixtures + "ngspice_ac_failed.out"),
                                     readfile(kFixtures + "ngspice_ac_failed.msg"));
  EXPECT_TRUE(bad.aborted);
  EXPECT_TRUE(bad.points.empty());
  ASSERT_FALSE(bad.words.empty());
  EXPECT_EQ(bad.words[0], "Error: unknown subckt: xbuf pad y vdd 0 nosuch33");
}

// The job whose turn it is: its files read, a failure told like the DC and
// transient jobs' (the "aborted" line and the simulator's own words).
TEST(AcReader, JobWhoseTurnItIs) {
  struct row {
    const char* what;
    const char* out;
    const char* msg;
    bool timed_out;
    std::size_t points;
    const char* told;  // the start of what stderr says, "" for nothing
  } rows[] = {
      {"captured output", "ngspice_ac.out", "", false, 3, ""},
      {"ended at the time limit", "ngspice_ac.out", "", true, 0,
       "tarsel: SPICE job c2t5.spi aborted. Output in "},
      {"ngspice failed", "ngspice_ac_failed.out", "ngspice_ac_failed.msg", false, 0,
       "tarsel: SPICE job c2t5.spi aborted. Output in "},
      {"no output", "nosuch.out", "", false, 0, "tarsel: unable to open spice deck output file "},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.what);
    resetstate();
    decksettings.spice = simulator::spice3;
    const job_files job{"c2t5.spi", kFixtures + r.out,
                        kFixtures + (*r.msg ? r.msg : "nosuch.msg"), r.timed_out};
    testing::internal::CaptureStderr();
    std::vector<std::string> shown;
    const ac_result res = readacjob(job, shown);
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(res.aborted, r.points == 0);
    EXPECT_EQ(res.points.size(), r.points);
    EXPECT_EQ(err.rfind(r.told, 0), 0u) << err;
    if (!*r.told) {
      EXPECT_EQ(err, "");
    }
    if (*r.msg) {
      EXPECT_NE(err.find("unknown subckt"), std::string::npos) << err;
    }
  }
  resetstate();
}

// The table of each simulator's form, three rows, with room around it.
struct ac_listing {
  simulator sim;
  std::string before, after;
  std::vector<std::string> rows = {"1.000000e+07 -2.0e-08 -1.2e-04",
                                   "1.000000e+08 -2.0e-06 -1.2e-03",
                                   "1.000000e+09 -2.0e-04 -1.2e-02"};
  bool closed = true;  // false: the output ends after the last row
};

std::string printed(const ac_listing& l) {
  std::string s = l.before;
  int i = 0;
  switch (l.sim) {
    case simulator::spice2:
      s += "0****     AC ANALYSIS     TEMPERATURE =   50.000 DEG C\nX\n    FREQ   IR(VOUTTSL)\n";
      for (auto& r : l.rows) s += " " + r + "\n";
      if (l.closed) s += "Y\n" + l.after + "        JOB CONCLUDED\n";
      break;
    case simulator::pspice:
      s += " ****     AC ANALYSIS     TEMPERATURE =   50.000 DEG C\n\n  FREQ   IR(VOUTTSL)\n";
      for (auto& r : l.rows) s += " " + r + "\n";
      if (l.closed) s += "\n" + l.after + "          JOB CONCLUDED\n";
      break;
    case simulator::spice3:
      s += "Index   frequency       vouttsl#branch\n-------\n";
      for (auto& r : l.rows) {
        std::string t = r;
        t.replace(t.find(' ', t.find(' ') + 1), 1, ",\t");  // "re,<tab>im"
        t.replace(t.find(' '), 1, "\t");
        s += std::to_string(i++) + "\t" + t + "\t\n";
      }
      if (l.closed)
        s += "\n" + l.after +
             "Total analysis time (seconds) = 0.024\nCPU time since last call: 0.030 seconds.\n";
      break;
    case simulator::hspice:
      s += "  ******  ac analysis tnom=  25.000 temp=   50.000 *****\nx\n\n    freq  current\n";
      for (auto& r : l.rows) s += " " + r + "\n";
      if (l.closed) s += "y\n" + l.after + "          ***** job concluded\n";
      break;
  }
  return s;
}

TEST(AcReader, GrammarsAbortWordsAndBrokenTables) {
  struct row {
    const char* name;
    simulator sim;
    void (*edit)(ac_listing&);
    const char* msg;
    bool aborted;
  };
  const auto none = [](ac_listing&) {};
  const std::vector<row> cases = {
      {"SPICE2 clean", simulator::spice2, none, "", false},
      {"SPICE2 ABORT after the table", simulator::spice2,
       [](ac_listing& l) { l.after = "0*ERROR*: JOB ABORTED\n"; }, "", true},
      {"SPICE2 no Y line", simulator::spice2, [](ac_listing& l) { l.closed = false; }, "", true},
      {"SPICE2 a word in a row", simulator::spice2,
       [](ac_listing& l) { l.rows[1] = "1.0e+08 -2.0e-06 garbage"; }, "", true},
      {"PSPICE clean", simulator::pspice, none, "", false},
      {"PSPICE ERROR before the table", simulator::pspice,
       [](ac_listing& l) { l.before = "ERROR -- Node PAD is floating\n"; }, "", true},
      {"PSPICE ends after the last row", simulator::pspice,
       [](ac_listing& l) { l.closed = false; }, "", true},
      {"SPICE3 clean", simulator::spice3, none, "", false},
      {"SPICE3 without the closing CPU line: the run crashed", simulator::spice3,
       [](ac_listing& l) { l.closed = false; }, "", true},
      {"SPICE3 a current beyond the reader's limit", simulator::spice3,
       [](ac_listing& l) { l.rows[1] = "1.000000e+08 -2.0e-06 -1e300"; }, "", true},
      {"SPICE3 a fourth row where the deck asks for three frequencies", simulator::spice3,
       [](ac_listing& l) { l.rows.push_back("1.000000e+10 -2.0e-03 -1.2e-01"); }, "", true},
      {"PSPICE a current beyond the reader's limit", simulator::pspice,
       [](ac_listing& l) { l.rows[0] = "1.000000e+07 -2.0e+07 -1.2e-04"; }, "", true},
      {"SPICE3 aborted on stderr", simulator::spice3, none, "run simulation(s) aborted\n", true},
      {"SPICE3 nan in a row", simulator::spice3,
       [](ac_listing& l) { l.rows[2] = "1.000000e+09 nan -1.2e-02"; }, "", true},
      {"HSPICE clean", simulator::hspice, none, "", false},
      {"HSPICE no job line", simulator::hspice, [](ac_listing& l) { l.closed = false; }, "",
       true},
      {"HSPICE inf in a row", simulator::hspice,
       [](ac_listing& l) { l.rows[0] = "1.000000e+07 -2.0e-08 -inf"; }, "", true},
      {"HSPICE aborted in the output", simulator::hspice,
       [](ac_listing& l) { l.before = " ***** job aborted\n"; }, "", true},
  };
  for (const row& c : cases) {
    SCOPED_TRACE(c.name);
    ac_listing l;
    l.sim = c.sim;
    c.edit(l);
    const ac_result r = readacoutput(c.sim, ac_form::rectangular, printed(l), c.msg);
    EXPECT_EQ(r.aborted, c.aborted);
    if (c.aborted) {
      EXPECT_TRUE(r.points.empty());
      continue;
    }
    ASSERT_EQ(r.points.size(), 3u);
    EXPECT_EQ(r.points[1].freq, 1e8);
    EXPECT_EQ(r.points[1].re, -2.0e-06);
    EXPECT_EQ(r.points[1].im, -1.2e-03);
  }
  // No table at all, in every form.
  for (simulator s : {simulator::spice2, simulator::spice3, simulator::pspice, simulator::hspice})
    EXPECT_TRUE(readacoutput(s, ac_form::rectangular, "nothing printed\n", "").aborted);
}

TEST(AcReader, MagnitudeAndPhaseTurnedRectangular) {
  // -90 degrees (ngspice: -pi/2 radians): a pure capacitor's current.
  ac_listing l;
  l.sim = simulator::spice2;
  l.rows = {"1.0e+08 2.0e-03 -9.000000e+01"};
  ac_result r = readacoutput(simulator::spice2, ac_form::polar, printed(l), "");
  ASSERT_EQ(r.points.size(), 1u);
  EXPECT_NEAR(r.points[0].re, 0.0, 1e-12);
  EXPECT_NEAR(r.points[0].im, -2.0e-03, 1e-12);

  l.sim = simulator::spice3;
  l.rows = {"1.0e+08 2.0e-03 -1.570796e+00"};
  r = readacoutput(simulator::spice3, ac_form::polar, printed(l), "");
  ASSERT_EQ(r.points.size(), 1u);
  EXPECT_NEAR(r.points[0].im, -2.0e-03, 1e-9);

  // A phase near the largest double in degrees: its conversion to radians
  // must not overflow into a point that is no number.
  l.sim = simulator::spice2;
  l.rows = {"1.0e+08 2.0e-03 -1.0e+308"};
  r = readacoutput(simulator::spice2, ac_form::polar, printed(l), "");
  for (const ac_point& p : r.points)
    EXPECT_TRUE(std::isfinite(p.re) && std::isfinite(p.im)) << p.re << " " << p.im;
}

// ================================================================ computation

// The printed current of VOUTTSL for a pad of C farads with a conductance g
// and a series inductance l: one point at each measured frequency.
std::vector<ac_point> padpoints(double c, double g = 1e-4, double l = 0) {
  std::vector<ac_point> pts;
  for (double f : kAcFrequencies) {
    const double w = 2 * std::numbers::pi * f;
    // Z = jwL + 1/(g + jwC); the source's current is -1/Z.
    const double yr = g, yi = w * c;
    const double d = yr * yr + yi * yi;
    const double zr = yr / d, zi = -yi / d + w * l;
    const double m = zr * zr + zi * zi;
    pts.push_back({f, -zr / m, zi / m});
  }
  return pts;
}

TEST(CcompFromPoints, CapacitorAndPadsThatAreNot) {
  const ac_capacitance c = capacitances(padpoints(2.5e-12));
  for (std::size_t i = 0; i < 3; ++i) EXPECT_NEAR(c.c[i], 2.5e-12, 1e-18);
  EXPECT_TRUE(capacitive(c));

  ac_result r;
  testing::internal::CaptureStderr();
  r.points = padpoints(2.5e-12);
  EXPECT_NEAR(jobcapacitance(r, "pad", "c0t3.spi").value(), 2.5e-12, 1e-18);
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "");

  // 1 nH in series: resonance near 3 GHz lifts the 1 GHz value by 11 %;
  // 3 nH lifts it by more than 20 %: warned, the 100 MHz value still used.
  r.points = padpoints(2.5e-12, 1e-4, 1e-9);
  testing::internal::CaptureStderr();
  EXPECT_TRUE(jobcapacitance(r, "pad", "c0t3.spi").has_value());
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
  r.points = padpoints(2.5e-12, 1e-4, 3e-9);
  testing::internal::CaptureStderr();
  EXPECT_TRUE(jobcapacitance(r, "pad", "c0t3.spi").has_value());
  EXPECT_EQ(testing::internal::GetCapturedStderr(),
            "tarsel: warning: C_comp of model pad: job c0t3.spi gives 2.500pF at 10 MHz, "
            "2.507pF at 100 MHz, 3.551pF at 1 GHz: the pad is not a capacitor there\n");

  // An inductive pad gives no value; a table without 100 MHz neither.
  r.points = padpoints(2.5e-12, 1e-4, 5e-6);
  testing::internal::CaptureStderr();
  EXPECT_FALSE(jobcapacitance(r, "pad", "c0t3.spi").has_value());
  EXPECT_NE(testing::internal::GetCapturedStderr().find("not a capacitor"), std::string::npos);
  // The warning names the frequencies that are missing, and what the job
  // gives without them.
  struct missing {
    const char* what;
    std::vector<ac_point> points;
    bool value;
    const char* told;
  } rows[] = {
      {"100 MHz missing", {{1e7, 0, -1e-4}, {2e8, 0, -1e-3}, {1e9, 0, -1e-2}}, false,
       "printed no point at 100 MHz; it gives no value"},
      {"only 100 MHz printed", {{1e8, 0, -1.5e-3}}, true,
       "printed no point at 10 MHz and 1 GHz; its 100 MHz value is used unchecked"},
      {"1 GHz missing", {{1e7, 0, -1.5e-4}, {1e8, 0, -1.5e-3}}, true,
       "printed no point at 1 GHz; its 100 MHz value is used unchecked"},
      {"none of them", {{5e7, 0, -1e-4}}, false,
       "printed no point at 10 MHz, 100 MHz and 1 GHz; it gives no value"},
  };
  for (const missing& m : rows) {
    SCOPED_TRACE(m.what);
    r.points = m.points;
    testing::internal::CaptureStderr();
    EXPECT_EQ(jobcapacitance(r, "pad", "c0t3.spi").has_value(), m.value);
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              std::string("tarsel: warning: C_comp of model pad: job c0t3.spi ") + m.told + "\n");
  }
  // An aborted job gives nothing and says nothing here (it is reported as aborted).
  r.aborted = true;
  r.points = padpoints(2.5e-12);
  EXPECT_FALSE(jobcapacitance(r, "pad", "c0t3.spi").has_value());
}

TEST(CcompFromPoints, CornerColumns) {
  c_comp_values v;
  EXPECT_FALSE(ccompcolumns(v).has_value());  // no typical value: not measured
  for (double c : {2.0e-12, 2.2e-12, 2.4e-12}) v.add(corner::typ, c);
  v.add(corner::max, 2.0e-12);
  v.add(corner::max, 2.1e-12);
  // The min corner (slow, hot) holds the largest value here: min and max
  // are the smallest and largest means, whatever corner gave them.
  v.add(corner::min, 2.5e-12);
  const auto c = ccompcolumns(v);
  ASSERT_TRUE(c.has_value());
  EXPECT_DOUBLE_EQ(c->typ, 2.2e-12);
  EXPECT_DOUBLE_EQ(c->min, 2.05e-12);
  EXPECT_DOUBLE_EQ(c->max, 2.5e-12);
  EXPECT_EQ(ccomptext(*c), "         2.200pF       2.050pF       2.500pF\n");
  EXPECT_EQ(ccomptext(*c).size(), pin_entry{}.c_comp.size());  // laid out like the default

  // A corner with a failed job, even with the values of its other levels,
  // leaves the range unknown: NA in both columns, laid out alike. A failed
  // typical corner measures nothing.
  v.failed[corner::min] = true;
  const auto no_min = ccompcolumns(v);
  ASSERT_TRUE(no_min.has_value());
  EXPECT_DOUBLE_EQ(no_min->typ, 2.2e-12);
  EXPECT_EQ(ccomptext(*no_min), "         2.200pF            NA            NA\n");
  EXPECT_EQ(ccomptext(*no_min).size(), pin_entry{}.c_comp.size());
  v.failed[corner::typ] = true;
  EXPECT_FALSE(ccompcolumns(v).has_value());
  // Any value keeps the columns apart: pF up to six digits before the
  // point, then uF, then mF (past what the AC reader lets through).
  struct sized {
    double typ, min, max;
    const char* text;
  } sizes[] = {
      {999999.9994e-12, 1e-13, 2e-12,
       "    999999.999pF       0.100pF       2.000pF\n"},
      {1.5915494309e-5, 1.2e-6, 1.6e-2,
       "        15.915uF       1.200uF   16000.000uF\n"},
      {2e-3, 2e-3, 1.6e3,
       "      2000.000uF    2000.000uF 1600000.000mF\n"},
      {1e-12, 1e-12, 1234567.891e-12,
       "         1.000pF       1.000pF       1.235uF\n"},
  };
  for (const sized& z : sizes) {
    SCOPED_TRACE(z.text);
    const std::string text = ccomptext({z.typ, z.min, z.max});
    EXPECT_EQ(text, z.text);
    // The check's own reader reads each column back.
    EXPECT_NEAR(ccomptypical(text).value(), z.typ, z.typ * 1e-4);
  }
  c_comp_values t;
  t.add(corner::typ, 3.0e-12);
  const auto only = ccompcolumns(t);
  EXPECT_EQ(only->min, 3.0e-12);
  EXPECT_EQ(only->max, 3.0e-12);
}

TEST(CcompFromPoints, GivenValueAgainstTheMeasuredOne) {
  struct row {
    const char* text;
    double typ;  // 0: no number
  };
  for (const row& r : std::vector<row>{{"      4.00pF   3.60pF  4.40pF\n", 4.0e-12},
                                       {" 1.2pF 1.0pF 1.4pF\n", 1.2e-12},
                                       {" 2.5e-12 2e-12 3e-12\n", 2.5e-12},
                                       {" 3p 3p 3p\n", 3e-12},
                                       {" 0.003nF NA NA\n", 3e-12},
                                       {" 2.0F 1F 3F\n", 2.0},
                                       {" NA NA NA\n", 0},
                                       {" 4.0xF\n", 0}}) {
    SCOPED_TRACE(r.text);
    const auto v = ccomptypical(r.text);
    if (r.typ == 0) {
      EXPECT_FALSE(v.has_value());
    } else {
      ASSERT_TRUE(v.has_value());
      EXPECT_NEAR(*v, r.typ, r.typ * 1e-12);
    }
  }
  testing::internal::CaptureStderr();
  EXPECT_TRUE(warngivenccomp("bi_t_5v", "      4.00pF   3.60pF  4.40pF\n", 2.539e-12));
  EXPECT_TRUE(warngivenccomp("iobuf33", " 1.2pF 1.0pF 1.4pF\n", 1.994e-12));
  EXPECT_FALSE(warngivenccomp("near", " 2.8pF 2.5pF 3.1pF\n", 2.539e-12));  // 10 %
  EXPECT_FALSE(warngivenccomp("edge", " 2.5pF 2pF 3pF\n", 2.0e-12));        // 25 % exactly
  EXPECT_FALSE(warngivenccomp("na", " NA NA NA\n", 2.0e-12));
  EXPECT_EQ(testing::internal::GetCapturedStderr(),
            "tarsel: warning: C_comp of model bi_t_5v: the deck gives 4.000pF (typ), the AC "
            "analysis measures 2.539pF (+58 %)\n"
            "tarsel: warning: C_comp of model iobuf33: the deck gives 1.200pF (typ), the AC "
            "analysis measures 1.994pF (-40 %)\n");
}

TEST(CcompFromPoints, WhichModelsAreMeasuredAndWhatTheyKeep) {
  const std::string def = pin_entry{}.c_comp;
  const c_comp_columns m{2.539e-12, 2.439e-12, 2.635e-12};
  struct row {
    const char* name;
    bool header;  // [C_comp] extract
    int given, extract;
    c_comp_source source;
    bool measured_text;  // the measured text went in
    bool warns;
  };
  const row rows[] = {
      {"no keyword: as ever", false, 1, 0, c_comp_source::as_given, false, false},
      {"no keyword, default text", false, 0, 0, c_comp_source::as_given, false, false},
      {"the pin asks", false, 0, 1, c_comp_source::measured, true, false},
      {"the pin asks over its given line", false, 1, 1, c_comp_source::measured, true, false},
      {"header, no line of its own", true, 0, 0, c_comp_source::measured, true, false},
      {"header, a given line 58 % off", true, 1, 0, c_comp_source::given_checked, false, true},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.name);
    decksettings.c_comp_extract = r.header;
    pin_entry p;
    p.model_name = "bi_t_5v";
    p.c_comp_given = r.given;
    p.c_comp_extract = r.extract;
    if (r.given) p.c_comp = "      4.00pF   3.60pF  4.40pF\n";
    EXPECT_EQ(ccompsource(p), r.source);
    testing::internal::CaptureStderr();
    const std::optional<std::string> text = measuredccomp(p, m);
    EXPECT_EQ(!testing::internal::GetCapturedStderr().empty(), r.warns);
    EXPECT_EQ(text.has_value(), r.measured_text);
    EXPECT_EQ(text.value_or(""), r.measured_text ? ccomptext(m) : "");
    // A typical corner without a value keeps the pin's text.
    EXPECT_FALSE(measuredccomp(p, std::nullopt));
  }
  decksettings = deck_settings{};
}

TEST(CcompFromPoints, CommentLinesFitAnIbis11File) {
  for (buffer_type type : {buffer_type::input, buffer_type::io, buffer_type::three_state, buffer_type::open_drain, buffer_type::output}) {
    const std::string s = capture([&](FILE* f) { ccompcomment(f, type); });
    std::size_t b = 0, e;
    int n = 0;
    while ((e = s.find('\n', b)) != std::string::npos) {
      EXPECT_EQ(s[b], '|');
      EXPECT_LE(e - b, 80u) << s.substr(b, e - b);
      b = e + 1;
      ++n;
    }
    EXPECT_EQ(b, s.size());
    EXPECT_EQ(n, 3);
  }
}

// ================================================================ decks

// The component: POWER vdd 5.0/4.5/5.5, GND 0, data input 3, active-low
// enable 4, the pad buffer 5 of the type under test, another Input 6.
class AcDeckTest : public TempDirTest {
 protected:
  pin_entry& component(buffer_type type) {
    decksettings.tech = technology::cmos;
    addtestsupply(5.0f, 4.5f, 5.5f);
    addtestpin("3", "a3", buffer_type::input, 0);
    addtestpin("4", "oe4", buffer_type::input, 1);
    pin_entry& m = addtestpin("5", "pad5", type);
    if (isdriver(type)) m.inpin = "3";
    if (type == buffer_type::io || type == buffer_type::three_state) m.enable = "4";
    addtestpin("6", "in6", buffer_type::input, 0);
    return m;
  }
  // The deck body of a kind at a corner, the frame pointing at the model's
  // input and enable pins as makemodel sets it.
  std::string body(const pin_entry& m, job_kind kind, corner c) {
    testmodel.input_pin = isdriver(m.model_type) ? &getpin(m.inpin.c_str()) : nullptr;
    testmodel.enable_pin = has_enable(m) ? &getpin(m.enable.c_str()) : nullptr;
    const std::string s = capture([&](FILE* f) { acjobbody(f, testmodel, m, jobkindrow(kind), c); });
    EXPECT_EQ(nodecount(), 0u) << "node list left filled";
    return s;
  }
};

TEST_F(AcDeckTest, RowsOfEachBufferType) {
  // Five levels per state: the buffers that can be turned off measured off,
  // the Open_drain released, an Output driven low and high.
  struct row {
    buffer_type type;
    const char* first;  // the first and last job of the typical corner
    const char* last;
    int rows;
  };
  for (const row& r : {row{buffer_type::input, "c0t", "c4t", 5}, row{buffer_type::io, "c0t", "c4t", 5},
                       row{buffer_type::three_state, "c0t", "c4t", 5}, row{buffer_type::open_drain, "o0t", "o4t", 5},
                       row{buffer_type::output, "l0t", "h4t", 10}, row{buffer_type::power, "", "", 0}}) {
    pin_entry p;
    p.model_type = r.type;
    p.c_comp_extract = 1;
    std::vector<std::string> typ;
    for (const job_kind_row& k : jobkinds())
      if (k.stage == job_stage::ac && modelhas(k, p)) typ.push_back(jobprefix(k.kind, corner::typ));
    ASSERT_EQ(static_cast<int>(typ.size()), r.rows) << static_cast<int>(r.type);
    if (r.rows == 0) continue;
    EXPECT_EQ(typ.front(), r.first);
    EXPECT_EQ(typ.back(), r.last);
  }
  EXPECT_EQ(jobprefix(job_kind::ac_released_2, corner::min), "o2n");
  EXPECT_EQ(jobprefix(job_kind::ac_high_4, corner::max), "h4x");
  // A model has its AC rows only when its C_comp is measured.
  pin_entry p;
  p.model_type = buffer_type::io;
  EXPECT_FALSE(modelhas(jobkindrow(job_kind::ac_off_0), buffer_type::io));
  const job_kind_row& ac = jobkindrow(job_kind::ac_off_0);
  EXPECT_FALSE(modelhas(ac, p));
  EXPECT_TRUE(modelhas(jobkindrow(job_kind::gnd_clamp), p));
  p.c_comp_extract = 1;
  EXPECT_TRUE(modelhas(ac, p));
  p.c_comp_extract = 0;
  decksettings.c_comp_extract = true;
  EXPECT_TRUE(modelhas(ac, p));
  decksettings = deck_settings{};
}

TEST_F(AcDeckTest, ThreeStateMeasuredOffAcrossTheSupply) {
  const pin_entry& m = component(buffer_type::three_state);
  // The min corner's 75 % level: 3.375 V of 4.5 V. The enable (active low)
  // is held at its disabling level with the other inputs; the data input
  // low, as in the GND clamp deck.
  EXPECT_EQ(body(m, job_kind::ac_off_3, corner::min),
            "VPWRTSL vdd 0 4.500000\n"
            "VOUTTSL pad5 0 DC 3.375000 AC 1.0\n"
            "VINATSL a3 0 0.800000\n"
            "V4TSL oe4 0 2.000000\n"
            "V6TSL in6 0 0.000000\n"
            ".AC DEC 1 10MEG 1G\n"
            ".PRINT AC IR(VOUTTSL) II(VOUTTSL)\n");
  decksettings.spice = simulator::spice3;
  const std::string s = body(m, job_kind::ac_off_0, corner::typ);
  EXPECT_NE(s.find("VOUTTSL pad5 0 DC 0.000000 AC 1.0\n"), std::string::npos);
  EXPECT_NE(s.find("\n.PRINT AC I(VOUTTSL)\n"), std::string::npos) << s;
}

TEST_F(AcDeckTest, OutputDrivenAndOpenDrainReleased) {
  // An Output in each driven state, the other inputs at 0 V.
  const pin_entry& out = component(buffer_type::output);
  EXPECT_EQ(body(out, job_kind::ac_low_4, corner::typ),
            "VPWRTSL vdd 0 5.000000\n"
            "VOUTTSL pad5 0 DC 5.000000 AC 1.0\n"
            "VINATSL a3 0 0.800000\n"
            "V4TSL oe4 0 0.0\n"
            "V6TSL in6 0 0.0\n"
            ".AC DEC 1 10MEG 1G\n"
            ".PRINT AC IR(VOUTTSL) II(VOUTTSL)\n");
  EXPECT_NE(body(out, job_kind::ac_high_0, corner::typ).find("VINATSL a3 0 2.000000\n"),
            std::string::npos);
  EXPECT_NE(body(out, job_kind::ac_high_0, corner::max).find("VOUTTSL pad5 0 DC 0.000000 AC 1.0\n"),
            std::string::npos);

  // Open_drain released: the input at the level that would drive high.
  pin_entry& od = pinstate.pins.emplace_back();
  od.pin = "7";
  od.spice_node = "od7";
  od.model_type = buffer_type::open_drain;
  od.inpin = "6";
  EXPECT_NE(body(od, job_kind::ac_released_2, corner::typ).find("VINATSL in6 0 2.000000\n"),
            std::string::npos);
}

}  // namespace

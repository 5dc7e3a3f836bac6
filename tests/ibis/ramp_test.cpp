// Ramp extraction: the transient deck bodies, the dV/dt lines and which
// models get a [Ramp] section.
#include <cmath>
#include <filesystem>
#include <limits>
#include <string>

#include "jobs_env.h"

#include "base/fatal.h"
#include "base/settings.h"
#include "plan/deck_cards.h"
#include "results/model_state.h"
#include "ibis/model.h"
#include "ibis/ramp.h"
#include "plan/edge_decks.h"
#include "pin_builder.h"
#include "pins/pin_queries.h"
#include "results/output_reader_fixtures.h"
#include "test_support.h"

using namespace tarsel;

namespace {

// POWER vdd 5.0/4.5/5.5, GND 0, and the input pin 3 on in3 with distinct
// ramp levels and edge times per corner.
pin_entry& addsupplyandinput(int polarity) {
  addtestsupply(5.0f, 4.5f, 5.5f);
  pin_entry& in = addtestpin("3", "in3", buffer_type::input, polarity);
  in.vihrt = 3.0f, in.vilrt = 0.5f, in.trt = 1e-10, in.tft = 2e-10;
  in.vihrn = 2.9f, in.vilrn = 0.4f, in.trn = 3e-10, in.tfn = 4e-10;
  in.vihrx = 3.1f, in.vilrx = 0.6f, in.trx = 5e-10, in.tfx = 6e-10;
  testmodel.input_pin = &in;
  return in;
}

pin_entry& addmodel(const char* node, buffer_type type, double sim_time = 1e-8) {
  pin_entry& m = addtestpin("5", node, type);
  m.inpin = "3";
  m.ramp_sim_time = sim_time;
  return m;
}

struct deck_case {
  const char* what;
  int input_polarity;
  buffer_type model_type;
  corner at;
  int rising;
  double sim_time;
  const char* expected;
};

TEST(RampDeck, BodiesByEdgePolarityCornerAndModelType) {
  const deck_case cases[] = {
      {"inverting Output, rising typ: input falls from H to L", 1, buffer_type::output, corner::typ, 1, 1e-8,
       "VPWRTSL vdd 0 5.000000\n"
       "VINATSL in3 0 0.0 PULSE (3.000000 0.500000 0.0 1.000000e-10 2.000000e-10 1000.000000NS)\n"
       "V6TSL in6 0 0.0\n"
       "RLTSL out5 0 50.0\n"
       ".TRAN 0.100000NS 10.000000NS\n"
       ".PRINT TRAN V(out5)\n"},
      {"inverting Output, falling min: input rises, load to the supply", 1, buffer_type::output, corner::min, 0, 1e-8,
       "VPWRTSL vdd 0 4.500000\n"
       "VINATSL in3 0 0.0 PULSE (0.400000 2.900000 0.0 3.000000e-10 4.000000e-10 1000.000000NS)\n"
       "V6TSL in6 0 0.0\n"
       "RLTSL out5 vdd 50.0\n"
       ".TRAN 0.100000NS 10.000000NS\n"
       ".PRINT TRAN V(out5)\n"},
      {"non-inverting Output, rising max, 2.5 ns run", 0, buffer_type::output, corner::max, 1, 2.5e-9,
       "VPWRTSL vdd 0 5.500000\n"
       "VINATSL in3 0 0.0 PULSE (0.600000 3.100000 0.0 5.000000e-10 6.000000e-10 250.000000NS)\n"
       "V6TSL in6 0 0.0\n"
       "RLTSL out5 0 50.0\n"
       ".TRAN 0.025000NS 2.500000NS\n"
       ".PRINT TRAN V(out5)\n"},
      {"non-inverting 3-state, falling typ", 0, buffer_type::three_state, corner::typ, 0, 1e-8,
       "VPWRTSL vdd 0 5.000000\n"
       "VINATSL in3 0 0.0 PULSE (3.000000 0.500000 0.0 1.000000e-10 2.000000e-10 1000.000000NS)\n"
       "V6TSL in6 0 0.0\n"
       "RLTSL out5 vdd 50.0\n"
       ".TRAN 0.100000NS 10.000000NS\n"
       ".PRINT TRAN V(out5)\n"},
      // An open-drain output only sinks current: its rising edge needs the
      // load returned to the supply as on the falling edge.
      {"Open_drain, rising typ: load to the supply", 0, buffer_type::open_drain, corner::typ, 1, 1e-8,
       "VPWRTSL vdd 0 5.000000\n"
       "VINATSL in3 0 0.0 PULSE (0.500000 3.000000 0.0 1.000000e-10 2.000000e-10 1000.000000NS)\n"
       "V6TSL in6 0 0.0\n"
       "RLTSL out5 vdd 50.0\n"
       ".TRAN 0.100000NS 10.000000NS\n"
       ".PRINT TRAN V(out5)\n"},
      {"Open_drain, falling typ: load to the supply", 0, buffer_type::open_drain, corner::typ, 0, 1e-8,
       "VPWRTSL vdd 0 5.000000\n"
       "VINATSL in3 0 0.0 PULSE (3.000000 0.500000 0.0 1.000000e-10 2.000000e-10 1000.000000NS)\n"
       "V6TSL in6 0 0.0\n"
       "RLTSL out5 vdd 50.0\n"
       ".TRAN 0.100000NS 10.000000NS\n"
       ".PRINT TRAN V(out5)\n"},
  };
  for (const deck_case& c : cases) {
    SCOPED_TRACE(c.what);
    resetstate();
    addsupplyandinput(c.input_polarity);
    pin_entry& m = addmodel("out5", c.model_type, c.sim_time);
    addtestpin("6", "in6", buffer_type::input);
    addtestpin("7", "x7", buffer_type::output);  // outputs and other drivers are never held
    addtestpin("8", "x8", buffer_type::open_drain);
    addtestpin("9", "", buffer_type::nc);
    EXPECT_EQ(capture([&](FILE* f) { rampbody(f, testmodel, m, c.at, c.rising); }), c.expected);
    EXPECT_EQ(nodecount(), 0u);
  }
  resetstate();
}

// The longer rerun of an edge is the job's deck of a run that long: its
// pulse, print step and stop time scale, every other card stays (an I/O
// model, whose pad and held pins are looked up by the model pin).
TEST(RampDeck, TheLongerRerunIsTheDeckOfALongerRun) {
  for (const job_kind kind : {job_kind::ramp_fall, job_kind::vt_rise_supply}) {
    SCOPED_TRACE(static_cast<int>(kind));
    resetstate();
    addsupplyandinput(0);
    pin_entry& en = addtestpin("4", "en4", buffer_type::input, 1);
    testmodel.enable_pin = &en;
    pin_entry& m = addmodel("out5", buffer_type::io);
    m.enable = "4";
    addtestpin("6", "in6", buffer_type::input);
    addtestpin("7", "io7", buffer_type::io);
    addtestpin("11", "out5", buffer_type::input);  // bonded to the measured pad: left free
    const job_kind_row& row = jobkindrow(kind);
    job_kind_row longer = row;
    longer.run_length = 4e-8;
    const std::string rerun =
        capture([&](FILE* f) { row.body(f, testmodel, m, longer, corner::min); });
    m.ramp_sim_time = 4e-8;
    EXPECT_EQ(rerun, capture([&](FILE* f) { row.body(f, testmodel, m, row, corner::min); }));
    EXPECT_NE(rerun.find("40.000000NS\n"), std::string::npos) << rerun;
    EXPECT_EQ(rerun.find("out5 0 0.0"), std::string::npos) << rerun;
  }
  resetstate();
}

TEST(RampDeck, IoModelHoldsEveryOtherInputOnceAndNotItself) {
  resetstate();
  addsupplyandinput(0);
  pin_entry& en = addtestpin("4", "en4", buffer_type::input, 1);  // active low: enabling level is vil
  testmodel.enable_pin = &en;
  pin_entry& m = addmodel("out5", buffer_type::io);
  m.enable = "4";
  addtestpin("6", "in6", buffer_type::input);
  addtestpin("7", "io7", buffer_type::io);
  addtestpin("8", "in6", buffer_type::input);  // second pin on node in6: no second source
  addtestpin("10", "vdd", buffer_type::input); // on the supply node
  addtestpin("11", "out5", buffer_type::input); // bonded to the measured pad: left free
  addtestpin("12", "0", buffer_type::input);    // tied to ground: nothing to hold
  EXPECT_EQ(capture([&](FILE* f) { rampbody(f, testmodel, m, corner::typ, 1); }),
            "VPWRTSL vdd 0 5.000000\n"
            "VENATSL en4 0 0.800000\n"
            "VINATSL in3 0 0.0 PULSE (0.500000 3.000000 0.0 1.000000e-10 2.000000e-10 1000.000000NS)\n"
            "V6TSL in6 0 0.0\n"
            "V7TSL io7 0 0.0\n"
            "RLTSL out5 0 50.0\n"
            ".TRAN 0.100000NS 10.000000NS\n"
            ".PRINT TRAN V(out5)\n");
  resetstate();
}

TEST(RampDeck, PspicePrintLineBracketsNamesThatAreNotNumbers) {
  struct row {
    int spice_version;
    const char* node;
    const char* line;
  };
  const row rows[] = {
      {4, "OUT", ".PRINT TRAN V([OUT])\n"},
      {4, "12", ".PRINT TRAN V(12)\n"},
      {4, "12a", ".PRINT TRAN V(12a)\n"},  // starts with an integer
      {4, "a12", ".PRINT TRAN V([a12])\n"},
      {2, "OUT", ".PRINT TRAN V(OUT)\n"},
      {3, "OUT", ".PRINT TRAN V(OUT)\n"},
      {5, "OUT", ".PRINT TRAN V(OUT)\n"},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(std::string(r.node) + " with simulator " + std::to_string(r.spice_version));
    resetstate();
    decksettings.spice = static_cast<simulator>(r.spice_version);
    addsupplyandinput(0);
    pin_entry& m = addmodel(r.node, buffer_type::output);
    const std::string s = capture([&](FILE* f) { rampbody(f, testmodel, m, corner::typ, 1); });
    ASSERT_GE(s.size(), std::string(r.line).size());
    EXPECT_EQ(s.substr(s.size() - std::string(r.line).size()), r.line);
  }
  resetstate();
}

TEST(RampLines, ValuesAndNaPerCorner) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const double inf = std::numeric_limits<double>::infinity();
  struct row {
    const char* what;
    int rising;
    ramp_result r[3];
    per_corner<int> aborted;
    const char* line;
  };
  const ramp_result typ{1.0, 3.0, 1e-9, 2.5e-9}, min{0.9, 2.7, 1e-9, 3e-9}, max{1.1, 3.3, 1e-9, 2e-9};
  // The same edges falling: the 20 % level above the 80 % one.
  const ramp_result typf{3.0, 1.0, 1e-9, 2.5e-9}, minf{2.7, 0.9, 1e-9, 3e-9},
      maxf{3.3, 1.1, 1e-9, 2e-9};
  const row rows[] = {
      {"all corners measured", 1, {typ, min, max}, {{0, 0, 0}},
       "dV/dt_r        2.00/1.50n   1.80/2.00n   2.20/1.00n\n"},
      {"maximum job aborted", 1, {typ, min, max}, {{0, 0, 1}},
       "dV/dt_r        2.00/1.50n   1.80/2.00n       NA\n"},
      {"typical job aborted", 0, {typf, minf, maxf}, {{1, 0, 0}},
       "dV/dt_f            NA       1.80/2.00n   2.20/1.00n\n"},
      {"all aborted", 0, {typf, minf, maxf}, {{1, 1, 1}},
       "dV/dt_f            NA           NA           NA\n"},
      {"falling edge: levels the other way round", 0,
       {{4.0, 1.0, 1e-9, 2e-9}, minf, maxf}, {{0, 0, 0}},
       "dV/dt_f        3.00/1.00n   1.80/2.00n   2.20/1.00n\n"},
      // No slope is written as NA, never as a negative or zero time.
      {"80 % passed before 20 %: negative dt", 1,
       {{1.0, 3.0, 2.5e-9, 1e-9}, min, max}, {{0, 0, 0}},
       "dV/dt_r            NA       1.80/2.00n   2.20/1.00n\n"},
      {"flat waveform", 1, {{0, 0, 0, 0}, min, max}, {{0, 0, 0}},
       "dV/dt_r            NA       1.80/2.00n   2.20/1.00n\n"},
      {"rising line, the minimum edge fell", 1, {typ, minf, max}, {{0, 0, 0}},
       "dV/dt_r        2.00/1.50n       NA       2.20/1.00n\n"},
      {"swing below 1 % of the 3.3 V supply", 0,
       {typf, minf, {1.0, 0.98, 1e-9, 2e-9}}, {{0, 0, 0}},
       "dV/dt_f        2.00/1.50n   1.80/2.00n       NA\n"},
      // An edge under 0.01 ns keeps three significant digits, in ps; one
      // at 0.01 ns and above prints in ns as it always did.
      {"picosecond edges: never 0.00n", 1,
       {{1.0, 3.0, 1e-9, 1.003123e-9}, {0.9, 2.7, 1e-9, 1.0005e-9}, {1.1, 3.3, 1e-9, 1.0099996e-9}},
       {{0, 0, 0}}, "dV/dt_r        2.00/3.12p   1.80/0.500p   2.20/10.0p\n"},
      {"0.01 ns and above as before", 0,
       {{3.0, 1.0, 1e-9, 1.0100001e-9}, {2.7, 0.9, 1e-9, 1.0149e-9}, maxf}, {{0, 0, 0}},
       "dV/dt_f        2.00/0.01n   1.80/0.01n   2.20/1.00n\n"},
      {"not a number never reaches the file", 1,
       {{nan, 3.0, 1e-9, 2e-9}, {1.0, 2.0, 1e-9, inf}, max}, {{0, 0, 0}},
       "dV/dt_r            NA           NA       2.20/1.00n\n"},
  };
  pin_entry power;
  power.vpwr_typ = 3.3f;
  testmodel.power_pin = &power;
  totals = run_totals{};
  for (const row& r : rows) {
    SCOPED_TRACE(r.what);
    for (const corner c : kCorners) testmodel.ramp_results[c] = r.r[cornerindex(c)];
    EXPECT_EQ(capture([&](FILE* f) { ramplines(f, r.rising, testmodel, r.aborted); }), r.line);
  }
  // A typical NA of a job that ran leaves the file without typical data:
  // the negative time, the flat waveform and the value that is no number.
  EXPECT_EQ(totals.typ_na, 3);
  resetstate();
}

// The model's [Ramp] rows, as the model driver runs them.
void ramprows(const pin_entry& m, FILE* f) {
  for (const job_kind k : {job_kind::ramp_rise, job_kind::ramp_fall})
    if (modelhas(jobkindrow(k), m)) runrow(m, f, jobkindrow(k), testmodel);
}

class RampSectionTest : public TempDirTest {
 protected:
  void SetUp() override {
    TempDirTest::SetUp();
    decksettings.tech = technology::cmos;
  }
};

TEST_F(RampSectionTest, NonDrivingModelsGetNothing) {
  addsupplyandinput(0);
  pin_entry& m = addtestpin("5", "in5", buffer_type::input);
  EXPECT_EQ(capture([&](FILE* f) { ramprows(m, f); }), "");
  EXPECT_EQ(readfile("rut5.spi"), "");
}

// Every job failing (no simulator output at all) still gives the whole
// section, each column NA.
TEST_F(RampSectionTest, FailedJobsGiveTheSectionWithNaColumns) {
  writefile("tarsel.tmp", "* netlist\n");
  // The stand-in simulators, with nothing stored for them to hand back.
  scoped_env path("PATH", pathwith(kReplayBin));
  scoped_env replay("REPLAY_DIR", dir_ + "/none");
  scoped_env log("REPLAY_LOG", dir_ + "/replay.log");
  testing::internal::CaptureStderr();
  addsupplyandinput(0);
  pin_entry& m = addmodel("out5", buffer_type::output);
  EXPECT_EQ(capture([&](FILE* f) { ramprows(m, f); }),
            "[Ramp]\n"
            "|  variable       typ          min          max\n"
            "|\n"
            "dV/dt_r            NA           NA           NA\n"
            "dV/dt_f            NA           NA           NA\n"
            "|\n");
  testing::internal::GetCapturedStderr();
  EXPECT_EQ(readfile("replay.log"),
            "spice rut5.spi rut5.out\nspice run5.spi run5.out\nspice rux5.spi rux5.out\n"
            "spice rdt5.spi rdt5.out\nspice rdn5.spi rdn5.out\nspice rdx5.spi rdx5.out\n");
  EXPECT_NE(readfile("rdn5.spi").find("VPWRTSL vdd 0 4.500000\n"), std::string::npos);

  std::filesystem::remove("rdx5.spi");
  std::filesystem::create_directory("rdx5.spi");
  testing::internal::CaptureStderr();
  EXPECT_THROW(capture([&](FILE* f) { ramprows(m, f); }), fatal_error);
  const std::string err = testing::internal::GetCapturedStderr();
  const std::string want = "\ntarsel: unable to open spice deck file rdx5.spi\n";
  ASSERT_GE(err.size(), want.size());
  EXPECT_EQ(err.substr(err.size() - want.size()), want);
}

// A printed edge of ten points in 20-80 % whose last stretch, 3 V to 5 V,
// falls within one step (0.2 V/ns from 1 ns to 16 ns, then 10 V/ns): the
// span moves by 4.8 % at twice the step, so the rising typical job is
// refined, the refinement's deck takes the span over 30 as its step, and
// the [Ramp] line takes the refinement's edge (6 ns to 16.1 ns) in place
// of the coarse one (6 ns to 16.5 ns).
TEST_F(RampSectionTest, AnEdgeThatMovesAtTwiceTheStepIsRefined) {
  auto edge = [](double t) { return t <= 1 ? 0 : t <= 16 ? 0.2 * (t - 1) : t <= 16.2 ? 3 + 10 * (t - 16) : 5.0; };
  auto listed = [&](double step) {
    listing l;
    l.transient = true;
    l.rows.clear();
    char row[64];
    for (int i = 0; i * step <= 20 + 1e-9; ++i) {
      std::snprintf(row, sizeof row, "%e %e", i * step * 1e-9, edge(i * step));
      l.rows.push_back(row);
    }
    return printed(l);
  };
  writefile("tarsel.tmp", "* netlist\n");
  std::filesystem::create_directory("sim");
  writefile("sim/rut5.out", listed(1));
  writefile("sim/frut5.out", listed(0.1));
  scoped_env path("PATH", pathwith(kReplayBin));
  scoped_env replay("REPLAY_DIR", dir_ + "/sim");
  scoped_env log("REPLAY_LOG", dir_ + "/replay.log");
  addsupplyandinput(0);
  pin_entry& m = addmodel("out5", buffer_type::output, 2e-8);
  testing::internal::CaptureStderr();
  const std::string ramp = capture([&](FILE* f) { ramprows(m, f); });
  testing::internal::GetCapturedStderr();
  EXPECT_NE(ramp.find("dV/dt_r        3.00/10.10n       NA           NA\n"), std::string::npos) << ramp;
  const std::string first = "spice rut5.spi rut5.out\nspice frut5.spi frut5.out\n";  // the next turn
  EXPECT_EQ(readfile("replay.log").substr(0, first.size()), first);
  EXPECT_NE(readfile("frut5.spi").find(".TRAN 0.350000NS 20.000000NS 0NS 0.35NS\n"), std::string::npos)
      << readfile("frut5.spi");
  // the failed jobs print no edge, and run no refinement
  EXPECT_EQ(readfile("replay.log").find("frun5"), std::string::npos);
}

// A printed SPICE3 listing of the waveform v (ns -> V) from 0 to end ns,
// a point every step ns.
template <class F>
std::string listedwave(double step, double end, F v) {
  listing l;
  l.transient = true;
  l.rows.clear();
  char row[64];
  for (int i = 0; i * step <= end + 1e-9; ++i) {
    std::snprintf(row, sizeof row, "%e %e", i * step * 1e-9, v(i * step));
    l.rows.push_back(row);
  }
  return printed(l);
}

// A rising edge of 0.25 V/ns from 1 ns: 5 V at 21 ns, flat after (or still
// rising at 40 ns, slow).
double slowedge(double t) { return t <= 1 ? 0 : t <= 21 ? 0.25 * (t - 1) : 5.0; }
double slowest(double t) { return t <= 1 ? 0 : 0.1 * (t - 1); }

// The [Ramp] section of a 10 ns Output model whose stand-in simulator hands
// back the outputs given (name, text), the replay log and the warnings.
struct ramp_run {
  std::string ramp, log, err;
};
ramp_run runslowramp(const std::string& dir,
                     const std::vector<std::pair<std::string, std::string>>& outputs) {
  writefile("tarsel.tmp", "* netlist\n");
  std::filesystem::create_directory("sim");
  for (const auto& [name, text] : outputs) writefile("sim/" + name, text);
  scoped_env path("PATH", pathwith(kReplayBin));
  scoped_env replay("REPLAY_DIR", dir + "/sim");
  scoped_env log("REPLAY_LOG", dir + "/replay.log");
  addsupplyandinput(0);
  pin_entry& m = addmodel("out5", buffer_type::output);
  m.model_name = "slow";
  testing::internal::CaptureStderr();
  ramp_run r;
  r.ramp = capture([&](FILE* f) { ramprows(m, f); });
  r.err = testing::internal::GetCapturedStderr();
  r.log = readfile("replay.log");
  return r;
}

// The typical rising job's edge is at 2.25 V and still rising when its
// 10 ns run ends: it is rerun over 40 ns (print step and pulse four times
// as long), and the [Ramp] line takes the rerun's edge, 1 V to 4 V from
// 5 ns to 17 ns, in place of the cut one (0.45 V to 1.8 V over 5.4 ns).
TEST_F(RampSectionTest, AnEdgeStillMovingAsItsRunEndsIsRerunLonger) {
  const ramp_run r = runslowramp(dir_, {{"rut5.out", listedwave(0.1, 10, slowedge)},
                                        {"lrut5.out", listedwave(0.4, 40, slowedge)}});
  EXPECT_NE(r.ramp.find("dV/dt_r        3.00/12.00n       NA           NA\n"), std::string::npos)
      << r.ramp;
  const std::string first = "spice rut5.spi rut5.out\nspice lrut5.spi lrut5.out\n";  // the next turn
  EXPECT_EQ(r.log.substr(0, first.size()), first);
  const std::string deck = readfile("lrut5.spi");
  EXPECT_NE(deck.find(".TRAN 0.400000NS 40.000000NS\n"), std::string::npos) << deck;
  EXPECT_NE(deck.find("1.000000e-10 2.000000e-10 4000.000000NS)\n"), std::string::npos) << deck;
  EXPECT_EQ(r.err.find("still moving"), std::string::npos) << r.err;
  EXPECT_EQ(r.log.find("flrut5"), std::string::npos);  // resolved: no refinement
}

// A rerun that fails keeps the cut edge's rows, with a warning; one whose
// edge still moves at 40 ns is taken and warned of.
TEST_F(RampSectionTest, ALongerRerunThatFailsOrStillMovesIsWarnedOf) {
  ramp_run r = runslowramp(dir_, {{"rut5.out", listedwave(0.1, 10, slowedge)}});
  EXPECT_NE(r.ramp.find("dV/dt_r        1.35/5.40n       NA           NA\n"), std::string::npos)
      << r.ramp;
  EXPECT_NE(r.err.find("tarsel: warning: longer rerun job lrut5.spi failed: model slow keeps the "
                       "rows of rut5.spi, whose edge still moves by 11.11 % of its swing in the "
                       "last tenth of its run.\n"),
            std::string::npos)
      << r.err;
  EXPECT_EQ(r.log.find("frut5"), std::string::npos);  // the cut edge is resolved

  std::filesystem::remove_all("sim");
  std::filesystem::remove("replay.log");
  resetstate();
  decksettings.tech = technology::cmos;
  r = runslowramp(dir_, {{"rut5.out", listedwave(0.1, 10, slowest)},
                         {"lrut5.out", listedwave(0.4, 40, slowest)}});
  EXPECT_NE(r.ramp.find("dV/dt_r        2.34/23.40n       NA           NA\n"), std::string::npos)
      << r.ramp;
  EXPECT_NE(r.err.find("tarsel: warning: the edge of job lrut5.spi of model slow is still "
                       "moving when its run, 4 times the pin's, ends: 10.26 % of its swing in "
                       "the last tenth of the run, so its [Ramp] is measured on an edge that has "
                       "not finished. Give the pin a longer transient run length on its type "
                       "line.\n"),
            std::string::npos)
      << r.err;
}

// The longer rerun prints the edge at four times the step, too coarsely
// here (2 ns: 6 points in 20-80 %): its refinement, flrut5, reruns it
// finer over the same 40 ns and gives the rows.
TEST_F(RampSectionTest, ALongerRerunThatIsUnderResolvedIsRefined) {
  const ramp_run r = runslowramp(dir_, {{"rut5.out", listedwave(0.1, 10, slowedge)},
                                        {"lrut5.out", listedwave(2, 40, slowedge)},
                                        {"flrut5.out", listedwave(0.4, 40, slowedge)}});
  const std::string first =
      "spice rut5.spi rut5.out\nspice lrut5.spi lrut5.out\nspice flrut5.spi flrut5.out\n";
  EXPECT_EQ(r.log.substr(0, first.size()), first);
  EXPECT_NE(readfile("flrut5.spi").find(".TRAN 0.400000NS 40.000000NS 0NS 0.4NS\n"),
            std::string::npos)
      << readfile("flrut5.spi");
  EXPECT_NE(r.ramp.find("dV/dt_r        3.00/12.00n       NA           NA\n"), std::string::npos)
      << r.ramp;
}

}  // namespace

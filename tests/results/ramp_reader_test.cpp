// The transient reader and the ramp check: waveforms in every simulator's
// form, the 20 %/80 % crossings (last passage, equality, direction), the
// swing warning, the abort forms and their messages, and the input edge levels.
#include <string>
#include <vector>

#include "ibis/model.h"
#include "test_model.h"
#include "exec/job_state.h"
#include "base/settings.h"
#include "plan/deck_cards.h"
#include "ibis/job_kinds.h"
#include "results/model_state.h"
#include "results/readers.h"
#include "output_reader_fixtures.h"
#include "test_support.h"

using namespace tarsel;

namespace {

// Each RampReader test turns a list of time and voltage samples into a printed listing, writes it
// as rut1.out, runs getrampdata on it and compares the captured stderr, the abort flag and the
// record of the chosen corner with values worked out by hand. The reader works on the global
// decksettings and testmodel, so results and settings carry over from one case to the next unless
// a test resets them. printededge and sweep_data are looked at after a read, because they show
// what that read left in testmodel.reads. The InputEdge test stands apart: it needs no listing and
// calls inputedge directly on pin records built in memory.
struct sample {
  double t, v;
};

// Fixture for one job named rut1. The supply of 5 V hangs on testmodel.reads through a pointer to
// power_, so a test that calls resetstate has to set that pointer again before it reads.
class RampReader : public TempDirTest {
 protected:
  void SetUp() override {
    TempDirTest::SetUp();
    power_.vpwr_typ = 5.0f;
    testmodel.reads.power_pin = &power_;
    names();
  }
  // Removes the message file of an earlier case. read writes rut1.msg only when it is given a
  // text, so an old "run aborted" would otherwise still be there for the next case.
  void names() {
    std::remove("rut1.msg");
  }
  // Runs the reader on out (and msg, when given) and returns its stderr.
  std::string read(int version, const std::string& out, int& aborted, corner c = corner::typ,
                   bool rising = true, const char* msg = nullptr) {
    // The simulator choice is global and has to match the form of the listing, since getrampdata
    // is not told the version by its arguments.
    decksettings.spice = static_cast<simulator>(version);
    writefile("rut1.out", out);
    if (msg) writefile("rut1.msg", msg);
    // Cleared here, so callers may pass an int they have not initialised, and a 1 left by an
    // earlier read cannot count for this one.
    aborted = 0;
    testing::internal::CaptureStderr();
    getrampdata(job_, aborted, c, rising, testmodel.ramp_results, testmodel.reads);
    return testing::internal::GetCapturedStderr();
  }
  // The values go through pointrow and so keep seven significant digits. Rounding noise from
  // computing a sample, such as 0.2 * 3 giving slightly more than 0.6, is gone once the row is
  // printed.
  static listing waveform(int version, const std::vector<sample>& w) {
    listing l;
    l.version = version;
    l.transient = true;
    l.rows.clear();
    for (const sample& s : w) l.rows.push_back(pointrow(s.t, s.v));
    return l;
  }
  pin_entry power_;
  const job_files job_ = jobfiles("rut1");
};

constexpr char kAborted[] = "tarsel: SPICE job rut1.spi aborted.  Output in rut1.out.\n";
// Follows kAborted when the typ corner aborts; for the min corner the tests expect kAborted alone.
constexpr char kNote[] = "tarsel: Please Note: [Ramp] table will not meet IBIS specification.\n";

// Times in seconds. The swing is 5 V, so the 20 % level of 1 V lies 0.4 of the way from 1 ns to 2
// ns, and the 80 % level of 4 V lies 0.6 of the way from 2 ns to 3 ns.
const std::vector<sample> kRise = {{0, 0}, {1e-9, 0}, {2e-9, 2.5}, {3e-9, 5}, {4e-9, 5}};
const std::vector<sample> kFall = {{0, 5}, {1e-9, 5}, {2e-9, 2.5}, {3e-9, 0}, {4e-9, 0}};

TEST_F(RampReader, CleanEdgesInEveryForm) {
  for (int version : {kSpice2, kSpice3, kPspice, kHspice}) {
    for (bool rising : {true, false}) {
      SCOPED_TRACE(testing::Message() << "version " << version << " rising " << rising);
      int aborted;
      // The two directions go to different corner records, so a falling result stored under typ
      // would not be found under max.
      const corner c = rising ? corner::typ : corner::max;
      const std::string err =
          read(version, printed(waveform(version, rising ? kRise : kFall)), aborted, c, rising);
      EXPECT_EQ(err, "");
      EXPECT_EQ(aborted, 0);
      const ramp_result& r = testmodel.ramp_results[c];
      // The levels are counted from the start of the edge: on a fall from 5 V to 0 V, 20 % of the
      // way is 4 V and 80 % is 1 V.
      EXPECT_DOUBLE_EQ(r.volt20, rising ? 1.0 : 4.0);
      EXPECT_DOUBLE_EQ(r.volt80, rising ? 4.0 : 1.0);
      EXPECT_DOUBLE_EQ(r.time20, 1.4e-9);  // between the samples around the level
      EXPECT_DOUBLE_EQ(r.time80, 2.6e-9);
    }
  }
}

// The samples and expected times of the table are in ns and are scaled by 1e-9 in the loop. Levels
// come from the first and last sample: the ringing case ends at 5 V, so 80 % is 4 V, and its last
// upward passage lies halfway between 3 V at 4 ns and 5 V at 5 ns, at 4.5 ns. In the case that is
// still moving, 4.9 V to 5 V over the last nanosecond of ten is 0.1 V of 5 V, hence 2.00 %; with
// 4.98 V it is 0.4 % and no warning comes.
TEST_F(RampReader, Crossings) {
  struct row {
    const char* name;
    std::vector<sample> w;
    int rising;
    int aborted;
    double time20, time80;
    const char* warning;  // swing warning, "" for none
  };
  const std::vector<row> cases = {
      {"ringing: the third upward passage through 80 % wins",
       {{0, 0}, {1, 5}, {2, 3}, {3, 5}, {4, 3}, {5, 5}, {6, 5}}, 1, 0, 0.2, 4.5, ""},
      {"a sample exactly on the 20 % level",
       {{0, 0}, {1, 1}, {2, 3}, {3, 5}, {4, 5}}, 1, 0, 1, 2.5, ""},
      {"flat: both times at the sample before the last",
       {{0, 2}, {1, 2}, {2, 2}, {3, 2}}, 1, 0, 2, 2, "tarsel: Warning: RAMP swing only   0.00 V.\n"},
      {"small rising swing: warned, still measured",
       {{0, 0}, {1, 0}, {2, 2}, {3, 2}}, 1, 0, 1.2, 1.8, "tarsel: Warning: RAMP swing only   2.00 V.\n"},
      {"small falling swing: the warning shows its sign",
       {{0, 2}, {1, 2}, {2, 0}, {3, 0}}, 0, 0, 1.2, 1.8, "tarsel: Warning: RAMP swing only  -2.00 V.\n"},
      {"a falling edge searched upwards has no crossing",
       {{0, 5}, {1, 5}, {2, 2.5}, {3, 0}, {4, 0}}, 1, 1, 0, 0, ""},
      {"one sample: no segment to search",
       {{0, 5}}, 1, 1, 0, 0, "tarsel: Warning: RAMP swing only   0.00 V.\n"},
      {"still moving as the run ends: its levels come from an unfinished edge",
       {{0, 0}, {1, 5}, {9, 4.9}, {10, 5}}, 1, 0, 0.2, 0.8,
       "tarsel: warning: (getrampdata) the edge of job rut1.spi is still moving when its run "
       "ends: 2.00 % of its swing in the last tenth of the run, so its [Ramp] is measured on an "
       "edge that has not finished. Give the pin a longer transient run length on its type "
       "line.\n"},
      {"within 0.5 % of its swing over the last tenth: finished",
       {{0, 0}, {1, 5}, {9, 4.98}, {10, 5}}, 1, 0, 0.2, 0.8, ""},
  };
  for (const row& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<sample> w = c.w;
    for (sample& s : w) s.t *= 1e-9;
    int aborted;
    const std::string err = read(kSpice2, printed(waveform(kSpice2, w)), aborted, corner::typ, c.rising);
    std::string expected = c.warning;
    // Only the swing warning is followed by the pointer to the output file; the warning about an
    // unfinished edge is not. The abort lines come after both, as in the case of one sample.
    if (std::string(c.warning).find("RAMP swing") != std::string::npos)
      expected += "tarsel: See output file rut1.out.\n";
    if (c.aborted) expected += std::string(kAborted) + kNote;
    EXPECT_EQ(err, expected);
    EXPECT_EQ(aborted, c.aborted);
    // Without a crossing there are no times to compare, and the typ record is shared by all the
    // cases.
    if (!c.aborted) {
      EXPECT_NEAR(testmodel.ramp_results[corner::typ].time20, c.time20 * 1e-9, 1e-21);
      EXPECT_NEAR(testmodel.ramp_results[corner::typ].time80, c.time80 * 1e-9, 1e-21);
    }
  }
}

// The printed edge the refinement rule reads: its span, the points inside
// it, the printed step there and the span on every other point.
TEST_F(RampReader, PrintedEdges) {
  // In e, the times are in ns and inside is a count. The clean edge crosses at 1.4 and 2.6 ns with
  // one point between, at 2 ns. On every other point, 0 V, 2.5 V and 5 V at 0, 2 and 4 ns, the
  // crossings move to 0.8 and 3.2 ns, which gives the span of 2.4 ns.
  struct row {
    const char* name;
    std::vector<sample> w;  // ns, V
    int rising;
    printed_edge e;         // ns
  };
  // A slow rise to 3 V (0.2 V/ns from 1 ns) and the rest within one
  // printed step: 10 points inside 20-80 %, the 80 % passage in the last
  // step, so at twice the step the span grows by 4.8 %.
  std::vector<sample> kink;
  // The 20 % level of 1 V falls on the sample at 6 ns and the 80 % level of 4 V halfway from 3 V
  // at 16 ns to 5 V at 17 ns, so the span is 10.5 ns. On the even samples the 80 % passage lies
  // between 16 and 18 ns, at 17 ns, and the span becomes 11 ns.
  for (int t = 0; t <= 20; ++t)
    kink.push_back({double(t), t <= 1 ? 0 : t <= 16 ? 0.2 * (t - 1) : 5.0});
  const std::vector<sample> rise = {{0, 0}, {1, 0}, {2, 2.5}, {3, 5}, {4, 5}};
  const std::vector<sample> fall = {{0, 5}, {1, 5}, {2, 2.5}, {3, 0}, {4, 0}};
  const std::vector<row> cases = {
      {"a clean edge", rise, 1, {true, 1.4, 2.6, 1, 4, 1, 2.4}},
      {"a falling edge", fall, 0, {true, 1.4, 2.6, 1, 4, 1, 2.4}},
      {"an edge with a kink within one step", kink, 1, {true, 6, 16.5, 10, 20, 1, 11}},
      {"flat: no edge", {{0, 2}, {1, 2}, {2, 2}, {3, 2}}, 1, {false, 0, 0, 0, 3}},
      {"a step under 1 % of the supply: no edge",
       {{0, 0}, {1, 0}, {2, 0.08}, {3, 0.08}}, 1, {false, 0, 0, 0, 3}},
      {"an edge the other way: none", fall, 1, {false, 0, 0, 0, 4}},
  };
  for (const row& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<sample> w = c.w;
    for (sample& s : w) s.t *= 1e-9;
    int aborted;
    read(kSpice3, printed(waveform(kSpice3, w)), aborted, corner::typ, c.rising);
    // Works on the points the read just before left in testmodel.reads, so the two calls must stay
    // in this order.
    const printed_edge e = printededge(testmodel.reads, c.rising);
    EXPECT_EQ(e.found, c.e.found);
    EXPECT_EQ(e.inside, c.e.inside);
    // The length of the run is expected even where no edge is found: 4 ns for the fall searched
    // upwards, although that read itself aborts.
    EXPECT_NEAR(e.window, c.e.window * 1e-9, 1e-18);
    if (!c.e.found) continue;
    EXPECT_NEAR(e.t20, c.e.t20 * 1e-9, 1e-18);
    EXPECT_NEAR(e.t80, c.e.t80 * 1e-9, 1e-18);
    EXPECT_NEAR(e.step, c.e.step * 1e-9, 1e-18);
    EXPECT_NEAR(e.span_at_twice, c.e.span_at_twice * 1e-9, 1e-18);
  }
}

// The levels follow from the first and last sample alone, so they are stored before the search for
// crossings fails. This differs from the abort forms below, which leave the record untouched.
TEST_F(RampReader, RecordIsWrittenEvenWithoutACrossing) {
  int aborted;
  read(kHspice, printed(waveform(kHspice, kFall)), aborted, corner::min, true);
  EXPECT_EQ(aborted, 1);
  EXPECT_EQ(testmodel.ramp_results[corner::min].volt20, 4.0);
  EXPECT_EQ(testmodel.ramp_results[corner::min].volt80, 1.0);
}

// Each case damages a good rising waveform in one way, by an edit of the listing or by a message
// file. A null edit leaves the listing intact, so there the abort can come only from the message
// text.
TEST_F(RampReader, AbortFormsLeaveTheRecord) {
  struct row {
    const char* name;
    int version;
    void (*edit)(listing&);
    const char* msg;
  };
  const std::vector<row> cases = {
      {"SPICE2 ABORT before", kSpice2, [](listing& l) { l.before = " JOB ABORTED\n"; }, nullptr},
      {"SPICE2 ABORT after", kSpice2, [](listing& l) { l.after = " ABORT\n"; }, nullptr},
      {"SPICE2 one-value line", kSpice2, [](listing& l) { l.rows[2] = "2.0e-9"; }, nullptr},
      {"SPICE2 no X", kSpice2, [](listing& l) { l.marker = false; }, nullptr},
      {"SPICE2 no Y", kSpice2, [](listing& l) { l.closed = false; }, nullptr},
      {"SPICE3 aborted in the message file", kSpice3, nullptr, "run aborted\n"},
      {"SPICE3 aborted in the output", kSpice3, [](listing& l) { l.before = "aborted\n"; }, nullptr},
      {"SPICE3 no Index", kSpice3, [](listing& l) { l.marker = false; }, nullptr},
      {"SPICE3 no CPU", kSpice3, [](listing& l) { l.closed = false; }, nullptr},
      {"SPICE3 nan voltage", kSpice3, [](listing& l) { l.rows[3] = "3.0e-9 nan"; }, nullptr},
      {"PSPICE ERROR before", kPspice, [](listing& l) { l.before = "ERROR -- bad\n"; }, nullptr},
      {"PSPICE ABORT after", kPspice, [](listing& l) { l.after = " JOB ABORTED\n"; }, nullptr},
      {"PSPICE last point line last in the file", kPspice, [](listing& l) { l.closed = false; },
       nullptr},
      {"PSPICE TOTAL JOB TIME is no table head", kPspice,
       [](listing& l) { l.marker = false; l.before = "  TOTAL JOB TIME 0.01\n"; }, nullptr},
      {"HSPICE aborted in the message file", kHspice, nullptr, "job aborted\n"},
      {"HSPICE no analysis", kHspice, [](listing& l) { l.marker = false; }, nullptr},
      {"HSPICE no job", kHspice, [](listing& l) { l.closed = false; }, nullptr},
      {"HSPICE inf time", kHspice, [](listing& l) { l.rows[1] = "inf 0.0"; }, nullptr},
  };
  for (const row& c : cases) {
    for (const corner at : {corner::typ, corner::min}) {
      SCOPED_TRACE(testing::Message() << c.name << ", corner " << cornerletter(at));
      resetstate();
      power_.vpwr_typ = 5.0f;
      testmodel.reads.power_pin = &power_;
      names();
      // A marker value the waveform cannot produce, since its 20 % level is 1 V. Finding it
      // afterwards shows that the aborted read stored no levels.
      testmodel.ramp_results[at].volt20 = 99.0;
      listing l = waveform(c.version, kRise);
      if (c.edit) c.edit(l);
      int aborted;
      const std::string err = read(c.version, printed(l), aborted, at, true, c.msg);
      EXPECT_EQ(aborted, 1);
      // The simulator's own error lines, if any, follow.
      const std::string head =
          at == corner::typ ? std::string(kAborted) + kNote : std::string(kAborted);
      // Compares the start of the output only. That the min corner prints no note is held by the
      // exact comparison in MissingOutputAndEmptyTable.
      EXPECT_EQ(err.rfind(head, 0), 0u) << err;
      EXPECT_EQ(testmodel.ramp_results[at].volt20, 99.0);
    }
  }
}

// The first half calls getrampdata directly because read would create rut1.out. It has to run
// before the second half, which does write that file.
TEST_F(RampReader, MissingOutputAndEmptyTable) {
  decksettings.spice = static_cast<simulator>(kSpice3);
  int aborted = 0;
  testing::internal::CaptureStderr();
  getrampdata(job_, aborted, corner::min, false, testmodel.ramp_results, testmodel.reads);
  EXPECT_EQ(testing::internal::GetCapturedStderr(),
            "tarsel: unable to open spice deck output file rut1.out\n" + std::string(kAborted));
  EXPECT_EQ(aborted, 1);

  // A table without a single point has nothing to measure.
  listing empty = waveform(kSpice2, {});
  testmodel.ramp_results[corner::typ].volt20 = 99.0;
  const std::string err = read(kSpice2, printed(empty), aborted);
  // No swing warning is expected here, unlike the case of one sample in Crossings, which has
  // levels to compare.
  EXPECT_EQ(err, std::string(kAborted) + kNote);
  EXPECT_EQ(testmodel.ramp_results[corner::typ].volt20, 99.0);
}

TEST_F(RampReader, RealNgspiceWaveform) {
  // ngspice -b of a 0-5 V input edge at 1 ns (0.1 ns rise) into 1 ohm and
  // 50 ohm: the output follows at 50/51 of the input, a picosecond late.
  // The rows are ngspice's own time points, more than the print step asks.
  const std::string real = readfile(TARSEL_TEST_DIR "/results/fixtures/ngspice_rise.out");
  int aborted;
  // The CPU line is added to close the table; without one a SPICE3 listing counts as aborted.
  const std::string err =
      read(kSpice3, real + "CPU time since last call: 0.010 seconds.\n", aborted);
  EXPECT_EQ(err, "");
  EXPECT_EQ(aborted, 0);
  const ramp_result& r = testmodel.ramp_results[corner::typ];
  EXPECT_NEAR(r.volt20, 0.2 * 5.0 * 50 / 51, 0.01);
  EXPECT_NEAR(r.volt80, 0.8 * 5.0 * 50 / 51, 0.01);
  // The input passes 20 % at 1 ns + 0.2 * 0.1 ns = 1.02 ns and 80 % at 1.08 ns. The tolerance of 3
  // ps leaves room for the delay of the output.
  EXPECT_NEAR(r.time20, 1.02e-9, 3e-12);
  EXPECT_NEAR(r.time80, 1.08e-9, 3e-12);
}

TEST_F(RampReader, KeepsEveryPointOfALongWaveform) {
  std::vector<sample> w;
  for (int i = 0; i < 300; ++i) w.push_back({i * 1e-11, i < 100 ? 0.0 : i < 200 ? (i - 100) * 0.05 : 5.0});
  int aborted;
  read(kPspice, printed(waveform(kPspice, w)), aborted);
  EXPECT_EQ(aborted, 0);
  // Exact equality holds because the time is printed as 2.990000e-09 and reads back as the same
  // double as the literal. The edge gains 0.05 V per point from point 100, so 4 V is reached at
  // point 180.
  EXPECT_EQ(testmodel.reads.sweep_data.get(0, 299), 299e-11);
  EXPECT_NEAR(testmodel.ramp_results[corner::typ].time80, 180e-11, 1e-20);
}

TEST(InputEdge, ThresholdLevelsOnlyWhenTheTypicalOnesAreMissing) {
  struct row {
    const char* name;
    float vihrt, vilrt, vihrn, vilrn;
    float want[6];  // high and low level of typ, min, max
  };
  const std::vector<row> cases = {
      {"no ramp lines: from the thresholds and the supplies", 0, 0, 0, 0,
       {2.0f, 0.8f, 1.5f, 0.8f, 2.5f, 0.8f}},
      {"typical levels closer than 0.05 V: all six replaced", 1.0f, 0.99f, 3.0f, 1.0f,
       {2.0f, 0.8f, 1.5f, 0.8f, 2.5f, 0.8f}},
      {"typical levels from the deck: min and max stay unset", 3.3f, 0.0f, 0, 0,
       {3.3f, 0.0f, 0, 0, 0, 0}},
      {"typical levels pass: the deck's minimum levels stay", 3.3f, 0.0f, 3.0f, 0.1f,
       {3.3f, 0.0f, 3.0f, 0.1f, 0, 0}},
  };
  for (const row& c : cases) {
    SCOPED_TRACE(c.name);
    resetstate();
    pin_entry power;
    power.vpwr_typ = 5.0f;
    power.vpwr_min = 4.5f;
    power.vpwr_max = 5.5f;
    // power lives for one turn of the loop, so this pointer has to be set in each turn before
    // inputedge is called.
    testmodel.power_pin = &power;
    pin_entry in;
    in.vih = 2.0f;
    in.vil = 0.8f;
    in.vihrt = c.vihrt;
    in.vilrt = c.vilrt;
    in.vihrn = c.vihrn;
    in.vilrn = c.vilrn;
    in.trt = 2e-10;
    const pin_entry before = in;
    // All three corners are computed from the same record. If the typ call stored its replaced
    // levels in it, the min and max calls would take them for levels from the deck.
    const input_edge t = inputedge(testmodel, in, corner::typ), n = inputedge(testmodel, in, corner::min),
                     x = inputedge(testmodel, in, corner::max);
    const float got[6] = {t.high, t.low, n.high, n.low, x.high, x.low};
    for (int k = 0; k < 6; ++k) EXPECT_FLOAT_EQ(got[k], c.want[k]) << "level " << k;
    EXPECT_EQ(t.rise, 2e-10);
    // The pin record stays as the deck gave it.
    EXPECT_EQ(in.vihrt, before.vihrt);
    EXPECT_EQ(in.vilrt, before.vilrt);
    EXPECT_EQ(in.vihrx, before.vihrx);
  }
  // The last turn left testmodel.power_pin aimed at a local that no longer exists, so the state is
  // reset before another test uses it.
  resetstate();
}

}  // namespace

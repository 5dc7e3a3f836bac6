// The test-only simulator stand-ins of tests/sims/as-ngspice/bin (SPICE2,
// PSPICE and HSPICE forms of a real ngspice run) against the readers: a deck
// written the way tarsel writes it for each simulator must read back as the
// same points as ngspice's own SPICE3 listing, and a deck that ngspice fails
// on must read back as an aborted job. Skipped when ngspice is not installed.
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>

#include <cmath>
#include <numbers>
#include <string>
#include <vector>

#include "exec/job_state.h"
#include "base/settings.h"
#include "ibis/model.h"
#include "test_model.h"
#include "results/model_state.h"
#include "results/readers.h"
#include "results/ac_reader.h"
#include "output_reader_fixtures.h"
#include "test_support.h"

using namespace tarsel;

extern char** environ;

namespace {

// Runs argv[0] from the PATH with standard output and error sent to files
// (or left alone when empty); returns its exit status, -1 when it could not run.
int run(const std::vector<std::string>& args, const std::string& out = "",
        const std::string& err = "") {
  posix_spawn_file_actions_t fa;
  posix_spawn_file_actions_init(&fa);
  if (!out.empty())
    posix_spawn_file_actions_addopen(&fa, 1, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  if (!err.empty())
    posix_spawn_file_actions_addopen(&fa, 2, err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  std::vector<char*> argv;
  for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  pid_t pid;
  const int rc = posix_spawnp(&pid, argv[0], &fa, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&fa);
  if (rc != 0) return -1;
  int status;
  if (waitpid(pid, &status, 0) < 0 || !WIFEXITED(status)) return -1;
  return WEXITSTATUS(status);
}

bool havengspice() { return run({"ngspice", "-v"}, "/dev/null", "/dev/null") == 0; }

const std::string kBin = TARSEL_TEST_DIR "/sims/as-ngspice/bin/";

// A CMOS inverter driving its pin; its input held high (DC) or pulsed low
// (transient), as the pulldown and rising-ramp decks do.
std::string deck(int version, bool transient, bool broken = false) {
  std::string d =
      "*****************************************************************\n"
      "*\n"
      "*  tarsel generated SPICE input file:   pdt1.spi\n"
      "*\n"
      "*****************************************************************\n"
      "MN OUT IN 0 0 NM W=500u L=1u\n"
      "MP OUT IN VDD VDD PM W=1000u L=1u\n"
      ".MODEL NM NMOS(LEVEL=1 VTO=0.7 KP=50u)\n"
      ".MODEL PM PMOS(LEVEL=1 VTO=-0.7 KP=20u)\n"
      "CL OUT 0 1p\n";
  if (broken) d += "X1 OUT IN NOSUCHCELL\n";
  d += version == kSpice3 ? ".OPTIONS TEMP=50.0\n" : ".TEMP 50.0\n";
  d += "VPWRTSL VDD 0 5.000000\n";
  if (transient) {
    d += "VINATSL IN 0 0.0 PULSE (5.000000 0.000000 1NS 1.000000e-10 1.000000e-10 1000.000000NS)\n"
         "RLTSL OUT 0 50.0\n"
         ".TRAN 0.100000NS 10.000000NS\n";
    d += version == kPspice ? ".PRINT TRAN V([OUT])\n" : ".PRINT TRAN V(OUT)\n";
  } else {
    d += "VINATSL IN 0 5.000000\n"
         "VOUTTSL OUT 0 0.0\n"
         ".DC VOUTTSL 0.000000 5.010000 0.100000\n"
         ".PRINT DC I(VOUTTSL)\n";
  }
  if (version == kHspice) d += ".OPTIONS POST INGOLD=2\n";
  return d + ".END\n";
}

// The inverter's output measured by AC analysis on a DC level, its input
// held low, as the C_comp decks of a driven Output ask for it: the parts
// of the source's current (SPICE3: its complex current), or its magnitude
// and phase.
std::string acdeck(int version, bool polar, bool broken = false) {
  std::string d = deck(version, false, broken);
  d = d.substr(0, d.find("VINATSL"));
  d += "VINATSL IN 0 0.000000\n"
       "VOUTTSL OUT 0 DC 2.500000 AC 1.0\n"
       ".AC DEC 1 10MEG 1G\n";
  if (version == kSpice3)
    d += polar ? ".PRINT AC mag(i(VOUTTSL)) ph(i(VOUTTSL))\n" : ".PRINT AC I(VOUTTSL)\n";
  else
    d += polar ? ".PRINT AC IM(VOUTTSL) IP(VOUTTSL)\n" : ".PRINT AC IR(VOUTTSL) II(VOUTTSL)\n";
  if (version == kHspice) d += ".OPTIONS POST INGOLD=2\n";
  return d + ".END\n";
}

// Runs the deck through the simulator of `version` the way the job runner
// does (SPICE3 is ngspice with the closing CPU line of a SPICE3 run).
void simulate(int version, const std::string& text) {
  writefile("pdt1.spi", text);
  std::remove("pdt1.out");
  std::remove("pdt1.msg");
  switch (version) {
    case kSpice2:
      run({kBin + "spice", "pdt1.spi", "pdt1.out"});
      break;
    case kSpice3:
      if (run({"ngspice", "-b", "pdt1.spi"}, "pdt1.out", "pdt1.msg") == 0)
        writefile("pdt1.out", readfile("pdt1.out") + "CPU time since last call: 0.010 seconds.\n");
      break;
    case kPspice:
      run({kBin + "pspice", "pdt1.spi", "pdt1.out", "/D0"});
      break;
    case kHspice:
      run({kBin + "hspice", "pdt1.spi"}, "pdt1.out", "pdt1.msg");
      break;
  }
}

class NgspiceStandins : public TempDirTest {
 protected:
  void SetUp() override {
    TempDirTest::SetUp();
    if (!havengspice()) GTEST_SKIP() << "ngspice is not installed";
    power_.vpwr_typ = 5.0f;
    testmodel.reads.power_pin = &power_;
  }
  // Points of the last DC reading: rows 0 and 1.
  std::vector<double> points(int n) const {
    std::vector<double> p;
    for (int i = 0; i < n; ++i) {
      p.push_back(testmodel.dc.sweep_data.get(0, static_cast<std::size_t>(i)));
      p.push_back(testmodel.dc.sweep_data.get(1, static_cast<std::size_t>(i)));
    }
    return p;
  }
  pin_entry power_;
  const job_files job_ = jobfiles("pdt1");
};

TEST_F(NgspiceStandins, DcSweepReadsTheSameThroughEverySimulator) {
  decksettings.spice = static_cast<simulator>(kSpice3);
  simulate(kSpice3, deck(kSpice3, false));
  int aborted = 0;
  getspicedata(job_, aborted, corner::typ, true, false, 0.0, clamp_copy::none, testmodel.dc, testmodel.reads);
  ASSERT_EQ(aborted, 0);
  ASSERT_EQ(testmodel.dc.sweep_points, 51);
  const std::vector<double> want = points(51);
  EXPECT_GT(testmodel.dc.sweep_data.get(1, 50), 1e-3);  // the pulldown sinks current at 5 V

  for (int version : {kSpice2, kPspice, kHspice}) {
    SCOPED_TRACE(version);
    decksettings.spice = static_cast<simulator>(version);
    testmodel.dc.sweep_data = sweep_buffer{};
    simulate(version, deck(version, false));
    aborted = 0;
    getspicedata(job_, aborted, corner::typ, true, false, 0.0, clamp_copy::none, testmodel.dc, testmodel.reads);
    EXPECT_EQ(aborted, 0);
    EXPECT_EQ(testmodel.dc.sweep_points, 51);
    EXPECT_EQ(points(51), want);
  }
}

TEST_F(NgspiceStandins, WaveformReadsTheSameThroughEverySimulator) {
  decksettings.spice = static_cast<simulator>(kSpice3);
  simulate(kSpice3, deck(kSpice3, true));
  int aborted = 0;
  getrampdata(job_, aborted, corner::typ, true, testmodel.ramp_results, testmodel.reads);
  ASSERT_EQ(aborted, 0);
  const ramp_result want = testmodel.ramp_results[corner::typ];
  // Each reading starts from fresh rows, so equal rows mean equal points.
  const sweep_buffer wantrows = testmodel.reads.sweep_data;
  EXPECT_GT(want.volt80 - want.volt20, 1.5);  // a real edge into 50 ohm
  EXPECT_LT(want.time20, want.time80);

  for (int version : {kSpice2, kPspice, kHspice}) {
    SCOPED_TRACE(version);
    decksettings.spice = static_cast<simulator>(version);
    testmodel.reads.sweep_data = sweep_buffer{};
    testmodel.ramp_results[corner::typ] = ramp_result{};
    simulate(version, deck(version, true));
    aborted = 0;
    getrampdata(job_, aborted, corner::typ, true, testmodel.ramp_results, testmodel.reads);
    EXPECT_EQ(aborted, 0);
    EXPECT_EQ(testmodel.reads.sweep_data.rows[0], wantrows.rows[0]);
    EXPECT_EQ(testmodel.reads.sweep_data.rows[1], wantrows.rows[1]);
    const ramp_result& r = testmodel.ramp_results[corner::typ];
    EXPECT_EQ(r.volt20, want.volt20);
    EXPECT_EQ(r.volt80, want.volt80);
    EXPECT_EQ(r.time20, want.time20);
    EXPECT_EQ(r.time80, want.time80);
  }
}

ac_result readac(int version, ac_form form) {
  return readacoutput(static_cast<simulator>(version), form, readfile("pdt1.out"),
                      readfile("pdt1.msg"));
}

TEST_F(NgspiceStandins, AcTableReadsTheSameThroughEverySimulator) {
  for (bool polar : {false, true}) {
    SCOPED_TRACE(polar ? "magnitude and phase" : "real and imaginary");
    const ac_form form = polar ? ac_form::polar : ac_form::rectangular;
    simulate(kSpice3, acdeck(kSpice3, polar));
    const ac_result want = readac(kSpice3, form);
    ASSERT_FALSE(want.aborted);
    ASSERT_EQ(want.points.size(), 3u);
    // The level-1 transistors have no capacitance: the pin's is its 1 pF
    // load, and the source's current is the negative of the pin's.
    EXPECT_NEAR(-want.points[1].im / (2e8 * std::numbers::pi), 1e-12, 1e-15);
    for (int version : {kSpice2, kPspice, kHspice}) {
      SCOPED_TRACE(version);
      simulate(version, acdeck(version, polar));
      const ac_result r = readac(version, form);
      ASSERT_FALSE(r.aborted);
      ASSERT_EQ(r.points.size(), 3u);
      // The same numbers, but for the phase turned into degrees: six
      // digits of a phase move each part by a millionth of the magnitude.
      for (std::size_t i = 0; i < 3; ++i) {
        const ac_point& w = want.points[i];
        const double tol = polar ? 1e-5 * std::hypot(w.re, w.im) : 0.0;
        EXPECT_EQ(r.points[i].freq, w.freq);
        EXPECT_NEAR(r.points[i].re, w.re, tol);
        EXPECT_NEAR(r.points[i].im, w.im, tol);
      }
    }
  }
}

TEST_F(NgspiceStandins, FailedRunReadsAsAborted) {
  for (int version : {kSpice2, kSpice3, kPspice, kHspice}) {
    for (bool transient : {false, true}) {
      SCOPED_TRACE(testing::Message() << version << (transient ? " transient" : " dc"));
      decksettings.spice = static_cast<simulator>(version);
      simulate(version, deck(version, transient, true));
      int aborted = 0;
      testing::internal::CaptureStderr();
      if (transient)
        getrampdata(job_, aborted, corner::min, true, testmodel.ramp_results, testmodel.reads);
      else
        getspicedata(job_, aborted, corner::typ, true, false, 0.0, clamp_copy::none, testmodel.dc, testmodel.reads);
      const std::string err = testing::internal::GetCapturedStderr();
      EXPECT_EQ(aborted, 1);
      EXPECT_NE(err.find("tarsel: SPICE job pdt1.spi aborted."), std::string::npos) << err;
    }
    simulate(version, acdeck(version, false, true));
    const ac_result r = readac(version, ac_form::rectangular);
    EXPECT_TRUE(r.aborted) << version;
    EXPECT_FALSE(r.words.empty()) << version;
  }
}

}  // namespace

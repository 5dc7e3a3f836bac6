// DC sweep decks: the deck bodies of the four curves, their sweep ranges,
// the held inputs and the job table of the three corners.
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "jobs_env.h"

#include "base/fatal.h"
#include "base/settings.h"
#include "plan/dc_decks.h"
#include "plan/deck_cards.h"
#include "ibis/job_kinds.h"
#include "ibis/model.h"
#include "results/model_state.h"
#include "pin_builder.h"
#include "pins/pin_queries.h"
#include "test_support.h"

using namespace tarsel;

namespace {

pin_entry& addbuffer(const char* name, const char* node, buffer_type type, const char* inpin,
                     const char* enable = "") {
  pin_entry& p = addtestpin(name, node, type);
  p.inpin = inpin;
  p.enable = enable;
  return p;
}

// Points testmodel at the model's input and enable pins, as makemodel does.
void usemodel(const pin_entry& model) {
  testmodel.input_pin = has_inpin(model) && model.model_type != buffer_type::input
                             ? &getpin(model.inpin.c_str()) : nullptr;
  testmodel.enable_pin = has_enable(model) ? &getpin(model.enable.c_str()) : nullptr;
}

std::string body(const pin_entry& model, job_kind curve, corner c) {
  std::string s = capture([&](FILE* f) { dcbody(f, testmodel, model, curve, c); });
  EXPECT_EQ(nodecount(), 0u) << "node list left filled";
  return s;
}

std::vector<std::string> lines(const std::string& s) {
  std::vector<std::string> v;
  std::size_t b = 0, e;
  while ((e = s.find('\n', b)) != std::string::npos) {
    v.push_back(s.substr(b, e - b));
    b = e + 1;
  }
  return v;
}

bool hasline(const std::string& s, const std::string& prefix) {
  for (auto& l : lines(s))
    if (l.rfind(prefix, 0) == 0) return true;
  return false;
}

// The component: POWER vdd 5.0/4.5/5.5, GND 0, Input in3, active-low enable
// en4, 3-state out5 driven by 3 and enabled by 4, Input in6.
class DcDeckTest : public TempDirTest {
 protected:
  void SetUp() override {
    TempDirTest::SetUp();
    decksettings.tech = technology::cmos;  // the decks' corner temperatures
    addtestsupply(5.0f, 4.5f, 5.5f);
    addtestpin("3", "in3", buffer_type::input, 0);
    addtestpin("4", "en4", buffer_type::input, 1);
    model_ = &addbuffer("5", "out5", buffer_type::three_state, "3", "4");
    addtestpin("6", "in6", buffer_type::input, 0);
    usemodel(*model_);
  }
  pin_entry* model_ = nullptr;
};

TEST_F(DcDeckTest, ExampleBodiesComeOutLineForLine) {
  EXPECT_EQ(body(*model_, job_kind::gnd_clamp, corner::min),
            "VPWRTSL vdd 0 4.500000\n"
            "VOUTTSL out5 0 DC 0.0\n"
            "VINATSL in3 0 0.800000\n"
            "V4TSL en4 0 2.000000\n"
            "V6TSL in6 0 0.000000\n"
            ".DC VOUTTSL -5.000000 5.010000 0.100000\n"
            ".PRINT DC I(VOUTTSL)\n");
  EXPECT_EQ(body(*model_, job_kind::pullup, corner::min),
            "VPWRTSL vdd 0 4.500000\n"
            "VOUTTSL out5 0 DC 0.0\n"
            "VENATSL en4 0 0.800000\n"
            "VINATSL in3 0 2.000000\n"
            "V6TSL in6 0 0.0\n"
            ".DC VOUTTSL -5.500000 9.510000 0.100000\n"
            ".PRINT DC I(VOUTTSL)\n");
}

TEST_F(DcDeckTest, EveryJobHasItsSweepSupplyNameAndFlag) {
  static constexpr char kStop[] = "tarsel: unable to open spice deck file %s.\n";
  static constexpr char kNoStop[] = "tarsel: unable to open spice deck file %s\n";
  struct row {
    job_kind curve;
    corner at;
    const char* prefix;
    const char* supply;
    const char* dc;
    const char* fail;
    int* flag;
  };
  const corner t = corner::typ, n = corner::min, x = corner::max;
  const row rows[] = {
      {job_kind::gnd_clamp, t, "gct", "5.000000", "-5.000000 5.010000", kStop, &testmodel.gnd_clamp_aborted[t]},
      {job_kind::gnd_clamp, n, "gcn", "4.500000", "-5.000000 5.010000", kStop, &testmodel.gnd_clamp_aborted[n]},
      {job_kind::gnd_clamp, x, "gcx", "5.500000", "-5.000000 5.010000", kStop, &testmodel.gnd_clamp_aborted[x]},
      {job_kind::pulldown, t, "pdt", "5.000000", "-5.000000 10.010000", kNoStop, &testmodel.pulldown_aborted[t]},
      {job_kind::pulldown, n, "pdn", "4.500000", "-5.000000 10.010000", kNoStop, &testmodel.pulldown_aborted[n]},
      {job_kind::pulldown, x, "pdx", "5.500000", "-5.000000 10.010000", kNoStop, &testmodel.pulldown_aborted[x]},
      {job_kind::power_clamp, t, "pct", "5.000000", "5.000000 10.010000", kNoStop, &testmodel.power_clamp_aborted[t]},
      {job_kind::power_clamp, n, "pcn", "4.500000", "4.500000 9.510000", kNoStop, &testmodel.power_clamp_aborted[n]},
      {job_kind::power_clamp, x, "pcx", "5.500000", "5.500000 10.510000", kNoStop, &testmodel.power_clamp_aborted[x]},
      {job_kind::pullup, t, "put", "5.000000", "-5.000000 10.010000", kStop, &testmodel.pullup_aborted[t]},
      {job_kind::pullup, n, "pun", "4.500000", "-5.500000 9.510000", kStop, &testmodel.pullup_aborted[n]},
      {job_kind::pullup, x, "pux", "5.500000", "-4.500000 10.510000", kStop, &testmodel.pullup_aborted[x]},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.prefix);
    const std::vector<std::string> l = lines(body(*model_, r.curve, r.at));
    ASSERT_GE(l.size(), 3u);
    EXPECT_EQ(l.front(), std::string("VPWRTSL vdd 0 ") + r.supply);
    EXPECT_EQ(l[l.size() - 2], std::string(".DC VOUTTSL ") + r.dc + " 0.100000");
    const auto kind = r.curve;
    EXPECT_EQ(jobprefix(kind, r.at), r.prefix);
    EXPECT_STREQ(jobkindrow(kind).deck_fail_fmt, r.fail);
    EXPECT_EQ(&abortflag(testmodel, kind, r.at), r.flag);
  }
}

// The supply shift d is rounded to single precision while every other sum
// stays in double: with T 4.01 and a min supply of 0.1 the float d moves the
// pullup start by a digit, and a float 2T + 0.01 would end in 8.030001.
TEST(DcDeckSweep, SupplyShiftIsSinglePrecisionOtherSumsDouble) {
  resetstate();
  addtestsupply(4.01f, 0.1f, 4.5f);
  pin_entry& in = addtestpin("3", "in3", buffer_type::input);
  pin_entry& out = addbuffer("5", "out5", buffer_type::output, "3");
  testmodel.input_pin = &in;
  const auto dcline = [&](job_kind curve, corner c) {
    const std::vector<std::string> l = lines(body(out, curve, c));
    return l[l.size() - 2];
  };
  EXPECT_EQ(dcline(job_kind::pullup, corner::min), ".DC VOUTTSL -7.920001 4.120000 0.100000");
  EXPECT_EQ(dcline(job_kind::pullup, corner::typ), ".DC VOUTTSL -4.010000 8.030000 0.100000");
  resetstate();
}

TEST(DcDeckModels, InputAndEnableSourcesByModelTypeAndCurve) {
  struct row {
    const char* what;
    buffer_type type;
    bool enable;
    job_kind curve;
    bool vina, vena;
  };
  const row rows[] = {
      {"Input model, GND clamp", buffer_type::input, false, job_kind::gnd_clamp, false, false},
      {"Input model, POWER clamp", buffer_type::input, false, job_kind::power_clamp, false, false},
      {"Output model, pulldown", buffer_type::output, false, job_kind::pulldown, true, false},
      {"Output model, pullup", buffer_type::output, false, job_kind::pullup, true, false},
      {"Open_drain model, GND clamp", buffer_type::open_drain, false, job_kind::gnd_clamp, true, false},
      {"Open_drain model, pulldown", buffer_type::open_drain, false, job_kind::pulldown, true, false},
      {"I/O model, GND clamp", buffer_type::io, true, job_kind::gnd_clamp, true, false},
      {"I/O model, POWER clamp", buffer_type::io, true, job_kind::power_clamp, true, false},
      {"I/O model, pulldown", buffer_type::io, true, job_kind::pulldown, true, true},
      {"3-state model, pullup", buffer_type::three_state, true, job_kind::pullup, true, true},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.what);
    resetstate();
    addtestsupply(5.0f, 4.5f, 5.5f);
    addtestpin("3", "in3", buffer_type::input);
    addtestpin("4", "en4", buffer_type::input);
    pin_entry& m = r.type == buffer_type::input ? addtestpin("5", "out5", buffer_type::input)
                                    : addbuffer("5", "out5", r.type, "3", r.enable ? "4" : "");
    usemodel(m);
    const std::string s = capture([&](FILE* f) { dcbody(f, testmodel, m, r.curve, corner::typ); });
    EXPECT_EQ(hasline(s, "VINATSL in3 0 "), r.vina) << s;
    EXPECT_EQ(hasline(s, "VENATSL en4 0 "), r.vena) << s;
    // A pin without its own source is held by the pass over the other pins.
    EXPECT_EQ(hasline(s, "V3TSL in3 0 "), !r.vina) << s;
    EXPECT_EQ(hasline(s, "V4TSL en4 0 "), !r.vena) << s;
    EXPECT_FALSE(hasline(s, "V5TSL")) << s;
  }
  resetstate();
}

// An open-drain buffer's GND clamp is measured with the driver released;
// any other buffer's GND clamp and every pulldown hold the input low-driving.
TEST(DcDeckModels, OpenDrainGndClampIsMeasuredReleased) {
  struct row {
    const char* what;
    buffer_type type;
    job_kind curve;
    int polarity;
    const char* vina;
  };
  const row rows[] = {
      {"Open_drain GND clamp", buffer_type::open_drain, job_kind::gnd_clamp, 0, "VINATSL in3 0 2.000000"},
      {"Open_drain GND clamp, inverting", buffer_type::open_drain, job_kind::gnd_clamp, 1, "VINATSL in3 0 0.800000"},
      {"Open_drain pulldown", buffer_type::open_drain, job_kind::pulldown, 0, "VINATSL in3 0 0.800000"},
      {"I/O GND clamp", buffer_type::io, job_kind::gnd_clamp, 0, "VINATSL in3 0 0.800000"},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.what);
    resetstate();
    addtestsupply(5.0f, 4.5f, 5.5f);
    addtestpin("3", "in3", buffer_type::input, r.polarity);
    addtestpin("4", "en4", buffer_type::input);
    pin_entry& m = addbuffer("5", "out5", r.type, "3", r.type == buffer_type::io ? "4" : "");
    usemodel(m);
    const std::string s = capture([&](FILE* f) { dcbody(f, testmodel, m, r.curve, corner::typ); });
    EXPECT_TRUE(hasline(s, r.vina)) << s;
  }
  resetstate();
}

TEST(DcDeckNodes, NodesWithASourceGetNoSecondOne) {
  resetstate();
  addtestsupply(5.0f, 4.5f, 5.5f);
  addtestpin("3", "vdd", buffer_type::input);         // input pin on the supply node
  addtestpin("4", "en4", buffer_type::input, 0);
  pin_entry& m = addbuffer("5", "out5", buffer_type::io, "3", "4");
  addtestpin("6", "in6", buffer_type::input);
  addtestpin("7", "in6", buffer_type::input);         // same node as pin 6
  addtestpin("8", "out5", buffer_type::io);           // on the model pin's node
  addtestpin("9", "en4", buffer_type::input);         // on the enable pin's node
  addtestpin("10", "vdd", buffer_type::io);           // on the supply node
  addtestpin("11", "x11", buffer_type::output);       // outputs are never held
  addtestpin("12", "0", buffer_type::input);          // tied to ground: nothing to hold
  usemodel(m);

  EXPECT_EQ(capture([&](FILE* f) { dcbody(f, testmodel, m, job_kind::pulldown, corner::typ); }),
            "VPWRTSL vdd 0 5.000000\n"
            "VOUTTSL out5 0 DC 0.0\n"
            "VENATSL en4 0 2.000000\n"
            "VINATSL vdd 0 0.800000\n"
            "V6TSL in6 0 0.0\n"
            ".DC VOUTTSL -5.000000 10.010000 0.100000\n"
            ".PRINT DC I(VOUTTSL)\n");
  // In a clamp deck the enable node has no source of its own before the
  // holding pass, so the enable pin gets one and pin 9 is skipped.
  EXPECT_EQ(capture([&](FILE* f) { dcbody(f, testmodel, m, job_kind::gnd_clamp, corner::typ); }),
            "VPWRTSL vdd 0 5.000000\n"
            "VOUTTSL out5 0 DC 0.0\n"
            "VINATSL vdd 0 0.800000\n"
            "V4TSL en4 0 0.800000\n"
            "V6TSL in6 0 0.000000\n"
            ".DC VOUTTSL -5.000000 5.010000 0.100000\n"
            ".PRINT DC I(VOUTTSL)\n");
  EXPECT_EQ(nodecount(), 0u);
  resetstate();
}

// Every further POWER pin on a node of its own drives it at its corner's
// supply, right after the first; a corner its line leaves out keeps the
// typical supply, and a rail on the first's node or on ground gets none.
TEST(DcDeckNodes, FurtherSupplyRailsFollowTheirCorners) {
  resetstate();
  addtestsupply(5.0f, 4.5f, 5.5f);
  pin_entry& m = addbuffer("3", "out3", buffer_type::output, "4");
  addtestpin("4", "vcore", buffer_type::input);       // an input on a rail node: the rail drives it
  auto rail = [](const char* name, const char* node, int given, float t, float n, float x) {
    pin_entry& r = addtestpin(name, node, buffer_type::power);
    r.vpwr_typ = t, r.vpwr_min = n, r.vpwr_max = x, r.vpwr_given = given;
  };
  rail("5", "vcore", 3, 3.3f, 3.0f, 3.6f);
  rail("6", "VDD", 3, 4.0f, 3.0f, 6.0f);  // the first rail's node in other letters
  rail("7", "vio", 1, 1.8f, 0.0f, 0.0f);  // typical only
  rail("8", "vref", 2, 1.2f, 1.1f, 0.0f); // typical and minimum
  rail("9", "0", 3, 1.0f, 1.0f, 1.0f);    // on the ground node
  rail("10", "VCORE", 3, 2.5f, 2.5f, 2.5f);  // a second pin of the core rail
  usemodel(m);
  const struct {
    corner c;
    const char* cards;
  } rows[] = {
      {corner::typ, "VPWRTSL vdd 0 5.000000\nV5TSL vcore 0 3.300000\nV7TSL vio 0 1.800000\n"
                    "V8TSL vref 0 1.200000\n"},
      {corner::min, "VPWRTSL vdd 0 4.500000\nV5TSL vcore 0 3.000000\nV7TSL vio 0 1.800000\n"
                    "V8TSL vref 0 1.100000\n"},
      {corner::max, "VPWRTSL vdd 0 5.500000\nV5TSL vcore 0 3.600000\nV7TSL vio 0 1.800000\n"
                    "V8TSL vref 0 1.200000\n"},
  };
  for (const auto& r : rows) {
    SCOPED_TRACE(static_cast<int>(r.c));
    const std::string deck =
        capture([&](FILE* f) { dcbody(f, testmodel, m, job_kind::pulldown, r.c); });
    EXPECT_EQ(deck.substr(0, std::string(r.cards).size()), r.cards);
    EXPECT_FALSE(hasline(deck, "V4TSL")) << deck;  // no second source on vcore
  }
  resetstate();
}

// Pin c is held in the clamp decks of an Input model on node m; which level
// it gets depends on which buffers name it and in what order.
TEST(DcDeckHeldLevels, ClampDecksHoldControlPinsByTheLastBufferNamingThem) {
  struct row {
    const char* what;
    std::vector<std::vector<const char*>> buffers;  // name, inpin, enable
    const char* held;
  };
  const row rows[] = {
      {"enable of an earlier buffer, input of a later one", {{"10", "a", "c"}, {"11", "c", ""}},
       "VcTSL c 0 0.000000"},
      {"input of an earlier buffer, enable of a later one", {{"11", "c", ""}, {"10", "a", "c"}},
       "VcTSL c 0 2.000000"},
      {"input and enable of one buffer", {{"10", "c", "c"}}, "VcTSL c 0 0.000000"},
      {"named by no buffer: keeps what it had", {{"10", "a", ""}}, "VcTSL c 0 1.500000"},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.what);
    resetstate();
    addtestsupply(5.0f, 4.5f, 5.5f);
    addtestpin("a", "a", buffer_type::input).forceto = 1.5f;
    addtestpin("c", "c", buffer_type::input, 1).forceto = 1.5f;  // active low: disabling level is vih
    for (auto& b : r.buffers) addbuffer(b[0], b[0], b[2][0] ? buffer_type::three_state : buffer_type::output, b[1], b[2]);
    pin_entry& m = addtestpin("m", "m", buffer_type::input);
    usemodel(m);
    for (job_kind curve : {job_kind::gnd_clamp, job_kind::power_clamp}) {
      const std::string s = capture([&](FILE* f) { dcbody(f, testmodel, m, curve, corner::typ); });
      EXPECT_TRUE(hasline(s, r.held)) << s;
    }
  }
  resetstate();
}

// The three jobs of each curve through the job frame and the replay
// stand-in, which has no output to hand back: each job writes its deck,
// runs, and raises its own abort flag; a deck that cannot be created ends
// the run with its curve's wording.
TEST_F(DcDeckTest, EachCurveRunsItsThreeJobsInOrder) {
  const std::string dir = std::filesystem::current_path().string();
  scoped_env path("PATH", pathwith(kReplayBin));
  scoped_env replay("REPLAY_DIR", dir + "/none");
  scoped_env log("REPLAY_LOG", dir + "/replay.log");
  writefile("tarsel.tmp", "R1 out5 0 1k\n");
  struct row {
    job_kind curve;
    const char* prefixes[3];
    per_corner<int>* flags;
    const char* fail_message;
  };
  const row rows[] = {
      {job_kind::gnd_clamp, {"gct", "gcn", "gcx"}, &testmodel.gnd_clamp_aborted,
       "tarsel: unable to open spice deck file gct5.spi.\n"},
      {job_kind::pulldown, {"pdt", "pdn", "pdx"}, &testmodel.pulldown_aborted,
       "tarsel: unable to open spice deck file pdt5.spi\n"},
      {job_kind::power_clamp, {"pct", "pcn", "pcx"}, &testmodel.power_clamp_aborted,
       "tarsel: unable to open spice deck file pct5.spi\n"},
      {job_kind::pullup, {"put", "pun", "pux"}, &testmodel.pullup_aborted,
       "tarsel: unable to open spice deck file put5.spi.\n"},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.prefixes[0]);
    std::filesystem::remove("replay.log");
    testing::internal::CaptureStderr();
    runkind(*model_, r.curve, testmodel);
    testing::internal::GetCapturedStderr();
    std::string want;
    for (const char* p : r.prefixes) {
      const std::string job = std::string(p) + "5";
      want += "spice " + job + ".spi " + job + ".out\n";
      const std::string deck = readfile(job + ".spi");
      EXPECT_NE(deck.find("R1 out5 0 1k\n.TEMP "), std::string::npos) << deck;
      EXPECT_NE(deck.find("\nVOUTTSL out5 0 DC 0.0\n"), std::string::npos) << deck;
      EXPECT_NE(deck.find(".PRINT DC I(VOUTTSL)\n.END\n"), std::string::npos) << deck;
    }
    EXPECT_EQ(readfile("replay.log"), want);
    for (const corner c : kCorners) EXPECT_EQ((*r.flags)[c], 1) << "corner " << cornerletter(c);

    std::filesystem::remove(std::string(r.prefixes[0]) + "5.spi");
    std::filesystem::create_directory(std::string(r.prefixes[0]) + "5.spi");
    testing::internal::CaptureStderr();
    EXPECT_THROW(runkind(*model_, r.curve, testmodel), fatal_error);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), r.fail_message);
  }
}

TEST(DcDeckErrors, UnknownInputPinEndsTheRun) {
  resetstate();
  addtestsupply(5.0f, 4.5f, 5.5f);
  pin_entry& m = addbuffer("5", "out5", buffer_type::output, "99");
  testing::internal::CaptureStderr();
  EXPECT_THROW(capture([&](FILE* f) { dcbody(f, testmodel, m, job_kind::pulldown, corner::typ); }), fatal_error);
  EXPECT_NE(testing::internal::GetCapturedStderr(), "");
  resetstate();
}

}  // namespace

// A model whose tables name rails of their own (pins/pin_rails.h): the
// pullup's rail is the decks' supply and the first POWER pin a further
// rail; a pulldown on a POWER pin used as a low rail and a GND clamp on a
// GND pin of its own node (held at its ground level) are swept around that
// rail's level at the corner, and each table's reference is its rail's.
TEST(DcDeckNodes, TablesOnRailsOfTheirOwn) {
  resetstate();
  addtestsupply(3.3f, 3.0f, 3.6f).vpwr_given = 3;
  testmodel.ground_pin->vil = 0;
  pin_entry& m = addbuffer("3", "pad", buffer_type::io, "4", "5");
  addtestpin("4", "a", buffer_type::input);
  addtestpin("5", "oe", buffer_type::input);
  pin_entry& bank = addtestpin("6", "vddl", buffer_type::power);
  bank.vpwr_typ = 2.5f, bank.vpwr_min = 2.3f, bank.vpwr_max = 2.7f, bank.vpwr_given = 3;
  pin_entry& low = addtestpin("7", "vlow", buffer_type::power);
  low.vpwr_typ = 1.2f, low.vpwr_min = 1.1f, low.vpwr_max = 1.3f, low.vpwr_given = 3;
  addtestpin("8", "vssl", buffer_type::gnd, 0, 0.5f);
  m.rails = {"6", "7", "8", ""};
  framerails(testmodel, m);
  usemodel(m);
  ASSERT_EQ(testmodel.power_pin, &bank);
  EXPECT_EQ(testmodel.clamp_rail, nullptr);  // it follows the pullup's rail
  const struct {
    job_kind kind;
    corner c;
    const char* sweep;
    double reference;
  } rows[] = {
      {job_kind::pulldown, corner::min, ".DC VOUTTSL -1.400000 6.110000 0.100000", 1.1},
      {job_kind::gnd_clamp, corner::max, ".DC VOUTTSL -2.000000 3.010000 0.100000", 0.5},
      {job_kind::pullup, corner::min, ".DC VOUTTSL -2.700000 4.810000 0.100000", 2.3},
      {job_kind::power_clamp, corner::max, ".DC VOUTTSL 2.700000 5.210000 0.100000", 2.7},
  };
  for (const auto& r : rows) {
    SCOPED_TRACE(static_cast<int>(r.kind));
    const std::string deck = body(m, r.kind, r.c);
    const char* vdd = r.c == corner::min ? "3.000000" : "3.600000";
    const char* bankv = r.c == corner::min ? "2.300000" : "2.700000";
    const char* lowv = r.c == corner::min ? "1.100000" : "1.300000";
    EXPECT_EQ(deck.substr(0, deck.find("VOUTTSL")),
              std::string("VPWRTSL vddl 0 ") + bankv + "\nV1TSL vdd 0 " + vdd + "\nV7TSL vlow 0 " +
                  lowv + "\nV8TSL vssl 0 0.500000\n")
        << deck;
    EXPECT_TRUE(hasline(deck, r.sweep)) << deck;
    EXPECT_NEAR(tablereference(testmodel, r.kind, r.c), r.reference, 1e-6);
  }
  resetstate();
}

// The transistor-side check deck: the same drive as the V-T table deck of
// its edge (supply, enable, pulse, held inputs), with the check load in
// place of the 50-ohm fixture, and an analysis of its own: the reference's
// tolerance and largest time step (so never the simulation a table came
// from); the step from the model's [Ramp] edge.
#include <cmath>
#include <string>

#include "self_check/transistor_deck.h"
#include "ibis/model.h"
#include "pin_builder.h"
#include "plan/edge_decks.h"
#include "test_support.h"

using namespace tarsel;

namespace {

std::string replaced(std::string text, const std::string& from, const std::string& to) {
  const std::size_t at = text.find(from);
  if (at != std::string::npos) text.replace(at, from.size(), to);
  return text;
}

TEST(TransistorDeck, VtDeckDriveWithTheCheckLoad) {
  struct row {
    const char* name;
    int polarity;
    corner at;
    job_kind vt;         // the V-T deck of the same edge
    chk_load load;
    const char* fixture; // its load card
    const char* cards;   // the check load's cards
  };
  const row rows[] = {
      {"rising into ground", 0, corner::typ, job_kind::vt_rise_ground, chk_load::ground,
       "RLTSL out5 0 50.0\n", "RCHKTSL out5 0 50\n"},
      {"falling into the supply, inverting input, max", 1, corner::max,
       job_kind::vt_fall_supply, chk_load::supply, "RLTSL out5 vdd 50.0\n",
       "RCHKTSL out5 vdd 50\n"},
      {"falling into the line, min", 0, corner::min, job_kind::vt_fall_ground, chk_load::line,
       "RLTSL out5 0 50.0\n",
       "TCHKTSL out5 0 FARTSL 0 Z0=50 TD=1NS REL=2\nCCHKTSL FARTSL 0 5PF\n"},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.name);
    resetstate();
    addtestsupply(3.3f, 3.0f, 3.6f);
    pin_entry& in = addtestpin("3", "in3", buffer_type::input, r.polarity);
    in.vihrt = 3.3f, in.vihrn = 3.0f, in.vihrx = 3.6f, in.trt = in.tft = 1e-10;
    testmodel.input_pin = &in;
    pin_entry& m = addtestpin("5", "out5", buffer_type::output);
    m.inpin = "3";
    m.ramp_sim_time = 1e-8;
    addtestpin("6", "in6", buffer_type::input);  // held in both decks
    const bool rising = r.vt == job_kind::vt_rise_ground || r.vt == job_kind::vt_rise_supply;
    const std::string vt =
        capture([&](FILE* f) { vtjobbody(f, testmodel, m, jobkindrow(r.vt), r.at); });
    const std::string check = capture([&](FILE* f) {
      checkbody(f, testmodel, m, r.at, rising, r.load, chk_line::tline, 2e-12);
    });
    ASSERT_NE(vt.find(r.fixture), std::string::npos);
    const std::string tran = ".TRAN 0.010000NS 10.000000NS\n";
    const std::string reference = ".OPTIONS RELTOL=0.0001\n.TRAN 0.010000NS 10.000000NS 0NS 0.002NS\n";
    ASSERT_NE(vt.find(tran), std::string::npos) << vt;
    EXPECT_EQ(check, replaced(replaced(vt, r.fixture, r.cards), tran, reference));
  }
  resetstate();
}

TEST(TransistorDeck, LtraLineOfTheSameImpedanceAndDelay) {
  const std::string cards = capture(
      [](FILE* f) { loadcards(f, chk_load::line, "pad", "0", "vcc", chk_line::ltra); });
  // L = Z0 TD = 50 nH, C = TD / Z0 = 20 pF over one unit of length.
  EXPECT_EQ(cards,
            "OCHKTSL pad 0 FARTSL 0 LTRATSL\n.MODEL LTRATSL LTRA R=0 G=0 L=5e-08 C=2e-11 LEN=1\n"
            "CCHKTSL FARTSL 0 5PF\n");
}

TEST(TransistorDeck, ReferenceStepFromTheRampEdge) {
  struct row {
    const char* name;
    double dt_r, dt_f, run, step;
  };
  const row rows[] = {
      {"the faster edge over 200", 0.4e-9, 0.5e-9, 10e-9, 2e-12},
      {"an NA edge passed over", NAN, 0.5e-9, 10e-9, 2.5e-12},
      {"never coarser than the print step", 40e-9, 50e-9, 10e-9, 10e-12},
      {"no edge: the print step", NAN, NAN, 10e-9, 10e-12},
      {"never finer than a quarter picosecond", 0.01e-9, 0.5e-9, 200e-9, 0.25e-12},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.name);
    EXPECT_NEAR(refstep(r.dt_r, r.dt_f, r.run), r.step, 1e-18);
  }
}

}  // namespace

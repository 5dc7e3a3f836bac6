// The transistor-side check deck: the same drive as the V-T table deck of
// its edge (supply, enable, pulse, held inputs, analysis), with the check
// load in place of the 50-ohm fixture.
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
       "RLTSL out5 0 50.0\n", "TCHKTSL out5 0 FARTSL 0 Z0=50 TD=1NS\nCCHKTSL FARTSL 0 5PF\n"},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.name);
    resetstate();
    addtestsupply(3.3f, 3.0f, 3.6f);
    pin_entry& in = addtestpin("3", "in3", kInput, r.polarity);
    in.vihrt = 3.3f, in.vihrn = 3.0f, in.vihrx = 3.6f, in.trt = in.tft = 1e-10;
    modelbuild.input_pin = &in;
    pin_entry& m = addtestpin("5", "out5", kOutput);
    m.inpin = "3";
    m.ramp_sim_time = 1e-8;
    addtestpin("6", "in6", kInput);  // held in both decks
    const bool rising = r.vt == job_kind::vt_rise_ground || r.vt == job_kind::vt_rise_supply;
    const std::string vt = capture([&](FILE* f) { vtjobbody(f, modelbuild, m, jobkindrow(r.vt), r.at); });
    const std::string check =
        capture([&](FILE* f) { checkbody(f, modelbuild, m, r.at, rising, r.load); });
    ASSERT_NE(vt.find(r.fixture), std::string::npos);
    EXPECT_EQ(check, replaced(vt, r.fixture, r.cards));
  }
  resetstate();
}

}  // namespace

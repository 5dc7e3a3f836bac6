// The behavioural circuit in ngspice: re-simulated on the fixture of each
// of its V-T tables it must draw that table again (the switching solved
// from the tables is right in sign, scale and time); with [Ramp] alone its
// 20 %-80 % time is the ramp's; and every check load runs. Also the
// switching itself where it is known without a simulator.
#include <cmath>
#include <string>

#include "self_check/behaviour_deck.h"
#include "self_check/ibis_reader.h"
#include "check_support.h"

using namespace tarsel;

namespace {

class BehaviourDeck : public TempDirTest {};

chk_wave tablewave(const chk_vt_table& t, chk_corner c) {
  chk_wave w;
  for (const chk_vt_row& r : t.rows) w.t.push_back(r.t), w.v.push_back(atcorner(r.v, c));
  return w;
}

chk_load fixtureload(const chk_vt_table& t) {
  return t.v_fixture[0] > 0 ? chk_load::supply : chk_load::ground;
}

chk_wave simulate(const chk_model& m, chk_corner c, bool rising, chk_load load,
                  const std::string& name) {
  FILE* f = std::fopen(name.c_str(), "w");
  behaviourdeck(f, m, c, rising, load, 10e-9);
  std::fclose(f);
  return runngspice(name);
}

TEST_F(BehaviourDeck, RedrawsItsOwnWaveformTables) {
  if (!hasngspice()) GTEST_SKIP() << "ngspice is not installed";
  const std::vector<chk_model> models = demomodels();
  for (const char* name : {"dm_out", "dm_od"}) {
    const chk_model& m = named(models, name);
    for (std::size_t k = 0; k < m.waves.size(); ++k) {
      for (chk_corner c : {chk_corner::typ, chk_corner::max}) {
        const chk_vt_table& t = m.waves[k];
        SCOPED_TRACE(std::string(name) + " table " + std::to_string(k) + " " + cornername(c));
        const chk_wave ibis =
            simulate(m, c, t.rising, fixtureload(t), "chk" + std::to_string(k) + ".spi");
        ASSERT_GT(ibis.t.size(), 100u) << readfile("chk" + std::to_string(k) + ".spi.msg");
        const chk_figures f = comparewaves(tablewave(t, c), ibis, 0);
        ASSERT_TRUE(f.ok);
        EXPECT_LT(f.error[int(chk_figure::waveform)], 1.0);
        EXPECT_LT(f.error[int(chk_figure::edge)], 1.0);
        EXPECT_LT(f.error[int(chk_figure::level)], 0.3);
      }
    }
  }
}

TEST_F(BehaviourDeck, RampAloneSwitchesOverTheRampTime) {
  if (!hasngspice()) GTEST_SKIP() << "ngspice is not installed";
  chk_model m = named(demomodels(), "dm_out");
  m.waves.clear();
  const chk_switching s = switching(m, chk_corner::typ, true);
  EXPECT_FALSE(s.from_waveforms);
  EXPECT_NEAR(s.t.back(), m.ramp.dt_r[0] / 0.6, 1e-18);
  // Into 50 ohm to ground the pad swings about the [Ramp] step, in about
  // its time: the ramp is linear in ku, kd, not in the pad voltage, so
  // only roughly.
  const chk_wave w = simulate(m, chk_corner::typ, true, chk_load::ground, "ramp.spi");
  const chk_measure r = measurewave(w, 0);
  ASSERT_TRUE(r.ok);
  EXPECT_NEAR(0.6 * r.swing, m.ramp.dv_r[0], 0.05 * m.ramp.dv_r[0]);
  EXPECT_NEAR(r.edge, m.ramp.dt_r[0], 0.25 * m.ramp.dt_r[0]);
  // No buffer delay: the pad is half-way before the ramp's full time.
  EXPECT_LT(r.delay, m.ramp.dt_r[0] / 0.6);
}

TEST_F(BehaviourDeck, EveryLoadRunsAndSettles) {
  if (!hasngspice()) GTEST_SKIP() << "ngspice is not installed";
  const std::vector<chk_model> models = demomodels();
  const chk_model& m = named(models, "dm_out");
  const double vcc = m.vrange[0];
  for (chk_load load : {chk_load::ground, chk_load::supply, chk_load::line}) {
    for (bool rising : {true, false}) {
      SCOPED_TRACE(std::string(loadname(load)) + (rising ? " rising" : " falling"));
      const chk_wave w = simulate(m, chk_corner::min, rising, load, "load.spi");
      ASSERT_GT(w.t.size(), 100u) << readfile("load.spi.msg");
      // Unloaded (the line ends in a capacitor) the pad goes rail to rail.
      if (load == chk_load::line) {
        EXPECT_NEAR(w.v.back(), rising ? m.vrange[1] : 0.0, 0.05);
        EXPECT_NEAR(w.v.front(), rising ? 0.0 : m.vrange[1], 0.02);
        // The line's open end doubles the first step: the pad overshoots
        // or rings before it settles.
        const chk_measure r = measurewave(w, 0);
        ASSERT_TRUE(r.ok);
        EXPECT_GT(r.overshoot, 1.0);
      }
      EXPECT_LT(std::fabs(w.v.back()), 1.1 * vcc);
    }
  }
}

TEST(Switching, PinnedBeforeTheEdgeAndKeptInRange) {
  // A table that starts at a level the I-V tables cannot balance (its
  // first rows 0.2 V off): before the edge the switching is the settled
  // state all the same, not a solved value; and no solved value leaves
  // the documented range.
  chk_model m = named(demomodels(), "dm_out");
  for (chk_vt_table& t : m.waves) {
    const double v0 = t.rows.front().v[0];
    for (chk_vt_row& r : t.rows)
      if (r.v[0] == v0) r.v[0] += 0.2;
  }
  for (bool rising : {true, false}) {
    const chk_switching s = switching(m, chk_corner::typ, rising);
    ASSERT_TRUE(s.from_waveforms);
    EXPECT_EQ(s.ku.front(), rising ? 0 : 1);
    EXPECT_EQ(s.kd.front(), rising ? 1 : 0);
    for (std::size_t i = 0; i < s.t.size(); ++i) {
      EXPECT_GE(std::min(s.ku[i], s.kd[i]), kChkKLow);
      EXPECT_LE(std::max(s.ku[i], s.kd[i]), kChkKHigh);
    }
  }
}

TEST(Switching, PadBeyondTheTables) {
  const std::vector<chk_model> models = demomodels();
  const chk_model& m = named(models, "dm_out");
  const chk_range r = tablerange(m, chk_corner::typ);
  ASSERT_TRUE(r.known);
  // tarsel writes the switched tables from -Vcc to 2 Vcc.
  EXPECT_NEAR(r.lo, -m.vrange[0], 1e-9);
  EXPECT_NEAR(r.hi, 2 * m.vrange[0], 1e-9);
  const std::vector<double> t{0, 1e-10, 2e-10};
  EXPECT_EQ(lefttables(t, {0, 3.3, 3.3}, r), "");
  EXPECT_EQ(lefttables(t, {5.0, 28.8, 3.3}, r),
            "behavioural circuit left its tables: 28.8 V at 0.1 ns");
  EXPECT_EQ(lefttables(t, {0, -3.5, 0}, r), "behavioural circuit left its tables: -3.5 V at 0.1 ns");
  EXPECT_EQ(lefttables(t, {0, 99, 0}, chk_range{}), "");
}

TEST(Switching, FromTablesStartsAndEndsOnTheRails) {
  const std::vector<chk_model> models = demomodels();
  const chk_model& m = named(models, "dm_out");
  for (bool rising : {true, false}) {
    const chk_switching s = switching(m, chk_corner::typ, rising);
    ASSERT_TRUE(s.from_waveforms);
    EXPECT_NEAR(s.ku.front(), rising ? 0 : 1, 0.03);
    EXPECT_NEAR(s.kd.front(), rising ? 1 : 0, 0.03);
    EXPECT_NEAR(s.ku.back(), rising ? 1 : 0, 0.03);
    EXPECT_NEAR(s.kd.back(), rising ? 0 : 1, 0.03);
  }
  // The open-drain model has one switched table and one fixture per edge.
  const chk_switching od = switching(named(models, "dm_od"), chk_corner::typ, false);
  ASSERT_TRUE(od.from_waveforms);
  EXPECT_NEAR(od.kd.back(), 1, 0.03);
  EXPECT_EQ(od.ku.back(), 0);
}

}  // namespace

// The behavioural deck of a model's minimum corner, rising into 50 ohm to
// ground.
std::string mindeck(const chk_model& model) {
  char* buf = nullptr;
  std::size_t size = 0;
  FILE* f = open_memstream(&buf, &size);
  behaviourdeck(f, model, chk_corner::min, true, chk_load::ground, 10e-9);
  std::fclose(f);
  std::string s(buf, size);
  std::free(buf);
  return s;
}

// A POWER clamp on a rail of its own ([POWER Clamp Reference]) is drawn
// against that rail at each corner, the pullup against [Voltage range]; a
// model without the line keeps one supply.
TEST(BehaviourText, PowerClampOnItsOwnRail) {
  const std::string text =
      "[Model] m\nModel_type Input\nC_comp 1.0pF NA NA\n[Voltage range] 3.3 3.0 3.6\n"
      "[POWER Clamp Reference] 5.0 4.5 NA\n[POWER_clamp]\n-5.0 2.0 2.0 2.0\n0.0 0.0 0.0 0.0\n"
      "[End]\n";
  const std::vector<chk_model> models = readibis(text, "t.ibs");
  ASSERT_EQ(models.size(), 1u);
  const chk_model& m = models[0];
  ASSERT_TRUE(m.refs[3].given);
  EXPECT_EQ(tablerail(m, chk_table::power_clamp, chk_corner::min), 4.5);
  EXPECT_EQ(tablerail(m, chk_table::power_clamp, chk_corner::max), 5.0);  // NA: the typical column
  auto deck = [](const chk_model& model) { return mindeck(model); };
  const std::string own = deck(m);
  EXPECT_NE(own.find("VCCTSL vcc 0 DC 3\n"), std::string::npos) << own;
  EXPECT_NE(own.find("VPCTSL vpc 0 DC 4.5\n"), std::string::npos) << own;
  EXPECT_NE(own.find("BPCTSL pad 0 I = pwl(v(vpc)-v(pad),"), std::string::npos) << own;
  chk_model one = m;
  one.refs[3].given = false;
  EXPECT_EQ(tablerail(one, chk_table::power_clamp, chk_corner::min), 3.0);
  const std::string single = deck(one);
  EXPECT_EQ(single.find("VPCTSL"), std::string::npos) << single;
  EXPECT_NE(single.find("BPCTSL pad 0 I = pwl(v(vcc)-v(pad),"), std::string::npos) << single;
}

// Each table with a reference line stands on its own rail node: the
// pullup and POWER clamp read the rail minus the pad, the pulldown and GND
// clamp the pad minus their rail; the range the tables cover moves with
// the rails too.
TEST(BehaviourText, EveryTableOnItsOwnRail) {
  const std::string text =
      "[Model] m\nModel_type I/O\nC_comp 1.0pF NA NA\n[Voltage range] 2.5 2.3 2.7\n"
      "[Pullup Reference] 2.5 2.3 2.7\n[Pulldown Reference] 1.0 0.9 1.1\n"
      "[GND Clamp Reference] 0.5 0.5 0.5\n"
      "[Pulldown]\n-2.5 -0.01 -0.01 -0.01\n5.0 0.01 0.01 0.01\n"
      "[Pullup]\n-2.5 0.01 0.01 0.01\n5.0 -0.01 -0.01 -0.01\n"
      "[GND_clamp]\n-2.5 -1.0 -1.0 -1.0\n0.0 0.0 0.0 0.0\n[End]\n";
  const std::vector<chk_model> models = readibis(text, "t.ibs");
  ASSERT_EQ(models.size(), 1u);
  const chk_model& m = models[0];
  const std::string deck = mindeck(m);
  for (const char* want :
       {"VCCTSL vcc 0 DC 2.3\n", "VPUTSL vpu 0 DC 2.3\n", "VPDTSL vpd 0 DC 0.9\n",
        "VGCTSL vgc 0 DC 0.5\n", "BPDTSL pad 0 I = v(kd) * pwl(v(pad)-v(vpd),",
        "BPUTSL pad 0 I = v(ku) * pwl(v(vpu)-v(pad),", "BGCTSL pad 0 I = pwl(v(pad)-v(vgc),"})
    EXPECT_NE(deck.find(want), std::string::npos) << want << "\n" << deck;
  EXPECT_EQ(deck.find("VPCTSL"), std::string::npos) << deck;
  // pulldown: 0.9 - 2.5 .. 0.9 + 5; pullup: 2.3 - 5 .. 2.3 + 2.5
  const chk_range r = tablerange(m, chk_corner::min);
  ASSERT_TRUE(r.known);
  EXPECT_NEAR(r.lo, -1.6, 1e-9);
  EXPECT_NEAR(r.hi, 4.8, 1e-9);
}

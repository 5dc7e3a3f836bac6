// Reading back tarsel's own IBIS file: the numbers with their scale letters,
// the fixture's models with every section the check uses, NA columns, and
// a table row that does not read.
#include <cmath>
#include <string>

#include "base/fatal.h"
#include "self_check/ibis_reader.h"
#include "check_support.h"

using namespace tarsel;

namespace {

// Letter case matters in the scale: 250.0m is 0.25 but 1M is 1e6. A unit may follow the scale
// letter, as in 5.0pF, or the bare number, as in 0.0001V.
TEST(IbisReader, NumbersWithScaleAndUnit) {
  struct row {
    const char* text;
    double value;
  };
  const row rows[] = {{"5.0pF", 5e-12},        {"0.17n", 1.7e-10},  {"1.288000nS", 1.288e-9},
                      {"-3.946e-01", -0.3946}, {"0.0001V", 1e-4},   {"250.0m", 0.25},
                      {"2.5nH", 2.5e-9},       {"10.000", 10},      {"1M", 1e6}};
  for (const row& r : rows) {
    SCOPED_TRACE(r.text);
    double v = 0;
    ASSERT_TRUE(ibisnumber(r.text, v));
    // Relative tolerance, since the values run from 1e-12 to 1e6 and one absolute bound could not
    // suit both ends.
    EXPECT_NEAR(v, r.value, std::fabs(r.value) * 1e-12);
  }
  double v = 0;
  // NA reads successfully and yields NaN, while the literal text "nan" below is refused, so a NaN
  // can only mean a column marked NA.
  EXPECT_TRUE(ibisnumber("NA", v) && std::isnan(v));
  for (const char* bad : {"", "V", "x1", "nan", "inf"}) EXPECT_FALSE(ibisnumber(bad, v)) << bad;
}

TEST(IbisReader, ModelsOfTheFixture) {
  const std::vector<chk_model> models = demomodels();
  ASSERT_EQ(models.size(), 2u);
  // A reference into models, which must therefore outlive it.
  const chk_model& out = named(models, "dm_out");
  EXPECT_EQ(out.type, "Output");
  EXPECT_TRUE(chkdrives(out));
  EXPECT_NEAR(out.c_comp[0], 3.4e-12, 1e-18);
  EXPECT_NEAR(out.vrange[2], 3.6, 1e-12);
  ASSERT_TRUE(out.pulldown.present && out.pullup.present);
  EXPECT_FALSE(out.gnd_clamp.present);
  EXPECT_EQ(out.pulldown.rows.size(), 66u);
  EXPECT_NEAR(out.pulldown.rows.front().v, -3.3, 1e-12);
  EXPECT_NEAR(out.pulldown.rows.back().v, 6.6, 1e-12);
  ASSERT_TRUE(out.ramp.present);
  EXPECT_GT(out.ramp.dt_r[0], 0);
  // Fatal on a wrong count, because the lines below index the tables in file order: rising ones
  // first, the fixture at 0 V before the one at the supply.
  ASSERT_EQ(out.waves.size(), 4u);
  EXPECT_TRUE(out.waves[0].rising && out.waves[1].rising && !out.waves[2].rising);
  EXPECT_EQ(out.waves[0].v_fixture[0], 0);
  EXPECT_NEAR(out.waves[1].v_fixture[1], 3.0, 1e-12);
  EXPECT_EQ(out.waves[1].r_fixture, 50);
  EXPECT_NEAR(out.waves[0].rows.back().t, 10e-9, 1e-18);

  const chk_model& od = named(models, "dm_od");
  EXPECT_EQ(od.type, "Open_drain");
  EXPECT_FALSE(od.pullup.present);
  EXPECT_EQ(od.waves.size(), 2u);
}

TEST(IbisReader, NaColumnsAndTheirTypicalValue) {
  const std::string text =
      "[Model] m\nModel_type Output\nC_comp 2.0pF NA NA\n[Voltage range] 3.3 3.0 NA\n"
      "[Pulldown]\n| comment\n-1.0 -1.0e-02 NA 2.0e-02\n[Ramp]\ndV/dt_r 1.0/0.5n NA NA\n"
      "R_load = 50\n[End]\n";
  const std::vector<chk_model> m = readibis(text, "t.ibs");
  ASSERT_EQ(m.size(), 1u);
  // The reader keeps the NaN; atcorner replaces it with the typical value on lookup. Columns run
  // typ, min, max, so the missing max of the voltage range gives 3.3, while the max current, which
  // is present, stays 2.0e-2.
  EXPECT_TRUE(std::isnan(m[0].c_comp[1]));
  EXPECT_EQ(atcorner(m[0].c_comp, chk_corner::min), m[0].c_comp[0]);
  EXPECT_EQ(atcorner(m[0].vrange, chk_corner::max), 3.3);
  EXPECT_EQ(atcorner(m[0].pulldown.rows[0].i, chk_corner::max), 2.0e-2);
  EXPECT_NEAR(m[0].ramp.dt_r[0], 0.5e-9, 1e-21);
  EXPECT_TRUE(std::isnan(m[0].ramp.dt_r[2]));
}

TEST(IbisReader, RowThatDoesNotReadIsFatal) {
  for (const char* text : {"[Model] m\n[Pulldown]\n1.0 2.0 x 3.0\n",
                           "[Model] m\n[Rising Waveform]\n1.0nS 2.0V\n",
                           "[Model] m\n[Ramp]\ndV/dt_f 1.0 NA NA\n"}) {
    SCOPED_TRACE(text);
    testing::internal::CaptureStderr();
    EXPECT_THROW(readibis(text, "bad.ibs"), fatal_error);
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(err.rfind("tarsel: (readibis) bad.ibs:3: ", 0), 0u) << err;
  }
}

}  // namespace

// Warnings on a model's pulldown and pullup tables: zero everywhere (node
// not connected), zero where the driver works (it is never switched on),
// the wrong sign (an inverted input), and CMOS corners out of order at the
// supply. Each case is a small table of rows as the table writer left it.
#include <array>
#include <string>
#include <vector>

#include "ibis/model.h"
#include "test_model.h"
#include "base/settings.h"
#include "results/model_state.h"
#include "ibis/result_checks.h"
#include "test_support.h"

using namespace tarsel;

namespace {

using rows = std::vector<std::array<double, 4>>;

// Rows of a driver: at voltage v, typ current k * v, min and max scaled.
rows driver(double k, double min_scale = 0.8, double max_scale = 1.2) {
  rows r;
  for (double v : {-3.3, -1.0, 0.0, 1.0, 2.0, 3.3, 5.0, 6.6})
    r.push_back({v, k * v, min_scale * k * v, max_scale * k * v});
  return r;
}

struct check_case {
  const char* name;
  rows table;
  bool pullup;
  technology tech;
  int aborted[3];
  std::string warning;  // "" none, else a piece of the one warning
};

TEST(ResultChecks, WarningsOnDriverTables) {
  rows clamp_only = driver(0.0);
  clamp_only[0] = {-3.3, 0.05, 0.04, 0.06};  // clamp current below ground only
  const check_case cases[] = {
      {"a driver sinking current", driver(0.01), false, technology::cmos, {0, 0, 0}, ""},
      {"a driver sourcing current", driver(-0.01), true, technology::cmos, {0, 0, 0}, ""},
      {"zero everywhere", driver(0.0), false, technology::cmos, {0, 0, 0},
       "model m: the typical [Pulldown] current is zero at every point; is node pad5 of pin 5 "
       "connected in the netlist?\n"},
      {"only the clamp below ground", clamp_only, true, technology::cmos, {0, 0, 0},
       "model m: the typical [Pullup] current between ground and the supply is zero (at most "
       "0.000e+00 A): the driver does not drive; check the polarity of input pin 3 and the "
       "enable polarity of pin 4.\n"},
      {"a pulldown that pulls up", driver(-0.01), false, technology::cmos, {0, 0, 0},
       "model m: the typical [Pulldown] current between ground and the supply flows the wrong "
       "way (-3.300e-02 A at 3.300 V); check the polarity of input pin 3 and the enable "
       "polarity of pin 4.\n"},
      {"a pullup that pulls down", driver(0.01), true, technology::cmos, {0, 0, 0},
       "the typical [Pullup] current between ground and the supply flows the wrong way"},
      {"CMOS min stronger than max", driver(0.01, 1.2, 0.8), false, technology::cmos, {0, 0, 0},
       "model m: at the supply (3.300 V) the [Pulldown] currents are not in the order min, typ, "
       "max (min 3.960e-02, typ 3.300e-02, max 2.640e-02 A); check the corner supplies of the "
       "POWER line and the technology line.\n"},
      {"bipolar corners are not judged", driver(0.01, 1.2, 0.8), false, technology::bipolar,
       {0, 0, 0}, ""},
      {"a failed max corner is not judged", driver(0.01, 1.2, 0.8), false, technology::cmos,
       {0, 0, 1}, ""},
      {"a failed typical job has no table to judge", driver(0.0), false, technology::cmos,
       {1, 0, 0}, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    resetstate();
    pin_entry ground, power, pad;
    power.vpwr_typ = 3.3f;
    pad.pin = "5";
    pad.spice_node = "pad5";
    pad.model_name = "m";
    pad.inpin = "3";
    pad.enable = "4";
    testmodel.ground_pin = &ground;
    testmodel.power_pin = &power;
    testmodel.iv_table = c.table;
    decksettings.tech = c.tech;
    per_corner<int>& flags = c.pullup ? testmodel.pullup_aborted : testmodel.pulldown_aborted;
    for (const corner k : kCorners) flags[k] = c.aborted[cornerindex(k)];
    testing::internal::CaptureStderr();
    checkdrivertable(pad, c.pullup, testmodel);
    const std::string err = testing::internal::GetCapturedStderr();
    if (c.warning.empty()) {
      EXPECT_EQ(err, "");
    } else {
      EXPECT_EQ(err.rfind("tarsel: warning: ", 0), 0u) << err;
      EXPECT_NE(err.find(c.warning), std::string::npos) << err;
      EXPECT_EQ(err.find('\n'), err.size() - 1) << "one line: " << err;
    }
    EXPECT_EQ(testmodel.iv_table, c.table);  // read, never changed
  }
}

}  // namespace

// Measured Vinh and Vinl: the crossing of the receiver's output on a sweep,
// the model's values from the corners, the lines and comment written and
// the deck's own lines against the measured ones, the deck body and the
// rows of the table of curves that a receiver output asks for.
#include <cmath>
#include <string>
#include <vector>

#include "base/settings.h"
#include "ibis/job_kinds.h"
#include "ibis/model.h"
#include "ibis/thresholds.h"
#include "plan/deck_cards.h"
#include "plan/threshold_decks.h"
#include "pin_builder.h"
#include "test_support.h"

using namespace tarsel;

namespace {

using sweep = std::vector<std::pair<double, double>>;

TEST(Thresholds, CrossingOfTheMiddleOfTheSwing) {
  const struct {
    const char* what;
    sweep points;
    std::optional<double> at;
  } rows[] = {
      {"rising output, interpolated", {{0, 0}, {1, 0.2}, {2, 3.0}, {3, 3.3}}, 1.0 + 1.45 / 2.8},
      {"inverting receiver swept down", {{3, 0}, {2, 0}, {1, 3.3}, {0, 3.3}}, 1.5},
      {"first crossing of a noisy output", {{0, 0}, {1, 2}, {2, 1}, {3, 2}, {4, 2}}, 0.5},
      {"an output that does not switch", {{0, 1.0}, {1, 1.05}, {2, 1.05}}, std::nullopt},
      {"one point", {{0, 0}}, std::nullopt},
  };
  for (const auto& r : rows) {
    SCOPED_TRACE(r.what);
    const std::optional<double> at = crossing(r.points);
    ASSERT_EQ(at.has_value(), r.at.has_value());
    if (at) EXPECT_NEAR(*at, *r.at, 1e-12);
  }
}

TEST(Thresholds, VinhAndVinlFromTheExtremeCornersWithTheMargin) {
  threshold_values v;
  v.rising[corner::typ] = 1.7, v.falling[corner::typ] = 1.2;
  v.rising[corner::min] = 1.6, v.falling[corner::min] = 1.1;
  v.rising[corner::max] = 1.8;  // its falling sweep found nothing
  const std::optional<measured_vin> m = measuredvin(v, 5.0);
  ASSERT_TRUE(m);
  EXPECT_NEAR(m->vinh, 1.8 + 0.1, 1e-12);
  EXPECT_NEAR(m->vinl, 1.1 - 0.1, 1e-12);
  v.falling[corner::typ].reset();  // no typical threshold: nothing measured
  EXPECT_FALSE(measuredvin(v, 5.0));
}

class VinLines : public TempDirTest {
 protected:
  void SetUp() override {
    TempDirTest::SetUp();
    resetstate();
    addtestsupply(5.0f, 4.5f, 5.5f);
    pad_ = &addtestpin("5", "pad", buffer_type::input);
    pad_->receiver_output = "y";
    testmodel.model_name = "rx";
    threshold_values& v = testmodel.thresholds;
    v.rising[corner::typ] = 1.7, v.falling[corner::typ] = 1.2;
    v.rising[corner::min] = 1.6, v.falling[corner::min] = 1.1;
    v.rising[corner::max] = 1.8, v.falling[corner::max] = 1.3;
  }
  void TearDown() override { resetstate(); }
  std::string lines(std::string& err) {
    testing::internal::CaptureStderr();
    const std::string s = capture([&](FILE* f) { vinlines(f, *pad_, testmodel); });
    err = testing::internal::GetCapturedStderr();
    return s;
  }
  pin_entry* pad_ = nullptr;
};

TEST_F(VinLines, MeasuredLinesAndTheirComment) {
  std::string err;
  EXPECT_EQ(lines(err),
            "Vinh = 1.900V\n"
            "Vinl = 1.000V\n"
            "| Vinh and Vinl measured: the pad swept from 0 V to the supply and back at\n"
            "| each corner, the receiver's output crossing the middle of its swing;\n"
            "| Vinh = highest rising threshold + 0.100 V, Vinl = lowest falling\n"
            "| threshold - 0.100 V (margin: 2 % of the typical supply).\n"
            "| typ corner: rising 1.700 V, falling 1.200 V, hysteresis 0.500 V\n"
            "| min corner: rising 1.600 V, falling 1.100 V, hysteresis 0.500 V\n"
            "| max corner: rising 1.800 V, falling 1.300 V, hysteresis 0.500 V\n");
  EXPECT_EQ(err, "");
}

// The deck's own line wins; it is warned of only when it lies more than
// 10 % of the supply (0.5 V) from the measured value.
TEST_F(VinLines, TheDecksOwnLineWins) {
  pad_->Vinh = "= 2.0V\n";   // 0.1 V from 1.9 V: kept quietly
  pad_->Vinl = "= 0.4V\n";   // 0.6 V from 1.0 V: kept, warned of
  std::string err;
  const std::string s = lines(err);
  EXPECT_EQ(s.substr(0, 25), "Vinh = 2.0V\nVinl = 0.4V\n|");
  EXPECT_EQ(err,
            "tarsel: warning: model rx: the deck's Vinl (0.400 V) is 0.600 V from the measured "
            "1.000 V, more than 10 % of the 5.000 V supply; the deck's line is written.\n");
}

TEST_F(VinLines, NoTypicalThresholdLeavesTheDecksLines) {
  testmodel.thresholds.rising[corner::typ].reset();
  pad_->Vinh = "= 2.0V\n";
  std::string err;
  EXPECT_EQ(lines(err), "Vinh = 2.0V\n");
  EXPECT_EQ(err,
            "tarsel: warning: model rx: the typical corner gave no threshold; Vinh and Vinl are "
            "not measured.\n");
}

// The deck sweeps the pad from 0 V to the corner's supply, up or down, with
// the driver's enable held off, and prints the receiver's output.
TEST(ThresholdDecks, BodyAndRows) {
  resetstate();
  addtestsupply(5.0f, 4.5f, 5.5f);
  addtestpin("3", "a3", buffer_type::input);
  addtestpin("4", "oe4", buffer_type::input);
  pin_entry& io = addtestpin("5", "pad", buffer_type::io);
  io.inpin = "3", io.enable = "4", io.receiver_output = "y";
  testmodel.input_pin = &getpin("3"), testmodel.enable_pin = &getpin("4");
  EXPECT_EQ(capture([&](FILE* f) { thresholdjobbody(f, testmodel, io, jobkindrow(job_kind::threshold_down),
                                                    corner::min); }),
            "VPWRTSL vdd 0 4.500000\n"
            "VOUTTSL pad 0 DC 0.0\n"
            "VINATSL a3 0 0.800000\n"
            "V4TSL oe4 0 0.800000\n"
            ".DC VOUTTSL 4.500000 0.000000 -0.005000\n"
            ".PRINT DC V(y)\n");
  EXPECT_EQ(thresholdpoints(testmodel, corner::max), 1101u);

  // The rows: only a receiver (Input, I/O) whose pin or header names an
  // output node has them.
  const job_kind_row& up = jobkindrow(job_kind::threshold_up);
  EXPECT_TRUE(modelhas(up, io));
  EXPECT_FALSE(modelhas(up, buffer_type::io));  // the type alone never says
  pin_entry out = io;
  out.model_type = buffer_type::output;
  EXPECT_FALSE(modelhas(up, out));
  io.receiver_output.clear();
  EXPECT_FALSE(modelhas(up, io));
  decksettings.receiver_output = "yh";
  EXPECT_TRUE(modelhas(up, io));
  EXPECT_EQ(receivernode(io), "yh");
  EXPECT_FALSE(modelhas(up, out));
  resetstate();
}

}  // namespace

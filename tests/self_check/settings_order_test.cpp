// The order warning of a product of settings: a weaker drive value that
// drives more, or a slower slew value that switches faster, is named with
// both settings; figures within the tolerance, or missing, are not.
#include <string>
#include <vector>

#include "pins/pin_entry.h"
#include "self_check/settings_order.h"
#include "check_support.h"

using namespace tarsel;

namespace {

// The typical figures of a setting's model.
struct figures {
  double pulldown_ma, pullup_ma, rise_ns, fall_ns;
};

chk_model modelof(const std::string& name, const figures& f) {
  chk_model m;
  m.name = name;
  m.type = "I/O";
  m.pulldown.present = m.pullup.present = true;
  m.pulldown.rows = {{0, {0, 0, 0}}, {1, {2 * f.pulldown_ma * 1e-3, 0, 0}}};
  m.pullup.rows = {{0, {0, 0, 0}}, {1, {-2 * f.pullup_ma * 1e-3, 0, 0}}};
  m.ramp.present = true;
  m.ramp.dt_r = {f.rise_ns * 1e-9, 0, 0};
  m.ramp.dt_f = {f.fall_ns * 1e-9, 0, 0};
  return m;
}

// Pin 5 with settings hi_fast, hi_slow, lo_fast, lo_slow: the product of a
// drive factor (hi, lo) and a slew factor (fast, slow).
void productpin() {
  pin_entry& p = pinstate.pins.emplace_back();
  p.pin = "5";
  p.model_name = "pad";
  p.factors.resize(2);
  p.factors[0].kind = factor_kind::drive;
  p.factors[1].kind = factor_kind::slew;
  const char* const names[] = {"hi_fast", "hi_slow", "lo_fast", "lo_slow"};
  for (std::size_t k = 0; k < 4; ++k) {
    pin_setting& s = p.settings.emplace_back();
    s.name = names[k];
    s.model = std::string("pad_") + names[k];
    s.values = {k / 2, k % 2};
  }
}

TEST(SettingsOrder, FiguresAgainstTheListedOrderAreNamed) {
  const figures hi_fast{20, 15, 0.3, 0.4}, hi_slow{20, 15, 1.2, 1.8};
  const figures lo_fast{10, 7, 0.3, 0.4}, lo_slow{10, 7, 1.3, 2.2};
  struct order_case {
    const char* what;
    std::vector<figures> models;  // hi_fast, hi_slow, lo_fast, lo_slow; empty: left out
    std::vector<std::string> warnings;
  } cases[] = {
      {"in the listed order", {hi_fast, hi_slow, lo_fast, lo_slow}, {}},
      {"the weaker drives more",
       {hi_fast, hi_slow, {30, 7, 0.3, 0.4}, lo_slow},
       {"pin 5: setting lo_fast is listed as weaker than hi_fast but its pulldown drives more: "
        "30.00 mA against 20.00 mA at 0.5 V (typical)."}},
      {"the weaker pulls up harder",
       {hi_fast, hi_slow, lo_fast, {10, 16, 1.3, 2.2}},
       {"setting lo_slow is listed as weaker than hi_slow but its pullup drives more: 16.00 mA "
        "against 15.00 mA at Vcc - 0.5 V"}},
      {"the slower falls faster",
       {hi_fast, {20, 15, 1.2, 0.35}, lo_fast, lo_slow},
       {"setting hi_slow is listed as slower than hi_fast but falls faster: 20-80 % in 0.350 ns "
        "against 0.400 ns ([Ramp], typical)."}},
      {"within the tolerance", {hi_fast, hi_slow, {20.1, 7, 0.3, 0.4}, {10, 7, 1.3, 0.397}}, {}},
  };
  for (const order_case& c : cases) {
    SCOPED_TRACE(c.what);
    resetstate();
    productpin();
    std::vector<chk_model> models;
    for (std::size_t k = 0; k < c.models.size(); ++k)
      models.push_back(modelof(pinstate.pins.front().settings[k].model, c.models[k]));
    int warned = 0;
    const std::string err = capture([&](FILE* f) { warned = warnsettingorder(f, models); });
    EXPECT_EQ(warned, static_cast<int>(c.warnings.size())) << err;
    for (const std::string& w : c.warnings) EXPECT_NE(err.find(w), std::string::npos) << err;
  }
  // A model the file lacks has no figures to compare, and settings written
  // out (no factors) claim no order.
  resetstate();
  productpin();
  std::vector<chk_model> reversed = {modelof("pad_lo_fast", hi_fast), modelof("pad_hi_fast", lo_fast)};
  EXPECT_EQ(capture([&](FILE* f) { warnsettingorder(f, {reversed[0]}); }), "");
  pinstate.pins.front().factors.clear();
  EXPECT_EQ(capture([&](FILE* f) { warnsettingorder(f, reversed); }), "");
}

}  // namespace

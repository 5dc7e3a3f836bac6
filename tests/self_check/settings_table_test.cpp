// The report's table of a configurable pin's settings: the typical figures
// of each setting's model read from the file and the check's cases, a dash
// where a model is missing, and the page's section escaped.
#include <cmath>
#include <string>

#include "self_check/settings_table.h"
#include "check_support.h"

using namespace tarsel;

namespace {

TEST(SettingsTable, RowsOfEachSettingInOrder) {
  resetstate();
  pin_entry& p = pinstate.pins.emplace_back();
  p.pin = "5";
  p.model_name = "dm<sel>";
  p.settings.resize(2);
  p.settings[0].model = "dm_out";
  p.settings[0].description = "drive & slew <default>";
  p.settings[1].model = "dm_gone";  // no such model in the file
  chk_report r;
  r.models = demomodels();
  const chk_model& m = named(r.models, "dm_out");
  chk_case c;
  c.model = "dm_out";
  c.rising = false;
  c.figures.ok = c.figures.transistor.ok = true;
  c.figures.transistor.delay = 1.25e-9;
  c.figures.error[0] = 0.7;
  c.figures.worst_error = 0.7;
  r.cases.push_back(c);

  const std::vector<setting_row> rows = settingrows(r, p);
  ASSERT_EQ(rows.size(), 2u);
  const setting_row& a = rows[0];
  EXPECT_EQ(a.setting, &p.settings[0]);
  EXPECT_DOUBLE_EQ(a.rise, m.ramp.dt_r[0]);
  EXPECT_DOUBLE_EQ(a.fall, m.ramp.dt_f[0]);
  EXPECT_DOUBLE_EQ(a.c_comp, 3.4e-12);
  EXPECT_DOUBLE_EQ(a.delay_fall, 1.25e-9);
  EXPECT_TRUE(std::isnan(a.delay_rise));  // no rising case
  // The tables at 0.5 V: the pulldown sinks, the pullup's column is Vcc - V
  // and its current into the pin negative, shown as the current it sources.
  EXPECT_DOUBLE_EQ(a.pulldown, 2.812e-02);
  EXPECT_DOUBLE_EQ(a.pullup, 2.414e-02);
  EXPECT_TRUE(std::isnan(rows[1].pulldown) && std::isnan(rows[1].worst));

  const std::string page = capture([&](FILE* f) { writesettingstables(f, r); });
  EXPECT_NE(page.find("Settings of pin 5, [Model Selector] dm&lt;sel&gt;"), std::string::npos)
      << page;
  EXPECT_NE(page.find("<td>drive &amp; slew &lt;default&gt;</td>"), std::string::npos);
  EXPECT_NE(page.find("<td>1.250</td>"), std::string::npos);  // the falling delay, ns
  EXPECT_LT(page.find("dm_out"), page.find("dm_gone"));  // the default first
  resetstate();
  EXPECT_EQ(capture([&](FILE* f) { writesettingstables(f, r); }), "");  // no settings, no table
}

}  // namespace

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
  p.settings[0].name = "out";
  p.settings[1].model = "dm_gone";  // no such model in the file
  p.settings[1].name = "gone";
  p.settings[1].description = "gone, left out";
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
  // The settings' curves together: the I-V tables and each edge's V-T
  // table, a line per setting whose model the file has, named by the setting.
  const std::vector<svg_plot> plots = settingsplots(r, p);
  ASSERT_EQ(plots.size(), 4u);
  EXPECT_EQ(plots[0].title, "[Pulldown] of the settings of pin 5 (typical)");
  EXPECT_EQ(plots[2].title, "Rising Waveform, 50 ohm to 0 V, of the settings of pin 5 (typical)");
  EXPECT_EQ(plots[3].title.rfind("Falling Waveform, 50 ohm to 3.3 V,", 0), 0u) << plots[3].title;
  for (const svg_plot& plot : plots) {
    ASSERT_EQ(plot.series.size(), 1u);
    EXPECT_EQ(plot.series[0].name, "out");
  }
  EXPECT_EQ(plots[0].series[0].y.size(), m.pulldown.rows.size());
  std::size_t svgs = 0;
  for (std::size_t at = page.find("<svg "); at != std::string::npos; at = page.find("<svg ", at + 1))
    ++svgs;
  EXPECT_EQ(svgs, 4u);
  const std::size_t with_settings = plotcount(r);

  // The CSV: a row per setting, texts quoted where they must be, an empty
  // field for each figure of a model the file lacks.
  const std::string csv = capture([&](FILE* f) { writesettingscsv(f, r); });
  EXPECT_EQ(csv.substr(0, csv.find('\n')),
            "pin,selector,model,setting,description,pulldown_0.5V_mA,pullup_vcc-0.5V_mA,rise_ns,"
            "fall_ns,delay_rise_ns,delay_fall_ns,c_comp_pF,worst_error_pct");
  EXPECT_NE(csv.find("\n5,dm<sel>,dm_out,out,drive & slew <default>,28.1200,24.1400,"),
            std::string::npos)
      << csv;
  EXPECT_NE(csv.find(",,1.2500,3.4000,"), std::string::npos) << csv;
  EXPECT_NE(csv.find("\n5,dm<sel>,dm_gone,gone,\"gone, left out\",,,,,,,,\n"), std::string::npos)
      << csv;
  resetstate();
  EXPECT_EQ(capture([&](FILE* f) { writesettingstables(f, r); }), "");  // no settings, no table
  EXPECT_EQ(plotcount(r) + 4, with_settings);  // the page's count holds the settings' plots
  EXPECT_EQ(capture([&](FILE* f) { writesettingscsv(f, r); }).find('\n') + 1,
            capture([&](FILE* f) { writesettingscsv(f, r); }).size());  // the header alone
}

}  // namespace

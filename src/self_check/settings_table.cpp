// The settings table of the report: see settings_table.h.
#include "self_check/settings_table.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>
#include <utility>

#include "self_check/svg_plot.h"

namespace tarsel {

namespace {

// Compares the settings of each configurable pin as table rows, CSV rows and plots. settingrows
// joins the figures read from a setting's model with those the check measured, and both the CSV
// and the HTML writer print from its rows. NaN stands for a missing figure all the way from the
// lookups to the output, where it becomes an empty field or a dash. The writers and
// settingsplotcount walk the pins in the shared pinstate, so it must be filled before they run.
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// The typical column of an I-V table at voltage v, between its rows.
double ivat(const chk_iv_table& t, double v) {
  if (!t.present) return kNaN;
  // Linear interpolation between the two rows around v: 8 mA at 0.4 V and 12 mA at 0.6 V give 10
  // mA at 0.5 V. Two rows at the same voltage are passed over, as they would divide by zero, and a
  // voltage outside the table gives NaN and no extrapolated value.
  for (std::size_t k = 1; k < t.rows.size(); ++k) {
    const chk_iv_row& a = t.rows[k - 1];
    const chk_iv_row& b = t.rows[k];
    if (a.v <= v && v <= b.v && b.v > a.v)
      return a.i[0] + (b.i[0] - a.i[0]) * (v - a.v) / (b.v - a.v);
  }
  return kNaN;
}

// The transistor's 50 % delay of the typical case into 50 ohm to ground.
double delayof(const chk_report& r, const std::string& model, bool rising) {
  // The first matching case decides. Both the case's figures and the transistor's own must be ok,
  // or the search goes on.
  for (const chk_case& c : r.cases)
    if (c.model == model && c.load == chk_load::ground && c.rising == rising &&
        c.corner == chk_corner::typ && c.figures.ok && c.figures.transistor.ok)
      return c.figures.transistor.delay;
  return kNaN;
}

// A colour for each setting, in order; the first, the default, is the
// darkest. Settings past the tenth take the colours again, dashed.
constexpr const char* kSettingColors[] = {"#222222", "#1f5fbf", "#c0392b", "#2a9d3a",
                                          "#8e44ad", "#d35400", "#16a085", "#7f8c8d",
                                          "#b7950b", "#e84393"};
constexpr std::size_t kColorCount = sizeof kSettingColors / sizeof kSettingColors[0];

svg_series settingseries(const pin_setting& s, std::size_t k) {
  svg_series line;
  line.name = s.name;
  // Index 12 takes colour 2 again, and dashed tells the two lines apart.
  line.color = kSettingColors[k % kColorCount];
  line.dashed = k >= kColorCount;
  return line;
}

// The typical V-T table of an edge: into the load the [Ramp] edge pulls
// against (a rising edge to 0 V, a falling one to the supply), else the
// first of that edge.
const chk_vt_table* edgetable(const chk_model& m, bool rising) {
  const chk_vt_table* first = nullptr;
  for (const chk_vt_table& t : m.waves) {
    if (t.rising != rising) continue;
    if (!first) first = &t;
    // One test serves both edges: a rising edge wants a fixture at exactly 0 V, a falling one a
    // fixture at any other voltage.
    if ((t.v_fixture[0] == 0) == rising) return &t;
  }
  return first;
}

// One cell: the value scaled, or "-".
void cell(FILE* out, double v, double scale, const char* fmt) {
  // fmt must hold the whole td element and exactly one conversion for a double.
  if (std::isfinite(v)) std::fprintf(out, fmt, v * scale);
  else std::fputs("<td>-</td>", out);
}

}  // namespace

const chk_model* modelnamed(const std::vector<chk_model>& models, const std::string& name) {
  for (const chk_model& m : models)
    if (m.name == name) return &m;
  return nullptr;
}

setting_row modelfigures(const chk_model* m) {
  // The setting pointer stays null here; settingrows fills it in.
  setting_row row;
  if (m == nullptr) {
    row.pulldown = row.pullup = row.rise = row.fall = row.c_comp = row.worst = kNaN;
    row.delay_rise = row.delay_fall = kNaN;
    return row;
  }
  row.pulldown = ivat(m->pulldown, 0.5);
  row.pullup = -ivat(m->pullup, 0.5);  // the table's voltage is Vcc - Vpin
  row.rise = m->ramp.present ? m->ramp.dt_r[0] : kNaN;
  row.fall = m->ramp.present ? m->ramp.dt_f[0] : kNaN;
  row.c_comp = m->c_comp[0];
  row.delay_rise = row.delay_fall = row.worst = kNaN;
  return row;
}

std::vector<setting_row> settingrows(const chk_report& report, const pin_entry& pin) {
  std::vector<setting_row> rows;
  for (const pin_setting& s : pin.settings) {
    const chk_model* m = modelnamed(report.models, s.model);
    setting_row row = modelfigures(m);
    // Points into pin.settings, so the rows are valid only while that list is neither changed nor
    // destroyed.
    row.setting = &s;
    if (m != nullptr) {
      row.delay_rise = delayof(report, s.model, true);
      row.delay_fall = delayof(report, s.model, false);
      const chk_worst w = worstof(report.cases, s.model);
      // Without a worst case the figure stays missing, so that it does not read as an error of 0
      // %.
      row.worst = w.where ? w.error : kNaN;
    }
    rows.push_back(row);
  }
  return rows;
}

std::vector<svg_plot> settingsplots(const chk_report& report, const pin_entry& pin) {
  std::vector<svg_plot> plots;
  const std::string of = " of the settings of pin " + pin.pin + " (typical)";
  // The I-V tables: [Pulldown] against the pad voltage, [Pullup] against
  // the supply minus the pad voltage, as the file gives them.
  for (const bool up : {false, true}) {
    svg_plot p;
    p.title = (up ? "[Pullup]" : "[Pulldown]") + of;
    p.xlabel = up ? "supply minus pad voltage (V)" : "pad voltage (V)";
    // The largest current over all settings picks one unit for the whole plot, so the lines share
    // a scale: a peak of 0.02 A is drawn as 20 mA.
    double most = 0;
    for (const pin_setting& s : pin.settings)
      if (const chk_model* m = modelnamed(report.models, s.model))
        for (const chk_iv_row& r : (up ? m->pullup : m->pulldown).rows)
          if (std::isfinite(r.i[0])) most = std::max(most, std::fabs(r.i[0]));
    const svg_unit u = unitfor(most);
    p.ylabel = std::string("current into the pin (") + u.prefix + "A)";
    for (std::size_t k = 0; k < pin.settings.size(); ++k) {
      const chk_model* m = modelnamed(report.models, pin.settings[k].model);
      if (m == nullptr) continue;
      // The colour follows the setting's index and not the number of lines drawn, so a setting
      // keeps its colour in every plot even when another one's model is missing.
      svg_series line = settingseries(pin.settings[k], k);
      for (const chk_iv_row& r : (up ? m->pullup : m->pulldown).rows)
        line.x.push_back(r.v), line.y.push_back(r.i[0] * u.scale);
      p.series.push_back(line);
    }
    p.markers.push_back({0, "0 V"});
    // drawsdata looks at the series alone, so the 0 V marker does not keep an empty plot.
    if (drawsdata(p)) plots.push_back(p);
  }
  // The V-T tables of each edge, into the load of its [Ramp].
  for (const bool rising : {true, false}) {
    static constexpr char kTitleFmt[] = "%s Waveform, %g ohm to %g V,";
    svg_plot p;
    p.xlabel = "time from the input edge (ns)";
    p.ylabel = "pad voltage (V)";
    for (std::size_t k = 0; k < pin.settings.size(); ++k) {
      const chk_model* m = modelnamed(report.models, pin.settings[k].model);
      const chk_vt_table* t = m ? edgetable(*m, rising) : nullptr;
      if (t == nullptr) continue;
      // An empty title means no setting has had a table for this edge yet; the first that has one
      // supplies the load named in the title.
      if (p.title.empty()) {
        char title[128];
        std::snprintf(title, sizeof title, kTitleFmt, rising ? "Rising" : "Falling",
                      t->r_fixture, t->v_fixture[0]);
        p.title = title + of;
      }
      svg_series line = settingseries(pin.settings[k], k);
      // Seconds become nanoseconds to match the axis label; index 0 is the typical column.
      for (const chk_vt_row& r : t->rows) line.x.push_back(r.t * 1e9), line.y.push_back(r.v[0]);
      p.series.push_back(line);
    }
    if (drawsdata(p)) plots.push_back(p);
  }
  return plots;
}

std::size_t settingsplotcount(const chk_report& report) {
  std::size_t n = 0;
  for (const pin_entry& p : pinstate.pins)
    if (!p.settings.empty()) n += settingsplots(report, p).size();
  return n;
}

void writesettingscsv(FILE* out, const chk_report& report) {
  static constexpr char kHead[] =
      "pin,selector,model,setting,description,pulldown_0.5V_mA,pullup_vcc-0.5V_mA,rise_ns,"
      "fall_ns,delay_rise_ns,delay_fall_ns,c_comp_pF,worst_error_pct\n";
  static constexpr char kTextsFmt[] = "%s,%s,%s,%s,%s";
  static constexpr char kFigureFmt[] = ",%.4f";
  std::fputs(kHead, out);
  // A pin without settings gives no rows, so it needs no test of its own here.
  for (const pin_entry& p : pinstate.pins)
    for (const setting_row& r : settingrows(report, p)) {
      std::fprintf(out, kTextsFmt, csvfield(p.pin).c_str(), csvfield(p.model_name).c_str(),
                   csvfield(r.setting->model).c_str(), csvfield(r.setting->name).c_str(),
                   csvfield(r.setting->description).c_str());
      // The order must match the figure columns of kHead. Each scale turns the stored unit into
      // the column's: 0.012 A with 1e3 prints as 12.0000.
      const std::pair<double, double> figures[] = {
          {r.pulldown, 1e3}, {r.pullup, 1e3},   {r.rise, 1e9},   {r.fall, 1e9},
          {r.delay_rise, 1e9}, {r.delay_fall, 1e9}, {r.c_comp, 1e12}, {r.worst, 1}};
      // Each figure brings its own leading comma, so a missing one writes the comma alone and
      // later columns stay in place.
      for (const auto& [v, scale] : figures)
        if (std::isfinite(v)) std::fprintf(out, kFigureFmt, v * scale);
        else std::fputc(',', out);
      std::fputc('\n', out);
    }
}

void writesettingstables(FILE* out, const chk_report& report) {
  static constexpr char kHeadFmt[] = "<h2>Settings of pin %s, [Model Selector] ";
  static constexpr char kTableHead[] =
      "</h2>\n<p>Typical corner; the first setting is the default.</p>\n<table>\n"
      "<tr><th>model</th><th>description</th><th>pulldown at 0.5 V (mA)</th>"
      "<th>pullup at Vcc - 0.5 V (mA)</th><th>rise 20-80 % (ns)</th><th>fall 20-80 % (ns)</th>"
      "<th>delay rising (ns)</th><th>delay falling (ns)</th><th>C_comp (pF)</th>"
      "<th>worst error (%)</th></tr>\n";
  for (const pin_entry& p : pinstate.pins) {
    // Skipped before the heading is written, or the page would show an empty table.
    if (p.settings.empty()) continue;
    std::fprintf(out, kHeadFmt, p.pin.c_str());
    writeescaped(out, p.model_name);
    std::fputs(kTableHead, out);
    for (const setting_row& r : settingrows(report, p)) {
      std::fputs("<tr><td>", out);
      writeescaped(out, r.setting->model);
      std::fputs("</td><td>", out);
      writeescaped(out, r.setting->description);
      std::fputs("</td>", out);
      // The cells follow the column order of kTableHead, with scales that match the units named
      // there.
      cell(out, r.pulldown, 1e3, "<td>%.2f</td>");
      cell(out, r.pullup, 1e3, "<td>%.2f</td>");
      cell(out, r.rise, 1e9, "<td>%.3f</td>");
      cell(out, r.fall, 1e9, "<td>%.3f</td>");
      cell(out, r.delay_rise, 1e9, "<td>%.3f</td>");
      cell(out, r.delay_fall, 1e9, "<td>%.3f</td>");
      cell(out, r.c_comp, 1e12, "<td>%.2f</td>");
      cell(out, r.worst, 1, "<td>%.1f</td>");
      std::fputs("</tr>\n", out);
    }
    std::fputs("</table>\n<div class=\"plots\">\n", out);
    for (const svg_plot& plot : settingsplots(report, p)) writesvg(out, plot);
    std::fputs("</div>\n", out);
  }
}

}  // namespace tarsel

// The settings table of the report: see settings_table.h.
#include "self_check/settings_table.h"

#include <cmath>
#include <limits>

#include "self_check/svg_plot.h"

namespace tarsel {

namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// The typical column of an I-V table at voltage v, between its rows.
double ivat(const chk_iv_table& t, double v) {
  if (!t.present) return kNaN;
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
  for (const chk_case& c : r.cases)
    if (c.model == model && c.load == chk_load::ground && c.rising == rising &&
        c.corner == chk_corner::typ && c.figures.ok && c.figures.transistor.ok)
      return c.figures.transistor.delay;
  return kNaN;
}

// One cell: the value scaled, or "-".
void cell(FILE* out, double v, double scale, const char* fmt) {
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
    row.setting = &s;
    if (m != nullptr) {
      row.delay_rise = delayof(report, s.model, true);
      row.delay_fall = delayof(report, s.model, false);
      const chk_worst w = worstof(report.cases, s.model);
      row.worst = w.where ? w.error : kNaN;
    }
    rows.push_back(row);
  }
  return rows;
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
    std::fputs("</table>\n", out);
  }
}

}  // namespace tarsel

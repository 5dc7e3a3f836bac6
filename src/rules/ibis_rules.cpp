// The IBIS rules: see ibis_rules.h. Each rule is a function of the file as
// read back; the table at the end lists them with their grades and
// sources. Thresholds carry their reason beside them.
#include "rules/ibis_rules.h"

#include <algorithm>
#include <cmath>
#include <cstdarg>
#include <limits>

#include "self_check/ibis_reader.h"
#include "rules/load_line.h"

namespace tarsel {

void rule_sink::add(rule_grade g, const chk_model* model, const char* fmt, ...) {
  char text[512];
  va_list ap;
  va_start(ap, fmt);
  std::vsnprintf(text, sizeof text, fmt, ap);
  va_end(ap);
  out_.push_back({id_, g, model ? model->name : "", text});
}

namespace {

constexpr int kCorners[] = {0, 1, 2};

chk_corner at(int k) { return static_cast<chk_corner>(k); }

bool isdriver(const chk_model& m) { return chkdrives(m); }
bool isreceiver(const chk_model& m) { return m.type == "Input" || m.type == "I/O"; }
bool hastwodrivers(const chk_model& m) {
  return m.type == "Output" || m.type == "I/O" || m.type == "3-state";
}

// The typical supply of a model: [Voltage range] typ.
double vcc(const chk_model& m) { return m.vrange[0]; }

// ======================================================= structure

// IBIS 1.1 and 2.1: no line longer than 80 characters.
void linelengths(const rule_input& in, rule_sink& out) {
  for (const ibis_long_line& l : in.lines.long_lines)
    out.add(rule_grade::error, nullptr, "line %d is %zu characters long; IBIS allows %zu.",
            l.line, l.length, kIbisLineMax);
}

// Lines that read as IBIS numbers where IBIS wants numbers: a C_comp line
// of three values (its text is the deck's own).
void numbers(const rule_input& in, rule_sink& out) {
  for (const ibis_bad_line& b : in.lines.bad_numbers)
    if (b.line > 0)
      out.add(rule_grade::error, nullptr, "line %d, \"%s\": C_comp needs three numbers (typ, "
              "min, max).", b.line, b.text.c_str());
    else
      out.add(rule_grade::error, nullptr, "%s", b.text.c_str());
}

// Table rows whose voltage or time is NA are no rows: each such table is
// told (as an STR-NUM finding) and judged without them.
template <class Row, class Key>
void droprows(std::vector<Row>& rows, Key key, const std::string& what, ibis_lines& lines) {
  const auto bad = std::remove_if(rows.begin(), rows.end(),
                                  [&](const Row& r) { return !std::isfinite(key(r)); });
  if (bad == rows.end()) return;
  lines.bad_numbers.push_back({0, what + ": a row without its voltage or time."});
  rows.erase(bad, rows.end());
}

void dropbadrows(std::vector<chk_model>& models, ibis_lines& lines) {
  for (chk_model& m : models) {
    auto v = [](const chk_iv_row& r) { return r.v; };
    droprows(m.pulldown.rows, v, "model " + m.name + ", [Pulldown]", lines);
    droprows(m.pullup.rows, v, "model " + m.name + ", [Pullup]", lines);
    droprows(m.gnd_clamp.rows, v, "model " + m.name + ", [GND_clamp]", lines);
    droprows(m.power_clamp.rows, v, "model " + m.name + ", [POWER_clamp]", lines);
    for (chk_vt_table& t : m.waves)
      droprows(t.rows, [](const chk_vt_row& r) { return r.t; }, "model " + m.name + ", a V-T table",
               lines);
  }
}

// Name lengths: [Component] and [Manufacturer] 40 characters, a [Model]
// name 20, a pin name 5, a signal or model name in [Pin] 20.
void namelengths(const rule_input& in, rule_sink& out) {
  static constexpr char kFmt[] = "%s %s is %zu characters long; IBIS allows %zu.";
  const ibis_lines& f = in.lines;
  if (f.component.size() > 40)
    out.add(rule_grade::error, nullptr, kFmt, "[Component]", f.component.c_str(),
            f.component.size(), std::size_t{40});
  if (f.manufacturer.size() > 40)
    out.add(rule_grade::error, nullptr, kFmt, "[Manufacturer]", f.manufacturer.c_str(),
            f.manufacturer.size(), std::size_t{40});
  for (const ibis_pin_row& p : f.pins) {
    if (p.pin.size() > 5)
      out.add(rule_grade::error, nullptr, kFmt, "pin", p.pin.c_str(), p.pin.size(), std::size_t{5});
    if (p.signal.size() > 20)
      out.add(rule_grade::error, nullptr, kFmt, "signal_name", p.signal.c_str(), p.signal.size(),
              std::size_t{20});
    if (p.model.size() > 20)
      out.add(rule_grade::error, nullptr, kFmt, "model_name", p.model.c_str(), p.model.size(),
              std::size_t{20});
  }
  for (const chk_model& m : in.models)
    if (m.name.size() > 20)
      out.add(rule_grade::error, &m, "[Model] name is %zu characters long; IBIS allows 20.",
              m.name.size());
}

// The keywords each Model_type requires: Model_type, C_comp and [Voltage
// range] for every model; [Pulldown] for every driver, [Pullup] for a
// push-pull one; [Ramp] for every driver.
void requiredkeywords(const rule_input& in, rule_sink& out) {
  for (std::size_t k = 0; k < in.models.size() && k < in.lines.models.size(); ++k) {
    const chk_model& m = in.models[k];
    const ibis_model_lines& l = in.lines.models[k];
    std::vector<const char*> need = {"Model_type", "C_comp", "[Voltage range]"};
    if (isdriver(m)) need.insert(need.end(), {"[Pulldown]", "[Ramp]"});
    if (hastwodrivers(m)) need.push_back("[Pullup]");
    for (const char* key : need)
      if (!l.has(key))
        out.add(rule_grade::error, &m, "Model_type %s: %s is missing; that type requires it.",
                m.type.c_str(), key);
  }
}

// At most 100 rows in an I-V or a V-T table, and at least two.
void tablerows(const rule_input& in, rule_sink& out) {
  static constexpr char kFmt[] = "%s has %zu rows; IBIS allows %s.";
  for (const chk_model& m : in.models) {
    const std::pair<const char*, const chk_iv_table*> iv[] = {{"[Pulldown]", &m.pulldown},
                                                              {"[Pullup]", &m.pullup},
                                                              {"[GND_clamp]", &m.gnd_clamp},
                                                              {"[POWER_clamp]", &m.power_clamp}};
    for (const auto& [name, t] : iv) {
      if (!t->present) continue;
      if (t->rows.size() > 100) out.add(rule_grade::error, &m, kFmt, name, t->rows.size(), "100");
      if (t->rows.size() < 2)
        out.add(rule_grade::error, &m, kFmt, name, t->rows.size(), "no fewer than 2");
    }
    for (const chk_vt_table& t : m.waves) {
      const char* name = t.rising ? "[Rising Waveform]" : "[Falling Waveform]";
      if (t.rows.size() > 100) out.add(rule_grade::error, &m, kFmt, name, t.rows.size(), "100");
      if (t.rows.size() < 2)
        out.add(rule_grade::error, &m, kFmt, name, t.rows.size(), "no fewer than 2");
    }
  }
}

// A column's value in a finding, or NA.
std::string shown(double v, const char* unit) {
  if (std::isnan(v)) return "NA";
  char text[48];
  std::snprintf(text, sizeof text, "%g%s", v, unit);
  return text;
}

// min <= typ <= max where IBIS orders the columns by size: C_comp and the
// [Package] values (the corners' supplies and fixtures follow the corner,
// not the size).
void columnorder(const rule_input& in, rule_sink& out) {
  static constexpr char kFmt[] = "%s typ %s, min %s, max %s: not min <= typ <= max.";
  auto check = [&](const chk_model* m, const char* name, const chk_columns& c, const char* unit) {
    const bool min_ok = std::isnan(c[1]) || std::isnan(c[0]) || c[1] <= c[0];
    const bool max_ok = std::isnan(c[2]) || std::isnan(c[0]) || c[0] <= c[2];
    const bool both_ok = std::isnan(c[1]) || std::isnan(c[2]) || c[1] <= c[2];
    if (min_ok && max_ok && both_ok) return;
    out.add(rule_grade::warn, m, kFmt, name, shown(c[0], unit).c_str(), shown(c[1], unit).c_str(),
            shown(c[2], unit).c_str());
  };
  for (const chk_model& m : in.models)
    check(&m, "C_comp", {m.c_comp[0] * 1e12, m.c_comp[1] * 1e12, m.c_comp[2] * 1e12}, "pF");
  for (const ibis_package_row& p : in.lines.package) check(nullptr, p.name.c_str(), p.value, "");
}

// ======================================================= I-V tables

struct named_table {
  const char* name;
  const chk_iv_table* table;
};

std::vector<named_table> ivtables(const chk_model& m) {
  return {{"[Pulldown]", &m.pulldown},
          {"[Pullup]", &m.pullup},
          {"[GND_clamp]", &m.gnd_clamp},
          {"[POWER_clamp]", &m.power_clamp}};
}

// Where a column first turns back: the index of the row after which the
// current falls below its highest value so far (when it rises overall) or
// rises above its lowest (when it falls), by more than noise; -1 when it
// keeps one direction. Noise: a change of direction smaller than 1e-6 of
// the column's largest current, below what the printed four digits of a
// table's large currents resolve, is no change.
int turnsback(const std::vector<double>& i) {
  double big = 0;
  for (double x : i) big = std::max(big, std::fabs(x));
  const double noise = 1e-6 * big;
  auto scan = [&](int sign) {
    double best = sign * i[0];
    for (std::size_t k = 1; k < i.size(); ++k) {
      const double x = sign * i[k];
      if (x < best - noise) return static_cast<int>(k);
      best = std::max(best, x);
    }
    return -1;
  };
  const int up = scan(1), down = scan(-1);
  if (up < 0 || down < 0) return -1;
  return std::max(up, down);
}

// The pin's whole current at each row of a driving table, as the
// simulator sums it: the table plus both clamps at the same pin voltage,
// each table on its own rail's axis.
std::vector<double> combined(const chk_model& m, const chk_iv_table& t, bool pullup, int k) {
  std::vector<double> sum;
  const double vpu = tablerail(m, chk_table::pullup, at(k));
  const double vpd = tablerail(m, chk_table::pulldown, at(k));
  const double vgc = tablerail(m, chk_table::gnd_clamp, at(k));
  const double vpc = tablerail(m, chk_table::power_clamp, at(k));
  for (const chk_iv_row& r : t.rows) {
    const double pin = pullup ? vpu - r.v : vpd + r.v;
    sum.push_back(r.i[k] + ivcurrent(m.gnd_clamp, at(k), pin - vgc) +
                  ivcurrent(m.power_clamp, at(k), vpc - pin));
  }
  return sum;
}

// Monotonic I-V tables, by the criteria of IBIS: the current never turns
// back as the voltage rises (one of the eight directions of the two axes
// holds). As the parsers since IBIS 4.0 grade it, a [Pulldown] or
// [Pullup] that turns back is reported only when the pin's whole current
// (the table with both clamps) turns back too: an I/O buffer's driving
// table is the enabled current less the clamps, a difference that may turn
// back where the clamps take over, while the sum the simulator uses does
// not.
void monotonic(const rule_input& in, rule_sink& out) {
  for (const chk_model& m : in.models)
    for (const named_table& nt : ivtables(m)) {
      const chk_iv_table& t = *nt.table;
      if (!t.present || t.rows.size() < 3) continue;
      for (int k : kCorners) {
        std::vector<double> col;
        for (const chk_iv_row& r : t.rows) col.push_back(r.i[k]);
        if (std::any_of(col.begin(), col.end(), [](double x) { return std::isnan(x); })) continue;
        const int turn = turnsback(col);
        if (turn < 0) continue;
        const bool driving = nt.table == &m.pulldown || nt.table == &m.pullup;
        if (driving && turnsback(combined(m, t, nt.table == &m.pullup, k)) < 0) continue;
        out.add(rule_grade::warn, &m, "%s %s: not monotonic, the current turns back at %.3f V (%.4g A)%s.",
                nt.name, cornername(at(k)), t.rows[turn].v, t.rows[turn].i[k],
                driving ? ", with the clamps added too" : "");
      }
    }
}

// A clamp that conducts between the rails, where a diode clamp is off:
// more than 1 mA at half the supply for [GND_clamp], at the supply (the
// end of its table inside the rails) for [POWER_clamp]. A weak pull
// resistor stays far below it (50 kohm: 66 uA at 3.3 V); a clamp table
// taken with a driver on, or with the clamp counted twice, does not.
void clampalwayson(const rule_input& in, rule_sink& out) {
  constexpr double kOn = 1e-3;
  for (const chk_model& m : in.models)
    for (int k : kCorners) {
      const double v_cc = atcorner(m.vrange, at(k));
      if (!std::isfinite(v_cc)) continue;
      // halfway between the GND clamp's rail and the supply; the POWER
      // clamp at its own rail
      const double vgc = tablerail(m, chk_table::gnd_clamp, at(k));
      const double vpc = tablerail(m, chk_table::power_clamp, at(k));
      const struct {
        const char* name;
        const chk_iv_table* t;
        double v;
        double pin;
      } clamps[] = {{"[GND_clamp]", &m.gnd_clamp, 0.5 * (v_cc - vgc), 0.5 * (v_cc + vgc)},
                    {"[POWER_clamp]", &m.power_clamp, 0, vpc}};
      for (const auto& c : clamps) {
        if (!c.t->present || c.t->rows.empty()) continue;
        const double i = ivcurrent(*c.t, at(k), c.v);
        if (std::isnan(i) || std::fabs(i) <= kOn) continue;
        out.add(rule_grade::warn, &m,
                "%s %s: conducts between the rails (%.3g A with the pin at %.3f V); a clamp is "
                "off there.",
                c.name, cornername(at(k)), i, c.pin);
      }
    }
}

// A pull-down or pull-up that never drives: between 0 and Vcc on its own
// axis its current never passes 1 uA in the direction it drives (into the
// pin for [Pulldown], out of it for [Pullup]).
void neverdrives(const rule_input& in, rule_sink& out) {
  constexpr double kDrive = 1e-6;
  for (const chk_model& m : in.models)
    for (const named_table& nt : ivtables(m)) {
      const bool up = nt.table == &m.pullup;
      if ((nt.table != &m.pulldown && !up) || !nt.table->present) continue;
      for (int k : kCorners) {
        const double v_cc = atcorner(m.vrange, at(k));
        if (!std::isfinite(v_cc)) continue;
        double most = 0;
        bool na = false, any = false;
        for (const chk_iv_row& r : nt.table->rows) {
          if (r.v <= 0 || r.v > v_cc * 1.0001) continue;
          if (std::isnan(r.i[k])) na = true;
          any = true;
          most = std::max(most, up ? -r.i[k] : r.i[k]);
        }
        if (na || !any || most > kDrive) continue;
        out.add(rule_grade::error, &m,
                "%s %s: never drives; between 0 and %.3f V its current %s at most %.3g A.",
                nt.name, cornername(at(k)), v_cc, up ? "out of the pin is" : "into the pin is",
                most);
      }
    }
}

// The voltage span each table should cover: [Pulldown] and [Pullup] -Vcc
// to 2 Vcc, [GND_clamp] -Vcc to Vcc, [POWER_clamp] Vcc to 2 Vcc of the pin
// (-Vcc to 0 on its own axis, the supply minus the pin). 1 % of Vcc is
// given for the rounding of a sweep's steps.
void voltagespan(const rule_input& in, rule_sink& out) {
  for (const chk_model& m : in.models) {
    const double v = vcc(m);
    if (!(v > 0)) continue;
    const double slack = 0.01 * v;
    const struct {
      const char* name;
      const chk_iv_table* t;
      double from, to;
    } spans[] = {{"[Pulldown]", &m.pulldown, -v, 2 * v},
                 {"[Pullup]", &m.pullup, -v, 2 * v},
                 {"[GND_clamp]", &m.gnd_clamp, -v, v},
                 {"[POWER_clamp]", &m.power_clamp, -v, 0}};
    for (const auto& s : spans) {
      if (!s.t->present || s.t->rows.empty()) continue;
      const double lo = s.t->rows.front().v, hi = s.t->rows.back().v;
      if (lo <= s.from + slack && hi >= s.to - slack) continue;
      out.add(rule_grade::warn, &m, "%s covers %.3f V to %.3f V; it should cover %.3f V to %.3f V.",
              s.name, lo, hi, s.from, s.to);
    }
  }
}

// ======================================================= V-T tables and [Ramp]

// The grades of a settled level against the I-V tables' load line, as the
// parser grades them: over 2 % of the swing a warning, over 10 % an error.
constexpr double kWarnPct = 2, kErrorPct = 10;

// The swing a model gives into a load: its low and high operating points.
struct swing {
  double low = 0, high = 0;
  bool known() const { return std::isfinite(low) && std::isfinite(high); }
  double size() const { return std::fabs(high - low); }
};

swing loadswing(const chk_model& m, int k, double r, double v_fix) {
  const bool od = m.type == "Open_drain";
  return {operatingpoint(m, at(k), drive_state::low, r, v_fix),
          operatingpoint(m, at(k), od ? drive_state::off : drive_state::high, r, v_fix)};
}

// A swing below this share of the supply is too small to grade a level by
// (an Open_drain released into a load to ground).
constexpr double kLeastSwing = 0.05;

void gradelevel(rule_sink& out, const chk_model& m, const char* what, const char* end,
                double table, double iv, double size) {
  const double pct = 100 * std::fabs(table - iv) / size;
  if (pct <= kWarnPct) return;
  out.add(pct > kErrorPct ? rule_grade::error : rule_grade::warn, &m,
          "%s: %s %.3f V, the I-V tables give %.3f V (%.0f %%).", what, end, table, iv, pct);
}

// The name of a V-T column in a finding: "[Rising Waveform] 50 ohm to 0 V, typ".
std::string wavelabel(const chk_vt_table& t, int k) {
  return std::string(t.rising ? "[Rising Waveform] " : "[Falling Waveform] ") +
         shown(t.r_fixture, " ohm") + " to " + shown(t.v_fixture[k], " V") + ", " +
         cornername(at(k));
}

// The first and last points of each V-T table against the operating
// points of the I-V tables into the table's fixture: a rising edge starts
// where the pulldown holds the pin and ends where the pullup does.
void waveformends(const rule_input& in, rule_sink& out) {
  for (const chk_model& m : in.models)
    for (const chk_vt_table& t : m.waves) {
      if (t.rows.size() < 2) continue;
      for (int k : kCorners) {
        const double first = t.rows.front().v[k], last = t.rows.back().v[k];
        if (std::isnan(first) || std::isnan(last)) continue;
        const swing s = loadswing(m, k, t.r_fixture, t.v_fixture[k]);
        if (!s.known() || s.size() < kLeastSwing * atcorner(m.vrange, at(k))) continue;
        const std::string what = wavelabel(t, k);
        gradelevel(out, m, what.c_str(), "first point", first, t.rising ? s.low : s.high,
                   s.size());
        gradelevel(out, m, what.c_str(), "last point", last, t.rising ? s.high : s.low, s.size());
      }
    }
}

// The edge of a V-T column: the first row past 2 % of the swing from the
// first point, and the first row after which the column stays within 2 %
// of the last point.
struct edge_rows {
  std::size_t start = 0, settled = 0;
};

edge_rows edgeof(const chk_vt_table& t, int k) {
  const double first = t.rows.front().v[k], last = t.rows.back().v[k];
  const double band = 0.02 * std::fabs(last - first);
  edge_rows e;
  e.start = t.rows.size() - 1;
  for (std::size_t r = 0; r < t.rows.size(); ++r)
    if (std::fabs(t.rows[r].v[k] - first) > band) {
      e.start = r;
      break;
    }
  e.settled = e.start;
  for (std::size_t r = t.rows.size(); r-- > e.start;)
    if (std::fabs(t.rows[r].v[k] - last) > band) {
      e.settled = r + 1;
      break;
    }
  return e;
}

// Calls each(table, column, its edge) for every V-T column that has an
// edge: both ends given, apart by kLeastSwing of the supply at least.
template <class F>
void foredge(const chk_model& m, F each) {
  for (const chk_vt_table& t : m.waves) {
    if (t.rows.size() < 2) continue;
    for (int k : kCorners) {
      const double first = t.rows.front().v[k], last = t.rows.back().v[k];
      if (std::isnan(first) || std::isnan(last)) continue;
      if (std::fabs(last - first) < kLeastSwing * atcorner(m.vrange, at(k))) continue;
      each(t, k, edgeof(t, k));
    }
  }
}

// Enough points on the edge: from its start to where it settles the table
// holds at least 10 rows, so that the edge's shape, not only its ends, is
// the simulator's.
void waveformpoints(const rule_input& in, rule_sink& out) {
  constexpr std::size_t kLeast = 10;
  for (const chk_model& m : in.models)
    foredge(m, [&](const chk_vt_table& t, int k, const edge_rows& e) {
      const std::size_t n = e.settled >= e.start ? e.settled - e.start + 1 : 0;
      if (n >= kLeast) return;
      out.add(rule_grade::warn, &m, "%s: %zu rows on the edge; %zu at least.",
              wavelabel(t, k).c_str(), n, kLeast);
    });
}

// A lead-in no longer than the edge: the time before the edge starts (the
// buffer's delay and idle rows) is at most the edge's own time from its
// start to where it settles, and no less than 1 ns is ever asked for: a
// short edge needs no shorter delay than a pad's.
void waveformleadin(const rule_input& in, rule_sink& out) {
  constexpr double kFloor = 1e-9;
  for (const chk_model& m : in.models)
    foredge(m, [&](const chk_vt_table& t, int k, const edge_rows& e) {
      const double lead = t.rows[e.start].t - t.rows.front().t;
      const double edge = t.rows[e.settled].t - t.rows[e.start].t;
      if (lead <= std::max(edge, kFloor)) return;
      out.add(rule_grade::warn, &m, "%s: lead-in %.3g ns before an edge of %.3g ns.",
              wavelabel(t, k).c_str(), lead * 1e9, edge * 1e9);
    });
}

// [Ramp] dV against 60 % of the swing the I-V tables give into R_load: a
// rising edge into R_load to ground, a falling one into R_load to the
// supply (an Open_drain's both edges into R_load to the supply), graded as
// the V-T end points are.
void rampswing(const rule_input& in, rule_sink& out) {
  for (std::size_t n = 0; n < in.models.size(); ++n) {
    const chk_model& m = in.models[n];
    if (!m.ramp.present) continue;
    const double r = n < in.lines.models.size() ? in.lines.models[n].r_load : 50;
    const bool od = m.type == "Open_drain";
    for (int rising = 1; rising >= 0; --rising)
      for (int k : kCorners) {
        const double dv = rising ? m.ramp.dv_r[k] : m.ramp.dv_f[k];
        if (std::isnan(dv)) continue;
        const double v_cc = atcorner(m.vrange, at(k));
        const swing s = loadswing(m, k, r, rising && !od ? 0 : v_cc);
        if (!s.known() || s.size() < kLeastSwing * v_cc) continue;
        const double want = 0.6 * s.size();
        const double pct = 100 * std::fabs(dv - want) / s.size();
        if (pct <= kWarnPct) continue;
        out.add(pct > kErrorPct ? rule_grade::error : rule_grade::warn, &m,
                "[Ramp] dV/dt_%s %s: dV %.3f V, 60 %% of the %.3f V swing the I-V tables give "
                "into %g ohm is %.3f V (%.0f %% of the swing).",
                rising ? "r" : "f", cornername(at(k)), dv, s.size(), r, want, pct);
      }
  }
}

// [Ramp] dt above 0: a dV/dt over no time (a fast edge rounded to 0.00n)
// divides by zero in every reader.
void ramptime(const rule_input& in, rule_sink& out) {
  for (const chk_model& m : in.models) {
    if (!m.ramp.present) continue;
    for (int rising = 1; rising >= 0; --rising)
      for (int k : kCorners) {
        const double dt = rising ? m.ramp.dt_r[k] : m.ramp.dt_f[k];
        if (std::isnan(dt) || dt > 0) continue;  // NA, or a time
        out.add(rule_grade::error, &m, "[Ramp] dV/dt_%s %s: dt %g ns, not above 0.",
                rising ? "r" : "f", cornername(at(k)), dt * 1e9);
      }
  }
}

// ======================================================= the quality checklist

// Vinl and Vinh on every model that receives, Vinl below Vinh, both within
// 0 V and the supply.
void thresholds(const rule_input& in, rule_sink& out) {
  for (std::size_t n = 0; n < in.models.size() && n < in.lines.models.size(); ++n) {
    const chk_model& m = in.models[n];
    const ibis_model_lines& l = in.lines.models[n];
    if (!isreceiver(m)) continue;
    if (!l.has_vinl || !l.has_vinh) {
      out.add(rule_grade::warn, &m, "Model_type %s without %s; give the receiver's thresholds "
              "(**Vinl= and **Vinh= lines in the deck).",
              m.type.c_str(), !l.has_vinl && !l.has_vinh ? "Vinl and Vinh"
                              : !l.has_vinl              ? "Vinl"
                                                         : "Vinh");
      continue;
    }
    if (!(l.vinl < l.vinh) || l.vinl < 0 || l.vinh > vcc(m))
      out.add(rule_grade::warn, &m, "Vinl %.3f V, Vinh %.3f V: not 0 <= Vinl < Vinh <= %s.",
              l.vinl, l.vinh, shown(vcc(m), " V").c_str());
  }
}

// C_comp above 0 and below 20 pF in every column given (a pad's
// die capacitance is a few pF; the checklist's bound).
void ccomp(const rule_input& in, rule_sink& out) {
  for (const chk_model& m : in.models)
    for (int k : kCorners) {
      const double c = m.c_comp[k];
      if (std::isnan(c)) continue;  // NA, or a line STR-NUM refuses
      if (c > 0 && c < 20e-12) continue;
      out.add(rule_grade::warn, &m, "C_comp %s %gpF: not above 0 and below 20pF.",
              cornername(at(k)), c * 1e12);
    }
}

// An Open_drain model drives only low: no [Pullup] table, and no rising
// waveform into a load to ground that rises above 10 % of the supply.
void opendrain(const rule_input& in, rule_sink& out) {
  for (const chk_model& m : in.models) {
    if (m.type != "Open_drain") continue;
    if (m.pullup.present)
      out.add(rule_grade::error, &m, "Open_drain with a [Pullup] table: it drives high.");
    for (const chk_vt_table& t : m.waves) {
      if (!t.rising || t.v_fixture[0] != 0 || t.rows.empty()) continue;
      const double last = t.rows.back().v[0];
      if (last > 0.1 * vcc(m))
        out.add(rule_grade::error, &m,
                "Open_drain whose [Rising Waveform] into %g ohm to 0 V ends at %.3f V: it "
                "drives high.",
                t.r_fixture, last);
    }
  }
}

// [Package] and [Pin] parasitics in sane ranges: R 0 to 10 ohm, L 0 to
// 100 nH, C 0 to 100 pF (a package's lead is a fraction of an ohm, a few
// nH and a few pF; beyond these a value's unit is wrong).
void package(const rule_input& in, rule_sink& out) {
  const struct {
    const char* name;
    double most;
    double scale;
    const char* unit;
  } kRanges[] = {{"R_pkg", 10, 1, "ohm"}, {"L_pkg", 100e-9, 1e9, "nH"}, {"C_pkg", 100e-12, 1e12, "pF"}};
  bool given[3] = {};
  for (const ibis_package_row& p : in.lines.package)
    for (int r = 0; r < 3; ++r) {
      if (p.name != kRanges[r].name) continue;
      given[r] = true;
      for (int k : kCorners) {
        const double v = p.value[k];
        if (std::isnan(v) && k != 0) continue;
        if (v >= 0 && v <= kRanges[r].most) continue;
        out.add(rule_grade::warn, nullptr, "%s %s %s: not within 0 to %g %s.", p.name.c_str(),
                cornername(at(k)), shown(v * kRanges[r].scale, kRanges[r].unit).c_str(),
                kRanges[r].most * kRanges[r].scale, kRanges[r].unit);
      }
    }
  for (int r = 0; r < 3; ++r)
    if (!given[r]) out.add(rule_grade::warn, nullptr, "[Package] has no %s line.", kRanges[r].name);
  for (const ibis_pin_row& p : in.lines.pins)
    for (std::size_t c = 0; c < p.rlc.size() && c < 3; ++c) {
      double v = 0;
      if (p.rlc[c] == "NA" || (ibisnumber(p.rlc[c], v) && v >= 0 && v <= kRanges[c].most))
        continue;
      out.add(rule_grade::warn, nullptr, "pin %s: %s %s: not within 0 to %g %s.", p.pin.c_str(),
              c == 0 ? "R_pin" : c == 1 ? "L_pin" : "C_pin", p.rlc[c].c_str(),
              kRanges[c].most * kRanges[c].scale, kRanges[c].unit);
    }
}

}  // namespace

// ======================================================= the table

const std::vector<ibis_rule>& ibisrules() {
  static const std::vector<ibis_rule> kRules = {
      {"STR-LINE", rule_grade::error, rule_scope::file, "lines of at most 80 characters",
       "IBIS 1.1/2.1 general syntax (the parser's error)", linelengths},
      {"STR-NUM", rule_grade::error, rule_scope::file,
       "C_comp lines of three numbers (typ, min, max)", "IBIS 1.1/2.1 keyword definitions",
       numbers},
      {"STR-NAME", rule_grade::error, rule_scope::file,
       "names within their lengths: [Component], [Manufacturer] 40, [Model] and [Pin] "
       "signal/model names 20, pin names 5",
       "IBIS 1.1/2.1 keyword definitions", namelengths},
      {"STR-KEY", rule_grade::error, rule_scope::every_model,
       "the keywords each Model_type requires (Model_type, C_comp, [Voltage range]; [Pulldown], "
       "[Ramp] for drivers; [Pullup] for push-pull drivers)",
       "IBIS 1.1/2.1 keyword definitions", requiredkeywords},
      {"STR-ROWS", rule_grade::error, rule_scope::every_model,
       "I-V and V-T tables of 2 to 100 rows", "IBIS 1.1/2.1 table limits", tablerows},
      {"STR-ORDER", rule_grade::warn, rule_scope::file,
       "min <= typ <= max for C_comp and the [Package] values", "IBIS 1.1/2.1; quality checklist",
       columnorder},
      {"IV-MONO", rule_grade::warn, rule_scope::every_model,
       "I-V tables monotonic per column (a driving table only when its sum with the clamps is "
       "not)",
       "IBIS monotonicity criteria, as the parser checks them since IBIS 4.0", monotonic},
      {"IV-CLAMP", rule_grade::warn, rule_scope::every_model,
       "no clamp that conducts between the rails (over 1 mA at Vcc/2, or at Vcc for "
       "[POWER_clamp])",
       "quality checklist (clamp data)", clampalwayson},
      {"IV-DRIVE", rule_grade::error, rule_scope::drivers,
       "no [Pulldown] or [Pullup] that never drives between 0 and Vcc", "IBIS driver data",
       neverdrives},
      {"IV-RANGE", rule_grade::warn, rule_scope::every_model,
       "tables cover -Vcc..2 Vcc ([GND_clamp] -Vcc..Vcc, [POWER_clamp] Vcc..2 Vcc)",
       "IBIS 1.1/2.1 I-V table ranges", voltagespan},
      {"VT-END", rule_grade::error, rule_scope::waveforms,
       "V-T first and last points at the I-V tables' operating points into the fixture (warn "
       "over 2 %, error over 10 % of the swing)",
       "the parser's V-T against I-V check", waveformends},
      {"VT-POINTS", rule_grade::warn, rule_scope::waveforms, "at least 10 rows on each edge",
       "quality checklist: sufficient points in waveform tables", waveformpoints},
      {"VT-LEADIN", rule_grade::warn, rule_scope::waveforms,
       "a lead-in no longer than the edge (or 1 ns)",
       "quality checklist: minimize waveform lead-in time", waveformleadin},
      {"RAMP-DV", rule_grade::error, rule_scope::drivers,
       "[Ramp] dV at 60 % of the swing the I-V tables give into R_load (warn over 2 %, error "
       "over 10 % of the swing)",
       "the parser's [Ramp] against I-V check", rampswing},
      {"RAMP-DT", rule_grade::error, rule_scope::drivers,
       "[Ramp] dt above 0 in every column that is not NA", "IBIS 1.1/2.1 [Ramp] (dV/dt is a ratio)",
       ramptime},
      {"Q-VIN", rule_grade::warn, rule_scope::receivers,
       "Vinl and Vinh on Input and I/O models, 0 <= Vinl < Vinh <= Vcc",
       "quality checklist: Vinl and Vinh complete", thresholds},
      {"Q-CCOMP", rule_grade::warn, rule_scope::every_model,
       "C_comp given, above 0 and below 20 pF", "quality checklist: C_comp reasonable", ccomp},
      {"Q-OD", rule_grade::error, rule_scope::open_drain,
       "Open_drain models not push-pull (no [Pullup], no rising edge into a load to ground)",
       "quality checklist: open-drain model not push-pull", opendrain},
      {"Q-PKG", rule_grade::warn, rule_scope::file,
       "[Package] R_pkg, L_pkg, C_pkg given; package and pin R, L, C in sane ranges",
       "quality checklist: [Package] complete", package},
  };
  return kRules;
}

bool ruleapplies(const ibis_rule& r, const chk_model& m) {
  switch (r.scope) {
    case rule_scope::file: return false;
    case rule_scope::every_model: return true;
    case rule_scope::drivers: return isdriver(m);
    case rule_scope::receivers: return isreceiver(m);
    case rule_scope::open_drain: return m.type == "Open_drain";
    case rule_scope::waveforms: return !m.waves.empty();
  }
  return false;
}

namespace {

// The text the self-check's reader takes: a line that rule STR-NUM finds
// unreadable is read as NA (the reader would refuse the whole file).
std::string readable(const std::string& text, const ibis_lines& lines) {
  if (lines.bad_numbers.empty()) return text;
  std::string out;
  std::size_t from = 0, bad = 0;
  for (int lineno = 1; from < text.size(); ++lineno) {
    const std::size_t end = text.find('\n', from);
    const std::size_t next = end == std::string::npos ? text.size() : end + 1;
    if (bad < lines.bad_numbers.size() && lines.bad_numbers[bad].line == lineno) {
      out += "C_comp NA NA NA\n";
      ++bad;
    } else {
      out.append(text, from, next - from);
    }
    from = next;
  }
  return out;
}

std::vector<chk_model> readmodels(const std::string& text, const std::string& name) {
  ibis_lines lines = scanibislines(text);
  std::vector<chk_model> models = readibis(readable(text, lines), name);
  dropbadrows(models, lines);
  return models;
}

}  // namespace

std::vector<rule_finding> runrules(const std::string& text, const std::string& name) {
  ibis_lines lines = scanibislines(text);
  std::vector<chk_model> models = readibis(readable(text, lines), name);
  dropbadrows(models, lines);
  const rule_input in{models, lines};
  std::vector<rule_finding> found;
  for (const ibis_rule& r : ibisrules()) {
    rule_sink sink(found, r.id);
    r.check(in, sink);
  }
  return found;
}

void writefindings(FILE* err, const std::vector<rule_finding>& findings) {
  static constexpr char kModelFmt[] = "tarsel: warning: rule %s: model %s, %s\n";
  static constexpr char kFileFmt[] = "tarsel: warning: rule %s: %s\n";
  for (const rule_finding& f : findings) {
    if (f.model.empty()) std::fprintf(err, kFileFmt, f.rule.c_str(), f.text.c_str());
    else std::fprintf(err, kModelFmt, f.rule.c_str(), f.model.c_str(), f.text.c_str());
  }
}

int errorcount(const std::vector<rule_finding>& findings) {
  return static_cast<int>(std::count_if(findings.begin(), findings.end(), [](const rule_finding& f) {
    return f.grade == rule_grade::error;
  }));
}

chk_rule_results ruleresults(const std::string& text, const std::string& name,
                             const std::vector<rule_finding>& findings) {
  const std::vector<chk_model> models = readmodels(text, name);
  chk_rule_results res;
  res.subjects.push_back("file");
  for (const chk_model& m : models) res.subjects.push_back(m.name);
  for (const ibis_rule& r : ibisrules()) {
    chk_rule_row row{r.id, gradename(r.grade), r.what, r.source, {}};
    for (std::size_t s = 0; s < res.subjects.size(); ++s) {
      const bool file = s == 0;
      // A rule of the file also holds the findings about a model's own
      // names and values (STR-NAME, STR-ORDER), shown in the model's column.
      const bool applies = file ? r.scope == rule_scope::file
                                : ruleapplies(r, models[s - 1]) || r.scope == rule_scope::file;
      chk_verdict v = applies ? chk_verdict::pass : chk_verdict::na;
      for (const rule_finding& f : findings) {
        if (f.rule != r.id || f.model != (file ? "" : res.subjects[s])) continue;
        if (f.grade == rule_grade::error) v = chk_verdict::fail;
        else if (v != chk_verdict::fail) v = chk_verdict::warn;
      }
      row.verdicts.push_back(v);
    }
    res.rows.push_back(std::move(row));
  }
  // The levels: IQ0 the parser's rules pass with no error; IQ1 no finding
  // of any rule; IQ2 IQ1 and every driving model has V-T tables, which
  // timing analysis needs.
  bool drivers_have_waves = true;
  for (const chk_model& m : models)
    if (chkdrives(m) && m.waves.empty()) drivers_have_waves = false;
  if (errorcount(findings) > 0) {
    res.level = "none";
    res.level_why = "an error-grade rule fails.";
  } else if (!findings.empty()) {
    res.level = "IQ0";
    res.level_why = "no rule fails, but some warn; IQ1 needs every rule to pass.";
  } else if (!drivers_have_waves) {
    res.level = "IQ1";
    res.level_why = "every rule passes; IQ2 needs V-T tables for every driving model (IBIS 2.1).";
  } else {
    res.level = "IQ2";
    res.level_why = "every rule passes and every driving model has V-T tables.";
  }
  return res;
}

}  // namespace tarsel

// The behavioural circuit: see behaviour_deck.h. An IBIS model is four
// currents into the pad, each an I-V table scaled by how far its side is
// switched on, and the die capacitance C_comp:
//   I(pad) = kd(t) Ipd(V - Vpd) + ku(t) Ipu(Vpu - V) + Igc(V - Vgc) + Ipc(Vpc - V)
//            + C_comp dV/dt,
// where each V.. is the table's rail: its [... Reference], else Vcc
// ([Voltage range]) for the pullup and POWER clamp, 0 V for the others.
// ngspice draws each table as a B-source with pwl(), and ku, kd as PWL
// voltage sources the B-sources read.
#include "self_check/behaviour_deck.h"

#include <algorithm>
#include <cmath>

namespace tarsel {

namespace {

// ======================================================== tables

// A table's points at a corner, rows whose column is NA passed over; a V-T
// table is one too, its times as x.
struct curve {
  std::vector<double> x, y;
  bool empty() const { return x.empty(); }
  // Linear between the points and, as ngspice's pwl() does with an I-V
  // table, along the first or last segment beyond them; held at the first
  // or last point when held is set (a waveform before or after its rows).
  double at(double v, bool held = false) const {
    if (x.empty()) return 0;
    if (x.size() == 1 || (held && v <= x.front())) return y.front();
    if (held && v >= x.back()) return y.back();
    std::size_t j = std::upper_bound(x.begin(), x.end(), v) - x.begin();
    j = std::clamp<std::size_t>(j, 1, x.size() - 1);
    const double f = (v - x[j - 1]) / (x[j] - x[j - 1]);
    return y[j - 1] + (y[j] - y[j - 1]) * f;
  }
};

curve ivcurve(const chk_iv_table& t, chk_corner c) {
  curve out;
  if (!t.present) return out;
  for (const chk_iv_row& r : t.rows) {
    const double i = atcorner(r.i, c);
    if (!std::isfinite(i) || (!out.x.empty() && r.v <= out.x.back())) continue;
    out.x.push_back(r.v);
    out.y.push_back(i);
  }
  return out;
}

curve vtcurve(const chk_vt_table& t, chk_corner c) {
  curve out;
  for (const chk_vt_row& r : t.rows) {
    const double v = atcorner(r.v, c);
    if (!std::isfinite(v) || (!out.x.empty() && r.t <= out.x.back())) continue;
    out.x.push_back(r.t);
    out.y.push_back(v);
  }
  return out;
}

// ======================================================== switching

// The linear switching of [Ramp], or a step without it.
chk_switching rampswitching(const chk_model& m, chk_corner c, bool rising) {
  chk_switching s;
  double full = 0;
  if (m.ramp.present) {
    const double dt = atcorner(rising ? m.ramp.dt_r : m.ramp.dt_f, c);
    if (std::isfinite(dt) && dt > 0) full = dt / 0.6;
  }
  // A step still needs two increasing times for the PWL source.
  if (!(full > 0)) full = 1e-12;
  s.t = {0, full};
  const std::vector<double> up{0, 1}, down{1, 0};
  s.ku = rising ? up : down;
  s.kd = rising ? down : up;
  return s;
}

}  // namespace

chk_switching switching(const chk_model& m, chk_corner c, bool rising) {
  const curve pd = ivcurve(m.pulldown, c), pu = ivcurve(m.pullup, c);
  const curve gc = ivcurve(m.gnd_clamp, c), pc = ivcurve(m.power_clamp, c);
  const double vpu = tablerail(m, chk_table::pullup, c);
  const double vpd = tablerail(m, chk_table::pulldown, c);
  const double vgc = tablerail(m, chk_table::gnd_clamp, c);
  const double vpc = tablerail(m, chk_table::power_clamp, c);
  const double ccomp = std::isfinite(atcorner(m.c_comp, c)) ? atcorner(m.c_comp, c) : 0;

  struct table {
    curve v;
    double r, vfix;
  };
  std::vector<table> tables;
  for (const chk_vt_table& w : m.waves) {
    if (w.rising != rising) continue;
    table t{vtcurve(w, c), w.r_fixture, atcorner(w.v_fixture, c)};
    if (t.v.x.size() >= 2 && std::isfinite(t.r) && t.r > 0 && std::isfinite(t.vfix))
      tables.push_back(t);
  }
  const bool use_pu = !pu.empty(), use_pd = !pd.empty();
  const std::size_t unknowns = std::size_t{use_pu} + std::size_t{use_pd};
  if (unknowns == 0 || tables.size() < unknowns) return rampswitching(m, c, rising);

  chk_switching s;
  s.from_waveforms = true;
  for (const table& t : tables) s.t.insert(s.t.end(), t.v.x.begin(), t.v.x.end());
  std::sort(s.t.begin(), s.t.end());
  s.t.erase(std::unique(s.t.begin(), s.t.end()), s.t.end());

  // The settled state before the edge: the side the edge switches off is
  // fully on, the other off. It holds until the first table leaves its
  // first level.
  const double ku0 = rising ? 0 : 1, kd0 = rising ? 1 : 0;
  double t_leave = s.t.back();
  for (const table& w : tables) {
    const double v0 = w.v.y.front(), v1 = w.v.y.back();
    const double band = kChkPinBand * std::fabs(v1 - v0);
    for (std::size_t k = 0; k < w.v.x.size(); ++k)
      if (std::fabs(w.v.y[k] - v0) > band) {
        t_leave = std::min(t_leave, w.v.x[k]);
        break;
      }
  }
  double ku = ku0, kd = kd0;
  const std::size_t n = s.t.size();
  for (std::size_t i = 0; i < n; ++i) {
    const double t = s.t[i];
    if (i == 0 || t < t_leave) {
      s.ku.push_back(use_pu ? ku0 : 0);
      s.kd.push_back(use_pd ? kd0 : 0);
      continue;
    }
    const double ta = s.t[i == 0 ? 0 : i - 1], tb = s.t[i + 1 < n ? i + 1 : n - 1];
    // Normal equations of  a ku + b kd = rhs  over the tables.
    double aa = 0, ab = 0, bb = 0, ar = 0, br = 0;
    for (const table& w : tables) {
      const double v = w.v.at(t, true);
      const double dvdt = tb > ta ? (w.v.at(tb, true) - w.v.at(ta, true)) / (tb - ta) : 0;
      const double a = use_pu ? pu.at(vpu - v) : 0;
      const double b = use_pd ? pd.at(v - vpd) : 0;
      const double rhs = (w.vfix - v) / w.r - gc.at(v - vgc) - pc.at(vpc - v) - ccomp * dvdt;
      aa += a * a, ab += a * b, bb += b * b, ar += a * rhs, br += b * rhs;
    }
    if (use_pu && use_pd) {
      const double det = aa * bb - ab * ab;
      if (std::fabs(det) > 1e-9 * aa * bb && det != 0) {
        ku = (ar * bb - br * ab) / det;
        kd = (aa * br - ab * ar) / det;
      }
    } else if (use_pu && aa > 0) {
      ku = ar / aa, kd = 0;
    } else if (use_pd && bb > 0) {
      kd = br / bb, ku = 0;
    }
    const double ku_in = std::clamp(ku, kChkKLow, kChkKHigh);
    const double kd_in = std::clamp(kd, kChkKLow, kChkKHigh);
    s.clamped = s.clamped || ku_in != ku || kd_in != kd;
    ku = ku_in, kd = kd_in;
    s.ku.push_back(use_pu ? ku : 0);
    s.kd.push_back(use_pd ? kd : 0);
  }
  return s;
}

std::string lefttables(const std::vector<double>& t, const std::vector<double>& v,
                       const chk_range& r) {
  static constexpr char kLeftFmt[] = "behavioural circuit left its tables: %.1f V at %.3g ns";
  if (!r.known) return "";
  const double margin = 0.01 * (r.hi - r.lo);
  for (std::size_t i = 0; i < v.size() && i < t.size(); ++i)
    if (v[i] < r.lo - margin || v[i] > r.hi + margin) {
      char text[128];
      std::snprintf(text, sizeof text, kLeftFmt, v[i], t[i] * 1e9);
      return text;
    }
  return "";
}

chk_range tablerange(const chk_model& m, chk_corner c) {
  chk_range r;
  const struct {
    const chk_iv_table* table;
    bool from_supply;
    double rail;
  } tables[] = {{&m.pulldown, false, tablerail(m, chk_table::pulldown, c)},
                {&m.pullup, true, tablerail(m, chk_table::pullup, c)}};
  for (const auto& t : tables) {
    const curve k = ivcurve(*t.table, c);
    if (k.empty()) continue;
    const double lo = t.from_supply ? t.rail - k.x.back() : t.rail + k.x.front();
    const double hi = t.from_supply ? t.rail - k.x.front() : t.rail + k.x.back();
    r.lo = r.known ? std::max(r.lo, lo) : lo;
    r.hi = r.known ? std::min(r.hi, hi) : hi;
    r.known = true;
  }
  return r;
}

// ======================================================== deck text

namespace {

static constexpr char kTitleFmt[] = "* tarsel check: model %s, %s corner, %s edge, %s\n";
static constexpr char kSupplyFmt[] = "VCCTSL vcc 0 DC %g\n";
static constexpr char kRailFmt[] = "%s %s 0 DC %g\n";
static constexpr char kSourceFmt[] = "%s pad 0 I = %s * pwl(%s,\n";
static constexpr char kClampFmt[] = "%s pad 0 I = pwl(%s,\n";
static constexpr char kPairFmt[] = "+ %.6e, %.6e%s\n";
static constexpr char kCcompFmt[] = "CCOMPTSL pad 0 %g\n";
static constexpr char kPwlHeadFmt[] = "%s %s 0 PWL(\n";
static constexpr char kPwlPairFmt[] = "+ %.6e %.6g\n";
static constexpr char kPwlEnd[] = "+ )\n";
static constexpr char kTranFmt[] = ".TRAN %fNS %fNS\n";
static constexpr char kTranMaxFmt[] = ".TRAN %fNS %fNS 0NS %gNS\n";
static constexpr char kPrint[] = ".PRINT TRAN V(pad)\n";
static constexpr char kEnd[] = ".END\n";

// The voltage a table reads in the circuit: its rail's node (vcc or 0
// without a reference) minus the pad's for the pullup and POWER clamp, the
// pad's minus it for the others: "v(vpu)-v(pad)", "v(pad)".
std::string tablevoltage(const chk_model& m, chk_table t) {
  const chk_table_facts& f = chktablefacts(t);
  const bool own = m.refs[static_cast<std::size_t>(t)].given;
  if (f.high) return std::string("v(") + (own ? f.node : "vcc") + ")-v(pad)";
  return own ? std::string("v(pad)-v(") + f.node + ")" : std::string("v(pad)");
}

// The table's points as pwl() pairs, the last closing the call.
void pairs(FILE* deck, const curve& c) {
  for (std::size_t k = 0; k < c.x.size(); ++k)
    std::fprintf(deck, kPairFmt, c.x[k], c.y[k], k + 1 < c.x.size() ? "," : ")");
}

void pwlsource(FILE* deck, const char* name, const char* node, const std::vector<double>& t,
               const std::vector<double>& k) {
  std::fprintf(deck, kPwlHeadFmt, name, node);
  for (std::size_t i = 0; i < t.size(); ++i) std::fprintf(deck, kPwlPairFmt, t[i], k[i]);
  std::fputs(kPwlEnd, deck);
}

}  // namespace

void behaviourdeck(FILE* deck, const chk_model& m, chk_corner c, bool rising, chk_load load,
                   double run_time, chk_line line, double max_step) {
  std::fprintf(deck, kTitleFmt, m.name.c_str(), cornername(c), rising ? "rising" : "falling",
               loadname(load));
  std::fprintf(deck, kSupplyFmt, atcorner(m.vrange, c));
  // A table with a reference line is drawn against a rail of its own.
  for (int t = 0; t < 4; ++t)
    if (m.refs[static_cast<std::size_t>(t)].given) {
      const chk_table_facts& f = chktablefacts(static_cast<chk_table>(t));
      std::fprintf(deck, kRailFmt, f.source, f.node, tablerail(m, static_cast<chk_table>(t), c));
    }
  const curve pd = ivcurve(m.pulldown, c), pu = ivcurve(m.pullup, c);
  const curve gc = ivcurve(m.gnd_clamp, c), pc = ivcurve(m.power_clamp, c);
  if (!pd.empty())
    std::fprintf(deck, kSourceFmt, "BPDTSL", "v(kd)", tablevoltage(m, chk_table::pulldown).c_str()),
        pairs(deck, pd);
  if (!pu.empty())
    std::fprintf(deck, kSourceFmt, "BPUTSL", "v(ku)", tablevoltage(m, chk_table::pullup).c_str()),
        pairs(deck, pu);
  if (!gc.empty())
    std::fprintf(deck, kClampFmt, "BGCTSL", tablevoltage(m, chk_table::gnd_clamp).c_str()),
        pairs(deck, gc);
  if (!pc.empty())
    std::fprintf(deck, kClampFmt, "BPCTSL", tablevoltage(m, chk_table::power_clamp).c_str()),
        pairs(deck, pc);
  const double ccomp = atcorner(m.c_comp, c);
  if (std::isfinite(ccomp) && ccomp > 0) std::fprintf(deck, kCcompFmt, ccomp);

  const chk_switching s = switching(m, c, rising);
  pwlsource(deck, "VKUTSL", "ku", s.t, s.ku);
  pwlsource(deck, "VKDTSL", "kd", s.t, s.kd);
  loadcards(deck, load, "pad", "0", "vcc", line);
  if (max_step > 0)
    std::fprintf(deck, kTranMaxFmt, run_time * 1e6, run_time * 1e9, max_step * 1e9);
  else
    std::fprintf(deck, kTranFmt, run_time * 1e6, run_time * 1e9);
  std::fputs(kPrint, deck);
  std::fputs(kEnd, deck);
}

}  // namespace tarsel

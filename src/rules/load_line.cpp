// The operating point of the I-V tables into a load: see load_line.h.
//
// IBIS counts a current positive into the pin. The [Pullup] and
// [POWER_clamp] tables are indexed by the supply minus the pin voltage, the
// others by the pin voltage. The resistor feeds (v_fixture - v) / r into
// the pin, so the operating point is the root of
//   f(v) = Ipulldown(v) + Ipullup(Vcc - v) + Igc(v) + Ipc(Vcc - v) - (v_fixture - v) / r,
// the driving table that is off left out. f rises with v for any table whose
// current does not fall with its voltage; the root is found by a scan from
// the lowest voltage and a bisection inside the first sign change.
#include "rules/load_line.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace tarsel {

namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
// Steps of the scan over -Vcc..2Vcc, and of the bisection inside one step.
constexpr int kScanSteps = 3000;
constexpr int kBisections = 60;

}  // namespace

double ivcurrent(const chk_iv_table& t, chk_corner corner, double v) {
  if (!t.present || t.rows.empty()) return 0;
  const int k = static_cast<int>(corner);
  const std::vector<chk_iv_row>& r = t.rows;
  if (std::isnan(v)) return kNaN;
  if (v <= r.front().v) return r.front().i[k];
  if (v >= r.back().v) return r.back().i[k];
  const auto hi = std::upper_bound(r.begin(), r.end(), v,
                                   [](double x, const chk_iv_row& row) { return x < row.v; });
  const auto lo = hi - 1;
  const double span = hi->v - lo->v;
  if (span <= 0) return hi->i[k];
  const double a = (v - lo->v) / span;
  return lo->i[k] + a * (hi->i[k] - lo->i[k]);
}

double operatingpoint(const chk_model& m, chk_corner corner, drive_state state, double r_load,
                      double v_fixture) {
  const double vcc = atcorner(m.vrange, corner);
  if (!std::isfinite(vcc) || vcc <= 0 || !(r_load > 0)) return kNaN;
  // Each table at the pin voltage on its own axis: against its
  // [... Reference] rail, else [Voltage range] or 0 V (tablerail).
  const double vpu = tablerail(m, chk_table::pullup, corner);
  const double vpd = tablerail(m, chk_table::pulldown, corner);
  const double vgc = tablerail(m, chk_table::gnd_clamp, corner);
  const double vpc = tablerail(m, chk_table::power_clamp, corner);
  auto f = [&](double v) {
    double i = ivcurrent(m.gnd_clamp, corner, v - vgc) + ivcurrent(m.power_clamp, corner, vpc - v);
    if (state == drive_state::low) i += ivcurrent(m.pulldown, corner, v - vpd);
    if (state == drive_state::high) i += ivcurrent(m.pullup, corner, vpu - v);
    return i - (v_fixture - v) / r_load;
  };
  const double from = std::min(-vcc, v_fixture), to = std::max(2 * vcc, v_fixture);
  const double step = (to - from) / kScanSteps;
  double a = from, fa = f(a);
  if (std::isnan(fa)) return kNaN;
  for (int s = 1; s <= kScanSteps; ++s) {
    double b = from + s * step;
    const double fb = f(b);
    if (std::isnan(fb)) return kNaN;
    if (fa == 0) return a;
    if ((fa < 0) != (fb < 0)) {
      for (int n = 0; n < kBisections; ++n) {
        const double mid = 0.5 * (a + b), fm = f(mid);
        if ((fa < 0) == (fm < 0)) a = mid, fa = fm;
        else b = mid;
      }
      return 0.5 * (a + b);
    }
    a = b, fa = fb;
  }
  return kNaN;
}

}  // namespace tarsel

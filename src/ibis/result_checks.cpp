// Checks of a model's pulldown and pullup results: see result_checks.h.
//
// IBIS counts current into the pin. A pulldown sinks current from a pin
// above ground, so its typical current there is positive; a pullup sources
// current into a pin below the supply, so its table current (against the
// table voltage, the supply minus the pin voltage) is negative. A CMOS
// driver is weakest at the minimum corner (hot, low supply) and strongest
// at the maximum corner (cold, high supply).
#include "ibis/result_checks.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>

#include "base/settings.h"
#include "ibis/model.h"
#include "plan/deck_cards.h"
#include "results/model_state.h"

namespace tarsel {

namespace {

constexpr std::size_t kTypColumn = cornercolumn(corner::typ);

constexpr char kZeroFmt[] =
    "tarsel: warning: model %s: the typical %s current is zero at every point; is node %s "
    "of pin %s connected in the netlist?\n";
constexpr char kSignFmt[] =
    "tarsel: warning: model %s: the typical %s current between ground and the supply "
    "flows the wrong way (%.3e A at %.3f V); check the polarity of input pin %s%s%s.\n";
constexpr char kEnableText[] = " and the enable polarity of pin ";
constexpr char kIdleFmt[] =
    "tarsel: warning: model %s: the typical %s current between ground and the supply is "
    "zero (at most %.3e A): the driver does not drive; check the polarity of input pin "
    "%s%s%s.\n";
constexpr char kOrderFmt[] =
    "tarsel: warning: model %s: at the supply (%.3f V) the %s currents are not in the order "
    "min, typ, max (min %.3e, typ %.3e, max %.3e A); check the corner supplies of the POWER "
    "line and the technology line.\n";

// The level the pin's low side stands on: the pulldown's own rail, else
// the ground level.
double lowlevel(const model_frame& m) {
  return m.pulldown_rail ? tablereference(m, job_kind::pulldown, corner::typ)
                         : static_cast<double>(m.ground_pin->vil);
}

// After the order warning: the input and enable pins whose held levels in
// the table's decks lie between ground and the supply of a corner. Core
// logic fed from the pad's supply and held at, say, 2.0 V on a 3.6 V corner
// does not switch fully, and the corner's driver is weaker than it would
// be: the order breaks for a cause no supply line shows.
void heldlevels(const pin_entry& model_pin, bool pullup, const model_frame& m) {
  static constexpr char kHeldFmt[] =
      "tarsel: warning: model %s: its %s decks hold %s at %.3f V, below the %.3f V supply of "
      "the %s corner; hold the inputs at 0 V and the supply.\n";
  const double g = lowlevel(m);
  const double top = std::max(m.power_pin->vpwr_min, m.power_pin->vpwr_max);
  const char* corner_name = m.power_pin->vpwr_max >= m.power_pin->vpwr_min ? "maximum" : "minimum";
  auto tell = [&](const pin_entry* pin, const char* role, double level) {
    if (!pin || !(level > g + 1e-6 && level < top - 1e-6)) return;
    const std::string what = std::string(role) + " pin " + pin->pin;
    std::fprintf(stderr, kHeldFmt, model_pin.model_name.c_str(), pullup ? "[Pullup]" : "[Pulldown]",
                 what.c_str(), level, top, corner_name);
  };
  if (m.input_pin)
    tell(m.input_pin, "input", pullup ? pulluplevel(*m.input_pin) : pulldownlevel(*m.input_pin));
  if (m.enable_pin) tell(m.enable_pin, "enable", enablinglevel(*m.enable_pin));
}

// Current of column c at voltage v, interpolated between the rows around
// it; false when v lies outside the table or a value is no number.
bool at(const std::vector<std::array<double, 4>>& rows, corner col, double v, double& i) {
  const auto c = static_cast<std::size_t>(cornercolumn(col));
  for (std::size_t k = 0; k + 1 < rows.size(); ++k) {
    const double v0 = rows[k][0], v1 = rows[k + 1][0];
    if (!(v0 <= v && v <= v1)) continue;
    const double i0 = rows[k][c], i1 = rows[k + 1][c];
    i = v1 == v0 ? i0 : i0 + (v - v0) * (i1 - i0) / (v1 - v0);
    return std::isfinite(i);
  }
  return false;
}

}  // namespace

void checkdrivertable(const pin_entry& model_pin, bool pullup, const model_build& m) {
  const per_corner<int>& aborted = pullup ? m.pullup_aborted : m.pulldown_aborted;
  if (aborted[corner::typ] || !m.ground_pin || !m.power_pin || m.iv_table.empty()) return;
  const char* table = pullup ? "[Pullup]" : "[Pulldown]";
  const char* name = model_pin.model_name.c_str();
  const double tol = decksettings.clamp_tolerance;
  // The pin's low level (ground, or the pulldown's own rail) and supply;
  // the pulldown's voltages are the pad's above its reference.
  const double g = lowlevel(m);
  const double t = m.power_pin->vpwr_typ;
  const double ref = tablereference(m, job_kind::pulldown, corner::typ);

  bool zero = true;
  for (const auto& row : m.iv_table)
    if (!(std::fabs(row[kTypColumn]) < tol)) zero = false;
  if (zero) {
    // No IBIS simulator can drive a pin with such a table: the file lacks
    // typical data.
    std::fprintf(stderr, kZeroFmt, name, table, model_pin.spice_node.c_str(),
                 model_pin.pin.c_str());
    ++totals.typ_empty;
    return;
  }

  // The pin between its low level and the supply: table voltage from G to
  // T for the pulldown (less its reference), from 0 to T - G for the pullup. The largest current there
  // tells the way the driver pushes.
  // A driver that is never switched on (an inverted enable) leaves only
  // leakage there; an inverted input makes it push the other way.
  const double lo = pullup ? 0.0 : g - ref, hi = pullup ? t - g : t - ref;
  const std::array<double, 4>* big = nullptr;
  for (const auto& row : m.iv_table)
    if (row[0] >= lo - 1e-6 && row[0] <= hi + 1e-6 && std::isfinite(row[kTypColumn]) &&
        (!big || std::fabs(row[kTypColumn]) > std::fabs((*big)[kTypColumn])))
      big = &row;
  if (!big) return;
  const bool en = !model_pin.enable.empty();
  const char* en_text = en ? kEnableText : "";
  const char* en_pin = en ? model_pin.enable.c_str() : "";
  const double i = (*big)[kTypColumn];
  if (std::fabs(i) < tol) {
    std::fprintf(stderr, kIdleFmt, name, table, std::fabs(i), model_pin.inpin.c_str(), en_text,
                 en_pin);
    return;
  }
  if (pullup ? i > 0 : i < 0) {
    const double v = std::fabs((*big)[0]) < 5e-4 ? 0.0 : (*big)[0];  // no "-0.000"
    std::fprintf(stderr, kSignFmt, name, table, i, v, model_pin.inpin.c_str(), en_text, en_pin);
    return;
  }

  if (decksettings.tech != technology::cmos || aborted[corner::min] || aborted[corner::max]) return;
  const double v = pullup ? t - g : t - ref;
  double typ, min, max;
  if (!at(m.iv_table, corner::typ, v, typ) || !at(m.iv_table, corner::min, v, min) ||
      !at(m.iv_table, corner::max, v, max))
    return;
  const double a = std::fabs(typ);
  if (std::fabs(min) > a * 1.01 + tol || std::fabs(max) < a * 0.99 - tol) {
    std::fprintf(stderr, kOrderFmt, name, v, table, min, typ, max);
    heldlevels(model_pin, pullup, m);
  }
}

}  // namespace tarsel

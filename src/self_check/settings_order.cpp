// The order warning of a product of settings: see settings_order.h.
#include "self_check/settings_order.h"

#include <cmath>
#include <string>

#include "pins/pin_entry.h"
#include "self_check/settings_table.h"

namespace tarsel {

namespace {

// Holds the models built from a pin's settings to the order their factors promise. For each
// setting and factor, nextvalue finds the setting one step further along that factor alone, and
// the figures of both models are then compared, currents for a drive factor and [Ramp] times
// otherwise. The pins come from the shared pinstate, which must be filled before the call; the
// models come from the caller.
constexpr char kDrivesMoreFmt[] =
    "tarsel: warning: pin %s: setting %s is listed as weaker than %s but its %s drives more: "
    "%.2f mA against %.2f mA at %s (typical).\n";
constexpr char kSwitchesFasterFmt[] =
    "tarsel: warning: pin %s: setting %s is listed as slower than %s but %s faster: 20-80 %% "
    "in %.3f ns against %.3f ns ([Ramp], typical).\n";

// The setting of p whose values are those of s but for factor f, one
// further down its list; nullptr at the list's end.
const pin_setting* nextvalue(const pin_entry& p, const pin_setting& s, std::size_t f) {
  // For values {0, 1} and f = 0 this looks for {1, 1}. A setting with another number of values
  // never matches.
  for (const pin_setting& o : p.settings) {
    bool next = o.values.size() == s.values.size();
    for (std::size_t k = 0; next && k < s.values.size(); ++k)
      next = o.values[k] == (k == f ? s.values[k] + 1 : s.values[k]);
    if (next) return &o;
  }
  return nullptr;
}

}  // namespace

int warnsettingorder(FILE* out, const std::vector<chk_model>& models) {
  int warned = 0;
  for (const pin_entry& p : pinstate.pins)
    for (const pin_setting& s : p.settings)
      for (std::size_t f = 0; f < p.factors.size(); ++f) {
        const factor_kind kind = p.factors[f].kind;
        // An option's values have no order of strength or speed to be held to.
        if (kind == factor_kind::option) continue;
        const pin_setting* later = nextvalue(p, s, f);
        if (later == nullptr) continue;
        // A model that is not found gives NaN figures, which fail every comparison below, so it
        // causes no warning.
        const setting_row a = modelfigures(modelnamed(models, s.model));
        const setting_row b = modelfigures(modelnamed(models, later->model));
        // The later setting is the weaker (the slower); NaN compares false.
        auto more = [](double weak, double strong) { return weak > strong * (1 + kOrderShare); };
        // A shorter time is faster, so the margin is taken off: against 1 ns, the slower setting
        // is reported only below 0.99 ns.
        auto faster = [](double slow, double fast) { return slow < fast * (1 - kOrderShare); };
        const char* pin = p.pin.c_str();
        const char* name = later->name.c_str();
        if (kind == factor_kind::drive) {
          // The count goes up only when the comparison holds, and its new value is nonzero, so the
          // print follows.
          if (more(b.pulldown, a.pulldown) && ++warned)
            std::fprintf(out, kDrivesMoreFmt, pin, name, s.name.c_str(), "pulldown",
                         b.pulldown * 1e3, a.pulldown * 1e3, "0.5 V");
          if (more(b.pullup, a.pullup) && ++warned)
            std::fprintf(out, kDrivesMoreFmt, pin, name, s.name.c_str(), "pullup",
                         b.pullup * 1e3, a.pullup * 1e3, "Vcc - 0.5 V");
        } else {
          if (faster(b.rise, a.rise) && ++warned)
            std::fprintf(out, kSwitchesFasterFmt, pin, name, s.name.c_str(), "rises",
                         b.rise * 1e9, a.rise * 1e9);
          if (faster(b.fall, a.fall) && ++warned)
            std::fprintf(out, kSwitchesFasterFmt, pin, name, s.name.c_str(), "falls",
                         b.fall * 1e9, a.fall * 1e9);
        }
      }
  return warned;
}

}  // namespace tarsel

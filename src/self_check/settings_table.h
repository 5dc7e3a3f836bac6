// The report's comparison of a configurable pin's settings: one table per
// pin with settings, one row per setting's model, so that a user sees at a
// glance that strength and slew go the way the settings' names say.
#pragma once

#include <cstdio>
#include <string>
#include <vector>

#include "self_check/report.h"
#include "self_check/svg_plot.h"
#include "pins/pin_entry.h"

namespace tarsel {

// The typical figures of one setting's model; NaN where the file or the
// check has none.
struct setting_row {
  const pin_setting* setting = nullptr;
  double pulldown = 0;      // A, [Pulldown] at 0.5 V
  double pullup = 0;        // A, [Pullup] at Vcc - 0.5 V, as a current out of the pin
  double rise = 0, fall = 0;  // s, the [Ramp]'s 20-80 % times
  double delay_rise = 0, delay_fall = 0;  // s, the transistor's 50 % delay, 50 ohm to ground
  double c_comp = 0;        // F
  double worst = 0;         // %, the check's worst error
};

// The model of that name among models, or nullptr.
const chk_model* modelnamed(const std::vector<chk_model>& models, const std::string& name);

// The figures a model's file gives (its tables at the rails, its [Ramp]
// times, C_comp); the check's figures NaN, and every figure NaN for no
// model.
setting_row modelfigures(const chk_model* m);

// The rows of a pin's settings, in the settings' order.
std::vector<setting_row> settingrows(const chk_report& report, const pin_entry& pin);

// The plots of a pin's settings together, one line per setting, typical
// corner: [Pulldown], [Pullup], the rising and the falling V-T table (each
// into the load of its [Ramp]); a plot no setting's model draws in is left
// out.
std::vector<svg_plot> settingsplots(const chk_report& report, const pin_entry& pin);

// The number of plots settingsplots gives for every pin with settings.
std::size_t settingsplotcount(const chk_report& report);

// The settings tables as CSV: a header, then one row per setting of each
// pin with settings (pin, selector, model, setting, description, the
// figures; an empty field for a figure the file or the check lacks), the
// texts through csvfield.
void writesettingscsv(FILE* out, const chk_report& report);

// The page's section: a table and its plots for each pin with settings;
// nothing without.
void writesettingstables(FILE* out, const chk_report& report);

}  // namespace tarsel

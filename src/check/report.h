// The self-check's report: the summary line of each model on standard
// error, NAME.check.csv (the figures, one row per model, load, edge and
// corner) and NAME.check.html (one page that opens offline: the figures as
// tables and every plot as inline SVG).
#pragma once

#include <cstdio>
#include <string>
#include <vector>

#include "check/compare.h"
#include "check/ibis_model.h"

namespace tarsel {

struct chk_report {
  std::string ibis_name;          // the IBIS file's name, for the page title
  std::vector<chk_model> models;  // as read back from it
  std::vector<chk_case> cases;    // every checked case, in run order
};

// One line per model that has cases:
//   "tarsel: check: model io_buf: worst error 0.4 % (edge time, 50 ohm to supply, falling)"
// (", min" or ", max" after the edge for a corner other than typ), or
//   "tarsel: check: model io_buf: no waveform could be measured".
void writesummary(FILE* err, const chk_report& report);

// True when a model's worst error exceeds limit (%), or none of its cases
// could be measured.
bool overlimit(const chk_report& report, double limit);

// The CSV file: a head line and one row per case, the model name quoted
// as RFC 4180 says and never a spreadsheet formula.
void writecsv(FILE* out, const chk_report& report);

// The HTML page. Plots per model: each I-V table (typ, min, max; 0 V and
// the typical supply marked), each V-T table, and each case's transistor
// and IBIS waveforms overlaid.
void writehtml(FILE* out, const chk_report& report);
// The number of plots writehtml draws for the report (one <svg> each).
std::size_t plotcount(const chk_report& report);

}  // namespace tarsel

// The self-check's report: the summary line of each model on standard
// error, NAME.check.csv (the figures, one row per model, load, edge and
// corner) and NAME.check.html (one page that opens offline: the figures as
// tables and every plot as inline SVG).
#pragma once

#include <cstdio>
#include <string>
#include <vector>

#include "self_check/compare.h"
#include "self_check/ibis_model.h"
#include "self_check/rule_results.h"

namespace tarsel {

// The convergence self-test of a model's transistor reference: one case's
// transistor circuit again at half the step.
struct chk_convergence {
  std::string model;
  double step = 0, reltol = 0;  // the reference's maximum time step (s) and tolerance
  chk_load load = chk_load::ground;
  bool rising = true;
  chk_corner corner = chk_corner::typ;
  bool tested = false;  // false: a waveform of it could not be measured
  double edge_move = 0, delay_move = 0;  // how far each moves at half the step, %
};
// The most the self-test's figures may move for the reference to count as
// converged, %.
inline constexpr double kChkConverged = 0.1;

// The limit a model's verdict is judged by when --check-limit gives none, %.
inline constexpr double kChkDefaultLimit = 10;

struct chk_report {
  std::string ibis_name;          // the IBIS file's name, for the page title
  std::vector<chk_model> models;  // as read back from it
  std::vector<chk_case> cases;    // every checked case, in run order
  chk_rule_results rules;         // the IBIS rules' verdicts on the file
  std::vector<chk_convergence> convergence;  // one per model that has one
  double limit = -1;              // --check-limit (%), below 0 when not given
};

// Per model that has cases, its summary line
//   "tarsel: check: model io_buf: worst error 0.4 % (edge time, 50 ohm to supply, falling)"
// (", min" or ", max" after the edge for a corner other than typ), or
//   "tarsel: check: model io_buf: no waveform could be measured",
// its verdict against the limit (--check-limit, else kChkDefaultLimit)
//   "tarsel: check: model io_buf: pass (worst error within the limit of 5 %, the default)"
// and, each on a line of its own, the reasons for what is large or
// missing: a [Ramp]-only model's timing, every case without figures or
// not scored, with its note, a transistor reference that did not converge.
void writesummary(FILE* err, const chk_report& report);

// True when a model's worst error exceeds limit (%), or none of its cases
// could be measured; each such model is named on err.
bool overlimit(FILE* err, const chk_report& report, double limit);

// A text field of a CSV file, quoted as RFC 4180 says when it needs it and
// never a spreadsheet formula: "a,b" -> "\"a,b\"", "=1+2" -> "'=1+2".
std::string csvfield(const std::string& text);

// The CSV file: a head line and one row per case, the model name a
// csvfield.
void writecsv(FILE* out, const chk_report& report);

// The edge window of a case's plots: from a quarter of the edge before the
// earlier of the two waveforms' 10 % crossings to a quarter after the
// later one's 90 % crossing (each waveform's levels its first and last
// sample, each crossing the first after the input edge at t_edge), kept
// within the printed times. A waveform without a swing or an edge adds
// nothing; without an edge on either, ok is false and why says why.
struct chk_zoom {
  bool ok = false;
  const char* why = "";
  double lo = 0, hi = 0;  // s
};
chk_zoom zoomwindow(const chk_wave& transistor, const chk_wave& ibis, double t_edge);

// The HTML page. Plots per model: each I-V table (typ, min, max; 0 V and
// the typical supply marked; the current in A, mA or uA as its range
// reads best), each V-T table, and per case its transistor and IBIS
// waveforms overlaid over the whole run and, beside it, over its edge
// window (the transistor's 20 % and 80 % levels marked), each above the
// IBIS waveform minus the transistor's (in V, mV or uV). A plot that
// cannot be drawn (no waveform printed, no edge) is a sentence saying so.
void writehtml(FILE* out, const chk_report& report);
// The number of plots writehtml draws for the report (one <svg> each).
std::size_t plotcount(const chk_report& report);

}  // namespace tarsel

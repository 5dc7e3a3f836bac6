// The [Ramp] section: the reads of its six transient jobs and the dV/dt
// lines with the 20 %-80 % slew of each edge and corner.
#include "ibis/ramp.h"

#include <cmath>

#include "ibis/model.h"
#include "results/model_state.h"
#include "results/readers.h"

// ======================================================= [Ramp] lines

void ramplines(FILE* out, int rising, const per_corner<int>& aborted) {
  static constexpr char kRisingLabel[] = "dV/dt_r        ";
  static constexpr char kFallingLabel[] = "dV/dt_f        ";
  static constexpr char kValueFmt[] = "%4.2f/%.2fn   ";
  static constexpr char kLastValueFmt[] = "%4.2f/%.2fn\n";
  static constexpr char kNa[] = "    NA       ";
  static constexpr char kLastNa[] = "    NA\n";

  std::fputs(rising ? kRisingLabel : kFallingLabel, out);
  for (const corner c : kCorners) {
    const ramp_result& r = modelstate.ramp_results[c];
    const double dv = std::fabs(r.volt80 - r.volt20);
    const double dt = (r.time80 - r.time20) * 1e9;
    const bool last = c == corner::max;
    // A value that is not a finite number never goes into the IBIS file.
    if (aborted[c] || !std::isfinite(dv) || !std::isfinite(dt)) {
      std::fputs(last ? kLastNa : kNa, out);
      if (c == corner::typ && !aborted[c]) ++totals.typ_na;  // an aborted job is counted as such
    }
    else
      std::fprintf(out, last ? kLastValueFmt : kValueFmt, dv, dt);
  }
}

// ======================================================= the section

void readrampjob(job_kind kind, corner c, int& aborted) {
  getrampdata(aborted, c, kind == job_kind::ramp_rise ? 1 : 0);
}

void ramphead(FILE* out, const pin_entry&) {
  static constexpr char kHeader[] =
      "[Ramp]\n"
      "|  variable       typ          min          max\n"
      "|\n";
  std::fputs(kHeader, out);
}

void risingline(FILE* out, const pin_entry&) { ramplines(out, 1, modelbuild.ramp_aborted); }

void fallingline(FILE* out, const pin_entry&) {
  ramplines(out, 0, modelbuild.ramp_aborted);
  std::fputs("|\n", out);
}

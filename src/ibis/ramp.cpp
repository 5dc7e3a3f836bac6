// The [Ramp] section: the reads of its six transient jobs and the dV/dt
// lines with the 20 %-80 % slew of each edge and corner.
#include "ibis/ramp.h"

#include <cmath>

#include "ibis/model.h"
#include "results/model_state.h"
#include "results/readers.h"

namespace tarsel {

// ======================================================= [Ramp] lines

void ramplines(FILE* out, int rising, const model_build& m, const per_corner<int>& aborted,
               const char* model) {
  static constexpr char kRisingLabel[] = "dV/dt_r        ";
  static constexpr char kFallingLabel[] = "dV/dt_f        ";
  static constexpr char kValueFmt[] = "%4.2f/%.2fn   ";
  static constexpr char kLastValueFmt[] = "%4.2f/%.2fn\n";
  // An edge under kPicoEdge ns would print as 0.00n (a dV/dt dividing by
  // zero) or with one digit: it is written in picoseconds with three
  // significant digits ("1.80/3.12p", "1.80/0.500p").
  static constexpr double kPicoEdge = 0.01;
  static constexpr char kPicoValueFmt[] = "%4.2f/%#.3gp   ";
  static constexpr char kLastPicoValueFmt[] = "%4.2f/%#.3gp\n";
  static constexpr char kNa[] = "    NA       ";
  static constexpr char kLastNa[] = "    NA\n";
  static constexpr char kNoSlopeFmt[] =
      "tarsel: warning: model %s: the %s %s edge has no slope to measure (dV %.3g V in "
      "%.3g ns); its dV/dt is written as NA.\n";
  static constexpr const char* kCornerWords[] = {"typical", "minimum", "maximum"};

  std::fputs(rising ? kRisingLabel : kFallingLabel, out);
  const pin_entry* power = m.power_pin;
  const double supply = power ? static_cast<double>(power->vpwr_typ) : 0.0;
  for (const corner c : kCorners) {
    const ramp_result& r = m.ramp_results[c];
    // The swing in the edge's direction: positive for an edge that went
    // the way its input asked.
    const double swing = rising ? r.volt80 - r.volt20 : r.volt20 - r.volt80;
    const double dv = std::fabs(swing);
    const double dt = (r.time80 - r.time20) * 1e9;
    const bool last = c == corner::max;
    // A value that is not a finite number never goes into the IBIS file,
    // nor a slope that is none: a time that is not positive, a swing of
    // the wrong sign, or a driver that does not switch (a swing below 1 %
    // of the supply).
    const bool usable = std::isfinite(dv) && std::isfinite(dt) && dt > 0 && swing > 0 &&
                        dv >= kLeastEdge * std::fabs(supply);
    if (!aborted[c] && !usable && model)
      std::fprintf(stderr, kNoSlopeFmt, model, kCornerWords[static_cast<int>(c)],
                   rising ? "rising" : "falling", swing, dt);
    if (aborted[c] || !usable) {
      std::fputs(last ? kLastNa : kNa, out);
      if (c == corner::typ && !aborted[c]) ++totals.typ_na;  // an aborted job is counted as such
    }
    else if (dt < kPicoEdge)
      std::fprintf(out, last ? kLastPicoValueFmt : kPicoValueFmt, dv, dt * 1e3);
    else
      std::fprintf(out, last ? kLastValueFmt : kValueFmt, dv, dt);
  }
}

// ======================================================= the section

// A refinement (a fine step) reads an edge already read once: its swing
// was warned of, and should it fail the coarse job's rows stay.
void readrampjob(const job_files& job, const job_kind_row& row, corner c, int& aborted,
                 model_build& m) {
  getrampdata(job, aborted, c, row.rising, m.ramp_results, m.reads, row.fine_step == 0);
}

void ramphead(FILE* out, const pin_entry&, const job_kind_row&, model_build&) {
  static constexpr char kHeader[] =
      "[Ramp]\n"
      "|  variable       typ          min          max\n"
      "|\n";
  std::fputs(kHeader, out);
}

void risingline(FILE* out, const pin_entry& pin, const job_kind_row&, model_build& m) {
  ramplines(out, 1, m, m.ramp_aborted, pin.model_name.c_str());
}

void fallingline(FILE* out, const pin_entry& pin, const job_kind_row&, model_build& m) {
  ramplines(out, 0, m, m.ramp_aborted, pin.model_name.c_str());
  std::fputs("|\n", out);
}

}  // namespace tarsel

// The edge refinement rule: see edge_refine.h.
#include "ibis/edge_refine.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "ibis/job_kinds.h"

namespace tarsel {

double twicemove(const printed_edge& e) {
  const double span = e.t80 - e.t20;
  // Written as negated comparisons so that NaN times also give 0, and a zero span never reaches
  // the division.
  if (!e.found || !(span > 0) || !(e.span_at_twice > 0)) return 0;
  return std::fabs(e.span_at_twice - span) / span;
}

static bool moves(const printed_edge& e) { return twicemove(e) > kEdgeTwiceMove; }

double finestep(const printed_edge& e) {
  if (!e.found || !(e.window > 0)) return 0;
  const bool few = e.inside < kEdgeMinPoints;
  if (!few && !moves(e)) return 0;
  double step = (e.t80 - e.t20) / kEdgeFinePoints;
  // Halving wins only when the printed step is under a fifteenth of the span: a 0.3 ns span gives
  // 0.01 ns, which a printed step of 0.016 ns lowers to 0.008 ns.
  if (moves(e) && e.step > 0) step = std::min(step, e.step / 2);
  // Applied last, so the point limit overrides both rules above: a 200 ns window gets no step
  // under 1 ps.
  return std::max(step, e.window / kEdgeMostPoints);
}

std::string edgefault(const printed_edge& e) {
  static constexpr char kFewFmt[] = "has only %d printed points between 20 %% and 80 %%";
  static constexpr char kMovesFmt[] = "moves by %.1f %% at twice its printed step";
  char text[96];
  if (!e.found) return "";
  // An edge that fails both tests reports only its point count.
  if (e.inside < kEdgeMinPoints)
    std::snprintf(text, sizeof text, kFewFmt, e.inside);
  else if (moves(e))
    std::snprintf(text, sizeof text, kMovesFmt, 100 * twicemove(e));
  else
    return "";
  return text;
}

std::string refineprefix(job_kind kind, corner c) { return "f" + jobprefix(kind, c); }

}  // namespace tarsel

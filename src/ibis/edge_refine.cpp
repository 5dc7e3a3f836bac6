// The edge refinement rule: see edge_refine.h.
#include "ibis/edge_refine.h"

#include <algorithm>

#include "ibis/job_kinds.h"

namespace tarsel {

double finestep(const printed_edge& e) {
  if (!e.found || e.inside >= kEdgeMinPoints || !(e.window > 0)) return 0;
  return std::max((e.t80 - e.t20) / kEdgeFinePoints, e.window / kEdgeMostPoints);
}

std::string refineprefix(job_kind kind, corner c) { return "f" + jobprefix(kind, c); }

}  // namespace tarsel

// Resolving the edge of a transient job. The [Ramp] and V-T decks print at
// a fixed fraction of their window (a hundredth, a thousandth), which is
// also the bound of the simulator's own step: a fast edge in a long window
// (0.17 ns in 200 ns) has two to four printed points between 20 % and 80 %
// of its swing, and its rows are off by up to a third. A job whose printed
// edge has fewer than kEdgeMinPoints points inside its 20-80 % span is
// rerun with one step for printing and for the simulator, its 20-80 %
// time over kEdgeFinePoints, over the same window; its rows are taken
// from that rerun, the refinement job, named "f" + the job's name
// (fugt5.spi refines ugt5.spi). An edge already resolved runs no more.
//
// Enough points are not enough when the edge has a feature shorter than
// the step (a fast last stretch, a kink): the 20-80 % time is measured
// again on every other printed point, the waveform at twice its step, and
// a difference over kEdgeTwiceMove of the span reruns the job too, at half
// its printed step when that is finer than the span over kEdgeFinePoints.
// The interpolated crossings of a smooth edge err with the square of the
// step, so the move from the printed step to half of it is about a quarter
// of that difference (2 % at twice the step: 0.5 % at half the step).
#pragma once

#include <string>

#include "base/corner.h"
#include "plan/job_kind.h"
#include "results/readers.h"

namespace tarsel {

// Fewer printed points than this inside 20-80 %: the edge is rerun finer.
inline constexpr int kEdgeMinPoints = 10;
// The 20-80 % time at twice the printed step differs from the one at the
// step by more than this fraction of it: the edge is rerun finer.
inline constexpr double kEdgeTwiceMove = 0.02;
// The refinement's step: the 20-80 % time found over this many steps.
inline constexpr int kEdgeFinePoints = 30;
// The refinement prints at most this many points over its window (the
// step's floor, for an edge that passed both levels within one printed
// step).
inline constexpr double kEdgeMostPoints = 2e5;

// The step (s) of the refinement of a job whose printed edge is e; 0 when
// the edge is resolved, or when no edge was found (the job's own rows
// stand, and its reader has told what it found).
double finestep(const printed_edge& e);

// The 20-80 % time on every other point against the one on every point,
// as a fraction of the latter; 0 when either is not known.
double twicemove(const printed_edge& e);

// Why the edge e is under-resolved, for a message after "whose edge ":
// "has only 2 printed points between 20 % and 80 %" or "moves by 6.1 % at
// twice its printed step"; "" when it is resolved.
std::string edgefault(const printed_edge& e);

// The job-name prefix of the refinement of a kind's job at a corner:
// "f" + jobprefix ("fugt", "frdn").
std::string refineprefix(job_kind kind, corner c);

}  // namespace tarsel

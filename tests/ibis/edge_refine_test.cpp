// The edge refinement rule: which printed edges are rerun, at what step,
// and the names of the refinement jobs.
#include <gtest/gtest.h>

#include "ibis/edge_refine.h"

using namespace tarsel;

namespace {

TEST(EdgeRefine, UnderResolvedEdgesGetAStepOfTheirSpanOver30) {
  struct row {
    const char* what;
    printed_edge e;
    double step;
  };
  const row rows[] = {
      {"two points in a 0.09 ns edge of 200 ns", {true, 0.4789e-9, 0.5690e-9, 2, 200e-9},
       0.0901e-9 / 30},
      {"nine points: still refined", {true, 1e-9, 2e-9, 9, 10e-9}, 1e-9 / 30},
      {"ten points: resolved", {true, 1e-9, 2e-9, 10, 10e-9}, 0},
      {"no edge found: the job's own rows stand", {false, 0, 0, 0, 200e-9}, 0},
      {"an edge within one step: never finer than the window over 200 000",
       {true, 1e-9, 1e-9 + 1e-16, 0, 200e-9}, 200e-9 / 2e5},
      // Enough points, but the span moves at twice the step: rerun at the
      // span over 30, or at half the printed step when that is finer.
      {"ten points, 1.9 % at twice the step: resolved",
       {true, 1e-9, 2e-9, 10, 10e-9, 0.1e-9, 1.019e-9}, 0},
      {"ten points, 2.1 % shorter at twice the step: refined",
       {true, 1e-9, 2e-9, 10, 10e-9, 0.1e-9, 0.979e-9}, 1e-9 / 30},
      {"ten points, 4.8 % at twice the step: the span over 30",
       {true, 6e-9, 16.5e-9, 10, 20e-9, 1e-9, 11e-9}, 10.5e-9 / 30},
      {"forty points, 5 % at twice the step: half the printed step",
       {true, 1e-9, 2e-9, 40, 10e-9, 0.025e-9, 0.95e-9}, 0.0125e-9},
      {"span at twice the step not found: the count alone decides",
       {true, 1e-9, 2e-9, 12, 10e-9, 0.1e-9, 0}, 0},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.what);
    EXPECT_NEAR(finestep(r.e), r.step, r.step * 1e-9);
  }
}

TEST(EdgeRefine, TheFaultNamesWhatIsMissing) {
  EXPECT_EQ(edgefault({true, 1e-9, 2e-9, 2, 200e-9}),
            "has only 2 printed points between 20 % and 80 %");
  EXPECT_EQ(edgefault({true, 6e-9, 16.5e-9, 10, 20e-9, 1e-9, 11e-9}),
            "moves by 4.8 % at twice its printed step");
  EXPECT_EQ(edgefault({true, 1e-9, 2e-9, 10, 10e-9, 0.1e-9, 1.01e-9}), "");
}

TEST(EdgeRefine, RefinementNamesPutAnFBeforeTheJobs) {
  EXPECT_EQ(refineprefix(job_kind::vt_rise_ground, corner::typ), "fugt");
  EXPECT_EQ(refineprefix(job_kind::vt_fall_supply, corner::min), "fdsn");
  EXPECT_EQ(refineprefix(job_kind::ramp_rise, corner::max), "frux");
}

}  // namespace

// The time limit of a check job: the user's when given, else the check's
// own, which no working check job reaches however loaded the machine is
// (the run before the check taking a few seconds or a minute).
#include <gtest/gtest.h>

#include "self_check/check_run.h"

using namespace tarsel;

TEST(CheckJobLimit, TheUsersLimitElseTheChecksOwn) {
  struct {
    double user, before, limit;
  } cases[] = {
      {1, 0.5, 1},            // --job-timeout 1: even below what the run took
      {900, 200, 900},        // the user's, though the check's own would be longer
      {0, 0.2, 600},          // a small cell: the shortest limit, whatever the load
      {0, 3, 600},            // the same cell on a loaded machine: the same limit
      {0, 100, 2000},         // a cell whose tables took 100 s
      {-1, 100, 2000},        // no user limit given as a negative
  };
  for (const auto& c : cases)
    EXPECT_DOUBLE_EQ(checkjoblimit(c.user, c.before), c.limit) << c.user << " " << c.before;
}

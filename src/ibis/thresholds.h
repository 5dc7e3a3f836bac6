// Measured Vinh and Vinl: the pad voltage at which the receiver's output
// crosses the middle of its swing on each sweep, the model's values from
// the corners' thresholds, the lines written with the comment under them,
// and the comparison with a Vinh or Vinl line the deck gives.
#pragma once

#include <cstdio>
#include <optional>
#include <utility>
#include <vector>

#include "base/corner.h"
#include "exec/job_state.h"
#include "pins/pin_entry.h"
#include "plan/job_kind.h"

namespace tarsel {

struct job_kind_row;
struct model_build;

// The swept pad voltage at which the printed output first crosses the
// middle of its levels at the two ends of the sweep, interpolated between
// the points either side; not present when the output moves less than
// kLeastSwing between the ends (the receiver does not switch in the sweep).
constexpr double kLeastSwing = 0.1;  // V
std::optional<double> crossing(const std::vector<std::pair<double, double>>& points);

// The thresholds of one model: per corner, the rising one (sweep up) and
// the falling one (sweep down), where found.
struct threshold_values {
  per_corner<std::optional<double>> rising, falling;
};

// The margin added above the highest rising threshold and below the lowest
// falling one: 2 % of the typical supply.
constexpr double kThresholdMargin = 0.02;

// Vinh and Vinl from the corners' thresholds: the highest rising threshold
// plus the margin, the lowest falling one minus it. Not present when the
// typical corner lacks either threshold.
struct measured_vin {
  double vinh, vinl;
};
std::optional<measured_vin> measuredvin(const threshold_values& v, double supply);

// The reader of the two threshold kinds: the crossing into the model's
// values (m.thresholds), a warning when the output does not switch, or
// the job aborted.
void readthresholdjob(const job_files& job, const job_kind_row& row, corner c, int& aborted,
                      model_build& m);

// The model's Vinh and Vinl lines: the deck's texts where it gives them
// (warned of when more than 10 % of the supply from the measured value),
// the measured values where it does not, and the comment lines giving each
// corner's thresholds; the deck's lines alone for a model not measured.
void vinlines(FILE* out, const pin_entry& model_pin, const model_build& m);

}  // namespace tarsel

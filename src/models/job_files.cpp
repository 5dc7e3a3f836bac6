// The job file names of the run: see job_files.h.
#include "models/job_files.h"

#include "pins/pin_queries.h"

std::vector<std::string> runjobfiles() {
  // The curves (GND clamp, pulldown, POWER clamp, pullup, rising and falling
  // ramp) and the corners (typical, minimum, maximum) of the prefixes.
  static constexpr const char* kCurves[] = {"gc", "pd", "pc", "pu", "ru", "rd"};
  static constexpr char kCorners[] = {'t', 'n', 'x'};
  static constexpr const char* kExtensions[] = {".spi", ".out", ".msg"};
  std::vector<std::string> names;
  for (const auto& p : pinstate.pins) {
    if (p.model_type < kInput || p.model_type > kOpenDrain) continue;
    for (const char* curve : kCurves)
      for (char corner : kCorners)
        for (const char* ext : kExtensions)
          names.push_back(curve + std::string(1, corner) + p.pin + ext);
  }
  return names;
}

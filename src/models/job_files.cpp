// The job file names of the run: see job_files.h.
#include "models/job_files.h"

#include "base/settings.h"
#include "pins/pin_queries.h"

std::vector<std::string> runjobfiles() {
  // The curves (GND clamp, pulldown, POWER clamp, pullup, rising and falling
  // ramp) and the corners (typical, minimum, maximum) of the prefixes.
  static constexpr const char* kCurves[] = {"gc", "pd", "pc", "pu", "ru", "rd"};
  // IBIS 2.1: the V-T table edges (rising or falling, load to ground or to
  // the supply), see waveforms.cpp.
  static constexpr const char* kWaveCurves[] = {"ug", "us", "dg", "ds"};
  static constexpr char kCorners[] = {'t', 'n', 'x'};
  static constexpr const char* kExtensions[] = {".spi", ".out", ".msg"};
  std::vector<std::string> names;
  for (const auto& p : pinstate.pins) {
    if (p.model_type < kInput || p.model_type > kOpenDrain) continue;
    auto add = [&](const char* curve) {
      for (char corner : kCorners)
        for (const char* ext : kExtensions)
          names.push_back(curve + std::string(1, corner) + p.pin + ext);
    };
    for (const char* curve : kCurves) add(curve);
    if (settings.ibis == ibis_version::v2_1)
      for (const char* curve : kWaveCurves) add(curve);
  }
  return names;
}

// The job file names of the run: see job_files.h.
#include "models/job_files.h"

#include "base/settings.h"
#include "models/ac_decks.h"
#include "models/c_comp.h"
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
    // A measured C_comp: the AC jobs (c0t ... h4x), see ac_decks.h.
    if (ccompsource(p) != c_comp_source::as_given)
      for (const ac_job& job : acjobs(p.model_type))
        for (const char* ext : kExtensions) names.push_back(job.prefix + p.pin + ext);
  }
  return names;
}

// The transient output reader.
//
// getrampdata reads one transient job's printed waveform of the model pin
// into rows 0 (time) and 1 (voltage) of the reads' sweep_data, and finds
// where it passes 20 % and 80 % of its total change; the [Ramp] writer
// turns those levels and times into dV/dt. getwavedata reads the jobs of
// the IBIS 2.1 V-T tables the same way and keeps the whole waveform.
#include <algorithm>
#include <cmath>
#include <cstdio>

#include "exec/job_state.h"
#include "results/model_state.h"
#include "results/output_reader.h"
#include "results/readers.h"

namespace tarsel {

namespace {

// Levels and times of one waveform's 20 % and 80 % passages.
struct crossings {
  ramp_result levels;
  bool found20 = false;
  bool found80 = false;
};

// Time at which the segment from sample i to sample j passes level, when
// it does so in the edge's direction (strictly), or when sample i sits on
// it. Tests every segment: a waveform that rings through a level is
// measured at its last passage.
void crossing(const sweep_buffer& w, std::size_t i, std::size_t j, bool rising, double level,
              double& time, bool& found) {
  const double t0 = w.get(0, i), v0 = w.get(1, i);
  const double t1 = w.get(0, j), v1 = w.get(1, j);
  if (v0 == level) {
    time = t0;
    found = true;
  }
  const bool passes = rising ? (v0 < level && level < v1) : (v0 > level && level > v1);
  if (passes) {
    const double slope = (v1 - v0) / (t1 - t0);
    time = t0 + (level - v0) / slope;
    found = true;
  }
}

// The 20 % and 80 % passages of the first n points of the waveform w, or
// of every stride-th of them (the last point always among them, so the
// levels are the same).
crossings findcrossings(const sweep_buffer& w, std::size_t n, bool rising,
                        std::size_t stride = 1) {
  crossings c;
  const double first = w.get(1, 0);
  const double swing = w.get(1, n - 1) - first;
  c.levels.volt20 = first + 0.2 * swing;
  c.levels.volt80 = first + 0.8 * swing;
  for (std::size_t i = 0; i + 1 < n; i += stride) {
    const std::size_t j = std::min(i + stride, n - 1);
    crossing(w, i, j, rising, c.levels.volt20, c.levels.time20, c.found20);
    crossing(w, i, j, rising, c.levels.volt80, c.levels.time80, c.found80);
  }
  // Extreme samples can make the interpolation overflow; such a time is
  // no measurement. Nor are two times whose distance in nanoseconds, the
  // dt of the [Ramp] line, overflows (samples near -1e308 s).
  if (!std::isfinite(c.levels.time20)) c.found20 = false;
  if (!std::isfinite(c.levels.time80)) c.found80 = false;
  if (!std::isfinite((c.levels.time80 - c.levels.time20) * 1e9)) c.found20 = c.found80 = false;
  return c;
}

// The share of its swing (from its first point to its last) the waveform
// of n points moves over the last tenth of its run: from its last point at
// or before nine tenths of the run to its last point; 0 when it has no
// swing or no point before its last.
double endmove(const sweep_buffer& w, std::size_t n) {
  const double end = w.get(0, n - 1);
  const double swing = w.get(1, n - 1) - w.get(1, 0);
  std::size_t i = n - 1;
  while (i > 0 && w.get(0, i) > 0.9 * end) --i;
  if (i + 1 >= n || !(swing != 0) || !std::isfinite(swing)) return 0;
  const double moved = std::fabs((w.get(1, n - 1) - w.get(1, i)) / swing);
  return std::isfinite(moved) ? moved : 0;
}

crossings measure(const job_files& job, const model_state& reads, std::size_t n, bool rising,
                  bool first) {
  const sweep_buffer& w = reads.sweep_data;
  const double swing = w.get(1, n - 1) - w.get(1, 0);
  const pin_entry* p = reads.power_pin;
  const double supply = p ? static_cast<double>(p->vpwr_typ) : 0.0;
  static constexpr char kSwingFmt[] = "tarsel: Warning: RAMP swing only %6.2f V.\n";
  static constexpr char kSeeFmt[] = "tarsel: See output file %s.\n";
  if (first && std::fabs(swing) < supply / 2) {
    std::fprintf(stderr, kSwingFmt, swing);
    std::fprintf(stderr, kSeeFmt, job.spice_out.c_str());
  }
  return findcrossings(w, n, rising);
}

// Reads the job's waveform into rows 0 and 1 of sweep_data; returns the
// number of points. An empty waveform counts as a failed reading.
std::size_t readwaveform(const job_files& job, int& aborted, model_state& m) {
  std::size_t n = 0;
  auto store = [&](double t, double v) {
    m.sweep_data.set(0, n, t);
    m.sweep_data.set(1, n, v);
    ++n;
  };
  m.wave_points = 0;
  if (readjoboutput(job, table_kind::waveform, store)) aborted = 1;
  if (n == 0) aborted = 1;
  m.wave_points = n;
  return n;
}

constexpr char kAbortedFmt[] = "tarsel: SPICE job %s aborted.  Output in %s.\n";

}  // namespace

void getrampdata(const job_files& job, int& aborted, corner c, bool rising,
                 per_corner<ramp_result>& into, model_state& reads, bool first) {
  // An empty waveform has no levels to measure; it is left as a failed
  // reading, with the corner's record untouched.
  const std::size_t n = readwaveform(job, aborted, reads);
  if (!aborted) {
    const crossings found = measure(job, reads, n, rising, first);
    if (!found.found20 || !found.found80) aborted = 1;
    // Written even for a level without a crossing; the NA rule keeps such
    // a record out of the IBIS file.
    into[c] = found.levels;
  }

  static constexpr char kNote[] =
      "tarsel: Please Note: [Ramp] table will not meet IBIS specification.\n";
  if (aborted) {
    std::fprintf(stderr, kAbortedFmt, job.spice_in.c_str(), job.spice_out.c_str());
    if (c == corner::typ && first) std::fputs(kNote, stderr);
    showsimulatorlines(job, reads.simulator_lines);
  }
}

void getwavedata(const job_files& job, int& aborted, vt_wave& kept, double time_limit,
                 double volt_limit, model_state& reads) {
  static constexpr char kBeyondFmt[] =
      "tarsel: SPICE job %s printed %s %g at point %zu, beyond the %g a waveform table holds; "
      "the job is read as failed.\n";
  const model_state& m = reads;
  const std::size_t n = readwaveform(job, aborted, reads);
  for (std::size_t i = 0; i < n && !aborted; ++i) {
    const double t = m.sweep_data.get(0, i), v = m.sweep_data.get(1, i);
    const bool late = !(std::fabs(t) <= time_limit);
    if (!late && std::fabs(v) <= volt_limit) continue;
    std::fprintf(stderr, kBeyondFmt, job.spice_in.c_str(), late ? "time" : "voltage",
                 late ? t : v, i + 1, late ? time_limit : volt_limit);
    aborted = 1;
  }
  kept.present = aborted == 0;
  kept.samples.clear();
  if (aborted) {
    std::fprintf(stderr, kAbortedFmt, job.spice_in.c_str(), job.spice_out.c_str());
    showsimulatorlines(job, reads.simulator_lines);
    return;
  }
  kept.samples.reserve(n);
  for (std::size_t i = 0; i < n; ++i)
    kept.samples.push_back({m.sweep_data.get(0, i), m.sweep_data.get(1, i)});
}

printed_edge printededge(const model_state& reads, bool rising) {
  const std::size_t n = reads.wave_points;
  printed_edge e;
  if (n < 2) return e;
  const sweep_buffer& w = reads.sweep_data;
  const crossings c = findcrossings(w, n, rising);
  e.window = w.get(0, n - 1);
  if (!c.found20 || !c.found80) return e;
  // A waveform that does not switch has no edge to resolve: no step, or
  // one under kLeastEdge of the supply (its [Ramp] value is NA).
  const pin_entry* p = reads.power_pin;
  const double supply = p ? std::fabs(static_cast<double>(p->vpwr_typ)) : 0.0;
  const double dv = std::fabs(c.levels.volt80 - c.levels.volt20);
  if (!(dv > 0) || dv < kLeastEdge * supply) return e;
  e.t20 = std::min(c.levels.time20, c.levels.time80);
  e.t80 = std::max(c.levels.time20, c.levels.time80);
  if (!(e.t80 > e.t20)) return e;
  e.found = true;
  for (std::size_t i = 0; i < n; ++i) {
    const double t = w.get(0, i);
    if (t > e.t20 && t < e.t80) ++e.inside;
    // the printed steps the span takes in
    if (i + 1 < n && w.get(0, i + 1) > e.t20 && t < e.t80)
      e.step = std::max(e.step, w.get(0, i + 1) - t);
  }
  e.end_move = endmove(w, n);
  const crossings half = findcrossings(w, n, rising, 2);
  if (half.found20 && half.found80)
    e.span_at_twice = std::fabs(half.levels.time80 - half.levels.time20);
  return e;
}

}  // namespace tarsel

// The DC sweep output reader: reads one DC job's printed sweep of I(VOUTTSL)
// (readdcsweep) into a model's DC results, checks the minimum and maximum
// runs of a curve against its typical run, and keeps a copy of the clamp
// curves for the table writers. The four simulators' grammars are in output_reader.cpp.
//
// Each row of a sweep holds the same sweep points at the same index; a
// simulator that prints more than the 152 points a row starts with makes
// the rows grow, so every point is kept.
#include <cstdio>

#include "exec/job_state.h"
#include "results/model_state.h"
#include "results/output_reader.h"
#include "results/readers.h"

namespace tarsel {

namespace {

// Copies the current run's row (and, for the typical run, the voltages) into
// a clamp buffer, so that later sweeps may overwrite sweep_data.
void saveclamp(const dc_results& m, sweep_buffer& clamp, int& clamp_points, int row,
               bool first_run) {
  const sweep_buffer& sweep = m.sweep_data;
  for (int i = 0; i < m.sweep_points; ++i) {
    const auto k = static_cast<std::size_t>(i);
    clamp.set(row, k, sweep.get(row, k));
    if (first_run) clamp.set(0, k, sweep.get(0, k));
  }
  if (first_run) clamp_points = m.sweep_points;
}

}  // namespace

dc_read readdcsweep(const job_files& job, std::size_t max_points) {
  dc_read r;
  auto store = [&r](double v, double current) { r.points.emplace_back(v, current); };
  r.aborted = readjoboutput(job, table_kind::dc_sweep, store, max_points) != 0;
  return r;
}

void getspicedata(const job_files& job, int& aborted, corner c, bool first_run, bool from_supply,
                  double reference, clamp_copy keep, dc_results& m, model_state& reads,
                  std::size_t max_points) {
  const int row = cornercolumn(c);
  if (first_run) m.sweep_points = 0;

  const dc_read read = readdcsweep(job, max_points);
  if (read.aborted) aborted = 1;
  int points = 0;  // this run's points, for the comparison with the typical run
  std::size_t i = 0;
  for (const auto& [v, current] : read.points) {
    if (first_run) {
      m.sweep_data.set(0, i, from_supply ? reference - v : v - reference);
      ++m.sweep_points;
    } else {
      ++points;
    }
    // The simulator prints the current from the pin through VOUTTSL to
    // ground; IBIS wants the current into the pin.
    m.sweep_data.set(row, i, -current);
    ++i;
  }

  static constexpr char kCountFmt1[] =
      "tarsel: SPICE job %s has different number of output points than the \n";
  static constexpr char kCountFmt2[] =
      "tarsel: corresponding TYP simulation.  Considered aborted but may have worked...\n";
  static constexpr char kCountFmt3[] =
      "tarsel: See output file %s for more information.\n";
  if (aborted) {
    reportaborted(job, reads.simulator_lines);
    return;
  }
  if (!first_run && points != m.sweep_points) {
    std::fprintf(stderr, kCountFmt1, job.spice_in.c_str());
    std::fputs(kCountFmt2, stderr);
    std::fprintf(stderr, kCountFmt3, job.spice_out.c_str());
    aborted = 1;
    return;
  }
  if (keep == clamp_copy::gnd_clamp) saveclamp(m, m.gnd_clamp_data, m.gnd_clamp_points, row, first_run);
  if (keep == clamp_copy::power_clamp) saveclamp(m, m.power_clamp_data, m.power_clamp_points, row, first_run);
}

}  // namespace tarsel

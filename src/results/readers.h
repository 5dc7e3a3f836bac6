// Readers of the simulators' printed output: DC sweeps and transient
// waveforms, in the four simulators' forms.
#pragma once

#include <cstddef>

#include "base/corner.h"
#include "exec/job_state.h"
#include "pins/pin_entry.h"
#include "results/model_state.h"

namespace tarsel {

// Reads a job's DC sweep: every point printed, and whether the
// job failed, also when it printed more than max_points points (0: no
// bound) or a value beyond the reader's limits. Writes nothing else.
dc_read readdcsweep(const job_files& job, std::size_t max_points = 0);

// Reads a job's DC sweep (readdcsweep) into the corner's row of
// into.sweep_data, checks the minimum and maximum runs against the typical
// one and keeps a copy of a clamp sweep for its table (keep); see
// dc_reader.cpp. The typical run (first_run) sets the sweep's voltages
// relative to the table's typical reference: measured down from it when
// from_supply (reference minus pad), else up from it. Sets aborted to 1
// when the job failed.
enum class clamp_copy { none, gnd_clamp, power_clamp };
void getspicedata(const job_files& job, int& aborted, corner c, bool first_run, bool from_supply,
                  double reference, clamp_copy keep, dc_results& into, model_state& reads,
                  std::size_t max_points = 0);

// Reads a job's waveform into reads and records its 20 %/80 % crossings
// in the corner's record of into (a model's [Ramp] results).
// first: the edge's first reading, which warns of a swing under half the
// supply or an edge still moving as the run ends and, for a failed typical
// job, that the [Ramp] section will lack it; a refinement's reading repeats
// none of these (it runs the same edge over the same window, and a failed
// refinement leaves the coarse job's record).
void getrampdata(const job_files& job, int& aborted, corner c, bool rising,
                 per_corner<ramp_result>& into, model_state& reads, bool first = true);

// Reads one job of a V-T table (IBIS 2.1) in the grammar of getrampdata:
// the whole waveform goes into kept, which is not present when the reading
// failed or found no point (aborted set to 1, the job reported aborted).
// No 20 %/80 % crossings are looked for. A sample whose time lies beyond
// time_limit or whose voltage lies beyond volt_limit (what the table can
// hold) also fails the job, with a message.
void getwavedata(const job_files& job, int& aborted, vt_wave& kept, double time_limit,
                 double volt_limit, model_state& reads);

// A step from 20 % to 80 % of an edge under this fraction of the supply
// is no edge: the driver did not switch ([Ramp] writes NA, no refinement
// runs).
inline constexpr double kLeastEdge = 0.01;

// The edge of the transient waveform read last into reads (getrampdata,
// getwavedata):
// where it passes 20 % and 80 % of its total change, as [Ramp] measures
// it, how many printed points lie strictly between those times, and the
// same span measured on every other printed point (the waveform at twice
// its step).
struct printed_edge {
  bool found = false;  // both levels passed, one after the other, in a swing
  double t20 = 0, t80 = 0;  // s
  int inside = 0;      // printed points inside the 20-80 % span
  double window = 0;   // the last printed time (s)
  double step = 0;     // the longest printed step within the span (s)
  double span_at_twice = 0;  // the 20-80 % time on every other point (s); 0: not found
};
printed_edge printededge(const model_state& reads, bool rising);

}  // namespace tarsel

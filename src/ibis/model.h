// The model driver: one [Model] section per model name.
#pragma once

#include <sys/types.h>

#include <array>
#include <cstdio>
#include <string>
#include <vector>

#include "base/corner.h"
#include "plan/deck_state.h"
#include "results/model_state.h"

#include "ibis/c_comp.h"
#include "ibis/thresholds.h"
#include "ibis/job_kinds.h"
#include "pins/pin_entry.h"

namespace tarsel {

// Run totals, for the closing summary and the exit status. Reset with
// `totals = run_totals{};`.
struct run_totals {
  int models_written = 0;
  int jobs_aborted = 0;  // jobs whose reader reported them aborted
  int typ_aborted = 0;   // of those, typical-corner jobs: the file lacks typical data
  int typ_na = 0;        // typical values written as NA (a value that is no number)
  int typ_empty = 0;     // typical driver tables whose current is zero at every point
  int typ_ccomp = 0;     // measured C_comp lines without a typical value (no AC job gave one)
  int check_aborted = 0; // self-check jobs that failed (--check), counted apart from the above
  int refine_aborted = 0; // edge refinement jobs that failed (their coarse rows kept), apart too
};
extern run_totals totals;

// The model being built: its frame, the abort flags of its jobs, what its
// readers read and what its table writers made. makemodel holds one per
// model, from nothing, and passes it down to the rows' readers and writers.
struct model_build : model_frame {
  int gnd_clamp_present = 0;    // the [GND_clamp] table was written
  int power_clamp_present = 0;  // the [POWER_clamp] table was written

  // ---- abort flags of each curve's corners
  per_corner<int> gnd_clamp_aborted;
  per_corner<int> pulldown_aborted;
  per_corner<int> power_clamp_aborted;
  per_corner<int> pullup_aborted;
  // one per corner, shared by both edges: each falling job clears and
  // refills the flag its rising job left
  per_corner<int> ramp_aborted;
  per_corner<int> vt_aborted;  // of the V-T table being made
  // one per corner, shared by the AC jobs of a measured C_comp: each job
  // clears and sets it; c_comp keeps which corners had a failed job
  per_corner<int> ac_aborted;
  // one per corner, shared by the threshold sweeps up and down
  per_corner<int> threshold_aborted;

  // ---- a measured C_comp: the AC jobs' values, and the model's name for
  // their warnings
  c_comp_values c_comp;
  std::string model_name;
  // ---- measured Vinh and Vinl: the receiver's output node and the
  // thresholds its sweeps found
  std::string receiver_node;
  threshold_values thresholds;

  // ---- what its DC jobs read, for the I-V tables, and the 20 %/80 %
  // levels and times of its last transient job of each corner
  dc_results dc;
  per_corner<ramp_result> ramp_results;
  // IBIS 2.1: the waveform of each corner's job of the V-T table being made
  // (a failed job's corner is not present)
  per_corner<vt_wave> waves;

  // ---- the I-V table being assembled: voltage, typ, min, max
  std::vector<std::array<double, 4>> iv_table;

  // ---- the readers' own state while they read its jobs
  model_state reads;
};

// What a model's frame lacks, in the order the model driver tells it: the
// first three before the model's section starts, the last two after its
// Model_type line.
enum class frame_gap { none, ground, power, sweep_range, input, enable };

struct planned_frame {
  model_frame frame;                // as far as the pins give it
  frame_gap gap = frame_gap::none;  // the first part missing
};

// The frame of the model of model_pin (its reference pins, sweep step,
// input and enable pins), or the first part of it that is missing: the
// plan stops there, and the model driver tells it at the model's turn.
planned_frame planframe(const pin_entry& model_pin);

// Writes one [Model] section per model name, from the first pin using it,
// running the model's simulator jobs; POWER, GND and NC pins have none.
void addmodels(FILE* out);
// Runs the three corners' jobs of one kind of the model pin's model, in
// order, each read into m; writes nothing of the section.
void runkind(const pin_entry& model_pin, job_kind kind, model_build& m);
// Runs one row's jobs, with what it writes to out before and after them.
void runrow(const pin_entry& model_pin, FILE* out, const job_kind_row& row, model_build& m);
// Runs the rows of a stage (in table order) that the model pin's model
// has, each with what it writes to out before and after its jobs.
void runrows(const pin_entry& model_pin, FILE* out, job_stage stage, model_build& m);
// The pin of each model the run builds, in the run's order: one per model
// name, on its first pin, unless that pin has NoModel (which suppresses the
// model for every later pin of the name too).
// A pin with settings stands aside for its settings' model pins, in order.
std::vector<const pin_entry*> modelpins();
// Where the netlist starts in the run's first deck (the first model's
// first job), 0 when the run builds no model.
off_t firstnetlistoffset();

}  // namespace tarsel

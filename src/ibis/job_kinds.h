// The table of curves: one row per kind of simulator job a model may have,
// in the order a model runs them (the AC stage's rows first, then the
// tables'). Each row holds every fact of its kind: the job-name prefix, the
// buffer types (and IBIS versions) that have it, its stage, what its deck
// body is told (the edge and load of a transient kind), how its deck body
// is written, which reader reads it with what (a DC sweep's reference and
// the clamp table that keeps a copy), the abort flag its jobs raise, and
// what it writes of the [Model] section before and after its three
// corners. The plan, the model driver, the job count and the run's list of
// job file names all read it from here.
#pragma once

#include <cstdio>
#include <span>
#include <string>
#include <vector>

#include "base/corner.h"
#include "base/settings.h"
#include "exec/job_state.h"
#include "pins/pin_entry.h"
#include "plan/job_kind.h"
#include "results/readers.h"

namespace tarsel {

struct model_frame;
struct model_build;

// Where a model runs a kind, in this order: the threshold jobs of a
// measured Vinh and Vinl (their lines open the model), the AC jobs of a
// measured C_comp (its line comes before every table), the jobs of the
// tables.
enum class job_stage { thresholds, ac, tables };

// Bits of the buffer types (model_type) that have a kind of job.
constexpr unsigned typebit(buffer_type type) { return 1u << static_cast<int>(type); }

// One row of the table: the kind and what its deck body is told of it
// (deck_facts), then the rest.
struct job_kind_row : deck_facts {
  const char* prefix;          // two letters; the corner's letter (t, n, x) follows
  unsigned types;              // typebit of every buffer type that has it
  bool ibis21;                 // only in an IBIS 2.1 file
  job_stage stage;
  const char* deck_fail_fmt;   // message when its deck cannot be created (one %s)
  // Writes the deck body (sources, analysis, print line) of one corner.
  void (*body)(FILE* deck, const model_frame& f, const pin_entry& model_pin,
               const deck_facts& kind, corner c);
  // Reads the job's printed output into the model being built (m); sets
  // aborted when the job failed.
  void (*reader)(const job_files& job, const job_kind_row& row, corner c, int& aborted,
                 model_build& m);
  // The flag of the model being built its job at a corner raises when it
  // fails.
  per_corner<int> model_build::*aborted;
  // DC kinds: the sweep's voltages measured down from the supply, and the
  // clamp table that keeps a copy of the sweep.
  bool from_supply;
  clamp_copy keep;
  // Writes to the IBIS file before the first corner's job and after the
  // last one, from the model being built (nullptr: nothing).
  void (*before)(FILE* out, const pin_entry& model_pin, const job_kind_row& row, model_build& m);
  void (*after)(FILE* out, const pin_entry& model_pin, const job_kind_row& row, model_build& m);
  // A row a model has only when its pin asks for it (a measured C_comp,
  // measured thresholds); nullptr: every model of its types.
  bool (*asked)(const pin_entry& model_pin);
  // A transient edge whose job is rerun finer when its printed edge is
  // under-resolved (ibis/edge_refine.h): the V-T rows.
  bool refined = false;
};

// Every row, in run order.
std::span<const job_kind_row> jobkinds();
const job_kind_row& jobkindrow(job_kind kind);

// Whether a model of this buffer type has the row's jobs in a file of the
// run's IBIS version; never the rows that depend on the model's pin.
bool modelhas(const job_kind_row& row, buffer_type model_type);
// The same for the model of model_pin, the AC rows included when its
// C_comp is measured (ibis/c_comp.h), the threshold rows when its Vinh and
// Vinl are (plan/threshold_decks.h).
bool modelhas(const job_kind_row& row, const pin_entry& model_pin);

// The rows the model of model_pin has (modelhas), in the order it runs
// them: stage by stage (job_stage), each stage in table order.
std::vector<const job_kind_row*> modelrows(const pin_entry& model_pin);

// The flag a job of the kind at the corner raises when it fails, in the
// model being built (the [Ramp] rows share one per corner, as do the V-T
// rows and the AC rows).
int& abortflag(model_build& m, job_kind kind, corner c);

// The corner's letter of a job name: t, n or x.
char cornerletter(corner c);
// The job-name prefix of a kind at a corner: "gct", "pdn", "rux", ...
std::string jobprefix(job_kind kind, corner c);

}  // namespace tarsel

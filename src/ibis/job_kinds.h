// The table of curves: one row per kind of simulator job a model may have,
// in the order a model runs them. Each row says the job-name prefix, the
// buffer types (and IBIS versions) that have it, how its deck body is
// written, which reader reads it and which part of the [Model] section its
// three corners' results feed. The model driver, the job count, the run's
// list of job file names and the job frame all read it from here.
#pragma once

#include <cstdio>
#include <span>
#include <string>

#include "base/corner.h"
#include "base/settings.h"
#include "pins/pin_entry.h"
#include "plan/job_kind.h"

namespace tarsel {

struct model_frame;


// Bits of the buffer types (model_type) that have a kind of job.
constexpr unsigned typebit(int model_type) { return 1u << model_type; }

// One row of the table.
struct job_kind_row {
  job_kind kind;
  const char* prefix;          // two letters; the corner's letter (t, n, x) follows
  unsigned types;              // typebit of every buffer type that has it
  bool ibis21;                 // only in an IBIS 2.1 file
  const char* deck_fail_fmt;   // message when its deck cannot be created (one %s)
  // Writes the deck body (sources, analysis, print line) of one corner.
  void (*body)(FILE* deck, const model_frame& f, const pin_entry& model_pin, job_kind kind,
               corner c);
  // Reads the job's printed output; sets aborted when the job failed.
  void (*reader)(job_kind kind, corner c, int& aborted);
  // Writes to the IBIS file before the first corner's job and after the
  // last one (nullptr: nothing).
  void (*before)(FILE* out, const pin_entry& model_pin);
  void (*after)(FILE* out, const pin_entry& model_pin);
};

// Every row, in run order.
std::span<const job_kind_row> jobkinds();
const job_kind_row& jobkindrow(job_kind kind);

// The rows a model has only when its pin asks for them: the AC rows (a
// measured C_comp) and the threshold rows (measured Vinh and Vinl).
bool pindependent(job_kind kind);

// Whether a model of this buffer type has the row's jobs in a file of the
// run's IBIS version; never the rows that depend on the model's pin.
bool modelhas(const job_kind_row& row, int model_type);
// The same for the model of model_pin, the AC rows included when its
// C_comp is measured (ibis/c_comp.h), the threshold rows when its Vinh and
// Vinl are (plan/threshold_decks.h).
bool modelhas(const job_kind_row& row, const pin_entry& model_pin);

// The flag a job of the kind at the corner raises when it fails, in
// modelstate (the [Ramp] rows share one per corner).
int& abortflag(job_kind kind, corner c);

// The corner's letter of a job name: t, n or x.
char cornerletter(corner c);
// The job-name prefix of a kind at a corner: "gct", "pdn", "rux", ...
std::string jobprefix(job_kind kind, corner c);

}  // namespace tarsel

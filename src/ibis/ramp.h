// The [Ramp] section: the reads of its six transient jobs and the dV/dt
// lines.
#pragma once

#include <cstdio>

#include "base/corner.h"
#include "pins/pin_entry.h"
#include "exec/job_state.h"
#include "plan/job_kind.h"

namespace tarsel {

struct job_kind_row;
struct model_build;

// The table's reader of the two [Ramp] kinds: getrampdata into
// m.ramp_results, raising the corner's m.ramp_aborted.
void readrampjob(const job_files& job, const job_kind_row& row, corner c, int& aborted,
                 model_build& m);

// The section around the jobs: its head before the rising jobs, the
// dV/dt_r line after them, the dV/dt_f line and the closing line after the
// falling ones.
void ramphead(FILE* out, const pin_entry& model_pin, const job_kind_row& row, model_build& m);
void risingline(FILE* out, const pin_entry& model_pin, const job_kind_row& row, model_build& m);
void fallingline(FILE* out, const pin_entry& model_pin, const job_kind_row& row, model_build& m);

// Writes the dV/dt_r (rising 1) or dV/dt_f line from m.ramp_results,
// NA in each column whose job is aborted or whose edge has no slope (a
// time that is not positive, a swing against the edge, or a swing below
// 1 % of the typical supply); a typical NA counts in
// totals.typ_na. With model given, each edge without a slope is warned of.
void ramplines(FILE* out, int rising, const model_build& m, const per_corner<int>& aborted,
               const char* model = nullptr);

}  // namespace tarsel

// The names of the job files a run may write, known once the pin list is
// read: a job's files are its prefix and its model pin's name with .spi,
// .out and .msg (plan/jobs.cpp). The run driver checks the input deck and the
// output file against them before the first job starts.
#pragma once

#include <string>
#include <vector>

namespace tarsel {

// Every job file name of the run: the prefixes of the rows of the table of
// curves (job_kinds.h) that each model the run builds has (modelhas: the
// V-T rows only in an IBIS 2.1 run, the AC rows only for a pin whose
// C_comp is measured), at each corner, with the model pin's name and the
// three extensions, and each transient row's job again with the "l" of its
// longer rerun, the "f" of its refinement and the "fl" of the longer
// rerun's refinement (edge_refine.h), which run when its edge needs them. A pin
// whose model is built from an earlier pin of its name runs no job, nor
// does a row its buffer type lacks.
std::vector<std::string> runjobfiles();

}  // namespace tarsel

// The IBIS 2.1 waveform tables of a driving model: their transient decks and
// reads, and the [Rising Waveform] and [Falling Waveform] tables into 50 ohm
// to ground and to the supply.
#pragma once

#include <cstdio>

#include "base/corner.h"
#include "exec/job_state.h"
#include "ibis/job_kinds.h"
#include "pins/pin_entry.h"

namespace tarsel {

// The table's reader and table writer of the four V-T kinds: getwavedata
// into the corner's m.waves, and after the three corners the
// table (left out, with a warning, when the typical job failed). The kinds
// run only in an IBIS 2.1 file for a model that drives its pin; an
// open-drain output only sinks, so it has the tables into a load to the
// supply alone.
void readvtjob(const job_files& job, const job_kind_row& row, corner c, int& aborted,
               model_build& m);
void vttable(FILE* out, const pin_entry& model_pin, const job_kind_row& row, model_build& m);

}  // namespace tarsel

// The model unit's run-wide state: see model_state.h.
#include "models/model_state.h"

job_state jobstate;
model_state modelstate;
run_totals totals;

void countaborted(int corner) {
  ++totals.jobs_aborted;
  if (corner == kTyp) ++totals.typ_aborted;
}

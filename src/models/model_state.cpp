// The model unit's run-wide state: see model_state.h.
#include "models/model_state.h"

job_state jobstate;
model_state modelstate;
run_totals totals;

void countaborted(corner c) {
  ++totals.jobs_aborted;
  if (c == corner::typ) ++totals.typ_aborted;
}

// The simulator runs' run-wide state: see job_state.h.
#include "exec/job_state.h"

namespace tarsel {

job_state jobstate;

}  // namespace tarsel

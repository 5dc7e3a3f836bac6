// A job's files and the run's count of simulators: see job_state.h.
#include "exec/job_state.h"

namespace tarsel {

job_state jobstate;

job_files jobfiles(const std::string& base) {
  return {base + ".spi", base + ".out", base + ".msg", false};
}

}  // namespace tarsel

// The job file names of the run: see job_files.h.
#include "ibis/job_files.h"

#include "ibis/edge_refine.h"
#include "ibis/job_kinds.h"
#include "ibis/model.h"

namespace tarsel {

std::vector<std::string> runjobfiles() {
  static constexpr const char* kExtensions[] = {".spi", ".out", ".msg"};
  std::vector<std::string> names;
  for (const pin_entry* p : modelpins())
    for (const job_kind_row* row : modelrows(*p))
      for (const corner c : kCorners)
        for (const char* ext : kExtensions) {
          names.push_back(jobprefix(row->kind, c) + p->pin + ext);
          // the refinement its edge may need
          if (row->refined) names.push_back(refineprefix(row->kind, c) + p->pin + ext);
        }
  return names;
}

}  // namespace tarsel

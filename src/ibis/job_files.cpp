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
          // the longer rerun and the refinements its edge may need
          if (!row->refined) continue;
          names.push_back(edgeprefix(row->kind, c, true) + p->pin + ext);
          for (const bool longer : {false, true})
            names.push_back(refineprefix(row->kind, c, longer) + p->pin + ext);
        }
  return names;
}

}  // namespace tarsel

// The job file names of the run: see job_files.h.
#include "ibis/job_files.h"

#include "base/settings.h"
#include "ibis/c_comp.h"
#include "ibis/job_kinds.h"
#include "plan/ac_decks.h"
#include "plan/threshold_decks.h"
#include "pins/pin_queries.h"
#include "pins/pin_settings.h"

namespace tarsel {

std::vector<std::string> runjobfiles() {
  static constexpr const char* kExtensions[] = {".spi", ".out", ".msg"};
  std::vector<std::string> names;
  for (const auto& pin : pinstate.pins) {
    if (!buildsmodel(pin.model_type)) continue;
    for (const pin_entry* m : modelpins(pin)) {  // a pin with settings: each setting's
      const pin_entry& p = *m;
      for (const job_kind_row& row : jobkinds()) {
        if (row.ibis21 && decksettings.ibis < ibis_version::v2_1) continue;
        if (isackind(row.kind) && !measuresccomp(p)) continue;  // C_comp not measured
        if (isthresholdkind(row.kind) && !modelhas(row, p)) continue;  // Vinh, Vinl as given
        for (const corner c : kCorners)
          for (const char* ext : kExtensions)
            names.push_back(jobprefix(row.kind, c) + p.pin + ext);
      }
    }
  }
  return names;
}

}  // namespace tarsel

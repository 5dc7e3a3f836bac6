// The IBIS 2.1 waveform tables: see waveforms.h. A simulator that has a
// rising and a falling waveform into each of two loads (50 ohm to ground and
// 50 ohm to the supply) can tell how far the pullup and the pulldown are
// switched on at every moment of an edge. Each table holds the voltage at
// the die pad (C_comp included, no package) against the time from the start
// of the input edge.
//
// The tables have jobs of their own, which print ten times as often as the
// [Ramp] jobs: an edge of a few tenths of a nanosecond in a 10 ns run is
// otherwise seen in three or four points, and a table drawn through them
// misses the edge's 20 %-80 % time by several percent. So the [Ramp] decks,
// their outputs and their lines stay as in an IBIS 1.1 run, and a job name
// always stands for one deck under [Iterate].
#include "ibis/waveforms.h"

#include <string>

#include "base/settings.h"
#include "ibis/model.h"
#include "ibis/vt_table.h"
#include "plan/deck_state.h"
#include "results/model_state.h"
#include "results/readers.h"

namespace tarsel {

namespace {

// The load of a table: 50 ohm to 0 V, or to each corner's supply.
vt_fixture loadof(load_return load, const model_frame& m) {
  vt_fixture f;
  if (load == load_return::supply) {
    const pin_entry& power = *m.power_pin;
    f.v = {power.vpwr_typ, power.vpwr_min, power.vpwr_max};
  }
  return f;
}

}  // namespace

// A sample the table cannot hold (no edge runs for a tenth of a second,
// no pad sees 100 kV) fails the job instead of being passed over.
void readvtjob(const job_files& job, const job_kind_row&, corner c, int& aborted,
               model_build& m) {
  getwavedata(job, aborted, m.waves[c], kVtTimeLimit, kVtVoltLimit, m.reads);
}

void vttable(FILE* out, const pin_entry& model_pin, const job_kind_row& row, model_build& m) {
  static constexpr char kLeftOutFmt[] =
      "tarsel: warning: %s into 50 ohm to %s left out of model %s: its typical "
      "job %s%s.spi failed.\n";
  static constexpr char kLooseFmt[] =
      "tarsel: warning: %s into 50 ohm to %s of model %s: %d rows follow the "
      "waveform only within %.2f %% of its swing.\n";
  const char* keyword = row.rising ? "[Rising Waveform]" : "[Falling Waveform]";
  const char* load = row.load == load_return::supply ? "the supply" : "ground";
  const char* model = model_pin.model_name.c_str();
  const vt_table table = vtrows(m.waves.values);
  if (!table.usable) {
    std::fprintf(stderr, kLeftOutFmt, keyword, load, model,
                 jobprefix(row.kind, corner::typ).c_str(), model_pin.pin.c_str());
    return;
  }
  if (!table.within)
    std::fprintf(stderr, kLooseFmt, keyword, load, model, kVtMaxRows, table.max_error * 100.0);
  writevttable(out, row.rising, loadof(row.load, m), table);
}

}  // namespace tarsel

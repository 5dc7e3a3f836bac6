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
#include "models/waveforms.h"

#include <string>

#include "base/settings.h"
#include "models/jobs.h"
#include "models/model_state.h"
#include "models/ramp.h"
#include "models/readers.h"
#include "models/vt_table.h"

namespace {

// One table: its edge, its load and the prefixes of its three jobs
// ("u"/"d" the edge, "g"/"s" the load to ground or to the supply, then the
// corner), in the order the tables are written.
struct table_plan {
  int rising;
  int fixture;
  const char* prefixes[3];
};
constexpr table_plan kTables[] = {
    {1, kGroundFixture, {"ugt", "ugn", "ugx"}},
    {1, kSupplyFixture, {"ust", "usn", "usx"}},
    {0, kGroundFixture, {"dgt", "dgn", "dgx"}},
    {0, kSupplyFixture, {"dst", "dsn", "dsx"}},
};
constexpr char kFail[] = "tarsel: unable to open spice deck file %s\n";

// The load of a table: 50 ohm to 0 V, or to each corner's supply.
vt_fixture loadof(int fixture) {
  vt_fixture f;
  if (fixture == kSupplyFixture) {
    const pin_entry& power = *modelstate.power_pin;
    f.v = {power.vpwr_typ, power.vpwr_min, power.vpwr_max};
  }
  return f;
}

// Writes the table from the three waveforms in modelstate.waves; leaves it
// out, with a warning, when the typical job failed.
void writetable(const pin_entry& model_pin, FILE* out, const table_plan& t) {
  static constexpr char kLeftOutFmt[] =
      "tarsel: warning: %s into 50 ohm to %s left out of model %s: its typical "
      "job %s%s.spi failed.\n";
  static constexpr char kLooseFmt[] =
      "tarsel: warning: %s into 50 ohm to %s of model %s: %d rows follow the "
      "waveform only within %.2f %% of its swing.\n";
  const char* keyword = t.rising ? "[Rising Waveform]" : "[Falling Waveform]";
  const char* load = t.fixture == kSupplyFixture ? "the supply" : "ground";
  const char* model = model_pin.model_name.c_str();
  const vt_table table = vtrows(modelstate.waves);
  if (!table.usable) {
    std::fprintf(stderr, kLeftOutFmt, keyword, load, model, t.prefixes[0],
                 model_pin.pin.c_str());
    return;
  }
  if (!table.within)
    std::fprintf(stderr, kLooseFmt, keyword, load, model, kVtMaxRows, table.max_error * 100.0);
  writevttable(out, t.rising != 0, loadof(t.fixture), table);
}

}  // namespace

void waveformsection(const pin_entry& model_pin, FILE* out) {
  if (settings.ibis != ibis_version::v2_1 || !isdriver(model_pin.model_type)) return;
  for (const table_plan& t : kTables) {
    // An open-drain output only sinks: into a load to ground it never leaves 0 V.
    if (model_pin.model_type == kOpenDrain && t.fixture == kGroundFixture) continue;
    for (int corner = kTyp; corner <= kMax; ++corner) {
      int aborted = 0;
      vt_wave& kept = modelstate.waves[corner - 1];
      job_plan frame{t.prefixes[corner - 1], kFail,
                     [&](FILE* deck) {
                       edgebody(deck, model_pin, corner, t.rising, t.fixture, edge_steps::waveform);
                     },
                     [&] { getwavedata(aborted, corner, kept); }};
      runjob(model_pin, frame, aborted);
    }
    writetable(model_pin, out, t);
  }
}

// The IBIS 2.1 waveform tables: see waveforms.h. A simulator that has one
// rising and one falling waveform into each of two loads (50 ohm to ground
// and 50 ohm to the supply) can tell how far the pullup and the pulldown are
// switched on at every moment of an edge. The [Ramp] jobs give the rising
// edge into ground and the falling edge into the supply; the "wu" and "wd"
// jobs here give the other two. Each table holds the voltage at the die pad
// (C_comp included, no package) against the time from the start of the
// input edge.
#include "models/waveforms.h"

#include <string>

#include "base/settings.h"
#include "models/jobs.h"
#include "models/model_state.h"
#include "models/ramp.h"
#include "models/readers.h"
#include "models/vt_table.h"

namespace {

// The jobs of the two edges that [Ramp] does not run, [rising][corner - 1]:
// falling into the ground load, rising into the supply load.
constexpr const char* kWavePrefixes[2][3] = {{"wdt", "wdn", "wdx"}, {"wut", "wun", "wux"}};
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

// Name of the typical job that ran an edge into a load, for the warnings.
std::string typicaldeck(const pin_entry& model_pin, int rising, int fixture) {
  const char* prefix = rampfixture(model_pin, rising) == fixture ? (rising ? "rut" : "rdt")
                                                                 : kWavePrefixes[rising][0];
  return std::string(prefix) + model_pin.pin + ".spi";
}

void writetable(const pin_entry& model_pin, FILE* out, int rising, int fixture) {
  static constexpr char kLeftOutFmt[] =
      "tarsel: warning: %s into 50 ohm to %s left out of model %s: its typical "
      "job %s failed.\n";
  static constexpr char kLooseFmt[] =
      "tarsel: warning: %s into 50 ohm to %s of model %s: %d rows follow the "
      "waveform only within %.2f %% of its swing.\n";
  const char* keyword = rising ? "[Rising Waveform]" : "[Falling Waveform]";
  const char* load = fixture == kSupplyFixture ? "the supply" : "ground";
  const vt_table table = vtrows(modelstate.waves[rising][fixture]);
  if (!table.usable) {
    std::fprintf(stderr, kLeftOutFmt, keyword, load, model_pin.model_name.c_str(),
                 typicaldeck(model_pin, rising, fixture).c_str());
    return;
  }
  if (!table.within)
    std::fprintf(stderr, kLooseFmt, keyword, load, model_pin.model_name.c_str(), kVtMaxRows,
                 table.max_error * 100.0);
  writevttable(out, rising != 0, loadof(fixture), table);
}

}  // namespace

void waveformsection(const pin_entry& model_pin, FILE* out) {
  if (settings.ibis != ibis_version::v2_1 || !isdriver(model_pin.model_type)) return;
  const bool open_drain = model_pin.model_type == kOpenDrain;

  if (!open_drain) {
    for (int rising = 1; rising >= 0; --rising) {
      const int fixture = rising ? kSupplyFixture : kGroundFixture;
      for (int corner = kTyp; corner <= kMax; ++corner) {
        int aborted = 0;
        vt_wave& kept = modelstate.waves[rising][fixture][corner - 1];
        job_plan frame{kWavePrefixes[rising][corner - 1], kFail,
                       [&](FILE* deck) { edgebody(deck, model_pin, corner, rising, fixture); },
                       [&] { getwavedata(aborted, kept); }};
        runjob(model_pin, frame, aborted);
      }
    }
  }

  for (int rising = 1; rising >= 0; --rising)
    for (int fixture = kGroundFixture; fixture <= kSupplyFixture; ++fixture)
      if (!(open_drain && fixture == kGroundFixture))
        writetable(model_pin, out, rising, fixture);
}

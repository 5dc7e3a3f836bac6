// Fuzz harness for getrampdata, the transient output reader with its 20 %
// and 80 % crossing search, and for getwavedata with the V-T table made from
// what it read, in all four simulator grammars. Input layout:
//   byte 0   bits 0-1: grammar (SPICE2, SPICE3, PSPICE, HSPICE);
//            bit 2: no .out file at all
//   byte 1   bits 0-2: corner (typ, min, max by the value modulo 3); bit 3: rising;
//            bit 4: read as a V-T table job (getwavedata, vtrows and the
//            table writer, the waveform as typical and minimum column)
//   byte 2   length of the .msg file that follows (0: no .msg file)
//   then     the .msg bytes, then the .out bytes
// A fault is a crash, a sanitizer report, a job that the reader let pass
// with a level or a time that is not a finite number (it would reach the
// dV/dt line of the IBIS file), or a V-T table over 100 rows, with times
// that do not increase, or with a line that is not well formed.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "base/fatal.h"
#include "base/settings.h"
#include "ibis/model.h"
#include "ibis/vt_table.h"
#include "fuzz_support.h"
#include "results/model_state.h"
#include "results/readers.h"
#include "pins/pin_entry.h"

using namespace tarsel;

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzz_sandbox();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  if (size < 3) return 0;
  fuzz_enter();
  uint8_t mode = 0, args = 0;
  fuzz_readerjob(data, size, "rutA", mode, args);

  const corner c = kCorners[(args & 7) % 3];
  const int rising = (args >> 3) & 1;
  const bool vt = (args >> 4) & 1;
  int aborted = 0;
  vt_wave wave;
  per_corner<ramp_result> ramps;  // a model's [Ramp] results
  fuzz_quiet_begin();
  try {
    if (vt) getwavedata(jobfiles("rutA"), aborted, wave, kVtTimeLimit, kVtVoltLimit, fuzz_reads);
    else getrampdata(jobfiles("rutA"), aborted, c, rising, ramps, fuzz_reads);
  } catch (const fatal_error&) {
  }
  fuzz_quiet_end();
  fuzz_close_leaked_fds();
  if (vt) {
    if (aborted && wave.present) fuzz_fail("failed V-T job left a waveform present", "");
    const vt_table table = vtrows({wave, wave, vt_wave{}});
    if (table.rows.size() > static_cast<std::size_t>(kVtMaxRows))
      fuzz_fail("V-T table over 100 rows", std::to_string(table.rows.size()));
    for (std::size_t i = 1; i < table.rows.size(); ++i)
      if (!(table.rows[i - 1].t < table.rows[i].t))
        fuzz_fail("V-T table times do not increase", std::to_string(i));
    char* text = nullptr;
    std::size_t length = 0;
    FILE* f = open_memstream(&text, &length);
    writevttable(f, rising != 0, vt_fixture{50, {3.3, 3.0, 3.6}}, table);
    std::fclose(f);
    const std::string written(text, length);
    std::free(text);
    for (std::size_t at = 0, end; at < written.size(); at = end + 1) {
      end = written.find('\n', at);
      if (end == std::string::npos) end = written.size();
      const std::string line = written.substr(at, end - at);
      if (line.size() > 80) fuzz_fail("V-T table line over 80 characters", line);
      if (line.find("nan") != std::string::npos || line.find("inf") != std::string::npos)
        fuzz_fail("V-T table line with nan or inf", line);
    }
    fuzz_leave();
    return 0;
  }
  if (!aborted) {
    const ramp_result& r = ramps[c];
    for (double v : {r.volt20, r.volt80, r.time20, r.time80})
      if (!std::isfinite(v)) fuzz_fail("accepted a ramp result that is not finite", std::to_string(v));
    double dv = std::fabs(r.volt80 - r.volt20), dt = (r.time80 - r.time20) * 1e9;
    if (!std::isfinite(dv) || !std::isfinite(dt))
      fuzz_fail("ramp result gives a dV/dt that is not finite", std::to_string(dv) + "/" + std::to_string(dt));
  }
  fuzz_leave();
  return 0;
}

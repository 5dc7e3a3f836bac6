// Fuzz harness for getrampdata, the transient output reader with its 20 %
// and 80 % crossing search, in all four simulator grammars. Input layout:
//   byte 0   bits 0-1: grammar (SPICE2, SPICE3, PSPICE, HSPICE);
//            bit 2: no .out file at all
//   byte 1   bits 0-2: corner 0..7 (1..3 are the real ones); bit 3: rising
//   byte 2   length of the .msg file that follows (0: no .msg file)
//   then     the .msg bytes, then the .out bytes
// A fault is a crash, a sanitizer report, or a job that the reader let pass
// with a level or a time that is not a finite number (it would reach the
// dV/dt line of the IBIS file).
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <string>

#include "base/fatal.h"
#include "base/settings.h"
#include "fuzz_support.h"
#include "models/model_state.h"
#include "models/readers.h"
#include "pins/pin_entry.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzz_sandbox();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  if (size < 3) return 0;
  fuzz_enter();
  uint8_t mode = 0, args = 0;
  fuzz_readerjob(data, size, "rutA", mode, args);

  const int corner = args & 7, rising = (args >> 3) & 1;
  int aborted = 0;
  fuzz_quiet_begin();
  try {
    getrampdata(aborted, corner, rising);
  } catch (const fatal_error&) {
  }
  fuzz_quiet_end();
  fuzz_close_leaked_fds();
  if (!aborted && corner >= 1 && corner <= 3) {
    const ramp_result& r = modelstate.ramp_results[corner - 1];
    for (double v : {r.volt20, r.volt80, r.time20, r.time80})
      if (!std::isfinite(v)) fuzz_fail("accepted a ramp result that is not finite", std::to_string(v));
    double dv = std::fabs(r.volt80 - r.volt20), dt = (r.time80 - r.time20) * 1e9;
    if (!std::isfinite(dv) || !std::isfinite(dt))
      fuzz_fail("ramp result gives a dV/dt that is not finite", std::to_string(dv) + "/" + std::to_string(dt));
  }
  fuzz_leave();
  return 0;
}

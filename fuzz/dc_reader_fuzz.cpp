// Fuzz harness for getspicedata, the DC sweep output reader, in all four
// simulator grammars. Input layout:
//   byte 0   bits 0-1: grammar (SPICE2, SPICE3, PSPICE, HSPICE);
//            bit 2: no .out file at all; bit 3: run a minimum-corner job
//            after the typical one on the same output (the point count check)
//   byte 1   bits 0-1: row 1..3 (3 for 0); bit 2: first_run;
//            bit 3: from_supply; bits 4-5: the clamp copy (2 GND, 3 POWER)
//   byte 2   length of the .msg file that follows (0: no .msg file)
//   then     the .msg bytes, then the .out bytes
// A fault is a crash, a sanitizer report, or a job that the reader let pass
// with a stored value that is not a finite number.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <string>

#include "base/fatal.h"
#include "base/settings.h"
#include "ibis/model.h"
#include "fuzz_support.h"
#include "results/model_state.h"
#include "results/readers.h"
#include "pins/pin_entry.h"

using namespace tarsel;

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzz_sandbox();
  return 0;
}

namespace {

// The DC results the reader fills, as a model's would be.
dc_results results;

void check_finite(int row, bool first_run) {
  const sweep_buffer& b = results.sweep_data;
  for (int i = 0; i < results.sweep_points; ++i) {
    double v = b.get(row, static_cast<std::size_t>(i));
    if (!std::isfinite(v)) fuzz_fail("accepted a current that is not finite", std::to_string(v));
    if (first_run && !std::isfinite(b.get(0, static_cast<std::size_t>(i))))
      fuzz_fail("accepted a voltage that is not finite", std::to_string(b.get(0, static_cast<std::size_t>(i))));
  }
}

void read_job(int row, bool first_run, bool from_supply, clamp_copy keep) {
  int aborted = 0;
  fuzz_quiet_begin();
  try {
    getspicedata(jobfiles("pdtA"), aborted, static_cast<corner>(row - 1), first_run, from_supply,
                 from_supply && fuzz_reads.power_pin ? fuzz_reads.power_pin->vpwr_typ : 0.0, keep,
                 results, fuzz_reads);
  } catch (const fatal_error&) {
    // a reader never ends the run, but a fatal error is not a memory fault
  }
  fuzz_quiet_end();
  fuzz_close_leaked_fds();
  if (!aborted) check_finite(row, first_run);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  if (size < 3) return 0;
  fuzz_enter();
  uint8_t mode = 0, args = 0;
  fuzz_readerjob(data, size, "pdtA", mode, args);

  int row = args & 3;
  if (row == 0) row = 3;
  const bool first_run = (args >> 2) & 1, from_supply = (args >> 3) & 1;
  // bits 4-5: 2 keeps a GND clamp copy, 3 a POWER clamp copy, else none
  const int copy = (args >> 4) & 3;
  const clamp_copy keep =
      copy == 2 ? clamp_copy::gnd_clamp : copy == 3 ? clamp_copy::power_clamp : clamp_copy::none;
  read_job(row, first_run, from_supply, keep);
  if (mode & 8) read_job(2, false, from_supply, keep);
  fuzz_leave();
  return 0;
}

// Fuzz harness for the input deck reader: the header and keyword sections,
// the pin list with its per-pin keyword lines, and the netlist copy. The
// input bytes are the deck; the whole run goes through tarsel_main, with an
// empty search path so every simulator job aborts at once (the deck writers
// and the table writers still run on what the reader accepted).
//
// A fatal error (exit status -1) is an expected outcome, and so is status 1:
// a completed run whose file lacks typical data (here every job aborts). A
// crash, a sanitizer report, a completed run whose IBIS file lacks its [End]
// line, a line of tarsel's own longer than 80 characters, or an IBIS number
// printed as nan or inf is a fault.
#include <cstddef>
#include <cstdint>
#include <string>

#include "base/fatal.h"
#include "fuzz_support.h"
#include "run/run.h"

using namespace tarsel;

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzz_sandbox();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  fuzz_enter();
  fuzz_writefile("deck.in", data, size);

  char arg0[] = "tarsel", arg1[] = "deck.in", arg2[] = "out.ibs";
  char* argv[] = {arg0, arg1, arg2, nullptr};
  int status;
  fuzz_quiet_begin();
  try {
    status = tarsel_main(3, argv);
  } catch (const fatal_error&) {
    status = -1;
  }
  fuzz_quiet_end();
  fuzz_close_leaked_fds();

  std::string ibis = fuzz_readfile("out.ibs");
  if (status != 0 && status != 1 && status != -1)
    fuzz_fail("exit status neither 0, 1 nor -1", std::to_string(status));
  if (status >= 0 && (ibis.size() < 6 || ibis.compare(ibis.size() - 6, 6, "[End]\n") != 0))
    fuzz_fail("completed run without [End]", ibis.substr(ibis.size() > 200 ? ibis.size() - 200 : 0));
  std::string bad = fuzz_ibis_fault(ibis);
  if (!bad.empty()) fuzz_fail("IBIS file not well formed", bad);
  fuzz_leave();
  return 0;
}

// Fuzz harness for the IBIS rules: the input is the text of an IBIS file,
// judged as tarsel judges every file it writes (the self-check's reader,
// the scan of the other lines, every rule of the table, the verdict table).
// The reader may refuse the text (a fatal error); anything it reads the
// rules must judge. A fault is a crash, a sanitizer report, a finding that
// names no rule of the table, or one whose text says nan or inf where the
// input never does (a name of the file may).
#include <cstddef>
#include <cstdint>
#include <string>

#include "base/fatal.h"
#include "fuzz_support.h"
#include "rules/ibis_rules.h"

using namespace tarsel;

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzz_sandbox();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  fuzz_enter();
  const std::string text(reinterpret_cast<const char*>(data), size);
  std::vector<rule_finding> found;
  bool read = false;
  fuzz_quiet_begin();
  try {
    found = runrules(text, "fuzz.ibs");
    const chk_rule_results res = ruleresults(text, "fuzz.ibs", found);
    if (res.rows.size() != ibisrules().size()) fuzz_fail("verdict table short of rules", "");
    read = true;
  } catch (const fatal_error&) {
  }
  fuzz_quiet_end();
  fuzz_close_leaked_fds();
  const bool plain = text.find("nan") == std::string::npos && text.find("inf") == std::string::npos;
  if (read)
    for (const rule_finding& f : found) {
      bool known = false;
      for (const ibis_rule& r : ibisrules()) known = known || f.rule == r.id;
      if (!known) fuzz_fail("a finding of no rule", f.rule);
      if (plain &&
          (f.text.find("nan") != std::string::npos || f.text.find("inf") != std::string::npos))
        fuzz_fail("a finding that says nan or inf", f.text);
    }
  fuzz_leave();
  return 0;
}

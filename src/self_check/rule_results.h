// The IBIS rules' verdicts as the self-check's report shows them (a table
// of rules by model, and the quality level the file reaches). Filled by the
// rules layer (src/rules) above this one, which runs the rules on every
// file; plain data here, so the report needs nothing of it.
#pragma once

#include <string>
#include <vector>

namespace tarsel {

enum class chk_verdict { na, pass, warn, fail };
inline const char* verdictname(chk_verdict v) {
  static const char* const kNames[] = {"n/a", "pass", "warn", "fail"};
  return kNames[static_cast<int>(v)];
}

struct chk_rule_row {
  std::string id, grade, what, source;
  std::vector<chk_verdict> verdicts;  // one per subject
};

struct chk_rule_results {
  std::vector<std::string> subjects;  // "file", then each model's name
  std::vector<chk_rule_row> rows;     // in the rules' table order
  std::string level;                  // "IQ0", "IQ1", "IQ2", or "none"
  std::string level_why;              // one sentence: what keeps it from the next level
};

}  // namespace tarsel

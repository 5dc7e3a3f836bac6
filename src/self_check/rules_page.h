// The IBIS rules in the self-check's report: a section of the HTML page
// (a table of every rule by model with pass, warn or fail, and the quality
// level the file reaches, by the rules and by the check's correlation) and
// NAME.check.rules.csv (one row per rule and model).
#pragma once

#include <cstdio>

#include "self_check/compare.h"
#include "self_check/rule_results.h"

namespace tarsel {

// The page's section; cases give the correlation's worst error.
void writeruleshtml(FILE* out, const chk_rule_results& rules, const std::vector<chk_case>& cases);

// The CSV: "rule,grade,model,result" and one row per rule and subject
// ("file" or a model name), result pass, warn, fail or n/a.
void writerulescsv(FILE* out, const chk_rule_results& rules);

}  // namespace tarsel

// The IBIS rules that every file tarsel writes must pass: the structural
// checks an IBIS parser makes and the items of the IBIS quality checklist
// that a generator controls, run on the file's text as the self-check reads
// it back (no simulation). One table of rules, each {id, grade, what it
// checks, where the rule comes from, the check}; a finding is one warning
// line naming the rule, the model and the value:
//   "tarsel: warning: rule VT-END: model iob33, [Rising Waveform] 50 ohm to
//    0 V, typ: last point 1.20 V, the I-V tables give 1.45 V (17 %)."
// An error-grade finding fails the file (the run driver decides what that
// does); a warning-grade one is told only.
#pragma once

#include <cstdio>
#include <string>
#include <vector>

#include "self_check/ibis_model.h"
#include "self_check/rule_results.h"
#include "rules/ibis_lines.h"

namespace tarsel {

enum class rule_grade { warn, error };
inline const char* gradename(rule_grade g) { return g == rule_grade::error ? "error" : "warn"; }

// One finding: its rule, grade, the model it is about ("" for the file as
// a whole) and the sentence after "model NAME, ".
struct rule_finding {
  std::string rule;
  rule_grade grade = rule_grade::warn;
  std::string model;
  std::string text;
};

// What a rule reads: the models as the self-check reads them and the lines
// its reader passes over, in the same model order.
struct rule_input {
  const std::vector<chk_model>& models;
  const ibis_lines& lines;
};

// Where a rule's check puts its findings.
class rule_sink {
 public:
  rule_sink(std::vector<rule_finding>& out, const char* id) : out_(out), id_(id) {}
  // A finding about model (nullptr: the file) in printf form.
  [[gnu::format(printf, 4, 5)]] void add(rule_grade g, const chk_model* model, const char* fmt,
                                         ...);

 private:
  std::vector<rule_finding>& out_;
  const char* id_;
};

// What kind of models a rule judges; file: the file as a whole.
enum class rule_scope { file, every_model, drivers, receivers, open_drain, waveforms };

struct ibis_rule {
  const char* id;       // short id, as the README's table lists it
  rule_grade grade;     // the worst grade its findings take
  rule_scope scope;
  const char* what;     // what it checks, for the report
  const char* source;   // where the rule comes from
  void (*check)(const rule_input&, rule_sink&);
};

// The table of rules, in the order they run and are reported.
const std::vector<ibis_rule>& ibisrules();

// True when the rule judges model m (for a rule of the file: never).
bool ruleapplies(const ibis_rule& r, const chk_model& m);

// Runs every rule on the file's text (name names it in the reader's
// messages); the findings in table order.
std::vector<rule_finding> runrules(const std::string& text, const std::string& name);

// One warning line per finding, on err.
void writefindings(FILE* err, const std::vector<rule_finding>& findings);

// The number of error-grade findings.
int errorcount(const std::vector<rule_finding>& findings);

// The verdict table for the report: one row per rule, one column per model
// (and one for the file), and the highest quality level reached.
chk_rule_results ruleresults(const std::string& text, const std::string& name,
                             const std::vector<rule_finding>& findings);

}  // namespace tarsel

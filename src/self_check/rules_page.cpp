// The rules' part of the report: see rules_page.h.
#include "self_check/rules_page.h"

#include <algorithm>

#include "self_check/report.h"
#include "self_check/svg_plot.h"

namespace tarsel {

namespace {

// Writes one chk_rule_results out in two forms, a section of the HTML page and a CSV. The HTML
// writer prints the quality level, then a sentence on the correlation, which comes from the
// checked cases and not from the rules, then a table with a column for each subject. The CSV
// writer flattens the same rows into one line per rule and subject. Both only print what they are
// handed; no rule is run here.
constexpr char kHead[] = "<h2 id=\"rules\">IBIS rules</h2>\n";
constexpr char kLevelFmt[] =
    "<p>By these rules the file reaches quality level <b>%s</b>: %s</p>\n";
constexpr char kCorrelationFmt[] =
    "<p>By the correlation with the transistor circuit (this check): worst error %.1f %% over "
    "%zu measured cases%s.</p>\n";
constexpr char kNoCorrelation[] =
    "<p>By the correlation with the transistor circuit (this check): no case could be "
    "measured.</p>\n";
constexpr char kTableHead[] = "<table>\n<tr><th>rule</th><th>grade</th><th>checks</th>";
constexpr char kSubjectHead[] = "<th>";
constexpr char kSubjectEnd[] = "</th>";
constexpr char kRowEnd[] = "</tr>\n";
constexpr char kCellFmt[] = "<td class=\"l\">%s</td>";
constexpr char kVerdictFmt[] = "<td class=\"%s\">%s</td>";
constexpr char kTableEnd[] = "</table>\n";
constexpr char kCsvHead[] = "rule,grade,model,result\n";
constexpr char kCsvRowFmt[] = "%s,%s,%s,%s\n";

// The class attribute of a verdict's cell. The array is indexed by the enum's value, so it must
// keep the order of chk_verdict, as kNames in verdictname must.
const char* verdictclass(chk_verdict v) {
  static const char* const kClasses[] = {"na", "pass", "warn", "fail"};
  return kClasses[static_cast<int>(v)];
}

}  // namespace

void writeruleshtml(FILE* out, const chk_rule_results& rules, const std::vector<chk_case>& cases) {
  std::fputs(kHead, out);
  std::fprintf(out, kLevelFmt, rules.level.c_str(), rules.level_why.c_str());
  double worst = 0;
  std::size_t measured = 0;
  for (const chk_case& c : cases)
    if (c.figures.ok) ++measured, worst = std::max(worst, c.figures.worst_error);
  // With 3 of 4 cases measured, the sentence gives the worst of those three and adds that some
  // were not measured. Without cases no sentence is written at all.
  if (measured > 0)
    std::fprintf(out, kCorrelationFmt, worst, measured,
                 measured < cases.size() ? ", some cases not measured" : "");
  else if (!cases.empty())
    std::fputs(kNoCorrelation, out);
  std::fputs(kTableHead, out);
  for (const std::string& s : rules.subjects) {
    std::fputs(kSubjectHead, out);
    writeescaped(out, s);
    std::fputs(kSubjectEnd, out);
  }
  std::fputs(kRowEnd, out);
  for (const chk_rule_row& r : rules.rows) {
    std::fprintf(out, kCellFmt, r.id.c_str());
    std::fprintf(out, kCellFmt, r.grade.c_str());
    std::fputs("<td class=\"l\">", out);
    writeescaped(out, r.what);
    std::fputs("</td>", out);
    for (chk_verdict v : r.verdicts) std::fprintf(out, kVerdictFmt, verdictclass(v), verdictname(v));
    std::fputs(kRowEnd, out);
  }
  std::fputs(kTableEnd, out);
}

void writerulescsv(FILE* out, const chk_rule_results& rules) {
  std::fputs(kCsvHead, out);
  // A verdict belongs to the subject at the same index, so the inner loop stops at the end of the
  // shorter list.
  for (const chk_rule_row& r : rules.rows)
    for (std::size_t s = 0; s < r.verdicts.size() && s < rules.subjects.size(); ++s)
      std::fprintf(out, kCsvRowFmt, r.id.c_str(), r.grade.c_str(),
                   csvfield(rules.subjects[s]).c_str(), verdictname(r.verdicts[s]));
}

}  // namespace tarsel

// The self-check's report: see report.h.
#include "self_check/report.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "self_check/rules_page.h"
#include "self_check/settings_table.h"
#include "self_check/svg_plot.h"

namespace tarsel {

namespace {

const char* edgename(bool rising) { return rising ? "rising" : "falling"; }

// Indexed by corner in the order typ, min, max, so it needs one colour for each of the kChkCorners
// corners.
static const char* const kCornerColors[] = {"#1f5fbf", "#2a9d3a", "#c0392b"};

// Tells the simulated models from those that were only read. The summary and the limit test skip a
// model without cases, while the page still shows its tables' plots.
bool hascases(const chk_report& r, const std::string& model) {
  for (const chk_case& c : r.cases)
    if (c.model == model) return true;
  return false;
}

// A model's cases, and how many of them have no figures (a check job that
// failed, or a waveform that could not be measured).
struct case_count {
  int cases = 0, unmeasured = 0;
};
case_count countcases(const chk_report& r, const std::string& model) {
  case_count n;
  // Both counters move in the one statement under the if, so a case of another model changes
  // neither.
  for (const chk_case& c : r.cases)
    if (c.model == model) ++n.cases, n.unmeasured += c.figures.ok ? 0 : 1;
  return n;
}

// ======================================================== plots

// The line of corner c: typ solid, min and max dashed, x and y to be filled.
svg_series cornerseries(int c) {
  svg_series s;
  s.name = cornername(static_cast<chk_corner>(c));
  s.color = kCornerColors[c];
  s.dashed = c != 0;
  return s;
}

// Plots one I-V table with a line per corner. The voltages are drawn as the table holds them;
// relative changes only the axis label, since such a table counts its voltage down from the
// supply.
svg_plot ivplot(const chk_model& m, const char* title, const chk_iv_table& t, bool relative) {
  double most = 0;
  // NA currents are NaN and are left out, so that they cannot spoil the maximum the unit is picked
  // by. All three corners share that one unit.
  for (const chk_iv_row& r : t.rows)
    for (double i : r.i)
      if (std::isfinite(i)) most = std::max(most, std::fabs(i));
  const svg_unit u = unitfor(most);
  svg_plot p;
  p.title = std::string(title) + " of " + m.name;
  p.xlabel = relative ? "supply minus pad voltage (V)" : "pad voltage (V)";
  p.ylabel = std::string("current into the pin (") + u.prefix + "A)";
  for (int c = 0; c < kChkCorners; ++c) {
    svg_series s = cornerseries(c);
    for (const chk_iv_row& r : t.rows) s.x.push_back(r.v), s.y.push_back(r.i[c] * u.scale);
    p.series.push_back(s);
  }
  static constexpr char kVccFmt[] = "Vcc %.3g V";
  char label[64];
  std::snprintf(label, sizeof label, kVccFmt, m.vrange[0]);
  // On a relative axis the two markers swap meaning: 0 V is the pad at the supply, and Vcc is the
  // pad at ground.
  p.markers.push_back({0, "0 V"});
  // The supply is NaN when the file gives it as NA; then the label is formatted but no marker is
  // set.
  if (std::isfinite(m.vrange[0])) p.markers.push_back({m.vrange[0], label});
  return p;
}

svg_plot vtplot(const chk_model& m, const chk_vt_table& t) {
  static constexpr char kTitleFmt[] = "%s Waveform of %s, %g ohm to %g V";
  char title[256];
  // The title names the typ fixture voltage only, though the min and max lines may have been taken
  // with their own. A long model name is cut to fit the buffer.
  std::snprintf(title, sizeof title, kTitleFmt, t.rising ? "Rising" : "Falling", m.name.c_str(),
                t.r_fixture, t.v_fixture[0]);
  svg_plot p;
  p.title = title;
  p.xlabel = "time from the input edge (ns)";
  p.ylabel = "pad voltage (V)";
  for (int c = 0; c < kChkCorners; ++c) {
    svg_series s = cornerseries(c);
    for (const chk_vt_row& r : t.rows) s.x.push_back(r.t * 1e9), s.y.push_back(r.v[c]);
    p.series.push_back(s);
  }
  return p;
}

// True when at least one sample has both a finite time and a finite voltage. Callers rely on it to
// know that t and v are not empty before they use front() and back().
bool printed(const chk_wave& w) {
  for (std::size_t i = 0; i < w.t.size() && i < w.v.size(); ++i)
    if (std::isfinite(w.t[i]) && std::isfinite(w.v[i])) return true;
  return false;
}

// A case's waveforms, over the window [lo, hi] (s) when it is finite.
svg_plot caseplot(const chk_case& c, const char* what, double lo, double hi) {
  static constexpr char kTitleFmt[] = "%s, %s edge, %s%s";
  char title[256];
  std::snprintf(title, sizeof title, kTitleFmt, loadname(c.load), edgename(c.rising),
                cornername(c.corner), what);
  svg_plot p;
  p.title = title;
  p.xlabel = "time (ns)";
  p.ylabel = "pad voltage (V)";
  // A NaN bound stays NaN after scaling, which is how the whole run is asked for.
  p.xlo = lo * 1e9, p.xhi = hi * 1e9;
  const chk_wave* waves[] = {&c.transistor, &c.ibis};
  const char* names[] = {"transistor", "IBIS"};
  const char* colors[] = {"#1f5fbf", "#c0392b"};
  for (int k = 0; k < 2; ++k) {
    svg_series s;
    s.name = names[k];
    s.color = colors[k];
    // The IBIS line is dashed so that the transistor's stays visible where the two coincide.
    s.dashed = k == 1;
    for (double t : waves[k]->t) s.x.push_back(t * 1e9);
    s.y = waves[k]->v;
    p.series.push_back(s);
  }
  p.markers.push_back({c.t_edge * 1e9, "input edge"});
  return p;
}

// The IBIS waveform minus the transistor's at each time either printed
// where both did, over the window [lo, hi] (s) when it is finite; no
// series when the two share no time.
svg_plot differenceplot(const chk_case& c, double lo, double hi) {
  svg_plot p;
  p.title = "IBIS minus transistor";
  p.xlabel = "time (ns)";
  p.xlo = lo * 1e9, p.xhi = hi * 1e9;
  p.height = 180;
  const chk_wave &a = c.transistor, &b = c.ibis;
  std::vector<double> times;
  // Guards the front() and back() calls below, which need non-empty vectors.
  if (printed(a) && printed(b)) {
    // The span both waveforms cover: runs over 0 to 10 ns and 2 to 12 ns are compared from 2 to 10
    // ns. With no overlap, from lies after to and no time is taken.
    const double from = std::max(a.t.front(), b.t.front()), to = std::min(a.t.back(), b.t.back());
    for (const chk_wave* w : {&a, &b})
      for (double t : w->t)
        if (t >= from && t <= to) times.push_back(t);
    // The two circuits print at times of their own, so the union of both lists is used. unique
    // drops only neighbours that are equal, which is why the sort has to come first.
    std::sort(times.begin(), times.end());
    times.erase(std::unique(times.begin(), times.end()), times.end());
  }
  std::vector<double> dv;
  double most = 0;
  for (double t : times) {
    dv.push_back(voltageat(b, t) - voltageat(a, t));
    // Only the samples inside the window choose the unit, so a large difference elsewhere in the
    // run does not flatten the edge view. A NaN lo makes every sample count.
    const bool shown = !std::isfinite(lo) || (t >= lo && t <= hi);
    if (shown && std::isfinite(dv.back())) most = std::max(most, std::fabs(dv.back()));
  }
  const svg_unit u = unitfor(most);
  p.ylabel = std::string("difference (") + u.prefix + "V)";
  svg_series s;
  s.name = "IBIS - transistor";
  s.color = "#6a3d9a";
  // Samples outside the window are passed on too; xlo and xhi set what the plot shows.
  for (std::size_t i = 0; i < times.size(); ++i)
    s.x.push_back(times[i] * 1e9), s.y.push_back(dv[i] * u.scale);
  // Added even when times is empty. The caller asks drawsdata whether the plot is worth keeping.
  p.series.push_back(s);
  p.markers.push_back({c.t_edge * 1e9, "input edge"});
  return p;
}

// What a case shows: two columns, the whole run and its edge window, each
// a waveform plot above a difference trace; a plot that cannot be drawn
// is the sentence in its place.
struct case_column {
  std::vector<svg_plot> plots;
  std::string sentence;  // "" when every plot is drawn
};
struct case_plots {
  case_column whole, edge;
};

// Builds both columns of a case without writing anything, so that plotcount can count the same
// plots writecase draws.
case_plots caseplots(const chk_case& c) {
  static constexpr char kNoWavesFmt[] =
      "%s, %s edge, %s: no plot, neither circuit printed a waveform.";
  static constexpr char kNoDifference[] =
      "No difference trace: the two waveforms share no printed time.";
  static constexpr char kNoZoomFmt[] = "No edge window: %s.";
  case_plots cp;
  // With nothing to draw, only the first column gets a sentence; the edge column stays empty and
  // writecase leaves it out.
  if (!printed(c.transistor) && !printed(c.ibis)) {
    char text[256];
    std::snprintf(text, sizeof text, kNoWavesFmt, loadname(c.load), edgename(c.rising),
                  cornername(c.corner));
    cp.whole.sentence = text;
    return cp;
  }
  const double nan = std::nan("");
  auto fill = [&](case_column& col, const char* what, double lo, double hi) {
    // The waveform plot always goes in first, before the difference trace that may be missing. The
    // level lines below depend on finding it at the front.
    col.plots.push_back(caseplot(c, what, lo, hi));
    svg_plot d = differenceplot(c, lo, hi);
    // The whole run must be filled before the edge window: the second call looks at the first
    // column's sentence so as not to repeat it.
    if (drawsdata(d)) col.plots.push_back(d);
    else if (cp.whole.sentence.empty()) col.sentence = kNoDifference;  // said once
  };
  fill(cp.whole, "", nan, nan);
  // Taken from both waveforms together, so the window holds the slower or later edge as well.
  const chk_zoom z = zoomwindow(c.transistor, c.ibis, c.t_edge);
  if (!z.ok) {
    char text[160];
    std::snprintf(text, sizeof text, kNoZoomFmt, z.why);
    cp.edge.sentence = text;
    return cp;
  }
  fill(cp.edge, ": edge window", z.lo, z.hi);
  // The transistor's 20 % and 80 % levels, where it has a swing.
  const chk_wave& w = c.transistor;
  if (printed(w) && std::fabs(w.v.back() - w.v.front()) > 1e-3) {
    // The swing is signed, so falling edges need no case of their own: from 1.8 V to 0 V, d is
    // -1.8 and the lines lie at 1.44 V and 0.36 V.
    const double d = w.v.back() - w.v.front();
    cp.edge.plots.front().levels = {{w.v.front() + 0.2 * d, "20 %"}, {w.v.front() + 0.8 * d, "80 %"}};
  }
  return cp;
}

// Names a table of chk_model by a member pointer, so one loop in modelplots serves all four I-V
// tables.
struct iv_entry {
  const char* title;
  const chk_iv_table chk_model::*table;
  bool relative;
};
// The order here is the order on the page. The two tables on the supply side are the relative
// ones.
constexpr iv_entry kIvTables[] = {
    {"[Pulldown]", &chk_model::pulldown, false},
    {"[Pullup]", &chk_model::pullup, true},
    {"[GND_clamp]", &chk_model::gnd_clamp, false},
    {"[POWER_clamp]", &chk_model::power_clamp, true},
};

// The plots of a model's tables, in page order.
std::vector<svg_plot> modelplots(const chk_model& m) {
  std::vector<svg_plot> plots;
  for (const iv_entry& e : kIvTables) {
    const chk_iv_table& t = m.*e.table;
    // A keyword with no rows under it sets present but leaves nothing to plot.
    if (t.present && !t.rows.empty()) plots.push_back(ivplot(m, e.title, t, e.relative));
  }
  for (const chk_vt_table& t : m.waves)
    if (!t.rows.empty()) plots.push_back(vtplot(m, t));
  return plots;
}

// ======================================================== page text

static constexpr char kPageHead[] =
    "<!DOCTYPE html>\n<html lang=\"en\">\n<head>\n<meta charset=\"utf-8\">\n"
    "<title>tarsel check of ";
// Begins by closing the title, because writehtml writes the file's name between kPageHead and this
// text. It ends inside the heading, where the name follows a second time.
static constexpr char kStyle[] =
    "</title>\n<style>\n"
    "body { font-family: sans-serif; margin: 1.5em; color: #222; }\n"
    "table { border-collapse: collapse; margin: 0.5em 0 1em; font-size: 0.85em; }\n"
    "th, td { border: 1px solid #bbb; padding: 2px 6px; text-align: right; }\n"
    "th { background: #eee; } td.l { text-align: left; }\n"
    "td.worst { background: #fde2c8; font-weight: bold; }\n"
    "td.warn { background: #fff3b0; } td.fail { background: #f8c0c0; font-weight: bold; }\n"
    "td.na { color: #999; }\n"
    ".plots, .case { display: flex; flex-wrap: wrap; gap: 8px; }\n"
    ".case { margin: 0.5em 0 1em; } .column { width: 560px; } svg.plot { display: block; }\n"
    "p.note { flex-basis: 100%; margin: 0; font-size: 0.85em; color: #555; }\n"
    "</style>\n</head>\n<body>\n<h1>tarsel check of ";
// Goes out through fputs, so its percent signs stand single; as a printf format they would have to
// be doubled, as in kWorstFmt.
static constexpr char kIntro[] =
    "</h1>\n<p>Each driving model was re-simulated as a behavioural circuit built from the "
    "IBIS file (its I-V tables, C_comp and its V-T tables or [Ramp]) beside its transistor "
    "circuit, on the same loads. Levels, overshoot, undershoot and the waveform difference "
    "are in % of the transistor waveform's swing; edge time (20 %-80 %) and delay (to 50 % "
    "from the start of the input edge) in % of the transistor's value.</p>\n";
static constexpr char kModelHeadFmt[] = "<h2 id=\"model-%zu\">Model ";
static constexpr char kModelTypeFmt[] = " (%s)</h2>\n";
static constexpr char kWorstFmt[] = "<p>Worst error %.1f %% (%s, %s, %s, %s).</p>\n";
static constexpr char kNoWorst[] = "<p>No waveform could be measured.</p>\n";
static constexpr char kIncompleteFmt[] =
    "<p>Check incomplete: %d of %d cases could not be measured (see the run's messages).</p>\n";
// Names 18 columns: load, edge and corner, then 14 figures, then the note. figurerow must write
// its cells in this order.
static constexpr char kTableHead[] =
    "<table>\n<tr><th>load</th><th>edge</th><th>corner</th><th>level error %</th>"
    "<th>edge time transistor ns</th><th>edge time IBIS ns</th><th>error %</th>"
    "<th>delay transistor ns</th><th>delay IBIS ns</th><th>error %</th>"
    "<th>overshoot transistor %</th><th>overshoot IBIS %</th><th>error</th>"
    "<th>undershoot transistor %</th><th>undershoot IBIS %</th><th>error</th>"
    "<th>waveform error %</th><th>note</th></tr>\n";
static constexpr char kRowHeadFmt[] =
    "<tr><td class=\"l\">%s</td><td class=\"l\">%s</td><td class=\"l\">%s</td>";
static constexpr char kCellFmt[] = "<td%s>%.2f</td>";
static constexpr char kPlainCellFmt[] = "<td>%.4f</td>";
static constexpr char kPctCellFmt[] = "<td>%.2f</td>";
// Spans the 14 figure columns, so the note of an unmeasured case still falls under its own
// heading. A figure column added to kTableHead changes this number too.
static constexpr char kNoFigures[] = "<td colspan=\"14\" class=\"l\">not measured</td>";
static constexpr char kNoteHead[] = "<td class=\"l\">";
// Closes the note cell as well as the row, so it can only follow kNoteHead and the note's text.
static constexpr char kRowEnd[] = "</td></tr>\n";
static constexpr char kTableEnd[] = "</table>\n";
static constexpr char kPlotsHead[] = "<div class=\"plots\">\n";
static constexpr char kPlotsEnd[] = "</div>\n";
static constexpr char kCaseHead[] = "<div class=\"case\">\n";
static constexpr char kColumnHead[] = "<div class=\"column\">\n";
static constexpr char kColumnEnd[] = "</div>\n";
static constexpr char kCaseEnd[] = "</div>\n";
static constexpr char kSentenceHead[] = "<p>";
static constexpr char kSentenceEnd[] = "</p>\n";
static constexpr char kCaseNoteHead[] = "<p class=\"note\">";
static constexpr char kPageEnd[] = "</body>\n</html>\n";
static constexpr char kWorstClass[] = " class=\"worst\"";

void errorcell(FILE* out, const chk_figures& f, chk_figure which) {
  // A case whose errors are all 0 still names a worst figure; the second test keeps that cell from
  // being highlighted.
  const bool worst = f.worst == which && f.worst_error > 0;
  std::fprintf(out, kCellFmt, worst ? kWorstClass : "", f.error[int(which)]);
}

void figurerow(FILE* out, const chk_case& c) {
  std::fprintf(out, kRowHeadFmt, loadname(c.load), edgename(c.rising), cornername(c.corner));
  const chk_figures& f = c.figures;
  // Figures of an unmeasured case are not to be printed. Its row still ends with the note, which
  // is where a reason can be read.
  if (!f.ok) {
    std::fputs(kNoFigures, out);
    std::fputs(kNoteHead, out);
    writeescaped(out, c.note);
    std::fputs(kRowEnd, out);
    return;
  }
  errorcell(out, f, chk_figure::level);
  // Times are kept in seconds and shown in ns: an edge of 1.7e-10 s prints as 0.1700.
  std::fprintf(out, kPlainCellFmt, f.transistor.edge * 1e9);
  std::fprintf(out, kPlainCellFmt, f.ibis.edge * 1e9);
  errorcell(out, f, chk_figure::edge);
  std::fprintf(out, kPlainCellFmt, f.transistor.delay * 1e9);
  std::fprintf(out, kPlainCellFmt, f.ibis.delay * 1e9);
  errorcell(out, f, chk_figure::delay);
  std::fprintf(out, kPctCellFmt, f.transistor.overshoot);
  std::fprintf(out, kPctCellFmt, f.ibis.overshoot);
  errorcell(out, f, chk_figure::overshoot);
  std::fprintf(out, kPctCellFmt, f.transistor.undershoot);
  std::fprintf(out, kPctCellFmt, f.ibis.undershoot);
  errorcell(out, f, chk_figure::undershoot);
  errorcell(out, f, chk_figure::waveform);
  std::fputs(kNoteHead, out);
  writeescaped(out, c.note);
  std::fputs(kRowEnd, out);
}

// The caller picks the opening tag but the closing one is fixed, so head has to open a paragraph.
// The text is escaped, head is not.
void writesentence(FILE* out, const char* head, const std::string& text) {
  std::fputs(head, out);
  writeescaped(out, text);
  std::fputs(kSentenceEnd, out);
}

// One case's plots, two columns and its note below them.
void writecase(FILE* out, const chk_case& c) {
  const case_plots cp = caseplots(c);
  std::fputs(kCaseHead, out);
  for (const case_column* col : {&cp.whole, &cp.edge}) {
    // Skips the edge column of a case where neither circuit printed a waveform.
    if (col->plots.empty() && col->sentence.empty()) continue;
    std::fputs(kColumnHead, out);
    for (const svg_plot& p : col->plots) writesvg(out, p);
    if (!col->sentence.empty()) writesentence(out, kSentenceHead, col->sentence);
    std::fputs(kColumnEnd, out);
  }
  if (!c.note.empty()) writesentence(out, kCaseNoteHead, c.note);
  std::fputs(kCaseEnd, out);
}

}  // namespace

namespace {

// The limit a verdict is judged by, and how the page and the messages name it.
double verdictlimit(const chk_report& r) { return r.limit >= 0 ? r.limit : kChkDefaultLimit; }
// A negative limit means none was given. A limit of 0 counts as given, and then only a worst error
// of 0 passes.
const char* limitsource(const chk_report& r) {
  return r.limit >= 0 ? "--check-limit" : "the default; --check-limit sets it";
}

// A model with nothing measured has no where and fails, whatever the limit. An error equal to the
// limit passes.
bool passes(const chk_worst& w, double limit) { return w.where && w.error <= limit; }

// A model of [Ramp] alone (IBIS 1.1) whose delay is off by more than the
// limit somewhere: [Ramp] starts its edge with the input's.
bool rampdelay(const chk_report& r, const chk_model& m, double limit) {
  // A model with V-T tables is not timed by [Ramp] alone, so its delay error is never put down to
  // this reason.
  if (!m.waves.empty()) return false;
  for (const chk_case& c : r.cases)
    if (c.model == m.name && scored(c) && c.figures.error[int(chk_figure::delay)] > limit)
      return true;
  return false;
}

// Points into the report, so the result is good only as long as the report is unchanged. It is
// null for a model without a convergence record, which callers must test.
const chk_convergence* convergenceof(const chk_report& r, const std::string& model) {
  for (const chk_convergence& v : r.convergence)
    if (v.model == model) return &v;
  return nullptr;
}

bool converged(const chk_convergence& v) {
  // The larger move decides: an edge time that has settled does not make up for a delay that has
  // not.
  return std::max(v.edge_move, v.delay_move) <= kChkConverged;
}

// Shared by the page and the messages. The page writes it unescaped, so it must stay free of
// characters that HTML treats specially.
static constexpr char kRampReason[] = "IBIS 1.1 [Ramp] has no buffer delay: use 2.1 for timing";

// Writes the verdict, then the [Ramp] reason if it applies, then a paragraph on the transistor
// reference. That last one appears only when some case of the model recorded a step.
void writeverdict(FILE* out, const chk_report& r, const chk_model& m, const chk_worst& w) {
  static constexpr char kVerdictFmt[] =
      "<p class=\"verdict %s\"><b>%s</b> against the limit of %g %% (%s).</p>\n";
  static constexpr char kReasonHead[] = "<p>";
  static constexpr char kReasonEnd[] = "</p>\n";
  static constexpr char kReferenceFmt[] =
      "<p>Transistor reference: %s maximum step, reltol %g (decks of its own, never the "
      "simulations the tables came from).";
  static constexpr char kStepFmt[] = "%.3g ps";
  static constexpr char kStepsFmt[] = "%.3g-%.3g ps";
  static constexpr char kConvergedFmt[] =
      " At half the step (%s, %s, %s) the edge time moves %.3f %% and the delay %.3f %%: %s.";
  static constexpr char kLooseFmt[] =
      " Measured at the simulator's default tolerances: %d case%s (see %s note).";
  static constexpr char kReferenceEnd[] = "</p>\n";
  const double limit = verdictlimit(r);
  const bool pass = passes(w, limit);
  std::fprintf(out, kVerdictFmt, pass ? "pass" : "fail", pass ? "Pass" : "Fail", limit,
               limitsource(r));
  if (rampdelay(r, m, limit)) std::fputs(kReasonHead, out), std::fputs(kRampReason, out),
                                  std::fputs(kReasonEnd, out);
  // hi starts at 0 and only positive steps are taken, so hi > 0 afterwards means that at least one
  // was found and lo is finite too.
  double lo = HUGE_VAL, hi = 0;
  int loose = 0;  // cases whose transistor circuit ran at the simulator's own tolerances
  for (const chk_case& c : r.cases)
    if (c.model == m.name && c.ref_step > 0) {
      lo = std::min(lo, c.ref_step), hi = std::max(hi, c.ref_step);
      if (c.ref_reltol <= 0) ++loose;
    }
  if (hi > 0) {
    char steps[64];
    // Steps within 0.1 % of each other are shown as one, so 1 ps and 1.0005 ps print as 1 ps,
    // while 1 ps and 2 ps print as 1-2 ps.
    if (hi > lo * 1.001) std::snprintf(steps, sizeof steps, kStepsFmt, lo * 1e12, hi * 1e12);
    else std::snprintf(steps, sizeof steps, kStepFmt, hi * 1e12);
    const chk_convergence* v = convergenceof(r, m.name);
    std::fprintf(out, kReferenceFmt, steps, v ? v->reltol : 0);
    // A record may exist without its half-step run; the moves mean something only once tested is
    // set.
    if (v && v->tested)
      std::fprintf(out, kConvergedFmt, loadname(v->load), edgename(v->rising),
                   cornername(v->corner), v->edge_move, v->delay_move,
                   converged(*v) ? "converged" : "not converged");
    if (loose > 0)
      std::fprintf(out, kLooseFmt, loose, loose == 1 ? "" : "s", loose == 1 ? "its" : "their");
    std::fputs(kReferenceEnd, out);
  }
}

}  // namespace

// Writes the messages model by model: worst error or its absence, the verdict, the [Ramp] reason,
// the cases' notes and last a warning on the reference. It prints the verdict but returns none;
// overlimit is what gives a result.
void writesummary(FILE* err, const chk_report& report) {
  static constexpr char kLineFmt[] = "tarsel: check: model %s: worst error %.1f %% (%s, %s, %s%s%s)\n";
  static constexpr char kNoneFmt[] = "tarsel: check: model %s: no waveform could be measured\n";
  // Hides the page's constant of the same name inside this function, so a change of wording has to
  // be made in both.
  static constexpr char kIncompleteFmt[] =
      "tarsel: warning: check: model %s: %d of %d cases could not be measured; its check is "
      "incomplete.\n";
  static constexpr char kVerdictFmt[] = "tarsel: check: model %s: %s against the limit of %g %% (%s)\n";
  static constexpr char kReasonFmt[] = "tarsel: check: model %s: %s\n";
  static constexpr char kCaseFmt[] = "tarsel: check: model %s: %s, %s, %s: %s\n";
  static constexpr char kUnconvergedFmt[] =
      "tarsel: warning: check: model %s: the transistor reference is not converged: at half its "
      "%.3g ps step the edge time moves %.2f %% and the delay %.2f %% (%s, %s, %s)\n";
  const double limit = verdictlimit(report);
  for (const chk_model& m : report.models) {
    if (!hascases(report, m.name)) continue;
    const chk_worst w = worstof(report.cases, m.name);
    if (!w.where) {
      std::fprintf(err, kNoneFmt, m.name.c_str());
    } else {
      // The typ corner goes unnamed: its line ends after the edge, while another corner adds a
      // comma and its name. The two last arguments must therefore be empty together.
      const bool typ = w.where->corner == chk_corner::typ;
      std::fprintf(err, kLineFmt, m.name.c_str(), w.error, figurename(w.figure),
                   loadname(w.where->load), edgename(w.where->rising), typ ? "" : ", ",
                   typ ? "" : cornername(w.where->corner));
      const case_count n = countcases(report, m.name);
      // Printed only beside a worst error. When nothing was measured, kNoneFmt has already said
      // so.
      if (n.unmeasured > 0) std::fprintf(err, kIncompleteFmt, m.name.c_str(), n.unmeasured, n.cases);
    }
    // Also reached when no case was measured, where passes gives a fail.
    std::fprintf(err, kVerdictFmt, m.name.c_str(), passes(w, limit) ? "pass" : "fail", limit,
                 limitsource(report));
    if (rampdelay(report, m, limit)) std::fprintf(err, kReasonFmt, m.name.c_str(), kRampReason);
    for (const chk_case& c : report.cases)
      if (c.model == m.name && !c.note.empty())
        std::fprintf(err, kCaseFmt, m.name.c_str(), loadname(c.load), edgename(c.rising),
                     cornername(c.corner), c.note.c_str());
    const chk_convergence* v = convergenceof(report, m.name);
    if (v && v->tested && !converged(*v))
      std::fprintf(err, kUnconvergedFmt, m.name.c_str(), v->step * 1e12, v->edge_move,
                   v->delay_move, loadname(v->load), edgename(v->rising), cornername(v->corner));
  }
}

// Tests the models against the limit passed in, not the one in the report. A null err asks for the
// answer alone, without messages.
bool overlimit(FILE* err, const chk_report& report, double limit) {
  static constexpr char kOverFmt[] =
      "tarsel: check: model %s: worst error %.1f %% exceeds the limit of %g %% (--check-limit).\n";
  static constexpr char kNoneFmt[] =
      "tarsel: check: model %s: no case could be measured, which exceeds the limit of %g %% "
      "(--check-limit).\n";
  bool over = false;
  for (const chk_model& m : report.models) {
    if (!hascases(report, m.name)) continue;
    const chk_worst w = worstof(report.cases, m.name);
    // A model whose cases all went unmeasured falls through here and counts as over the limit, so
    // a failed check cannot look like a good one.
    if (w.where && w.error <= limit) continue;
    // The loop goes on after the first model over the limit, so that each such model gets its
    // message.
    over = true;
    if (!err) continue;
    if (w.where) std::fprintf(err, kOverFmt, m.name.c_str(), w.error, limit);
    else std::fprintf(err, kNoneFmt, m.name.c_str(), limit);
  }
  return over;
}

// A text field of the CSV file as RFC 4180 writes one: in double quotes,
// each quote inside doubled, when it holds a comma, a quote or a line end.
// A text a spreadsheet would take for a formula (a leading =, +, -, @, tab
// or CR) gets a leading apostrophe, which makes it plain text:
// "=1+2" -> "'=1+2", "a,b" -> "\"a,b\"".
std::string csvfield(const std::string& text) {
  std::string field = text;
  // The empty test is needed because strchr also finds the terminating zero, which is what
  // field[0] is for an empty string; an empty field would get an apostrophe.
  if (!field.empty() && std::strchr("=+-@\t\r", field[0]) != nullptr) field.insert(0, 1, '\'');
  // Runs after the apostrophe is in, so both rules can apply: -1,2 becomes '-1,2 and is then put
  // in double quotes.
  if (field.find_first_of(",\"\r\n") == std::string::npos) return field;
  std::string quoted = "\"";
  for (const char c : field) {
    if (c == '"') quoted += '"';
    quoted += c;
  }
  return quoted + '"';
}

// Writes a row for each case in report order, measured or not. The head and the two row formats
// describe the same 23 columns and have to be changed together.
void writecsv(FILE* out, const chk_report& report) {
  static constexpr char kHead[] =
      "model,load,edge,corner,measured,level_error_pct,edge_transistor_ns,edge_ibis_ns,"
      "edge_error_pct,delay_transistor_ns,delay_ibis_ns,delay_error_pct,"
      "overshoot_transistor_pct,overshoot_ibis_pct,overshoot_error_pct,"
      "undershoot_transistor_pct,undershoot_ibis_pct,undershoot_error_pct,"
      "waveform_error_pct,worst_figure,worst_error_pct,scored,note\n";
  static constexpr char kRowFmt[] =
      "%s,%s,%s,%s,yes,%.3f,%.4f,%.4f,%.3f,%.4f,%.4f,%.3f,%.3f,%.3f,%.3f,%.3f,%.3f,%.3f,%.3f,"
      "%s,%.3f,%s,";
  // The empty fields stand for level_error_pct to worst_error_pct, 16 columns, so that scored and
  // note keep their places.
  static constexpr char kNoRowFmt[] = "%s,%s,%s,%s,no,,,,,,,,,,,,,,,,,no,";
  static constexpr char kNoteFmt[] = "%s\n";
  std::fputs(kHead, out);
  for (const chk_case& c : report.cases) {
    const chk_figures& f = c.figures;
    const char* load = loadkey(c.load);
    const std::string model = csvfield(c.model);
    if (!f.ok) {
      std::fprintf(out, kNoRowFmt, model.c_str(), load, edgename(c.rising),
                   cornername(c.corner));
      // The note is the last field and ends the line; the row formats stop at the comma before it.
      std::fprintf(out, kNoteFmt, csvfield(c.note).c_str());
      continue;
    }
    // Indexed in the order of the head's error columns: level, edge, delay, overshoot, undershoot,
    // waveform. Reordering chk_figure would move values under the wrong names.
    const double* e = f.error;
    std::fprintf(out, kRowFmt, model.c_str(), load, edgename(c.rising), cornername(c.corner),
                 e[0], f.transistor.edge * 1e9, f.ibis.edge * 1e9, e[1],
                 f.transistor.delay * 1e9, f.ibis.delay * 1e9, e[2], f.transistor.overshoot,
                 f.ibis.overshoot, e[3], f.transistor.undershoot, f.ibis.undershoot, e[4], e[5],
                 figurename(f.worst), f.worst_error, scored(c) ? "yes" : "no");
    std::fprintf(out, kNoteFmt, csvfield(c.note).c_str());
  }
}

// Finds the time window around the edge from the 10 % and 90 % crossings of both waveforms. If
// there is none, why holds the reason that caseplots prints.
chk_zoom zoomwindow(const chk_wave& transistor, const chk_wave& ibis, double t_edge) {
  static constexpr double kMargin = 0.25;  // of the 10 %-90 % span, each side
  chk_zoom z;
  z.why = "neither waveform has a swing";
  // Each bound starts at the infinity that any real time replaces, so a lo that is still infinite
  // later means no edge was found.
  double first = HUGE_VAL, last = -HUGE_VAL, lo = HUGE_VAL, hi = -HUGE_VAL;
  for (const chk_wave* w : {&transistor, &ibis}) {
    if (w->t.size() < 2 || w->t.size() != w->v.size()) continue;
    // Taken before the swing test, so a flat waveform still widens the printed range the window is
    // clipped to.
    first = std::min(first, w->t.front()), last = std::max(last, w->t.back());
    const double d = w->v.back() - w->v.front();
    // Written as a negation so that a NaN swing is skipped as well.
    if (!(std::fabs(d) > 1e-3)) continue;  // below a millivolt there is no edge
    // Levels follow the sign of d: falling from 1.8 V to 0 V, they are 1.62 V and 0.18 V, and the
    // crossing is looked for downwards.
    const double t10 = crossingtime(*w, w->v.front() + 0.1 * d, d > 0, t_edge);
    const double t90 = crossingtime(*w, w->v.front() + 0.9 * d, d > 0, t_edge);
    if (!std::isfinite(t10) || !std::isfinite(t90)) {
      // Sharpens the reason only while no waveform has given a window.
      if (!std::isfinite(lo)) z.why = "neither waveform crosses its 10 % and 90 % levels";
      continue;
    }
    // Earliest 10 % and latest 90 % crossing of the two, so both edges fit. lo and hi are set
    // together, which is why testing lo alone is enough below.
    lo = std::min(lo, t10), hi = std::max(hi, t90);
  }
  if (!std::isfinite(lo)) return z;
  // Both crossings at one time would leave a window of no width.
  if (!(hi > lo)) return z.why = "the printed times do not resolve the edge", z;
  const double margin = kMargin * (hi - lo);
  // Crossings at 1.0 ns and 1.4 ns give a margin of 0.1 ns and a window from 0.9 ns to 1.5 ns, cut
  // back to the times that were printed.
  z.lo = std::max(first, lo - margin), z.hi = std::min(last, hi + margin);
  z.ok = z.hi > z.lo;
  z.why = z.ok ? "" : "the printed times do not resolve the edge";
  return z;
}

// Builds the models' and cases' plots through the same functions writehtml uses and counts them,
// so the number follows the page. Each call does that work again.
std::size_t plotcount(const chk_report& report) {
  std::size_t n = settingsplotcount(report);
  for (const chk_model& m : report.models) {
    n += modelplots(m).size();
    for (const chk_case& c : report.cases)
      if (c.model == m.name) {
        const case_plots cp = caseplots(c);
        n += cp.whole.plots.size() + cp.edge.plots.size();
      }
  }
  return n;
}

// Writes the page from top to bottom in one pass: rules, settings tables, then for each model its
// verdict, figures table, table plots and case plots.
void writehtml(FILE* out, const chk_report& report) {
  std::fputs(kPageHead, out);
  writeescaped(out, report.ibis_name);
  std::fputs(kStyle, out);
  writeescaped(out, report.ibis_name);
  std::fputs(kIntro, out);
  writeruleshtml(out, report.rules, report.cases);
  writesettingstables(out, report);  // a configurable pin's settings side by side
  for (std::size_t k = 0; k < report.models.size(); ++k) {
    const chk_model& m = report.models[k];
    std::fprintf(out, kModelHeadFmt, k);
    writeescaped(out, m.name);
    std::fprintf(out, kModelTypeFmt, m.type.c_str());
    // A model without cases gets no verdict and no figures, but its I-V and V-T plots still
    // follow.
    if (hascases(report, m.name)) {
      const chk_worst w = worstof(report.cases, m.name);
      if (w.where)
        std::fprintf(out, kWorstFmt, w.error, figurename(w.figure), loadname(w.where->load),
                     edgename(w.where->rising), cornername(w.where->corner));
      else
        std::fputs(kNoWorst, out);
      const case_count n = countcases(report, m.name);
      // Left out when nothing was measured, since kNoWorst has just said so.
      if (n.unmeasured > 0 && w.where) std::fprintf(out, kIncompleteFmt, n.unmeasured, n.cases);
      writeverdict(out, report, m, w);
      std::fputs(kTableHead, out);
      for (const chk_case& c : report.cases)
        if (c.model == m.name) figurerow(out, c);
      std::fputs(kTableEnd, out);
    }
    std::fputs(kPlotsHead, out);
    for (const svg_plot& p : modelplots(m)) writesvg(out, p);
    std::fputs(kPlotsEnd, out);
    for (const chk_case& c : report.cases)
      if (c.model == m.name) writecase(out, c);
  }
  std::fputs(kPageEnd, out);
}

}  // namespace tarsel

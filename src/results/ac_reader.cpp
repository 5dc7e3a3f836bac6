// The AC tables of the four simulators (see ac_reader.h). Each grammar
// follows the DC and transient tables of the same simulator:
//   SPICE2  rows between a line beginning with X (then one column head) and
//           a line beginning with Y; "ABORT" anywhere aborts
//   PSPICE  the first run of rows after the "AC ANALYSIS" title, followed by
//           at least one more line; "ABORT" or "ERROR" before the title,
//           "ABORT" after the table, abort
//   SPICE3  ngspice's "Index" table: rows "index freq value value" (a complex
//           vector prints "re,<tab>im"); page breaks and repeated heads are
//           passed over; the table ends at the closing CPU-time line of a
//           completed run, without which the job did not finish; "aborted"
//           on either stream aborts
//   HSPICE  rows after the "ac analysis" title up to the line holding "job";
//           "aborted" on either stream aborts
// A row is three numbers: frequency and the two parts of the quantity.
// A value that is nan or inf aborts the job: it would otherwise travel
// into C_comp. So do a current beyond kReadLimit and more rows than the
// deck's three frequencies, as in the DC and transient readers.
#include "results/ac_reader.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <numbers>

#include "base/newfile.h"
#include "exec/job_state.h"
#include "plan/ac_decks.h"
#include "results/output_reader.h"

namespace tarsel {

namespace {

// The lines of a text, without their newlines.
std::vector<std::string_view> splitlines(std::string_view text) {
  std::vector<std::string_view> lines;
  while (!text.empty()) {
    const std::size_t end = text.find('\n');
    lines.push_back(text.substr(0, end));
    if (end == std::string_view::npos) break;
    text.remove_prefix(end + 1);
  }
  return lines;
}

bool holds(std::string_view line, std::string_view word) {
  return line.find(word) != std::string_view::npos;
}

// The numbers at the start of a line, commas counted as blanks, up to the
// first word that is not a number; at most want + 1 of them.
std::vector<double> leadingnumbers(std::string_view line, std::size_t want) {
  std::string s(line);
  std::replace(s.begin(), s.end(), ',', ' ');
  std::vector<double> v;
  const char* p = s.c_str();
  while (v.size() <= want) {
    char* end = nullptr;
    const double x = std::strtod(p, &end);
    if (end == p) break;
    // "1.0E+07FOO" is not a number followed by a word.
    if (*end != '\0' && *end != ' ' && *end != '\t' && *end != '\r') break;
    v.push_back(x);
    p = end;
  }
  return v;
}

// Reads a row of three values (after a point number when numbered). 1: a
// row; 0: not a row; -1: a row with a value that is not a finite number.
int readrow(std::string_view line, bool numbered, ac_form form, bool radians, ac_point& pt) {
  const std::size_t want = numbered ? 4 : 3;
  const std::vector<double> v = leadingnumbers(line, want);
  if (v.size() != want) return 0;
  const std::size_t at = numbered ? 1 : 0;
  const double f = v[at], a = v[at + 1], b = v[at + 2];
  if (!std::isfinite(f) || !std::isfinite(a) || !std::isfinite(b)) return -1;
  if (form == ac_form::rectangular) {
    pt = {f, a, b};
  } else {
    const double phase = radians ? b : b * (std::numbers::pi / 180.0);
    pt = {f, a * std::cos(phase), a * std::sin(phase)};
    // A point that is no number after the turn fails the row.
    if (!std::isfinite(pt.re) || !std::isfinite(pt.im)) return -1;
  }
  return 1;
}

// The most rows an AC deck's analysis prints: one per frequency.
constexpr std::size_t kAcRows = std::size(kAcFrequencies);

struct grammar {
  const std::vector<std::string_view>& lines;
  ac_form form;
  std::size_t at = 0;  // the next line
  std::vector<ac_point> points;

  ac_fault fault;  // the first bound a row broke

  // Takes a row, unless it breaks a bound of the reader: false then.
  bool take(const ac_point& pt) {
    if (fault.kind != ac_fault::none) return false;
    if (points.size() == kAcRows) {
      fault.kind = ac_fault::too_many;
      return false;
    }
    for (const double x : {pt.re, pt.im})
      if (std::fabs(x) > kReadLimit) {
        fault = {ac_fault::beyond, x, points.size() + 1};
        return false;
      }
    points.push_back(pt);
    return true;
  }
  bool more() const { return at < lines.size(); }
  std::string_view next() { return lines[at++]; }
  // 1 when a later line holds word.
  bool tailholds(std::string_view word) {
    while (more())
      if (holds(next(), word)) return true;
    return false;
  }
};

// ---------------------------------------------------------------- SPICE2
bool spice2(grammar& g) {
  for (;;) {
    if (!g.more()) return true;
    const std::string_view l = g.next();
    if (holds(l, "ABORT")) return true;
    if (!l.empty() && l[0] == 'X') break;
  }
  if (!g.more()) return true;
  g.next();  // the column head
  for (;;) {
    if (!g.more()) return true;
    const std::string_view l = g.next();
    if (!l.empty() && l[0] == 'Y') break;
    ac_point pt{};
    if (readrow(l, false, g.form, false, pt) != 1 || !g.take(pt)) return true;
  }
  return g.tailholds("ABORT");
}

// ---------------------------------------------------------------- PSPICE
bool pspice(grammar& g) {
  for (;;) {
    if (!g.more()) return true;
    const std::string_view l = g.next();
    if (holds(l, "ABORT") || holds(l, "ERROR")) return true;
    if (holds(l, "AC ANALYSIS")) break;
  }
  ac_point pt{};
  int r = 0;
  do {
    if (!g.more()) return true;
    r = readrow(g.next(), false, g.form, false, pt);
  } while (r == 0);
  while (r == 1) {
    if (!g.take(pt)) return true;
    if (!g.more()) return true;  // the table must be followed by a line
    r = readrow(g.next(), false, g.form, false, pt);
  }
  if (r < 0) return true;
  return g.tailholds("ABORT");
}

// ---------------------------------------------------------- SPICE3, HSPICE
// end_word empty: the table runs to the end of the output.
bool spice3like(grammar& g, std::string_view marker, std::string_view end_word,
                bool numbered) {
  for (;;) {
    if (!g.more()) return true;
    const std::string_view l = g.next();
    if (holds(l, "aborted")) return true;
    if (holds(l, marker)) break;
  }
  for (;;) {
    if (!g.more()) return !end_word.empty();
    const std::string_view l = g.next();
    if (!end_word.empty() && holds(l, end_word)) return false;
    if (holds(l, "aborted")) return true;
    ac_point pt{};
    const int r = readrow(l, numbered, g.form, numbered, pt);
    if (r < 0 || (r == 1 && !g.take(pt))) return true;
  }
}

}  // namespace

ac_result readacoutput(simulator version, ac_form form, std::string_view out,
                       std::string_view msg) {
  const std::vector<std::string_view> lines = splitlines(out);
  grammar g{lines, form, 0, {}, {}};
  bool aborted = true;
  const bool has_msg = version == simulator::spice3 || version == simulator::hspice;
  switch (version) {
    case simulator::spice2: aborted = spice2(g); break;
    case simulator::pspice: aborted = pspice(g); break;
    case simulator::spice3: aborted = spice3like(g, "Index", "CPU", true); break;
    case simulator::hspice: aborted = spice3like(g, "ac analysis", "job", false); break;
  }
  if (has_msg && holds(msg, "aborted")) aborted = true;
  if (g.points.empty()) aborted = true;

  ac_result r;
  r.aborted = aborted;
  r.fault = g.fault;
  if (aborted) {
    if (has_msg) r.words = errorlinesin(msg);
    if (r.words.empty()) r.words = errorlinesin(out);
  } else {
    r.points = std::move(g.points);
  }
  return r;
}

// ------------------------------------------------- the job whose turn it is

// Up to kAcOutputMax bytes of a file; false when it cannot be opened (a
// FIFO, socket or device in its place is refused, see base/newfile.h).
static bool readbounded(const std::string& name, std::string& text) {
  FILE* f = openjobfile(name, "readacjob");
  if (f == nullptr) return false;
  text.resize(kAcOutputMax);
  text.resize(std::fread(text.data(), 1, text.size(), f));
  std::fclose(f);
  return true;
}

ac_result readacjob(const job_files& job, std::vector<std::string>& shown) {
  ac_result r;
  r.aborted = true;
  std::string out, msg;
  // A simulator ended at the time limit did not finish, whatever it printed.
  if (!job.timed_out) {
    if (!readbounded(job.spice_out, out))
      reportunopened(job);
    else {
      const simulator s = decksettings.spice;
      if (s == simulator::spice3 || s == simulator::hspice) readbounded(job.spice_msg, msg);
      r = readacoutput(s, kAcPrintForm, out, msg);
      if (r.fault.kind == ac_fault::beyond) reportbeyondlimit(job, r.fault.value, r.fault.point);
      if (r.fault.kind == ac_fault::too_many) reporttoomanypoints(job, kAcRows);
    }
  }
  if (r.aborted) reportaborted(job, shown);
  return r;
}

}  // namespace tarsel

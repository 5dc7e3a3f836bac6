// The simulators' printed tables, as both output readers see them: see
// output_reader.h.
//
// Every read takes one piece of at most 89 characters into the reader's
// line buffer (readpiece); a longer line arrives as several pieces and
// each piece is tested as a line of its own. A line "contains" a word when
// strfind finds it (case-sensitive); a line "reads as" a format when sscanf
// converts the stated number of values from its start.
//
// A point whose value is nan or inf (or overflowed to inf) ends the table
// and aborts the job, like a malformed line: such a number would otherwise
// travel into the IBIS tables.
#include "results/output_reader.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "base/newfile.h"
#include "base/settings.h"
#include "base/text.h"
#include "exec/job_state.h"

namespace tarsel {

// A job's points in the grammar of decksettings.spice, unchecked.
static int readgrammar(const job_files& job, table_kind kind, const point_sink& sink);
static int readtables(FILE* out, table_kind kind, const point_sink& sink);

namespace {

// Closes a job file on every way out of a grammar.
struct job_file {
  FILE* f;
  explicit job_file(const std::string& name) : f(openjobfile(name, "readoutput")) {}
  ~job_file() {
    if (f) std::fclose(f);
  }
  job_file(const job_file&) = delete;
  job_file& operator=(const job_file&) = delete;
};

// The piece read last. Reads run one at a time, each to its end, so one
// buffer serves them all; no read keeps a piece past the next.
char linebuf[kLineBufSize] = {};

const char* line() { return linebuf; }

bool contains(const char* word) { return strfind(line(), word) != nullptr; }

// Two values from the start of the line: "%lf %le" and "%le %le" scan alike.
bool readstwo(double& x, double& y) {
  return std::sscanf(line(), "%lf %le", &x, &y) == 2;
}

// SPICE3's point lines carry the simulator's point number first.
bool readsnumbered(double& x, double& y) {
  int index;
  return std::sscanf(line(), "%d %lf %le", &index, &x, &y) == 3;
}

bool bothfinite(double x, double y) { return std::isfinite(x) && std::isfinite(y); }

// Reads until a line contains an abort word (1) or is the marker (0); the
// end of the file before either aborts.
template <class Abort, class Marker>
int findmarker(FILE* f, Abort is_abort, Marker is_marker) {
  while (readpiece(f)) {
    if (is_abort()) return 1;
    if (is_marker()) return 0;
  }
  return 1;
}

// 1 when a later line contains word.
int tailcontains(FILE* f, const char* word) {
  while (readpiece(f))
    if (contains(word)) return 1;
  return 0;
}

// ---------------------------------------------------------------- SPICE2
// A table framed by a line beginning with X (the line after it is the
// column head) and a line beginning with Y; "ABORT" anywhere aborts.
int spice2(FILE* out, const point_sink& sink) {
  if (findmarker(out, [] { return contains("ABORT"); },
                 [] { return line()[0] == 'X'; }))
    return 1;
  if (!readpiece(out)) return 1;  // the column head
  for (;;) {
    if (!readpiece(out)) return 1;
    if (line()[0] == 'Y') break;
    double x, y;
    if (!readstwo(x, y) || !bothfinite(x, y)) return 1;
    sink(x, y);
  }
  return tailcontains(out, "ABORT");
}

// ---------------------------------------------------------------- PSPICE
// The table is the first run of two-number lines after the marker; it must
// be followed by at least one more line.
int pspice(FILE* out, table_kind kind, const point_sink& sink) {
  auto marker = [kind] {
    if (kind == table_kind::dc_sweep) return contains("DC TRANSFER");
    // The column head names TIME; the closing "TOTAL JOB TIME" does not count.
    return contains("TIME") && !contains("JOB");
  };
  if (findmarker(out, [] { return contains("ABORT") || contains("ERROR"); },
                 marker))
    return 1;
  double x, y;
  do {
    if (!readpiece(out)) return 1;
  } while (!readstwo(x, y));
  do {
    if (!bothfinite(x, y)) return 1;
    sink(x, y);
    if (!readpiece(out)) return 1;
  } while (readstwo(x, y));
  // The tail is what follows the line that ended the table, as with
  // SPICE2's Y line.
  return tailcontains(out, "ABORT");
}

// ---------------------------------------------------------- SPICE3, HSPICE
// Both print failures as "aborted" on either stream. Inside the table,
// lines that are not points (page breaks, repeated heads, rules) are passed
// over; the table ends at the line holding end_word.
int spice3like(FILE* out, const char* marker, const char* end_word,
               bool numbered, const point_sink& sink) {
  if (findmarker(out, [] { return contains("aborted"); },
                 [marker] { return contains(marker); }))
    return 1;
  for (;;) {
    if (!readpiece(out)) return 1;
    if (contains(end_word)) return 0;
    double x, y;
    if (numbered ? readsnumbered(x, y) : readstwo(x, y)) {
      if (!bothfinite(x, y)) return 1;
      sink(x, y);
    }
  }
}

// 1 when the message file exists and a line of it contains "aborted".
int messagefile(const job_files& job) {
  job_file msg(job.spice_msg);
  return msg.f ? tailcontains(msg.f, "aborted") : 0;
}

}  // namespace

namespace {

// The checks of readjoboutput on the points a grammar hands on: the first
// fault found stops the points and is told once the grammar is done.
struct point_checks {
  const job_files& files;
  table_kind kind;
  std::size_t max_points;
  std::size_t points = 0;
  double last_x = 0;
  bool fault = false;

  // Hands the point on, or notes the fault it shows.
  void take(const point_sink& sink, double x, double y) {
    static constexpr char kBackFmt[] =
        "tarsel: SPICE job %s printed time %g s after %g s at point %zu: the time goes "
        "backwards; the job is read as failed.\n";
    if (fault) return;
    const char* job = files.spice_in.c_str();
    ++points;
    if (std::fabs(x) > kReadLimit || std::fabs(y) > kReadLimit) {
      reportbeyondlimit(files, std::fabs(x) > kReadLimit ? x : y, points);
      fault = true;
    } else if (max_points != 0 && points > max_points) {
      if (kind == table_kind::waveform) {
        static constexpr char kTimesFmt[] =
            "tarsel: SPICE job %s printed more than %zu time points, more than its run can "
            "need; the job is read as failed.\n";
        std::fprintf(stderr, kTimesFmt, job, max_points);
      } else {
        reporttoomanypoints(files, max_points);
      }
      fault = true;
    } else if (kind == table_kind::waveform && points > 1 && x < last_x) {
      std::fprintf(stderr, kBackFmt, job, x, last_x, points);
      fault = true;
    }
    if (fault) return;
    last_x = x;
    sink(x, y);
  }
};

}  // namespace

void reportbeyondlimit(const job_files& job, double value, std::size_t point) {
  static constexpr char kLimitFmt[] =
      "tarsel: SPICE job %s printed %g at point %zu, beyond the reader's limit of %g; the job "
      "is read as failed.\n";
  std::fprintf(stderr, kLimitFmt, job.spice_in.c_str(), value, point, kReadLimit);
}

void reporttoomanypoints(const job_files& job, std::size_t max_points) {
  static constexpr char kCountFmt[] =
      "tarsel: SPICE job %s printed more than the %zu points its sweep can give; the job is "
      "read as failed.\n";
  std::fprintf(stderr, kCountFmt, job.spice_in.c_str(), max_points);
}

int readjoboutput(const job_files& job, table_kind kind, const point_sink& sink,
                  std::size_t max_points) {
  point_checks checks{job, kind, max_points};
  const point_sink checked = [&](double x, double y) { checks.take(sink, x, y); };
  const int aborted = readgrammar(job, kind, checked);
  return aborted || checks.fault ? 1 : 0;
}

static int readgrammar(const job_files& job, table_kind kind, const point_sink& sink) {
  const simulator version = decksettings.spice;
  if (version != simulator::spice2 && version != simulator::spice3 &&
      version != simulator::pspice && version != simulator::hspice)
    return 0;  // no simulator: nothing to read
  // A simulator ended at the time limit did not finish, whatever it printed.
  if (job.timed_out) return 1;

  job_file out(job.spice_out);
  int aborted = 0;
  if (!out.f) {
    reportunopened(job);
    aborted = 1;
  }
  // SPICE3 and HSPICE report failures on their error stream; it is read
  // even when the printed output is missing.
  if ((version == simulator::spice3 || version == simulator::hspice) && messagefile(job))
    aborted = 1;
  if (aborted) return 1;
  return readtables(out.f, kind, sink);
}

// The grammar of the run's simulator on an opened printed output.
static int readtables(FILE* out, table_kind kind, const point_sink& sink) {
  const bool dc = kind == table_kind::dc_sweep;
  switch (decksettings.spice) {
    case simulator::spice2:
      return spice2(out, sink);
    case simulator::spice3:
      return spice3like(out, "Index", "CPU", true, sink);
    case simulator::pspice:
      return pspice(out, kind, sink);
    default:
      return spice3like(out, dc ? "transfer" : "analysis", "job", false, sink);
  }
}

void readrowsprinted(const job_files& job, table_kind kind, const point_sink& sink) {
  job_file out(job.spice_out);
  if (out.f) readtables(out.f, kind, sink);
}

// ------------------------------------------------- the simulator's own words

namespace {

// Words of the lines that say what went wrong, strongest first: an error
// line names the cause (ngspice says why a transient run stopped in a
// "doAnalyses: TRAN:  Timestep too small; time = ..." line that has no
// error word); "aborted" and "singular" lines only say that the run
// failed, or where the matrix broke.
constexpr const char* kErrorWords[] = {"Error",     "error",         "ERROR",     "Fatal",
                                       "fatal",     "FATAL",         "not found", "not installed",
                                       "Could not", "could not",     "cannot",    "Cannot",
                                       "No such file", "Timestep too small"};
constexpr const char* kFailWords[] = {"aborted", "ABORT", "singular", "Singular"};

template <std::size_t N>
bool holdsany(const std::string& line, const char* const (&words)[N]) {
  for (const char* w : words)
    if (line.find(w) != std::string::npos) return true;
  return false;
}

// A file's line as it can stand in a message: no blanks around it, no
// control characters, at most 200 characters (a longer one ends in "...").
std::string showable(std::string line) {
  while (!line.empty() && (line.back() == '\n' || line.back() == '\r' || line.back() == ' '))
    line.pop_back();
  line.erase(0, line.find_first_not_of(" \t"));
  for (char& c : line)
    if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f) c = ' ';
  if (line.size() > 200) line = line.substr(0, 200) + " ...";
  return line;
}

// The first kShownBytes of the next line of f into piece (the rest of a
// longer line is read past, never held); false at the end of the file. A
// carriage return ends a line too: ngspice writes its progress
// ("Reference value : ...") as lines that a carriage return ends, so that
// a terminal shows one, and the error that stops the run follows them on
// the same newline-ended line.
constexpr std::size_t kShownBytes = 4096;
bool readshown(FILE* f, char (&piece)[kShownBytes]) {
  std::size_t n = 0;
  int c = EOF;
  while ((c = getc_unlocked(f)) != EOF) {
    if (n < kShownBytes - 1) piece[n++] = static_cast<char>(c);
    if (c == '\n' || c == '\r') break;
  }
  piece[n] = '\0';
  return n > 0 || c != EOF;
}

// The prefix of the lines a launcher (--launcher) writes of its own into
// the job's files: its program's name and a colon, as srun writes
// "srun: error: node1: task 0: Exited with exit code 1" after a simulator
// that failed. Empty without a launcher.
std::string launcherprefix() {
  if (settings.launcher.empty()) return {};
  const std::string& program = settings.launcher.front();
  return program.substr(program.rfind('/') + 1) + ": ";
}

// The first two distinct error lines among the lines it is given: lines
// with an error word first, then lines that only tell of the failure; the
// launcher's own lines only when the simulator said nothing of an error:
// the simulator's words are the same whether a launcher ran it or not.
struct error_lines {
  std::vector<std::string> strong, weak, launcher;
  std::string prefix = launcherprefix();

  bool full() const { return strong.size() >= 2; }
  void take(const std::string& line) {
    const bool theirs = !prefix.empty() && line.rfind(prefix, 0) == 0;
    if (theirs) {
      if (holdsany(line, kErrorWords) || holdsany(line, kFailWords)) add(launcher, line);
    } else if (holdsany(line, kErrorWords)) add(strong, line);
    else if (holdsany(line, kFailWords)) add(weak, line);
  }
  std::vector<std::string> lines() {
    for (const auto& w : weak) add(strong, w);
    return strong.empty() ? launcher : strong;
  }
  static void add(std::vector<std::string>& to, const std::string& text) {
    if (to.size() < 2 && std::find(to.begin(), to.end(), text) == to.end()) to.push_back(text);
  }
};

// What is read of the output of a job ended at the time limit: its last
// 64 KiB. A hung simulator's last words are at the end, and one that hung
// while printing may have written gigabytes before.
constexpr long kTimedOutTail = 64 * 1024;

// The error lines of a file. Only the start of each line is looked at: a
// line shows at most 200 characters, and a simulator may write one of a
// gigabyte. Of a job ended at the time limit only the tail is read, from
// the first whole line in it.
std::vector<std::string> errorlines(const std::string& name, bool timed_out) {
  job_file f(name);
  if (!f.f) return {};
  static char piece[kShownBytes];
  if (timed_out && std::fseek(f.f, -kTimedOutTail, SEEK_END) == 0) {
    int c;
    while ((c = getc_unlocked(f.f)) != EOF && c != '\n') {
    }
  }
  error_lines found;
  while (!found.full() && readshown(f.f, piece)) found.take(showable(piece));
  return found.lines();
}

}  // namespace

std::vector<std::string> errorlinesin(std::string_view text) {
  error_lines found;
  while (!text.empty() && !found.full()) {
    const std::size_t end = text.find_first_of("\n\r");  // as readshown
    found.take(showable(std::string(text.substr(0, std::min(end, kShownBytes - 1)))));
    if (end == std::string_view::npos) break;
    text.remove_prefix(end + 1);
  }
  return found.lines();
}

void reportunopened(const job_files& job) {
  static constexpr char kOpenFailFmt[] = "tarsel: unable to open spice deck output file %s\n";
  std::fprintf(stderr, kOpenFailFmt, job.spice_out.c_str());
}

void reportaborted(const job_files& job, std::vector<std::string>& shown) {
  static constexpr char kAbortedFmt[] = "tarsel: SPICE job %s aborted. Output in %s.\n";
  std::fprintf(stderr, kAbortedFmt, job.spice_in.c_str(), job.spice_out.c_str());
  showsimulatorlines(job, shown);
}

simulator_words simulatorwords(const job_files& job) {
  const bool has_msg = decksettings.spice == simulator::spice3 || decksettings.spice == simulator::hspice;
  simulator_words w{job.spice_msg, {}};
  if (has_msg) w.lines = errorlines(w.file, job.timed_out);
  if (w.lines.empty()) {
    w.file = job.spice_out;
    w.lines = errorlines(w.file, job.timed_out);
  }
  return w;
}

void showsimulatorlines(const job_files& job, std::vector<std::string>& shown) {
  static constexpr char kLineFmt[] = "tarsel: %s: %s\n";
  const simulator_words w = simulatorwords(job);
  for (const auto& l : w.lines) {
    if (std::find(shown.begin(), shown.end(), l) != shown.end()) continue;
    shown.push_back(l);
    std::fprintf(stderr, kLineFmt, w.file.c_str(), l.c_str());
  }
}

// Pieces of at most 89 characters: fgets stops one short of the buffer.
const char* readpiece(FILE* f) { return std::fgets(linebuf, sizeof linebuf, f); }

}  // namespace tarsel

// The run driver: see run.h. One straight sequence: the command line, the
// input deck and the output, the deck header and IBIS file header, the pin
// list and pin table, the netlist copy into tarsel.tmp, the models, [End].
#include "run/run.h"

#include <cstdio>
#include <cstring>

#include "base/settings.h"
#include "deck/corners.h"
#include "deck/deck_header.h"
#include "deck/ibis_header.h"
#include "deck/netlist.h"
#include "models/model.h"
#include "models/model_state.h"
#include "models/netlist_checks.h"
#include "models/progress.h"
#include "pins/pin_list.h"
#include "pins/pin_queries.h"
#include "run/options.h"

namespace {

constexpr char kVersion[] = "tarsel: Version 1.0 Dunmere\n";
constexpr char kNoInputFmt[] = "tarsel: unable to open %s\n";
constexpr char kInputFmt[] = "tarsel: Using input file named %s\n";
constexpr char kToStdout[] = "tarsel: Output going to stdout.\n";
constexpr char kNoOutputFmt[] = "tarsel: Unable to open %s.\n";
constexpr char kOutputFmt[] = "tarsel: Using output file named %s\n";
constexpr char kLongOutput[] = "tarsel: Output file name cannot exceed 255 characters.\n";
constexpr char kTechnology[] = "tarsel: Error: technology must be CMOS or BIPOLAR. Exiting.\n";
constexpr char kNoTemp[] = "tarsel: unable to open temporary storage file tarsel.tmp. aborting.\n";
constexpr char kTempWrite[] =
    "tarsel: unable to write temporary storage file tarsel.tmp. aborting.\n";
constexpr char kOutputWriteFmt[] = "tarsel: unable to write %s\n";

constexpr std::size_t kOutputNameMax = 255;

// True when anything written to f was lost: an earlier write error, or the
// final flush failing (disk full, a closed pipe).
bool closefailed(FILE* f) {
  bool failed = std::ferror(f) != 0;
  if (std::fclose(f) != 0) failed = true;
  return failed;
}

// Post-layout netlists run to hundreds of megabytes: large stream buffers
// on the deck and on tarsel.tmp keep the copy to a few hundred system calls.
char inbuf[1 << 18], tmpbuf[1 << 18];

// The input deck, announced; nullptr (after the message) when it cannot be
// opened.
FILE* openinput(const char* name) {
  FILE* in = std::fopen(name, "r");
  if (!in) {
    std::fprintf(stderr, kNoInputFmt, name);
    return nullptr;
  }
  std::setvbuf(in, inbuf, _IOFBF, sizeof inbuf);
  std::fprintf(stderr, kInputFmt, name);
  return in;
}

// The IBIS output: the named file, or the standard output when out_name is
// nullptr; nullptr (after the message) when it cannot be opened.
FILE* openoutput(const char* out_name) {
  if (!out_name) {
    std::fputs(kToStdout, stderr);
    return stdout;
  }
  if (std::strlen(out_name) > kOutputNameMax) {
    std::fputs(kLongOutput, stderr);
    return nullptr;
  }
  FILE* out = std::fopen(out_name, "w");
  if (!out) {
    std::fprintf(stderr, kNoOutputFmt, out_name);
    return nullptr;
  }
  std::fprintf(stderr, kOutputFmt, out_name);
  return out;
}

// The netlist after "[Endpin]" into tarsel.tmp, which every deck copies;
// closes the input. False (after the message) when tarsel.tmp cannot be
// made whole.
bool savenetlist(FILE* in) {
  FILE* tmp = std::fopen(kTempFile, "w");
  if (!tmp) {
    std::fputs(kNoTemp, stderr);
    return false;
  }
  std::setvbuf(tmp, tmpbuf, _IOFBF, sizeof tmpbuf);
  const bool copied = copynetlisttotemp(in, tmp);
  std::fclose(in);
  if (closefailed(tmp) || !copied) {
    std::fputs(kTempWrite, stderr);
    return false;
  }
  return true;
}

// [File name] shows the output name as given; IBIS wants the name of the
// file itself, in lower case, ending in .ibs.
void checkoutputname(const char* out_name) {
  static constexpr char kNoFileName[] =
      "tarsel: warning: [File name] will be stdout, which is not the name of an IBIS file; "
      "name the output file (lower case, ending in .ibs) on the command line.\n";
  static constexpr char kBadNameFmt[] =
      "tarsel: warning: [File name] will be %s, which IBIS does not accept: an IBIS file "
      "name is lower case, ends in .ibs and names no directory.\n";
  if (!out_name) {
    std::fputs(kNoFileName, stderr);
    return;
  }
  const std::size_t n = std::strlen(out_name);
  bool ok = n > 4 && std::strcmp(out_name + n - 4, ".ibs") == 0 && !std::strchr(out_name, '/');
  for (const char* c = out_name; *c; ++c)
    if (*c >= 'A' && *c <= 'Z') ok = false;
  if (!ok) std::fprintf(stderr, kBadNameFmt, out_name);
}

// The end of a completed run: the verdict on the file, then one summary
// line. A file without its typical data is no usable model: status 1. NA
// in a minimum or maximum column is allowed by IBIS: a warning, status 0.
int closerun() {
  static constexpr char kTypicalFmt[] =
      "tarsel: %d typical simulator job%s failed: the IBIS file lacks typical data. See the "
      "messages above.\n";
  static constexpr char kTypicalNaFmt[] =
      "tarsel: %d typical value%s could not be computed and show NA: the IBIS file lacks "
      "typical data.\n";
  static constexpr char kCornersFmt[] =
      "tarsel: warning: %d minimum or maximum simulator job%s failed; their columns show "
      "NA.\n";
  static constexpr char kSummaryFmt[] =
      "tarsel: Summary: %d model%s written, %d simulator job%s run, %d job%s aborted, "
      "%.1f s elapsed.\n";
  auto plural = [](int n) { return n == 1 ? "" : "s"; };
  const run_totals& t = totals;
  const int corners = t.jobs_aborted - t.typ_aborted;
  int status = 0;
  if (t.typ_aborted > 0) {
    std::fprintf(stderr, kTypicalFmt, t.typ_aborted, plural(t.typ_aborted));
    status = 1;
  } else if (t.typ_na > 0) {
    std::fprintf(stderr, kTypicalNaFmt, t.typ_na, plural(t.typ_na));
    status = 1;
  }
  if (corners > 0) std::fprintf(stderr, kCornersFmt, corners, plural(corners));
  std::fprintf(stderr, kSummaryFmt, t.models_written, plural(t.models_written), t.jobs_run,
               plural(t.jobs_run), t.jobs_aborted, plural(t.jobs_aborted), elapsedseconds());
  return status;
}

}  // namespace

void resetrun() {
  settings = run_settings{};
  corners = corner_cards{};
  pinstate = pin_state{};
  netlist = netlist_state{};
  jobstate = job_state{};
  modelstate = model_state{};
  totals = run_totals{};
  progress = progress_state{};
}

int tarsel_main(int argc, char** argv) {
  resetrun();
  command_line files;
  switch (readoptions(argc, argv, files)) {
    case options_result::done: return 0;
    case options_result::error: return -1;
    case options_result::run: break;
  }
  std::fputs(kVersion, stderr);

  FILE* in = openinput(files.input);
  if (!in) return -1;
  const char* out_name = files.output;
  FILE* out = openoutput(out_name);
  if (!out) return -1;
  checkoutputname(out_name);

  addheader(in, out, out_name);  // the deck header and the IBIS file header
  if (settings.tech == technology::unknown) {
    std::fputs(kTechnology, stderr);
    std::fflush(out);  // the header written so far stays
    return -1;
  }
  addpinlist(in, out);  // the pin list and the IBIS pin table
  std::fputs("|\n", out);
  if (!savenetlist(in)) return -1;

  checknetlist();   // mistakes that would fail or void every job, before any runs
  addmodels(out);  // every [Model] section, its simulator jobs and tables
  std::fputs("[End]\n", out);
  if (closefailed(out)) {
    std::fprintf(stderr, kOutputWriteFmt, out_name ? out_name : kStdoutName);
    return -1;
  }
  pinstate = pin_state{};
  netlist = netlist_state{};
  return closerun();
}

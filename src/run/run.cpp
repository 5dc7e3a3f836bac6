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
#include "models/job_queue.h"
#include "models/model.h"
#include "models/model_state.h"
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

}  // namespace

void resetrun() {
  settings = run_settings{};
  corners = corner_cards{};
  pinstate = pin_state{};
  netlist = netlist_state{};
  jobstate = job_state{};
  modelstate = model_state{};
  totals = run_totals{};
  jobqueue = job_queue_state{};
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

  addheader(in, out, out_name);  // the deck header and the IBIS file header
  if (settings.tech == technology::unknown) {
    std::fputs(kTechnology, stderr);
    std::fflush(out);  // the header written so far stays
    return -1;
  }
  addpinlist(in, out);  // the pin list and the IBIS pin table
  std::fputs("|\n", out);
  if (!savenetlist(in)) return -1;

  addmodels(out);  // every [Model] section, its simulator jobs and tables
  std::fputs("[End]\n", out);
  if (closefailed(out)) {
    std::fprintf(stderr, kOutputWriteFmt, out_name ? out_name : kStdoutName);
    return -1;
  }
  pinstate = pin_state{};
  netlist = netlist_state{};
  return 0;
}

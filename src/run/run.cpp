// The run driver: see run.h. One straight sequence: the command line, the
// input deck and the output (run_files.cpp: checked, written under a
// temporary name), the deck header and IBIS file header, the pin list and
// pin table, the lock on the working directory, the netlist copy into
// tarsel.tmp, where the jobs run (job_host.cpp), the models, [End], and the
// output renamed into place. However the run ends, nothing of it is left
// running or half-written (run_end).
#include "run/run.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "base/newfile.h"
#include "base/settings.h"
#include "deck/corners.h"
#include "deck/deck_header.h"
#include "deck/ibis_header.h"
#include "deck/netlist.h"
#include "models/job_queue.h"
#include "models/model.h"
#include "models/model_state.h"
#include "models/netlist_checks.h"
#include "models/progress.h"
#include "models/simulator.h"
#include "pins/pin_list.h"
#include "pins/pin_queries.h"
#include "run/interrupt.h"
#include "run/job_host.h"
#include "run/options.h"
#include "run/run_files.h"

namespace {

constexpr char kTechnology[] = "tarsel: Error: technology must be CMOS or BIPOLAR. Exiting.\n";
constexpr char kNoTemp[] = "tarsel: unable to open temporary storage file tarsel.tmp. aborting.\n";
constexpr char kTempWrite[] =
    "tarsel: unable to write temporary storage file tarsel.tmp. aborting.\n";
constexpr char kTempReadFmt[] = "tarsel: (savenetlist) error reading the input deck: %s\n";

// A large stream buffer on tarsel.tmp keeps the netlist copy to a few
// hundred system calls.
char tmpbuf[1 << 18];

// The netlist after "[Endpin]" into tarsel.tmp, which every deck copies;
// closes the input. False (after the message) when tarsel.tmp cannot be
// made whole.
bool savenetlist() {
  const int fd = createfile(kTempFile, "savenetlist", O_RDWR);
  FILE* tmp = fd >= 0 ? fdopen(fd, "w") : nullptr;
  if (!tmp) {
    if (fd >= 0) close(fd);
    std::fputs(kNoTemp, stderr);
    return false;
  }
  std::setvbuf(tmp, tmpbuf, _IOFBF, sizeof tmpbuf);
  const copy_result copied = copynetlisttotemp(runfiles.in, tmp);
  const int err = errno;
  std::fclose(runfiles.in);
  runfiles.in = nullptr;
  bool failed = std::ferror(tmp) != 0 || std::fflush(tmp) != 0;
  if (!failed && copied == copy_result::copied) keepnetlist(fileno(tmp), firstnetlistoffset());
  if (std::fclose(tmp) != 0) failed = true;
  if (copied == copy_result::read_failed) {
    std::fprintf(stderr, kTempReadFmt, std::strerror(err != 0 ? err : EIO));
    return false;
  }
  if (failed || copied != copy_result::copied) {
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

// The end of every run, by any way out (a return, a fatal error's
// exception): the simulators still running are ended, the run's Slurm
// allocation given back, the unfinished output is removed, the lock
// released and the run's lists emptied.
struct run_end {
  ~run_end() {
    endallgroups();
    endjobhost();
    closerunfiles();
    pinstate = pin_state{};
    netlist = netlist_state{};
  }
};

int convert(const char* in_name, const char* out_name) {
  if (!openinput(in_name)) return -1;
  if (!checkoutput(in_name, out_name)) return -1;  // nothing created before these
  if (!openoutput(out_name)) return -1;
  checkoutputname(out_name);
  FILE* in = runfiles.in;
  FILE* out = runfiles.out;

  addheader(in, out, out_name);  // the deck header and the IBIS file header
  if (settings.tech == technology::unknown) {
    std::fputs(kTechnology, stderr);
    std::fflush(out);  // on the standard output the header written so far stays
    return -1;
  }
  addpinlist(in, out);  // the pin list and the IBIS pin table
  std::fputs("|\n", out);
  if (!checkjobfiles(in_name, out_name)) return -1;
  // From here on the run writes the working directory's shared files.
  if (!lockdirectory()) return -1;
  if (!savenetlist()) return -1;

  checknetlist();  // mistakes that would fail or void every job, before any runs
  if (!startjobhost()) return -1;  // the Slurm allocation, the simulators' threads
  addmodels(out);  // every [Model] section, its simulator jobs and tables
  std::fputs("[End]\n", out);
  if (!commitoutput(out_name)) return -1;
  return closerun();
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
  progress = progress_state{};
  closerunfiles();
}

int tarsel_main(int argc, char** argv) {
  resetrun();
  command_line files;
  switch (readoptions(argc, argv, files)) {
    case options_result::done: return 0;
    case options_result::error: return -1;
    case options_result::run: break;
  }
  std::fputs(kVersionLine, stderr);
  interrupt_guard interrupts;
  run_end ending;
  return convert(files.input, files.output);
}

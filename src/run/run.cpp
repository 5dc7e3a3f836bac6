// The run driver: see run.h. One straight sequence: the command line, the
// input deck and the output (run_files.cpp: checked, written under a
// temporary name), the deck header and IBIS file header, the pin list and
// pin table, the lock on the working directory, the netlist copy into
// tarsel.tmp, the models, [End], and the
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
#include "models/simulator.h"
#include "pins/pin_list.h"
#include "pins/pin_queries.h"
#include "run/interrupt.h"
#include "run/options.h"
#include "run/run_files.h"

namespace {

constexpr char kVersion[] = "tarsel: Version 1.0 Dunmere\n";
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
  if (!failed && copied == copy_result::copied) keepnetlist(fileno(tmp));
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

// The end of every run, by any way out (a return, a fatal error's
// exception): the simulators still running are ended, the unfinished
// output is removed, the lock released and the run's lists emptied.
struct run_end {
  ~run_end() {
    endallgroups();
    closerunfiles();
    pinstate = pin_state{};
    netlist = netlist_state{};
  }
};

int convert(const char* in_name, const char* out_name) {
  if (!openinput(in_name)) return -1;
  if (!checkoutput(in_name, out_name)) return -1;  // nothing created before these
  if (!openoutput(out_name)) return -1;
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

  addmodels(out);  // every [Model] section, its simulator jobs and tables
  std::fputs("[End]\n", out);
  return commitoutput(out_name) ? 0 : -1;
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
  std::fputs(kVersion, stderr);
  interrupt_guard interrupts;
  run_end ending;
  return convert(files.input, files.output);
}

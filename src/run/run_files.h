// The files of one run, and what keeps a user's files whole:
//  - the lock: tarsel.lock in the working directory, held (flock) from
//    before the run writes tarsel.tmp until its end, so two runs never share
//    that directory's tarsel.tmp and job files; a second run is refused at
//    once, before it writes any of them;
//  - no file tarsel writes is the input deck (compared by device and inode,
//    so a link or another spelling of its name is found too), and the
//    output is none of the run's own files (tarsel.tmp, tarsel.lock, a job
//    file);
//  - the run's outputs, every file it writes for the user (the IBIS file,
//    or its NAME.incomplete.ibs; the check's report files; a file added
//    later is one more addoutput line), are one list with one set of
//    guarantees. Before the first job each is checked against the input
//    deck, the standard output, the other outputs and the run's own files
//    (tarsel.tmp, tarsel.lock, the job files), by name and by device and
//    inode. Each is written under a temporary name in its own directory,
//    never through a link (a link at a name tarsel made up is refused; a
//    named IBIS file that is a link replaces the file it names), and all
//    are renamed into place together at the end of the run, after the
//    check jobs: a run that fails or is interrupted leaves every older
//    output as it was, and what stands is always one run's set. The IBIS
//    file on the standard output, a device or a pipe is written as it
//    goes. A writable file in a folder where no temporary file can be made
//    is written in place, as a shell would, once the run has all its data
//    (not atomic);
//  - the lock holds the run's process id, its temporary outputs and the
//    simulator groups it runs: a run killed outright leaves that record,
//    and the next run ends those groups and removes those files.
#pragma once

#include <sys/stat.h>

#include <cstdio>
#include <string>
#include <vector>

#include "base/unique_fd.h"

namespace tarsel {

// The lock file, left in place after the run (an empty file).
constexpr char kLockFile[] = "tarsel.lock";

// One output of the run (see above).
struct run_output {
  std::string name;         // as the messages name it ("" for the standard output)
  std::string target;       // the path it takes (a named IBIS file's link followed)
  bool made_up = false;     // a name tarsel derived (a report): a link there is refused
  bool in_place = false;    // a device or a pipe: written as it goes, no temporary
  bool existed = false;     // a regular file of that name was there before the run
  mode_t mode = 0;          // its permissions, kept by the new file
  std::string temp;         // the temporary name, until renamed; "" for none
  bool late = false;        // no temporary possible: held unnamed, written in place at the end
  bool keep = true;         // false: this run writes no such file (skipoutput)
  FILE* out = nullptr;      // where the run writes it
};

// The IBIS file is the run's first output.
constexpr std::size_t kIbisOutput = 0;

// Reset (after closerunfiles) with `runfiles = run_files{};`.
struct run_files {
  unique_fd lock;          // tarsel.lock, locked; none before lockdirectory
  FILE* in = nullptr;      // the input deck while it is read
  struct stat deck {};     // the input deck, to know it under any name
  std::vector<run_output> outputs;  // the IBIS file first, then each addoutput
  std::string aside;       // the IBIS file's name when it lacks typical data and an older
                           // file stands: NAME.incomplete.ibs; "" when no older file
  std::string aside_shown; // ... as the messages name it
  std::string committed;   // an incomplete run's file, beside the older one it left alone
  std::string committed_shown;  // ... as the messages name it
};
extern run_files runfiles;

// Opens the input deck (close-on-exec) and announces it; false after the
// message when it cannot be opened.
bool openinput(const char* name);

// Before anything is created: the output name's length (not a folder), and
// that neither the standard output nor tarsel.tmp is the input deck. Makes
// the IBIS file (out_name; nullptr for the standard output) the run's
// first output, for checkoutputs. False after the message. in_name, here
// and in checkoutputs and checkjobfiles: the deck's name as messages show
// it (visiblename()). An output name holding a control character is
// refused: the IBIS file's [File Name] line would carry it.
bool checkoutput(const char* in_name, const char* out_name);

// Takes the lock on the working directory (once the deck and the output
// passed every check, so that a refused run creates nothing); false after
// the message when another run holds it or it cannot be made.
bool lockdirectory();

// Opens the IBIS output (see above) and announces it; false after the message.
bool openoutput(const char* out_name);

// One more output of the run, a file beside the IBIS file whose name tarsel
// made (NAME.check.csv); returns its place in runfiles.outputs. Checked by
// checkoutputs and checkjobfiles, opened by openoutputs, committed with
// the IBIS file.
std::size_t addoutput(const std::string& name);

// Before anything is created, once every output is added: no output is
// the input deck, the standard output or another output, nor tarsel.tmp or
// tarsel.lock, and the standard output is neither of those two; a name
// tarsel made holds a regular file or nothing. False after a message
// naming both.
bool checkoutputs(const char* in_name);

// Once the pin list is read: no output is one of the run's job files (by
// name, or by device and inode), none of them is the input deck or the
// standard output. False after a message naming both.
bool checkjobfiles(const char* in_name);

// Creates the temporary file of every output added (the IBIS file's is
// made by openoutput); false after the message when one cannot be made.
bool openoutputs();

// This run writes no file for the output (the check did not run): an
// older file of its name stays as it was.
void skipoutput(std::size_t which);

// After [End] and the check: every output closed and, written under a
// temporary name, renamed to its own, the IBIS file last. An incomplete
// IBIS file (one the run ends with status 1 for) never replaces an older
// file: it takes the name NAME.incomplete.ibs beside it instead
// (runfiles.committed). ibis_whole false: a write of the IBIS text was
// lost. Nothing is renamed when a write failed: false after the message.
bool commitoutputs(bool incomplete, bool ibis_whole);

// Closes whatever is still open, removes the unfinished temporary outputs,
// releases the lock and resets runfiles: the end of every run.
void closerunfiles();

}  // namespace tarsel

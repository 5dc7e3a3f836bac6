// The files of one run, and what keeps a user's files whole:
//  - the lock: tarsel.lock in the working directory, held (flock) from
//    before the run writes tarsel.tmp until its end, so two runs never share
//    that directory's tarsel.tmp and job files; a second run is refused at
//    once, before it writes any of them;
//  - no file tarsel writes is the input deck (compared by device and inode,
//    so a link or another spelling of its name is found too), and the
//    output is none of the run's own files (tarsel.tmp, tarsel.lock, a job
//    file);
//  - the IBIS file is written under a temporary name in its own directory
//    and renamed to its name only once it is complete: a run that fails or
//    is interrupted leaves no half-written file there, and an older file of
//    that name stays as it was. The standard output, a device or a pipe is
//    written as it goes. A writable file in a folder where no temporary
//    file can be made is written in place, as a shell would, once the run
//    has all its data (not atomic);
//  - the lock holds the run's process id, its temporary output and the
//    simulator groups it runs: a run killed outright leaves that record,
//    and the next run ends those groups and removes that file.
#pragma once

#include <sys/stat.h>

#include <cstdio>
#include <string>

#include "base/unique_fd.h"

namespace tarsel {

// The lock file, left in place after the run (an empty file).
constexpr char kLockFile[] = "tarsel.lock";

// Reset (after closerunfiles) with `runfiles = run_files{};`.
struct run_files {
  unique_fd lock;          // tarsel.lock, locked; none before lockdirectory
  FILE* in = nullptr;      // the input deck while it is read
  struct stat deck {};     // the input deck, to know it under any name
  FILE* out = nullptr;     // the IBIS output: stdout, the temporary, or a device
  std::string target;      // the output's final path (a link followed); "" for stdout
  bool in_cwd = false;     // the target lies in the working directory
  std::string target_base; // the target's last name
  bool in_place = false;   // a device or a pipe: written as it goes, no temporary
  bool existed = false;    // a regular file of that name was there before the run
  mode_t mode = 0;         // its permissions, kept by the new file
  std::string temp;        // the temporary name, until renamed; "" for none
  bool late = false;       // no temporary possible: held unnamed, written in place at the end
  std::string committed;   // an incomplete run's file, beside the older one it left alone
  std::string committed_shown;  // ... as the messages name it
};
extern run_files runfiles;

// Opens the input deck (close-on-exec) and announces it; false after the
// message when it cannot be opened.
bool openinput(const char* name);

// Before anything is created: the output name's length, and that neither the
// output (out_name; nullptr for the standard output), the standard output
// nor tarsel.tmp is the input deck, and the output is not tarsel.tmp or tarsel.lock. False after a
// message naming both files (in_name: the deck's name as messages show it,
// visiblename()). An output name holding a control character is refused:
// the IBIS file's [File Name] line would carry it.
bool checkoutput(const char* in_name, const char* out_name);

// Takes the lock on the working directory (once the deck and the output
// passed every check, so that a refused run creates nothing); false after
// the message when another run holds it or it cannot be made.
bool lockdirectory();

// Opens the output (see above) and announces it; false after the message.
bool openoutput(const char* out_name);

// Once the pin list is read: the output is none of the run's job files, and
// none of them is the input deck. False after a message naming both
// (in_name as for checkoutput).
bool checkjobfiles(const char* in_name, const char* out_name);

// After [End]: closes the output and, when it was written under a temporary
// name, renames it to its own. An incomplete file (one the run ends with
// status 1 for) never replaces an older file: it takes the name
// NAME.incomplete.ibs beside it instead (runfiles.committed). False after
// the message when a write failed.
bool commitoutput(const char* out_name, bool incomplete);

// Closes whatever is still open, removes an unfinished temporary output,
// releases the lock and resets runfiles: the end of every run.
void closerunfiles();

}  // namespace tarsel

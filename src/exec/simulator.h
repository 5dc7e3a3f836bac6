// Running the simulators: a job's command (its job_files), run in the foreground (start, wait, report: one job after
// another) or in the background for the scheduler (scheduler.cpp), which
// reports each job later, at its turn; and the child processes themselves,
// each in a process group of its own, recorded while it runs.
#pragma once

#include <spawn.h>
#include <sys/types.h>

#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "exec/job_state.h"

namespace tarsel {

// Argument vector of a job's simulator command, and the files its
// standard output and error go to (empty: not redirected).
struct spice_command {
  std::vector<std::string> argv;
  std::string stdout_file;
  std::string stderr_file;
  std::string deck;  // the job's deck
};
// The command of the job with these files: the launcher's words
// (settings.launcher), then the simulator's own.
spice_command spicecommand(const job_files& job);

// Runs the job's simulator and waits for it (start message first). A job
// still running after settings.job_timeout seconds (when above 0) is ended,
// reported, and marked in job.timed_out for its reader.
void callspice(job_files& job);

// ---- the simulators' process groups
//
// A simulator may start programs of its own (a wrapper script runs the real
// simulator), so each one is started as the leader of a new process group
// and ended as a group: SIGTERM, a grace period, then SIGKILL. The groups
// running now are recorded, so that a fatal error or an interrupt of the
// run ends all of them, however many there are, and no simulator outlives
// the run.

// Where a child's standard output or error goes: a file the child creates
// or empties by name just before it runs the program, as "cmd >file" does
// (never through a symbolic link), or a descriptor tarsel holds (fd >= 0),
// or, with neither, tarsel's own stream.
struct redirect {
  const std::string* file = nullptr;
  int fd = -1;
};

// Spawn attributes of a process that leads a new group of its own (0: its
// own pid), with no signal held back and SIGINT, SIGTERM and SIGPIPE at
// their defaults even when tarsel was started ignoring them. For
// posix_spawnp; the caller destroys attr.
void newgroupattr(posix_spawnattr_t& attr);

// Starts argv (found on PATH, never through a shell) in a new process group
// with standard input from /dev/null (a simulator outside the terminal's
// foreground group must not read it) and standard output and error as out
// and err say, and records it. Returns its process id, which is also its
// group's, or -1 with why it could not be started: "cannot create FILE:
// ..." when a file to write could not be made (a symbolic link there is
// refused with a message naming callspice, and fatal()). Tarsel's buffered
// output is flushed first unless flush_first is false.
// in_fd >= 0: standard input from that descriptor instead.
pid_t startgroup(const std::vector<std::string>& argv, redirect out, redirect err,
                 std::string& why, bool flush_first = true, int in_fd = -1);

// Waits for the simulator pid started by startgroup and drops its record.
// With limit above 0, a simulator still running limit seconds after its
// start is ended with its group: then false. Else true, with its wait
// status in status.
bool waitgroup(pid_t pid, double limit, int& status);

// Waits for whichever recorded simulator exits first and drops its record;
// returns its pid with its wait status in status. With limit above 0, a
// simulator still running limit seconds after its start is ended first,
// with its group: its pid is returned with timed_out set. -1 when none is
// recorded.
pid_t waitanygroup(double limit, int& status, bool& timed_out);

// Makes tarsel the child subreaper (Linux): a process a simulator started
// that left its group, or its session, comes to tarsel when its parent
// exits, and is ended with the rest at the end of the run. For the program
// itself (main), not for a run inside a test.
void adoptorphans();

// Ends every recorded group and empties the record, then every process
// tarsel adopted: the end of every run.
void endallgroups();

// The one child of tarsel that is neither a simulator nor a stray: salloc,
// holding the run's Slurm allocation until its command's standard input,
// hold_fd, is closed. The end of the strays leaves it running (its owner
// gives the allocation back when the run's jobs are done). holderjob: the
// Slurm job salloc named (for scancel), and whether it was granted.
// forgetholder: given back.
void keepholder(pid_t pid, int hold_fd, std::function<void()> on_end);
void holderjob(const std::string& id, bool granted);
void forgetholder();

// A granted allocation that has ended under the run (scancel, its time
// limit, a failed node) fails every job after it. checkholder, called
// before each job starts, at each job's report and when the wait for jobs
// sees salloc exit, reaps salloc if it has exited and calls on_end of
// keepholder, which looks whether the allocation ended (salloc exited, or
// said it was revoked) and then says so once and ends the run (fatal).
void checkholder();
// True once salloc was found ended (reaped), with its wait status.
bool holderended(int& status);

// The same as endallgroups from a signal handler, only async-signal-safe
// calls, for the process is about to exit; then the allocation: a granted
// one given back by closing hold_fd, a pending request withdrawn by
// salloc on SIGTERM, and after the grace period `scancel JOB` and SIGKILL
// to salloc. The record (recordgroupsin) is emptied.
void endallgroupsonsignal();

// Keeps a record of the running groups in the file fd (the directory's
// lock): head, then a line "group PGID START" for each (START: the
// leader's start time, stale_run.h), rewritten as groups start and end. A
// run killed with SIGKILL leaves it, for the next run to end what it left
// (endstalerun). fd -1: no record.
void recordgroupsin(int fd, const std::string& head);


// ---- background children (the parallel run)

// A simulator started in the background, with startgroup. A stream the
// command does not redirect goes to an unnamed file, so that the child's
// writes reach tarsel's own stream when the job is reported, where a
// foreground run would have made them.
struct spice_child {
  pid_t pid = -1;            // -1: not started
  std::string why;           // why it could not be started ("" when it was)
  bool foreground = false;   // not started: a job file is a link, refused at its turn
  std::string stderr_file;   // where its standard error went ("" for tarsel's own)
  FILE* out_copy = nullptr;  // what it writes to tarsel's standard output
  FILE* err_copy = nullptr;  // ... and error (when the two are one file, out_copy alone)
};
// Starts cmd, the command of a job whose printed output is spice_out: here,
// or in a slot step (slot_steps.h) while those are on.
spice_child startspice(const spice_command& cmd, const std::string& spice_out);

// How a job started by startspice ended.
struct spice_end {
  pid_t pid = -1;          // its child (or slot: slot_steps.h); -1 when none was running
  int status = 0;          // its wait status
  bool timed_out = false;  // ended at the job time limit
  std::string why;         // it could not be started (in a slot): why
  std::string lost;        // its slot step ended under it: how (the job fails)
};
// Waits for whichever job started by startspice ends first (with limit
// above 0, the time limit ends one, from its own start).
spice_end waitanyspice(double limit);

// What a background job leaves for its report.
struct spice_result {
  std::string why;         // why it could not be started, or "" when it ran
  bool timed_out = false;  // ended at the job time limit
  std::string lost;        // its slot step ended under it: how
  std::string out_text;     // its writes to tarsel's standard output, up to 64 KiB
  std::string err_text;     // ... and error
  FILE* out_big = nullptr;  // more: the unnamed file itself, passed on in blocks
  FILE* err_big = nullptr;
};
// Collects an ended child's result (a large unnamed file passes to it);
// end.status is its wait status, ignored when it never started or was
// timed out.
spice_result endedspice(spice_child& child, const spice_end& end = {});
// Drops a job that will never be reported (closes its unnamed files).
void dropspice(spice_child& child, spice_result& result);

// The report of a job run in the background, in the words and
// order of a foreground run: start message, the child's own writes, the
// time limit if it met it, and the reason it could not be started (or one
// more job counted as run).
// The unnamed files are passed on in blocks and closed.
void reportspice(job_files& job, spice_result& result);

}  // namespace tarsel

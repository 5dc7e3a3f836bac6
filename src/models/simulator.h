// Running the simulators: the current job's command (jobstate's file
// names), and the child processes themselves, each in a process group of
// its own, recorded while it runs.
#pragma once

#include <sys/types.h>

#include <string>
#include <vector>

// Argument vector of the current job's simulator command, and the files its
// standard output and error go to (empty: not redirected).
struct spice_command {
  std::vector<std::string> argv;
  std::string stdout_file;
  std::string stderr_file;
};
spice_command spicecommand();

// Runs the current job's simulator and waits for it (start message first).
// A job still running after settings.job_timeout seconds (when above 0) is
// ended, reported, and marked in jobstate.timed_out for its reader.
void callspice();

// ---- the simulators' process groups
//
// A simulator may start programs of its own (a wrapper script runs the real
// simulator), so each one is started as the leader of a new process group
// and ended as a group: SIGTERM, a grace period, then SIGKILL. The groups
// running now are recorded, so that a fatal error or an interrupt of the
// run ends all of them, however many there are, and no simulator outlives
// the run.

// Starts argv (found on PATH, never through a shell) in a new process group
// with standard input from /dev/null (a simulator outside the terminal's
// foreground group must not read it) and standard output and error on
// out_fd and err_fd (when >= 0), and records it. Returns its process id,
// which is also its group's, or -1 with why it could not be started.
pid_t startgroup(const std::vector<std::string>& argv, int out_fd, int err_fd, std::string& why);

// Waits for the simulator pid started by startgroup and drops its record.
// With limit above 0, a simulator still running limit seconds after its
// start is ended with its group: then false. Else true, with its wait
// status in status.
bool waitgroup(pid_t pid, double limit, int& status);

// Ends every recorded group and empties the record: the end of a run by a
// fatal error.
void endallgroups();

// The same from a signal handler: only async-signal-safe calls, and the
// record is left as it is, for the process is about to exit.
void endallgroupsonsignal();

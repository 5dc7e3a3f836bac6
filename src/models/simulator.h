// Running a job's simulator as a child process, without a shell: in the
// foreground (start, wait, report: one job after another), or in the
// background for the parallel run (job_queue.cpp), which reports each job
// later, when it is consumed. Every child under way is in one registry,
// which endrunningspice() ends.
#pragma once

#include <sys/types.h>

#include <cstdio>
#include <string>
#include <vector>

// Argument vector of a job's simulator command (the launcher's words, then
// the simulator's own), and the files its standard output and error go to
// (empty: not redirected).
struct spice_command {
  std::vector<std::string> argv;
  std::string stdout_file;
  std::string stderr_file;
};
// The command of the job with these file names, or of the current job.
spice_command spicecommand(const std::string& in, const std::string& out,
                           const std::string& msg);
spice_command spicecommand();

// Runs the current job's simulator and waits for it (start message first).
void callspice();

// ---- background children

// A simulator started in the background. Its standard input is /dev/null and
// it leads a process group of its own (so it and whatever it starts can be
// ended together). A stream the command does not redirect goes to an
// unnamed file, so that the child's writes reach tarsel's own stream when
// the job is reported, where a foreground run would have made them.
struct spice_child {
  pid_t pid = -1;        // -1: not started
  std::string why;       // why it could not be started ("" when it was)
  FILE* out_copy = nullptr;  // what it writes to tarsel's standard output
  FILE* err_copy = nullptr;  // ... and error (when the two are one file, out_copy alone)
};
spice_child startspice(const spice_command& cmd);

// Waits for any child started by startspice; returns its pid and sets
// status, or returns -1 when there is none.
pid_t waitspice(int& status);

// What a background job leaves for its report.
struct spice_result {
  std::string why;        // why it could not be started, or "" when it ran
  std::string out_text;   // its writes to tarsel's standard output
  std::string err_text;   // ... and error
};
// Collects an ended child's result (closes its unnamed files); status is
// its wait status, ignored when it never started.
spice_result endedspice(spice_child& child, int status);
// Drops a child that will never be reported (closes its unnamed files).
void dropspice(spice_child& child);

// The report of a job run in the background, in the words and order of a
// foreground run: start message, the child's own writes, and the reason it
// could not be started (or one more job counted as run).
void reportspice(const spice_result& result);

// Ends every child still running: SIGTERM to its process group, SIGKILL
// after two seconds, and reaps it. Only async-signal-safe calls, so a
// signal handler may call it.
void endrunningspice();
// Room in the registry for n children at once (n >= 1). Called before any
// child is started, never while one runs.
void reserverunningspice(int n);

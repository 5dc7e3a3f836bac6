// What SIGINT, SIGTERM, SIGHUP, SIGQUIT and SIGPIPE (one another process
// sends) do to a run: the process group of every running
// simulator is ended, the unfinished output files (their temporary names)
// are removed, and tarsel exits with status 128 + the signal's number. The job
// files and tarsel.tmp stay, as after any run; an older output file stays
// as it was. The handler only uses what was prepared before the signal,
// with async-signal-safe calls (kill, waitpid, nanosleep, unlink, _exit).
#pragma once

#include <string>

namespace tarsel {

// Installs the handlers for the life of the guard and puts the earlier ones
// back at its end. A signal that tarsel was started ignoring (as a shell
// starts a background job) stays ignored. A guard made while another lives
// changes nothing, so a run inside a run (tests) is harmless.
class interrupt_guard {
 public:
  interrupt_guard();
  ~interrupt_guard();
  interrupt_guard(const interrupt_guard&) = delete;
  interrupt_guard& operator=(const interrupt_guard&) = delete;
};

// The files the handler removes (the run's unfinished outputs): one more,
// false when the list is full; keeponinterrupt forgets them all. Called
// inside a signal_block.
bool removeoninterrupt(const std::string& path);
void keeponinterrupt();

}  // namespace tarsel

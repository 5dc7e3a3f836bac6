// Holding back for a moment the signals that end a run (see
// kRunEndingSignals). Their handler reads a few
// run-wide records (the running simulators, the unfinished output file);
// each change of such a record is made inside one of these, so the handler
// never sees a half-made change.
#pragma once

#include <pthread.h>
#include <signal.h>

namespace tarsel {

// The signals whose handler ends the run: an interrupt, a termination, the
// terminal closed, a quit, and a write to a pipe with no reader (sent by
// another process; tarsel's own such write fails as an error instead).
inline constexpr int kRunEndingSignals[] = {SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGPIPE};

class signal_block {
 public:
  signal_block() {
    sigset_t held;
    sigemptyset(&held);
    for (int sig : kRunEndingSignals) sigaddset(&held, sig);
    pthread_sigmask(SIG_BLOCK, &held, &old_);
  }
  ~signal_block() { pthread_sigmask(SIG_SETMASK, &old_, nullptr); }
  signal_block(const signal_block&) = delete;
  signal_block& operator=(const signal_block&) = delete;

 private:
  sigset_t old_;
};

}  // namespace tarsel

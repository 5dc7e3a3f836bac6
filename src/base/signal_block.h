// Holding SIGINT and SIGTERM back for a moment. Their handler reads a few
// run-wide records (the running simulators, the unfinished output file);
// each change of such a record is made inside one of these, so the handler
// never sees a half-made change.
#pragma once

#include <pthread.h>
#include <signal.h>

class signal_block {
 public:
  signal_block() {
    sigset_t held;
    sigemptyset(&held);
    sigaddset(&held, SIGINT);
    sigaddset(&held, SIGTERM);
    pthread_sigmask(SIG_BLOCK, &held, &old_);
  }
  ~signal_block() { pthread_sigmask(SIG_SETMASK, &old_, nullptr); }
  signal_block(const signal_block&) = delete;
  signal_block& operator=(const signal_block&) = delete;

 private:
  sigset_t old_;
};

// SIGINT and SIGTERM during a run: see interrupt.h.
#include "run/interrupt.h"

#include <limits.h>
#include <signal.h>
#include <unistd.h>

#include <cstring>

#include "exec/progress.h"
#include "exec/simulator.h"

namespace {

// The unfinished output file, for the handler: a plain buffer, set and
// cleared with the signals held back.
char remove_path[PATH_MAX + 1];
volatile sig_atomic_t has_path = 0;

int guards = 0;                      // guards alive; the first installs
struct sigaction old_int, old_term;  // what was there before

extern "C" void oninterrupt(int sig) {
  statuseraseonsignal();
  endallgroupsonsignal();
  if (has_path) unlink(remove_path);
  _exit(128 + sig);
}

// Installs the handler for sig, keeping the earlier action in old; an
// ignored signal stays ignored.
void install(int sig, struct sigaction& old) {
  struct sigaction sa {};
  sa.sa_handler = oninterrupt;
  sigemptyset(&sa.sa_mask);
  sigaddset(&sa.sa_mask, SIGINT);  // one handler at a time
  sigaddset(&sa.sa_mask, SIGTERM);
  sigaction(sig, &sa, &old);
  if (old.sa_handler == SIG_IGN) sigaction(sig, &old, nullptr);
}

}  // namespace

interrupt_guard::interrupt_guard() {
  if (guards++ > 0) return;
  install(SIGINT, old_int);
  install(SIGTERM, old_term);
}

interrupt_guard::~interrupt_guard() {
  if (--guards > 0) return;
  sigaction(SIGINT, &old_int, nullptr);
  sigaction(SIGTERM, &old_term, nullptr);
}

void removeoninterrupt(const std::string& path) {
  has_path = 0;
  if (path.size() >= sizeof remove_path) return;  // no such path reaches here: open refused it
  std::memcpy(remove_path, path.c_str(), path.size() + 1);
  has_path = 1;
}

void keeponinterrupt() { has_path = 0; }

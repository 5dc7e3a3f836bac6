// The signals that end a run: see interrupt.h.
#include "run/interrupt.h"

#include <limits.h>
#include <signal.h>
#include <unistd.h>

#include <cstring>
#include <iterator>

#include "base/signal_block.h"

#include "exec/progress.h"
#include "exec/simulator.h"

namespace tarsel {

namespace {

// The unfinished output file, for the handler: a plain buffer, set and
// cleared with the signals held back.
char remove_path[PATH_MAX + 1];
volatile sig_atomic_t has_path = 0;

constexpr std::size_t kSignals = std::size(kRunEndingSignals);
int guards = 0;                  // guards alive; the first installs
struct sigaction old[kSignals];  // what was there before, in kRunEndingSignals' order

extern "C" void oninterrupt(int sig, siginfo_t* info, void*) {
  // A SIGPIPE of tarsel's own write to a closed pipe: the write fails with
  // EPIPE, and the run ends as after any failed write.
  if (sig == SIGPIPE && info != nullptr && info->si_code == SI_USER && info->si_pid == getpid())
    return;
  statuseraseonsignal();
  endallgroupsonsignal();
  if (has_path) unlink(remove_path);
  _exit(128 + sig);
}

// Installs the handler for sig, keeping the earlier action in old; an
// ignored signal stays ignored.
void install(int sig, struct sigaction& old) {
  struct sigaction sa {};
  sa.sa_sigaction = oninterrupt;
  sa.sa_flags = SA_SIGINFO;
  sigemptyset(&sa.sa_mask);
  for (int s : kRunEndingSignals) sigaddset(&sa.sa_mask, s);  // one handler at a time
  sigaction(sig, &sa, &old);
  if (old.sa_handler == SIG_IGN) sigaction(sig, &old, nullptr);
}

}  // namespace

interrupt_guard::interrupt_guard() {
  if (guards++ > 0) return;
  for (std::size_t i = 0; i < kSignals; ++i) install(kRunEndingSignals[i], old[i]);
}

interrupt_guard::~interrupt_guard() {
  if (--guards > 0) return;
  for (std::size_t i = 0; i < kSignals; ++i) sigaction(kRunEndingSignals[i], &old[i], nullptr);
}

void removeoninterrupt(const std::string& path) {
  has_path = 0;
  if (path.size() >= sizeof remove_path) return;  // no such path reaches here: open refused it
  std::memcpy(remove_path, path.c_str(), path.size() + 1);
  has_path = 1;
}

void keeponinterrupt() { has_path = 0; }

}  // namespace tarsel

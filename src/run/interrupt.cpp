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

// The run's unfinished output files (their temporary names), for the
// handler: plain buffers, changed with the signals held back.
constexpr int kMaxPaths = 8;  // the IBIS file and the few reports beside it
char remove_paths[kMaxPaths][PATH_MAX + 1];
volatile sig_atomic_t paths = 0;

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
  for (int i = 0; i < paths; ++i) unlink(remove_paths[i]);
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

bool removeoninterrupt(const std::string& path) {
  // no longer path reaches here: its open refused it
  if (paths == kMaxPaths || path.size() >= sizeof remove_paths[0]) return false;
  std::memcpy(remove_paths[paths], path.c_str(), path.size() + 1);
  paths = paths + 1;
  return true;
}

void keeponinterrupt() { paths = 0; }

}  // namespace tarsel

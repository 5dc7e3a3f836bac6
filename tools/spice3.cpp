// spice3: ngspice in the role of Berkeley SPICE3, as tarsel runs it:
//   spice3 -b DECK >OUT 2>MSG
// Runs `ngspice -b DECK` (any arguments are passed on as given), passes its
// standard output and standard error through unchanged, and, when the run
// completed, ends the standard output with Berkeley SPICE3's closing line
//   CPU time since last call: 0.012 seconds.
// (user + system CPU time of the ngspice run). tarsel's SPICE3 readers need
// that line to find the end of a table, so a run that ngspice aborted gets
// none and stays visibly incomplete. The exit status is ngspice's (128 plus
// the signal's number when a signal ended it).
//
// Without ngspice on the search path it says so on standard error, in one
// line with the command that installs it, and exits with status 127.
//
// ngspice 39 exits non-zero when a deck fails, and says so on standard
// error; either one counts as a failed run. Its standard output is this
// program's own descriptor, handed over untouched; its standard error comes
// through a pipe, copied on as it arrives and looked through for the
// failure lines. An interrupt or termination signal is passed on to ngspice,
// and this program then ends with 130 (SIGINT) or 143 (SIGTERM) as a shell
// would.
//
// Built as a small program of its own (no tarsel library): it runs once per
// simulator job, so it starts and ends in about the time of a bare exec.
//
// A one-thread ngspice (OMP_THREAD_LIMIT=1, as tarsel sets it when jobs run
// side by side) starts on this program's processor. Left to itself the
// kernel would move a program that execs away from its parent's processor,
// to one that has been idle, where a short run (a DC sweep takes 20-30 ms)
// spends its first milliseconds with cold caches: 2-3 ms a job, 8 % of a run
// of one-thread jobs. So this program holds itself to its processor while it
// starts ngspice, and gives ngspice and itself their own set of processors
// back as soon as ngspice runs. An ngspice of more threads is started as it
// is: its threads would start on the one processor.
#include <fcntl.h>
#include <sched.h>
#include <signal.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "writeall.h"

extern char** environ;

namespace {

constexpr char kNoNgspice[] = "spice3: ngspice is not installed (as root: apt-get install ngspice)\n";
constexpr char kCannotRunFmt[] = "spice3: cannot run ngspice: %s\n";
constexpr char kCpuLineFmt[] = "CPU time since last call: %ld.%03ld seconds.\n";

// ngspice's words for a run that did not complete, on standard error.
constexpr const char* kFailureLines[] = {
    "Simulation interrupted due to error",
    "run simulation(s) aborted",
    "Error on line",
    "Fatal error",
};
// The longest of them, less one: what is kept of one block of standard error
// to find a line split between two reads.
constexpr std::size_t kOverlap = 35;

// The signals passed on to ngspice.
constexpr int kPassedOn[] = {SIGINT, SIGTERM, SIGHUP, SIGQUIT};

// True when the environment holds ngspice's OpenMP runtime to one thread.
// (ngspice sets its thread count itself, over OMP_NUM_THREADS: only the
// limit holds it.)
bool onethread() {
  const char* limit = std::getenv("OMP_THREAD_LIMIT");
  return limit != nullptr && std::strcmp(limit, "1") == 0;
}

// For a one-thread ngspice, holds this process to the processor it runs on;
// false, with nothing changed, for more threads or when that cannot be
// done. allowed: the processors it had.
bool holdtoprocessor(cpu_set_t& allowed) {
  if (!onethread() || sched_getaffinity(0, sizeof allowed, &allowed) != 0) return false;
  const int cpu = sched_getcpu();
  if (cpu < 0 || cpu >= CPU_SETSIZE || !CPU_ISSET(cpu, &allowed)) return false;
  cpu_set_t one;
  CPU_ZERO(&one);
  CPU_SET(cpu, &one);
  return sched_setaffinity(0, sizeof one, &one) == 0;
}

volatile sig_atomic_t child_pid = 0;
volatile sig_atomic_t caught = 0;  // the signal passed on, 0 for none

void passon(int sig) {
  caught = sig;
  if (child_pid > 0) kill(child_pid, sig);
}

bool hasfailureline(const char* text) {
  for (const char* line : kFailureLines)
    if (std::strstr(text, line)) return true;
  return false;
}

// Copies the pipe to standard error until ngspice closes it; true when a
// failure line went by. The text looked at is the end of the last block
// (kOverlap bytes) and the new block, so a line split between reads is
// found; a zero byte from ngspice ends the look at that block there, which
// at worst misses a failure line that the exit status reports anyway.
bool copyerrors(int from) {
  static char buf[kOverlap + 65536 + 1];
  std::size_t kept = 0;
  bool failed = false;
  for (;;) {
    const ssize_t n = read(from, buf + kept, sizeof buf - 1 - kept);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    writeall(2, buf + kept, static_cast<std::size_t>(n));  // a closed stderr loses no run
    const std::size_t len = kept + static_cast<std::size_t>(n);
    buf[len] = '\0';
    if (!failed && hasfailureline(buf)) failed = true;
    kept = len < kOverlap ? len : kOverlap;
    std::memmove(buf, buf + len - kept, kept);
  }
  return failed;
}

}  // namespace

int main(int argc, char** argv) {
  // ngspice with the same arguments: argv[0] replaced, the rest as given.
  argv[0] = const_cast<char*>("ngspice");
  (void)argc;

  int errpipe[2];
  if (pipe2(errpipe, O_CLOEXEC) != 0) {
    std::fprintf(stderr, kCannotRunFmt, std::strerror(errno));
    return 1;
  }
  posix_spawn_file_actions_t fa;
  posix_spawn_file_actions_init(&fa);
  posix_spawn_file_actions_adddup2(&fa, errpipe[1], 2);

  // The signals are held from before the start until the pid is known, so
  // one that arrives in between is passed on, not lost.
  struct sigaction sa {};
  sa.sa_handler = passon;
  sigemptyset(&sa.sa_mask);
  sigset_t hold, old;
  sigemptyset(&hold);
  for (int sig : kPassedOn) {
    sigaction(sig, &sa, nullptr);
    sigaddset(&hold, sig);
  }
  sigprocmask(SIG_BLOCK, &hold, &old);
  // The child starts with the signal mask and the default actions it
  // would have had without this program in between.
  posix_spawnattr_t attr;
  posix_spawnattr_init(&attr);
  posix_spawnattr_setsigmask(&attr, &old);
  sigset_t defaults;
  sigemptyset(&defaults);
  for (int sig : kPassedOn) sigaddset(&defaults, sig);
  posix_spawnattr_setsigdefault(&attr, &defaults);
  posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);

  cpu_set_t allowed;
  const bool held = holdtoprocessor(allowed);
  pid_t pid = 0;
  const int err = posix_spawnp(&pid, "ngspice", &fa, &attr, argv, environ);
  if (held) {
    if (err == 0) sched_setaffinity(pid, sizeof allowed, &allowed);
    sched_setaffinity(0, sizeof allowed, &allowed);
  }
  posix_spawn_file_actions_destroy(&fa);
  posix_spawnattr_destroy(&attr);
  close(errpipe[1]);
  if (err != 0) {
    sigprocmask(SIG_SETMASK, &old, nullptr);
    if (err == ENOENT) {
      std::fputs(kNoNgspice, stderr);
      return 127;
    }
    std::fprintf(stderr, kCannotRunFmt, std::strerror(err));
    return 126;
  }
  child_pid = pid;
  sigprocmask(SIG_SETMASK, &old, nullptr);
  if (caught) kill(pid, caught);  // held while the pid was not yet known

  const bool failureline = copyerrors(errpipe[0]);
  close(errpipe[0]);
  int status = 0;
  rusage ru{};
  while (wait4(pid, &status, 0, &ru) < 0 && errno == EINTR) {
  }
  child_pid = 0;

  const int code = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  if (caught) return 128 + caught;
  if (code == 0 && !failureline) {
    // Milliseconds of each, as the shell's %3U and %3S print them.
    const long ms = ru.ru_utime.tv_sec * 1000L + ru.ru_utime.tv_usec / 1000 +
                    ru.ru_stime.tv_sec * 1000L + ru.ru_stime.tv_usec / 1000;
    std::printf(kCpuLineFmt, ms / 1000, ms % 1000);
    if (std::fflush(stdout) != 0) return 1;
  }
  return code;
}

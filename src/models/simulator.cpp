// Running the simulator of the current job as a child process, and the
// record of the simulators' process groups.
//
// The simulator is started directly with posix_spawnp, never through a
// shell: job file names carry the user's pin name, and a name such as
// "a;b" or "$(x)" must stay a file name. Output redirections are opened here,
// as a shell would open them. Each simulator leads a process group of its
// own, recorded while it runs, so that it can be ended with everything it
// started: at the job time limit, after a fatal error, on an interrupt.
#include "models/simulator.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>

#include "base/newfile.h"
#include "base/settings.h"
#include "base/signal_block.h"
#include "base/unique_fd.h"
#include "models/model_state.h"
#include "models/progress.h"

extern char** environ;

spice_command spicecommand() {
  const std::string& in = jobstate.spice_in;
  const std::string& out = jobstate.spice_out;
  const std::string& msg = jobstate.spice_msg;
  switch (settings.spice) {
    case simulator::spice2: return {{"spice", in, out}, "", ""};
    case simulator::spice3: return {{"spice3", "-b", in}, out, msg};
    case simulator::pspice: return {{"pspice", in, out, "/D0"}, "", ""};
    case simulator::hspice: return {{"hspice", in}, out, msg};
    default: return {};
  }
}

// ======================================================= process groups

namespace {

struct running_group {
  pid_t pid;                                      // the leader; also the group's id
  std::chrono::steady_clock::time_point started;  // for the job time limit
};

// The simulators running now. The signal handler reads it, so it is only
// changed inside a signal_block.
std::vector<running_group> running;

// How long an ended group has between SIGTERM and SIGKILL: 200 steps of 10 ms.
constexpr int kGraceSteps = 200;
constexpr long kStepNanoseconds = 10'000'000;

void pause_step() {
  const timespec step{0, kStepNanoseconds};
  nanosleep(&step, nullptr);
}

// Ends n process groups: SIGTERM to each, up to the grace period for their
// leaders to exit, then SIGKILL to whatever is left of each group; the
// leaders are reaped. Only async-signal-safe calls, for the signal handler.
void endgroups(const running_group* groups, std::size_t n) {
  for (std::size_t i = 0; i < n; ++i) kill(-groups[i].pid, SIGTERM);
  for (int step = 0; step < kGraceSteps; ++step) {
    bool left = false;
    // 0: still running; the leader's pid once reaped, -1 (no such child) after
    for (std::size_t i = 0; i < n; ++i)
      if (waitpid(groups[i].pid, nullptr, WNOHANG) == 0) left = true;
    if (!left) break;
    pause_step();
  }
  for (std::size_t i = 0; i < n; ++i) {
    kill(-groups[i].pid, SIGKILL);
    while (waitpid(groups[i].pid, nullptr, 0) < 0 && errno == EINTR) {
    }
  }
}

void forget(pid_t pid) {
  std::erase_if(running, [pid](const running_group& g) { return g.pid == pid; });
}

// True once pid has exited (left unreaped, so that it stays recorded as a
// pid of its own until it is reaped and forgotten in one step); false when
// it is still running at the deadline.
bool exitsby(pid_t pid, std::chrono::steady_clock::time_point deadline) {
  using namespace std::chrono;
  // A descriptor that becomes readable when pid exits; without one (an old
  // kernel) the wait looks again every 10 ms.
  const unique_fd exit_fd(static_cast<int>(syscall(SYS_pidfd_open, pid, 0)));
  for (;;) {
    siginfo_t info{};
    if (waitid(P_PID, static_cast<id_t>(pid), &info, WEXITED | WNOHANG | WNOWAIT) < 0) {
      if (errno == EINTR) continue;
      return true;  // no such child: nothing left to wait for
    }
    if (info.si_pid == pid) return true;
    const auto left = deadline - steady_clock::now();
    if (left <= steady_clock::duration::zero()) return false;
    // The status line's clock moves on once a second meanwhile.
    const long long wake = progress.shown ? 1000 : 60000;
    if (exit_fd) {
      const auto ms = std::min<long long>(duration_cast<milliseconds>(left).count() + 1, wake);
      pollfd p{exit_fd.get(), POLLIN, 0};
      poll(&p, 1, static_cast<int>(ms));
    } else {
      pause_step();
    }
    statustick();
  }
}

// Waits, without a limit, until pid has exited (left unreaped, as above).
void waitexit(pid_t pid) {
  siginfo_t info{};
  while (waitid(P_PID, static_cast<id_t>(pid), &info, WEXITED | WNOWAIT) < 0 && errno == EINTR) {
  }
}

}  // namespace

pid_t startgroup(const std::vector<std::string>& argv, int out_fd, int err_fd, std::string& why) {
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
  if (out_fd >= 0) posix_spawn_file_actions_adddup2(&actions, out_fd, STDOUT_FILENO);
  if (err_fd >= 0) posix_spawn_file_actions_adddup2(&actions, err_fd, STDERR_FILENO);

  // A new group (0: the child's own pid), no signal held back, and SIGINT
  // and SIGTERM at their defaults even when tarsel was started ignoring them.
  posix_spawnattr_t attr;
  posix_spawnattr_init(&attr);
  posix_spawnattr_setpgroup(&attr, 0);
  sigset_t none, defaults;
  sigemptyset(&none);
  sigemptyset(&defaults);
  sigaddset(&defaults, SIGINT);
  sigaddset(&defaults, SIGTERM);
  posix_spawnattr_setsigmask(&attr, &none);
  posix_spawnattr_setsigdefault(&attr, &defaults);
  posix_spawnattr_setflags(&attr,
                           POSIX_SPAWN_SETPGROUP | POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);

  std::vector<char*> args;
  for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);

  // Whatever tarsel has buffered goes out before the child can write to
  // the same streams.
  std::fflush(stdout);
  std::fflush(stderr);
  pid_t pid = -1;
  int rc;
  {
    signal_block held;  // started and recorded in one step
    rc = posix_spawnp(&pid, args[0], &actions, &attr, args.data(), environ);
    if (rc == 0) running.push_back({pid, std::chrono::steady_clock::now()});
  }
  posix_spawnattr_destroy(&attr);
  posix_spawn_file_actions_destroy(&actions);
  if (rc != 0) {
    why = std::strerror(rc);
    return -1;
  }
  return pid;
}

bool waitgroup(pid_t pid, double limit, int& status) {
  status = 0;
  bool exited = true;
  if (limit > 0) {
    auto started = std::chrono::steady_clock::now();
    for (const auto& g : running)
      if (g.pid == pid) started = g.started;
    const auto span = std::chrono::duration<double>(limit);
    using clock_span = std::chrono::steady_clock::duration;
    exited = exitsby(pid, started + std::chrono::duration_cast<clock_span>(span));
  } else if (progress.shown) {
    exited = exitsby(pid, std::chrono::steady_clock::time_point::max());  // wakes for the clock
  } else {
    waitexit(pid);
  }
  signal_block held;  // reaped (or ended) and forgotten in one step
  if (exited) {
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
  } else {
    const running_group group{pid, {}};
    endgroups(&group, 1);
  }
  forget(pid);
  return exited;
}

void endallgroups() {
  signal_block held;
  endgroups(running.data(), running.size());
  running.clear();
}

void endallgroupsonsignal() { endgroups(running.data(), running.size()); }

// ======================================================= the job's simulator

static bool emptyfile(const std::string& name) {
  struct stat st;
  return stat(name.c_str(), &st) != 0 || st.st_size == 0;
}

// Starts the command with its redirections and waits for it. Returns ""
// when the program ran (timed_out tells whether it was ended at the job
// time limit), else why it could not be started.
static std::string spawnandwait(const spice_command& cmd, bool& timed_out) {
  // The redirections are opened as "cmd >file" opens them, created or
  // emptied, but never through a symbolic link; close-on-exec in tarsel
  // itself (the child gets them by dup2).
  unique_fd out_fd, err_fd;
  if (!cmd.stdout_file.empty() && !(out_fd = unique_fd(createfile(cmd.stdout_file, "callspice"))))
    return "cannot create " + cmd.stdout_file + ": " + std::strerror(errno);
  if (!cmd.stderr_file.empty() && !(err_fd = unique_fd(createfile(cmd.stderr_file, "callspice"))))
    return "cannot create " + cmd.stderr_file + ": " + std::strerror(errno);

  std::string why;
  const pid_t pid = startgroup(cmd.argv, out_fd.get(), err_fd.get(), why);
  out_fd.reset();
  err_fd.reset();
  if (pid < 0) return why;

  int status = 0;
  statusshow();
  const bool exited = waitgroup(pid, settings.job_timeout, status);
  statushide();
  if (!exited) {
    timed_out = true;
    return "";
  }
  // The simulator's own status says nothing the reader cannot see in its
  // output; only the "not found" status 127 is worth a word, unless the
  // program said itself what it did not find (the spice3 command when
  // ngspice is missing): its reader shows those words.
  if (WIFEXITED(status) && WEXITSTATUS(status) == 127 &&
      (cmd.stderr_file.empty() || emptyfile(cmd.stderr_file)))
    return "command not found (exit status 127)";
  return "";
}

// Start messages, one per simulator, with the deck's name.
static void startmessage() {
  static constexpr char kSpice2Fmt[] = "tarsel: Starting SPICE2 job, input file %s.\n";
  static constexpr char kSpice3Fmt[] = "tarsel: Starting SPICE3 job, input file %s.\n";
  static constexpr char kPspiceFmt[] = "tarsel: Starting PSPICE job, input file %s.\n";
  static constexpr char kHspiceFmt[] = "tarsel: Starting HSPICE job, input file %s.\n";
  const char* in = jobstate.spice_in.c_str();
  switch (settings.spice) {
    case simulator::spice2: std::fprintf(stderr, kSpice2Fmt, in); break;
    case simulator::spice3: std::fprintf(stderr, kSpice3Fmt, in); break;
    case simulator::pspice: std::fprintf(stderr, kPspiceFmt, in); break;
    case simulator::hspice: std::fprintf(stderr, kHspiceFmt, in); break;
    default: break;
  }
}

void callspice() {
  static constexpr char kNoStartFmt[] = "tarsel: (callspice) cannot start %s: %s\n";
  static constexpr char kTimeoutFmt[] =
      "tarsel: (callspice) SPICE job %s ended: still running after the job time limit "
      "of %g s.\n";
  spice_command cmd = spicecommand();
  if (cmd.argv.empty()) return;
  startmessage();
  // SPICE2 and PSPICE create their printed output by name themselves.
  if (cmd.stdout_file.empty()) refuselink(jobstate.spice_out, "callspice");
  bool timed_out = false;
  std::string why = spawnandwait(cmd, timed_out);
  if (timed_out) {
    // Whatever it printed is not a finished run: its reader reports it aborted.
    std::fprintf(stderr, kTimeoutFmt, jobstate.spice_in.c_str(), settings.job_timeout);
    jobstate.timed_out = true;
  }
  if (why.empty()) {
    ++totals.jobs_run;
    return;
  }
  // The job's reader then finds no output and reports the job aborted.
  std::fprintf(stderr, kNoStartFmt, cmd.argv[0].c_str(), why.c_str());
}

// Running the simulators as child processes: the current job's in the
// foreground, the jobs of a parallel run in the background (reported later,
// at each one's turn), and the record of their process groups.
//
// The simulator is started directly with posix_spawnp, never through a
// shell: job file names carry the user's pin name, and a name such as
// "a;b" or "$(x)" must stay a file name. Output redirections are opened here,
// as a shell would open them. Each simulator leads a process group of its
// own, recorded while it runs, so that it can be ended with everything it
// started: at the job time limit, after a fatal error, on an interrupt.
// A launcher (--launcher) is the first words of the command; the
// redirections are the launcher's, which hands them on to the simulator
// wherever it runs it.
#include "exec/simulator.h"

#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <utility>

#include "base/fatal.h"
#include "base/filecopy.h"
#include "base/newfile.h"
#include "base/settings.h"
#include "base/signal_block.h"
#include "base/unique_fd.h"
#include "exec/job_state.h"
#include "exec/progress.h"
#include "exec/slot_steps.h"
#include "exec/stale_run.h"

extern char** environ;

namespace tarsel {

spice_command spicecommand(const job_files& job) {
  const std::string &in = job.spice_in, &out = job.spice_out, &msg = job.spice_msg;
  spice_command cmd;
  switch (decksettings.spice) {
    case simulator::spice2: cmd = {{"spice", in, out}, "", "", in}; break;
    case simulator::spice3: cmd = {{"spice3", "-b", in}, out, msg, in}; break;
    case simulator::pspice: cmd = {{"pspice", in, out, "/D0"}, "", "", in}; break;
    case simulator::hspice: cmd = {{"hspice", in}, out, msg, in}; break;
    default: return {};
  }
  cmd.argv.insert(cmd.argv.begin(), settings.launcher.begin(), settings.launcher.end());
  return cmd;
}


// ======================================================= process groups

namespace {

struct running_group {
  pid_t pid;                                      // the leader; also the group's id
  std::chrono::steady_clock::time_point started;  // for the job time limit
  unsigned long long start = 0;                   // the leader's start time, for the record
};

// The simulators running now. The signal handler reads it, so it is only
// changed inside a signal_block.
std::vector<running_group> running;

// How long an ended group has between SIGTERM and SIGKILL: 200 steps of 10
// ms; what a simulator left behind when it exited has 20 (it holds up the
// job's report meanwhile, and may be left after every job).
constexpr int kGraceSteps = 200;
constexpr int kLeftoverSteps = 20;
constexpr long kStepNanoseconds = 10'000'000;

void pause_step() {
  const timespec step{0, kStepNanoseconds};
  nanosleep(&step, nullptr);
}

// True once nothing is left of process group pgid; what of it is tarsel's
// own child (the leader, or a process it adopted as the subreaper) is
// reaped meanwhile, so that a zombie does not keep the group alive.
bool groupgone(pid_t pgid) {
  while (waitpid(-pgid, nullptr, WNOHANG) > 0) {
  }
  return kill(-pgid, 0) < 0 && errno == ESRCH;
}

// Sends sig to each of n groups, then waits up to the grace period until
// every one is gone. True when all are.
bool signalgroups(const running_group* groups, std::size_t n, int sig, int steps) {
  for (std::size_t i = 0; i < n; ++i) {
    kill(-groups[i].pid, sig);
    kill(-groups[i].pid, SIGCONT);  // a stopped process gets its SIGTERM too
  }
  for (int step = 0; step < steps; ++step) {
    bool left = false;
    for (std::size_t i = 0; i < n; ++i)
      if (!groupgone(groups[i].pid)) left = true;
    if (!left) return true;
    pause_step();
  }
  return false;
}

// Ends n process groups, whether their leaders still run or have exited
// (and been reaped) leaving others of the group behind: SIGTERM to each, up
// to the grace period for the groups to empty, then SIGKILL to whatever is
// left. Only async-signal-safe calls, for the signal handler.
void endgroups(const running_group* groups, std::size_t n, int steps = kGraceSteps) {
  if (n == 0 || signalgroups(groups, n, SIGTERM, steps)) return;
  signalgroups(groups, n, SIGKILL, kGraceSteps);
}

// Ends what is left of the group of a leader that has just been reaped:
// a program the simulator started and did not wait for.
void endrest(pid_t pgid) {
  if (groupgone(pgid)) return;
  const running_group group{pgid, {}};
  endgroups(&group, 1, kLeftoverSteps);
}

// The file that keeps the record for a later run (the lock: see
// recordgroupsin), and the lines before the groups' own.
int record_fd = -1;
std::string record_head;
std::size_t record_size = SIZE_MAX;  // the record file's length; SIZE_MAX: unknown

// Rewrites the record file: its head, then "group PGID START" for each
// group, START being the leader's start time (stale_run.h), which tells
// the leader from a later process of the same id.
void recordgroups() {
  if (record_fd < 0) return;
  std::string text = record_head;
  for (const auto& g : running)
    text += "group " + std::to_string(g.pid) + " " + std::to_string(g.start) + "\n";
  // A record at least as long as the last covers it whole: only a shorter
  // one leaves a tail to cut.
  if (pwrite(record_fd, text.data(), text.size(), 0) != static_cast<ssize_t>(text.size()) ||
      (text.size() < record_size && ftruncate(record_fd, static_cast<off_t>(text.size())) != 0)) {
    record_size = SIZE_MAX;
    return;
  }
  record_size = text.size();
}

void forget(pid_t pid) {
  const auto n = std::erase_if(running, [pid](const running_group& g) { return g.pid == pid; });
  if (n > 0) recordgroups();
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

// ---- processes that left their group
//
// A simulator's program may put a process of its own in another group, or
// a session of its own; when its parent exits, the kernel hands it to the
// nearest "child subreaper" among its ancestors, which tarsel makes itself
// (adoptorphans). What tarsel has as children at the end of the run, or on
// a signal, beyond the recorded leaders, is such a process: it is ended.

bool adopting = false;  // tarsel is the subreaper of its simulators
pid_t holder_pid = -1;  // salloc holding the run's allocation (keepholder)
int holder_fd = -1;     // its command's standard input
volatile sig_atomic_t holder_granted = 0;  // the allocation was granted: its command runs
char holder_job[32];    // the Slurm job salloc named, for scancel; "" for none
bool holder_ended = false;  // salloc was reaped under the run, with holder_status
int holder_status = 0;
std::function<void()> holder_on_end;  // looks whether it ended: then says so, ends the run

// Up to max children of tarsel's that lead no recorded group, into pids;
// their number. Read from /proc with async-signal-safe calls only.
std::size_t strays(pid_t* pids, std::size_t max) {
  char path[64] = "/proc/self/task/";
  std::size_t at = std::strlen(path);
  char digits[16];
  std::size_t nd = 0;
  for (pid_t p = getpid(); p > 0 && nd < sizeof digits; p /= 10)
    digits[nd++] = static_cast<char>('0' + p % 10);
  while (nd > 0) path[at++] = digits[--nd];
  std::memcpy(path + at, "/children", sizeof "/children");
  const int fd = open(path, O_RDONLY | O_CLOEXEC);
  if (fd < 0) return 0;
  static char text[8192];
  std::size_t len = 0;
  ssize_t got;
  while (len < sizeof text - 1 && (got = read(fd, text + len, sizeof text - 1 - len)) > 0)
    len += static_cast<std::size_t>(got);
  close(fd);
  std::size_t n = 0;
  pid_t pid = 0;
  for (std::size_t i = 0; i <= len && n < max; ++i) {
    if (i < len && text[i] >= '0' && text[i] <= '9') {
      pid = pid * 10 + (text[i] - '0');
      continue;
    }
    bool recorded = pid == holder_pid;
    for (const auto& g : running) recorded = recorded || g.pid == pid;
    if (pid > 0 && !recorded) pids[n++] = pid;
    pid = 0;
  }
  return n;
}

// Ends every stray child, and those that come to tarsel as each one ends.
void endstrays() {
  if (!adopting) return;
  constexpr std::size_t kMax = 256;
  pid_t pids[kMax];
  for (int round = 0; round < 64; ++round) {
    const std::size_t n = strays(pids, kMax);
    if (n == 0) return;
    for (std::size_t i = 0; i < n; ++i) {
      kill(pids[i], SIGTERM);
      kill(pids[i], SIGCONT);
    }
    for (int step = 0; step < kGraceSteps; ++step) {
      bool left = false;
      for (std::size_t i = 0; i < n; ++i)
        if (pids[i] > 0 && waitpid(pids[i], nullptr, WNOHANG) == 0) left = true;
        else pids[i] = 0;
      if (!left) break;
      pause_step();
    }
    for (std::size_t i = 0; i < n; ++i) {
      if (pids[i] <= 0) continue;
      kill(pids[i], SIGKILL);
      while (waitpid(pids[i], nullptr, 0) < 0 && errno == EINTR) {
      }
    }
  }
}

// Waits, without a limit, until pid has exited (left unreaped, as above).
void waitexit(pid_t pid) {
  siginfo_t info{};
  while (waitid(P_PID, static_cast<id_t>(pid), &info, WEXITED | WNOWAIT) < 0 && errno == EINTR) {
  }
}

// True once the holder has exited within steps of 10 ms (reaped).
bool holderexits(int steps) {
  for (int step = 0; step < steps; ++step) {
    if (waitpid(holder_pid, nullptr, WNOHANG) != 0) return true;
    pause_step();
  }
  return false;
}

// The allocation's end on a signal, with async-signal-safe calls only.
// salloc gives a granted allocation back when its command ends, which the
// closed hold does; a request still pending it withdraws itself on SIGTERM.
// A salloc still there after the grace period: `scancel JOB` of the job it
// named, then SIGKILL.
void endholderonsignal() {
  if (holder_pid <= 0) return;
  close(holder_fd);
  if (!holder_granted) kill(holder_pid, SIGTERM);
  if (holderexits(kGraceSteps)) return;
  if (holder_job[0] != '\0') {
    const pid_t cancel = fork();
    if (cancel == 0) {
      sigset_t none;
      sigemptyset(&none);
      sigprocmask(SIG_SETMASK, &none, nullptr);
      char name[] = "scancel";
      char* argv[] = {name, holder_job, nullptr};
      execvp(name, argv);
      _exit(127);
    }
    for (int step = 0; cancel > 0 && step < kGraceSteps; ++step) {
      if (waitpid(cancel, nullptr, WNOHANG) != 0) break;
      pause_step();
    }
  }
  kill(holder_pid, SIGKILL);
  holderexits(kGraceSteps);
}

}  // namespace

// Why a child with these redirections could not be started (rc from
// posix_spawnp): a file it was to write that tarsel cannot create either,
// else the error of the start itself.
static std::string startfailure(int rc, const redirect& out, const redirect& err) {
  for (const redirect* r : {&out, &err}) {
    if (r->file == nullptr) continue;
    const unique_fd fd(createfile(*r->file, "callspice"));
    if (!fd) return "cannot create " + *r->file + ": " + std::strerror(errno);
  }
  return std::strerror(rc);
}

void newgroupattr(posix_spawnattr_t& attr) {
  posix_spawnattr_init(&attr);
  posix_spawnattr_setpgroup(&attr, 0);
  sigset_t none, defaults;
  sigemptyset(&none);
  sigemptyset(&defaults);
  sigaddset(&defaults, SIGINT);
  sigaddset(&defaults, SIGTERM);
  sigaddset(&defaults, SIGPIPE);
  posix_spawnattr_setsigmask(&attr, &none);
  posix_spawnattr_setsigdefault(&attr, &defaults);
  posix_spawnattr_setflags(&attr,
                           POSIX_SPAWN_SETPGROUP | POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
}

pid_t startgroup(const std::vector<std::string>& argv, redirect out, redirect err,
                 std::string& why, bool flush_first, int in_fd) {
  checkholder();  // no job starts once the run's allocation has ended
  // The output files are opened in the child, in this order, as a shell
  // opens a command's redirections: created or emptied, never through a
  // final symbolic link.
  // Without blocking: a FIFO in a file's place fails the start, never holds it.
  static constexpr int kWriteFlags = O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_NONBLOCK;
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  if (in_fd >= 0)
    posix_spawn_file_actions_adddup2(&actions, in_fd, STDIN_FILENO);
  else
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
  const std::pair<const redirect*, int> streams[] = {{&out, STDOUT_FILENO}, {&err, STDERR_FILENO}};
  for (const auto& [r, to] : streams) {
    if (r->file != nullptr)
      posix_spawn_file_actions_addopen(&actions, to, r->file->c_str(), kWriteFlags, 0666);
    else if (r->fd >= 0)
      posix_spawn_file_actions_adddup2(&actions, r->fd, to);
  }

  posix_spawnattr_t attr;
  newgroupattr(attr);

  std::vector<char*> args;
  for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);

  // Whatever tarsel has buffered goes out before the child can write to
  // the same streams.
  if (flush_first) {
    std::fflush(stdout);
    std::fflush(stderr);
  }
  pid_t pid = -1;
  int rc;
  {
    signal_block held;  // started and recorded in one step
    rc = posix_spawnp(&pid, args[0], &actions, &attr, args.data(), environ);
    if (rc == 0) {
      running.push_back({pid, std::chrono::steady_clock::now(), processstart(pid)});
      recordgroups();
    }
  }
  posix_spawnattr_destroy(&attr);
  posix_spawn_file_actions_destroy(&actions);
  if (rc != 0) {
    why = startfailure(rc, out, err);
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
    endrest(pid);
  } else {
    const running_group group{pid, {}};
    endgroups(&group, 1);
  }
  forget(pid);
  return exited;
}

pid_t waitanygroup(double limit, int& status, bool& timed_out) {
  using namespace std::chrono;
  status = 0;
  timed_out = false;
  for (;;) {
    if (running.empty()) return -1;
    // A leader that has exited, left unreaped until it is reaped and
    // forgotten in one step.
    siginfo_t info{};
    if (waitid(P_ALL, 0, &info, WEXITED | WNOHANG | WNOWAIT) < 0) {
      if (errno == EINTR) continue;
      return -1;  // no child at all
    }
    if (info.si_pid != 0 && info.si_pid == holder_pid) {
      checkholder();  // the allocation ended under the run: said, and the run ends
      continue;
    }
    if (info.si_pid != 0) {
      const pid_t pid = info.si_pid;
      signal_block held;
      while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
      }
      // A leader's group is ended with it; a process tarsel adopted (see
      // adoptorphans) is merely reaped here.
      for (const auto& g : running)
        if (g.pid == pid) endrest(pid);
      forget(pid);
      return pid;
    }
    // None has exited. The first one past the time limit is ended; else the
    // wait lasts until one exits or the next one reaches the limit.
    const auto now = steady_clock::now();
    const auto span = duration_cast<steady_clock::duration>(duration<double>(limit));
    const running_group* first = nullptr;
    if (limit > 0)
      for (const auto& g : running)
        if (first == nullptr || g.started < first->started) first = &g;
    if (first != nullptr && first->started + span <= now) {
      const running_group group{first->pid, {}};
      signal_block held;
      endgroups(&group, 1);
      forget(group.pid);
      timed_out = true;
      return group.pid;
    }
    // Descriptors that become readable when a leader exits; without them
    // (an old kernel) the wait looks again every 10 ms.
    std::vector<unique_fd> exits;
    std::vector<pollfd> polls;
    for (const auto& g : running) {
      unique_fd fd(static_cast<int>(syscall(SYS_pidfd_open, g.pid, 0)));
      if (!fd) break;
      polls.push_back({fd.get(), POLLIN, 0});
      exits.push_back(std::move(fd));
    }
    if (polls.size() == running.size()) {
      // The status line's clock moves on once a second meanwhile.
      long long ms = progress.shown ? 1000 : -1;
      if (first != nullptr) {
        const long long left = duration_cast<milliseconds>(first->started + span - now).count() + 1;
        ms = std::min<long long>(left, progress.shown ? 1000 : 60000);
      }
      poll(polls.data(), polls.size(), static_cast<int>(ms));
    } else {
      pause_step();
    }
    statustick();
  }
}

void adoptorphans() {
#ifdef PR_SET_CHILD_SUBREAPER
  adopting = prctl(PR_SET_CHILD_SUBREAPER, 1) == 0;
#endif
}

void endallgroups() {
  endslots();
  signal_block held;
  endgroups(running.data(), running.size());
  running.clear();
  recordgroups();
  endstrays();
}

void recordgroupsin(int fd, const std::string& head) {
  signal_block held;
  record_fd = fd;
  record_head = head;
  record_size = SIZE_MAX;
  if (fd >= 0) recordgroups();
}

void keepholder(pid_t pid, int hold_fd, std::function<void()> on_end) {
  signal_block held;
  holder_pid = pid;
  holder_fd = hold_fd;
  holder_granted = 0;
  holder_job[0] = '\0';
  holder_ended = false;
  holder_on_end = std::move(on_end);
}

void holderjob(const std::string& id, bool granted) {
  signal_block held;
  if (id.size() < sizeof holder_job) std::memcpy(holder_job, id.c_str(), id.size() + 1);
  if (granted) holder_granted = 1;
}

void forgetholder() {
  signal_block held;
  holder_pid = -1;
  holder_fd = -1;
  holder_granted = 0;
  holder_job[0] = '\0';
  holder_ended = false;
  holder_on_end = nullptr;
}

void checkholder() {
  if (holder_pid <= 0) return;
  siginfo_t info{};
  if (!holder_ended &&
      waitid(P_PID, static_cast<id_t>(holder_pid), &info, WEXITED | WNOHANG | WNOWAIT) == 0 &&
      info.si_pid == holder_pid) {
    while (waitpid(holder_pid, &holder_status, 0) < 0 && errno == EINTR) {
    }
    holder_ended = true;
  }
  if (holder_granted && holder_on_end) holder_on_end();
}

bool holderended(int& status) {
  status = holder_status;
  return holder_ended;
}

void endallgroupsonsignal() {
  endslotsonsignal();
  endgroups(running.data(), running.size());
  running.clear();  // the process is about to exit: strays are all that is left
  endstrays();
  endholderonsignal();
  // Nothing of the run is left: its record goes with it.
  if (record_fd >= 0) (void)!ftruncate(record_fd, 0);
}

// ======================================================= the job's simulator

static bool emptyfile(const std::string& name) {
  struct stat st;
  return stat(name.c_str(), &st) != 0 || st.st_size == 0;
}

// What an ended simulator's wait status says. The simulator's own status
// says nothing the reader cannot see in its output; only the "not found"
// status 127 is worth a word, unless the program said itself what it did
// not find (the spice3 command when ngspice is missing): its reader shows
// those words.
static std::string exitwhy(const spice_command& cmd, int status) {
  if (WIFEXITED(status) && WEXITSTATUS(status) == 127 &&
      (cmd.stderr_file.empty() || emptyfile(cmd.stderr_file)))
    return "command not found (exit status 127)";
  return "";
}

// A redirection to the named file, or none for "".
static redirect tofile(const std::string& name) {
  return name.empty() ? redirect{} : redirect{&name, -1};
}

// True when tarsel's standard output and error are one file (a terminal,
// or 2>&1): a child's writes to both then keep their order in one copy.
static bool streamsareone() {
  struct stat o {}, e {};
  return fstat(STDOUT_FILENO, &o) == 0 && fstat(STDERR_FILENO, &e) == 0 &&
         o.st_dev == e.st_dev && o.st_ino == e.st_ino;
}

// Starts the command with its redirections and waits for it. Returns ""
// when the program ran (timed_out tells whether it was ended at the job
// time limit), else why it could not be started.
static std::string spawnandwait(const spice_command& cmd, bool& timed_out, std::string& lost) {
  std::string why;
  redirect out = tofile(cmd.stdout_file);
  // SPICE2 and PSPICE print to their standard output too: never into the
  // IBIS text when that is tarsel's standard output.
  if (cmd.stdout_file.empty() && settings.ibis_on_stdout) out.fd = STDERR_FILENO;
  if (slotsteps.on) {
    std::fflush(stdout);
    std::fflush(stderr);
    const int to_out = out.fd >= 0 ? out.fd : STDOUT_FILENO;
    const pid_t h = startinslot(cmd, to_out, STDERR_FILENO, streamsareone());
    statusshow();
    const spice_end end = waitslot(h);
    statushide();
    timed_out = end.timed_out;
    lost = end.lost;
    return !end.why.empty() ? end.why : end.timed_out ? "" : exitwhy(cmd, end.status);
  }
  const pid_t pid = startgroup(cmd.argv, out, tofile(cmd.stderr_file), why);
  if (pid < 0) return why;

  int status = 0;
  statusshow();
  const bool exited = waitgroup(pid, settings.job_timeout, status);
  statushide();
  if (!exited) {
    timed_out = true;
    return "";
  }
  return exitwhy(cmd, status);
}

// A standard stream that is gone (its pipe closed, its disk full) ends the
// run at the next job: nothing the run still writes there would arrive.
static void checkstreams() {
  static constexpr char kStreamFmt[] = "tarsel: (callspice) cannot write the standard %s: %s\n";
  const std::pair<FILE*, const char*> streams[] = {{stdout, "output"}, {stderr, "error"}};
  for (const auto& [f, name] : streams) {
    errno = 0;
    if (std::fflush(f) == 0 && !std::ferror(f)) continue;
    const char* why = errno != 0 ? std::strerror(errno) : "an earlier write failed";
    std::fprintf(stderr, kStreamFmt, name, why);
    fatal();
  }
}

// Start messages, one per simulator, with the deck's name (on a terminal,
// the status line shows the name instead: progress.h); first, the check
// that the run's streams still take what it writes.
static void startmessage(const job_files& job) {
  checkstreams();
  static constexpr char kSpice2Fmt[] = "tarsel: Starting SPICE2 job, input file %s.\n";
  static constexpr char kSpice3Fmt[] = "tarsel: Starting SPICE3 job, input file %s.\n";
  static constexpr char kPspiceFmt[] = "tarsel: Starting PSPICE job, input file %s.\n";
  static constexpr char kHspiceFmt[] = "tarsel: Starting HSPICE job, input file %s.\n";
  if (foldstart(job.spice_in)) return;
  const char* in = job.spice_in.c_str();
  switch (decksettings.spice) {
    case simulator::spice2: std::fprintf(stderr, kSpice2Fmt, in); break;
    case simulator::spice3: std::fprintf(stderr, kSpice3Fmt, in); break;
    case simulator::pspice: std::fprintf(stderr, kPspiceFmt, in); break;
    case simulator::hspice: std::fprintf(stderr, kHspiceFmt, in); break;
    default: break;
  }
}

// The end of a job's report: the time limit if it was ended there (its
// reader then reports it aborted, whatever it printed), and one more job
// run, or why it did not start (its reader then finds no output).
static void outcomemessage(const spice_command& cmd, job_files& job, const std::string& why,
                           bool timed_out, const std::string& lost) {
  static constexpr char kNoStartFmt[] = "tarsel: (callspice) cannot start %s: %s\n";
  static constexpr char kLostFmt[] = "tarsel: (callspice) SPICE job %s failed: %s.\n";
  static constexpr char kTimeoutFmt[] =
      "tarsel: (callspice) SPICE job %s ended: still running after the job time limit "
      "of %g s.\n";
  if (timed_out) {
    std::fprintf(stderr, kTimeoutFmt, job.spice_in.c_str(), settings.job_timeout);
    job.timed_out = true;
  }
  if (!lost.empty()) {  // its reader reports it aborted, whatever it printed
    std::fprintf(stderr, kLostFmt, job.spice_in.c_str(), lost.c_str());
    job.timed_out = true;
  }
  if (why.empty()) {
    ++jobstate.jobs_run;
    return;
  }
  std::fprintf(stderr, kNoStartFmt, cmd.argv[0].c_str(), why.c_str());
}

void callspice(job_files& job) {
  spice_command cmd = spicecommand(job);
  if (cmd.argv.empty()) return;
  startmessage(job);
  // SPICE2 and PSPICE create their printed output by name themselves.
  if (cmd.stdout_file.empty()) refuselink(job.spice_out, "callspice");
  for (const std::string* name : {&job.spice_out, &cmd.stderr_file})
    if (!name->empty()) refuseunlessregular(*name, "callspice");
  bool timed_out = false;
  std::string lost;
  std::string why = spawnandwait(cmd, timed_out, lost);
  checkholder();  // a job that failed with the allocation: the allocation is named
  outcomemessage(cmd, job, why, timed_out, lost);
}

// ======================================================= background children

// An unnamed file for a child's writes to one of tarsel's streams, closed
// on exec in tarsel's other children; nullptr when none can be made (the
// child then writes to the stream itself).
static FILE* unnamedcopy() {
  FILE* f = std::tmpfile();
  if (f != nullptr) fcntl(fileno(f), F_SETFD, FD_CLOEXEC);
  return f;
}


// A link, a FIFO, a socket or a device: refused at the job's own turn.
static bool refusedplace(const std::string& name) {
  struct stat st {};
  return !name.empty() && lstat(name.c_str(), &st) == 0 &&
         !(S_ISREG(st.st_mode) || S_ISDIR(st.st_mode));
}

spice_child startspice(const spice_command& cmd, const std::string& spice_out) {
  spice_child child;
  child.stderr_file = cmd.stderr_file;
  // A link (or a FIFO, a socket, a device) where a job file goes is refused,
  // with a message and the end of the run, at the job's own turn: such a
  // job runs in the foreground then.
  if (refusedplace(cmd.stdout_file) || refusedplace(cmd.stderr_file) ||
      (cmd.stdout_file.empty() && refusedplace(spice_out))) {
    child.foreground = true;
    return child;
  }
  const bool one = streamsareone();
  if (cmd.stdout_file.empty()) child.out_copy = unnamedcopy();
  if (cmd.stderr_file.empty() && !(one && child.out_copy != nullptr))
    child.err_copy = unnamedcopy();
  redirect to_out = tofile(cmd.stdout_file), to_err = tofile(cmd.stderr_file);
  if (child.out_copy != nullptr) to_out.fd = fileno(child.out_copy);
  if (child.err_copy != nullptr) to_err.fd = fileno(child.err_copy);
  if (cmd.stderr_file.empty() && one && child.out_copy != nullptr) to_err.fd = to_out.fd;
  if (slotsteps.on) {
    const int err_fd = to_err.fd >= 0 ? to_err.fd : STDERR_FILENO;
    child.pid = startinslot(cmd, to_out.fd >= 0 ? to_out.fd : STDOUT_FILENO, err_fd, one);
    return child;
  }
  // Nothing is flushed first: the child's writes wait in its copies until
  // its report, which flushes tarsel's own output before passing them on.
  child.pid = startgroup(cmd.argv, to_out, to_err, child.why, false);
  return child;
}

spice_end waitanyspice(double limit) {
  if (slotsteps.on) return waitanyslot();  // the slots keep the time limit
  spice_end end;
  end.pid = waitanygroup(limit, end.status, end.timed_out);
  return end;
}

// What a child wrote into an unnamed copy, for its report: up to 64 KiB
// read into text and the copy closed (a job that waits for its report
// then holds no descriptor); a larger one stays open in big, never read
// into memory (a simulator may write gigabytes).
static void takecopy(FILE*& f, std::string& text, FILE*& big) {
  if (f == nullptr) return;
  struct stat st {};
  if (fstat(fileno(f), &st) == 0 && st.st_size > (1 << 16)) {
    big = f;
    f = nullptr;
    return;
  }
  std::rewind(f);
  char buf[8192];
  std::size_t n;
  while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) text.append(buf, n);
  std::fclose(f);
  f = nullptr;
}

// A child's writes onto tarsel's stream fd, a large copy in blocks, then
// closed. A stream that is gone fails tarsel's own writes alike.
static void passcopy(const std::string& text, FILE*& big, int fd) {
  writeall(fd, text.data(), text.size());
  if (big == nullptr) return;
  copyrange(fileno(big), 0, -1, fd);
  std::fclose(big);
  big = nullptr;
}

spice_result endedspice(spice_child& child, const spice_end& end) {
  spice_result r;
  r.timed_out = end.timed_out;
  r.why = child.why;
  r.lost = end.lost;
  if (child.pid > 0 && !end.why.empty()) {
    r.why = end.why;
  } else if (child.pid > 0 && !end.timed_out) {
    spice_command redirected;
    redirected.stderr_file = child.stderr_file;
    r.why = exitwhy(redirected, end.status);
  }
  takecopy(child.out_copy, r.out_text, r.out_big);
  takecopy(child.err_copy, r.err_text, r.err_big);
  return r;
}

void dropspice(spice_child& child, spice_result& result) {
  for (FILE** f : {&child.out_copy, &child.err_copy, &result.out_big, &result.err_big}) {
    if (*f != nullptr) std::fclose(*f);
    *f = nullptr;
  }
}

void reportspice(job_files& job, spice_result& result) {
  const spice_command cmd = spicecommand(job);
  if (cmd.argv.empty()) return;
  checkholder();
  startmessage(job);
  std::fflush(stdout);
  std::fflush(stderr);
  // A stream that is gone fails tarsel's own writes alike.
  passcopy(result.out_text, result.out_big, settings.ibis_on_stdout ? STDERR_FILENO : STDOUT_FILENO);
  passcopy(result.err_text, result.err_big, STDERR_FILENO);
  outcomemessage(cmd, job, result.why, result.timed_out, result.lost);
}

}  // namespace tarsel

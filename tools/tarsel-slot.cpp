// tarsel-slot: one slot of a Slurm run, a long-lived job step that runs the
// simulator jobs tarsel sends it, one after another:
//   srun -N1 -n1 --exact --quiet tarsel-slot
// A job step costs Slurm some 35-50 ms before its program starts, as much as
// a small cell's DC sweep; one step per slot pays it once per run.
//
// Standard input, from tarsel: one record per job, its fields each ended by
// a zero byte:
//   job LIMIT DECK OUT ERR MERGE ARGC ARG...
// LIMIT is the job time limit in seconds (0: none); DECK the deck, which
// must be readable here (the run's folder seen from this node); OUT and ERR
// the files the job's standard output and error go to, created or emptied
// as "cmd >file" does (never through a symbolic link), or empty: that stream
// is kept and sent back; MERGE "1" sends a kept standard error within the
// kept standard output, in the order written; then the command, found on the
// search path, never through a shell.
//
// Standard output, to tarsel: "ready HOST\n" once, then one reply per job:
//   done KIND VALUE OUTLEN ERRLEN WHYLEN\n  then the three texts, then \n
// KIND: exit (VALUE its status), signal (VALUE its number), timeout (ended
// at LIMIT), nostart (WHY says why it did not start). Or "nodeck\n": the
// deck cannot be read here.
//
// Each job leads a process group of its own, ended as a group (SIGTERM, two
// seconds, SIGKILL) at its time limit, when its leader exits leaving others
// behind, when this program is sent SIGTERM, SIGINT, SIGHUP or SIGQUIT (it
// then exits with 128 plus the signal's number), and when its standard input
// closes (tarsel has ended: it exits with status 0).
//
// Built, as spice3 is, as a small program of its own beside tarsel.
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/prctl.h>
#include <sys/signalfd.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "writeall.h"
#include <string>
#include <vector>

extern char** environ;

namespace {

constexpr char kReadyFmt[] = "ready %s\n";
constexpr char kDoneFmt[] = "done %s %d %lld %lld %zu\n";
constexpr char kNoDeck[] = "nodeck\n";
constexpr int kEnding[] = {SIGTERM, SIGINT, SIGHUP, SIGQUIT};
// Grace between SIGTERM and SIGKILL: 200 steps of 10 ms; what a job's
// leader left behind when it exited gets 20.
constexpr int kGraceSteps = 200;
constexpr int kLeftoverSteps = 20;

void pause_step() {
  const timespec step{0, 10'000'000};
  nanosleep(&step, nullptr);
}

bool groupgone(pid_t pgid) {
  while (waitpid(-pgid, nullptr, WNOHANG) > 0) {
  }
  return kill(-pgid, 0) < 0 && errno == ESRCH;
}

// SIGTERM to the group, up to `steps` for it to empty, then SIGKILL.
void endgroup(pid_t pgid, int steps) {
  for (int sig : {SIGTERM, SIGKILL}) {
    if (groupgone(pgid)) return;
    kill(-pgid, sig);
    kill(-pgid, SIGCONT);
    for (int i = 0; i < (sig == SIGTERM ? steps : kGraceSteps) && !groupgone(pgid); ++i)
      pause_step();
  }
}

// ---- the guard
//
// A slot killed under a job (SIGKILL, the OOM killer) cannot end the job's
// group itself, and a job whose parent has gone may escape the step's own
// process tracking. So a guard process, forked at the start, holds the
// other end of a pipe on which the slot writes the group of each job as it
// starts and 0 when it has ended; when the pipe closes (the slot has gone)
// it ends the group that was running.
int guard_fd = -1;

void guard(int from) {
  // The slot's standard input and output are not the guard's: srun sees
  // their end when the slot ends.
  const int null = open("/dev/null", O_RDWR);
  dup2(null, 0);
  dup2(null, 1);
  pid_t current = 0;
  for (;;) {
    pid_t g = 0;
    const ssize_t n = read(from, &g, sizeof g);
    if (n < 0 && errno == EINTR) continue;
    if (n != sizeof g) break;
    current = g;
  }
  if (current > 0) endgroup(current, kGraceSteps);
}

void tellguard(pid_t g) {
  if (guard_fd >= 0) writeall(guard_fd, reinterpret_cast<const char*>(&g), sizeof g);
}

// Standard input, read as records.
std::string input;
bool input_closed = false;

// Reads more of standard input; false at its end.
bool readmore() {
  char buf[8192];
  for (;;) {
    const ssize_t n = read(0, buf, sizeof buf);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      input_closed = true;
      return false;
    }
    input.append(buf, static_cast<std::size_t>(n));
    return true;
  }
}

// The next zero-ended field of a record, reading on as needed; false at the
// end of input.
bool field(std::size_t& at, std::string& out) {
  for (;;) {
    const std::size_t end = input.find('\0', at);
    if (end != std::string::npos) {
      out.assign(input, at, end - at);
      at = end + 1;
      return true;
    }
    if (!readmore()) return false;
  }
}

struct job {
  double limit = 0;
  std::string deck, out, err;
  bool merge = false;
  std::vector<std::string> argv;
};

// The next job; false at the end of input (or a record that is not one).
bool nextjob(job& j) {
  std::size_t at = 0;
  std::string word, limit, merge, argc;
  if (!field(at, word) || word != "job" || !field(at, limit) || !field(at, j.deck) ||
      !field(at, j.out) || !field(at, j.err) || !field(at, merge) || !field(at, argc))
    return false;
  j.limit = std::strtod(limit.c_str(), nullptr);
  j.merge = merge == "1";
  const long n = std::strtol(argc.c_str(), nullptr, 10);
  if (n < 1 || n > 4096) return false;
  j.argv.assign(static_cast<std::size_t>(n), "");
  for (auto& a : j.argv)
    if (!field(at, a)) return false;
  input.erase(0, at);
  return true;
}

// A file for a kept stream; -1 when none can be made (the stream then goes
// to this program's standard error, as tarsel's own would).
int keptfile() {
  const char* dir = std::getenv("TMPDIR");
  return open(dir && *dir ? dir : "/tmp", O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
}

// Sends the reply of an ended job and the kept streams' contents.
void reply(const char* kind, int value, int out_fd, int err_fd, const std::string& why) {
  struct stat so {}, se {};
  const long long out_len = out_fd >= 0 && fstat(out_fd, &so) == 0 ? so.st_size : 0;
  const long long err_len = err_fd >= 0 && fstat(err_fd, &se) == 0 ? se.st_size : 0;
  char line[160];
  const int n = std::snprintf(line, sizeof line, kDoneFmt, kind, value, out_len, err_len, why.size());
  writeall(1, line, static_cast<std::size_t>(n));
  for (const auto& [fd, len] : {std::pair{out_fd, out_len}, std::pair{err_fd, err_len}}) {
    long long left = len;
    off_t off = 0;
    char buf[65536];
    while (left > 0) {
      const ssize_t r = pread(fd, buf, static_cast<std::size_t>(left < 65536 ? left : 65536), off);
      if (r <= 0) break;
      writeall(1, buf, static_cast<std::size_t>(r));
      off += r;
      left -= r;
    }
    // A file that shrank under us: the promised length is still sent.
    static const char zeros[4096] = {};
    while (left > 0) {
      const std::size_t z = left < 4096 ? static_cast<std::size_t>(left) : 4096;
      writeall(1, zeros, z);
      left -= static_cast<long long>(z);
    }
  }
  writeall(1, why.data(), why.size());
  writeall(1, "\n", 1);  // the reply's end: slurmstepd passes a line on only once it ends
}

// Runs one job and replies. Returns 0 to go on; when a signal ended the
// job, 128 plus its number; when the input closed under it, -1.
int runjob(const job& j, int sigfd) {
  if (access(j.deck.c_str(), R_OK) != 0) {
    writeall(1, kNoDeck, sizeof kNoDeck - 1);
    return 0;
  }
  static constexpr int kWriteFlags =
      O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC;
  int out_fd = -1, err_fd = -1, out_kept = -1, err_kept = -1;
  std::string why;
  auto closeall = [&] {
    for (int fd : {out_fd, err_fd, out_kept, err_kept})
      if (fd >= 0) close(fd);
  };
  for (const auto& [name, fd] : {std::pair{&j.out, &out_fd}, std::pair{&j.err, &err_fd}}) {
    if (name->empty() || !why.empty()) continue;
    *fd = open(name->c_str(), kWriteFlags, 0666);
    if (*fd < 0) why = "cannot create " + *name + ": " + std::strerror(errno);
  }
  if (!why.empty()) {
    closeall();
    reply("nostart", 0, -1, -1, why);
    return 0;
  }
  if (j.out.empty()) out_kept = keptfile();
  if (j.err.empty() && !(j.merge && out_kept >= 0)) err_kept = keptfile();

  posix_spawn_file_actions_t fa;
  posix_spawn_file_actions_init(&fa);
  posix_spawn_file_actions_addopen(&fa, 0, "/dev/null", O_RDONLY, 0);
  const int to_out = out_fd >= 0 ? out_fd : out_kept >= 0 ? out_kept : 2;
  const int to_err = err_fd >= 0 ? err_fd : err_kept >= 0 ? err_kept : j.merge ? to_out : 2;
  posix_spawn_file_actions_adddup2(&fa, to_out, 1);
  posix_spawn_file_actions_adddup2(&fa, to_err, 2);
  posix_spawnattr_t attr;
  posix_spawnattr_init(&attr);
  posix_spawnattr_setpgroup(&attr, 0);
  sigset_t none, defaults;
  sigemptyset(&none);
  sigemptyset(&defaults);
  for (int sig : kEnding) sigaddset(&defaults, sig);
  sigaddset(&defaults, SIGPIPE);
  posix_spawnattr_setsigmask(&attr, &none);
  posix_spawnattr_setsigdefault(&attr, &defaults);
  posix_spawnattr_setflags(&attr,
                           POSIX_SPAWN_SETPGROUP | POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
  std::vector<char*> args;
  for (const auto& a : j.argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);
  pid_t pid = -1;
  const int rc = posix_spawnp(&pid, args[0], &fa, &attr, args.data(), environ);
  posix_spawn_file_actions_destroy(&fa);
  posix_spawnattr_destroy(&attr);
  if (out_fd >= 0) close(out_fd);
  if (err_fd >= 0) close(err_fd);
  out_fd = err_fd = -1;
  if (rc != 0) {
    closeall();
    reply("nostart", 0, -1, -1, std::strerror(rc));
    return 0;
  }

  tellguard(pid);
  // Until the job exits, its time limit passes, a signal comes or the input
  // closes.
  const int exit_fd = static_cast<int>(syscall(SYS_pidfd_open, pid, 0));
  timespec start{};
  clock_gettime(CLOCK_MONOTONIC, &start);
  int ended_by = 0;  // signal number, or -1 for the end of input
  bool timed_out = false;
  int status = 0;
  for (;;) {
    if (waitpid(pid, &status, WNOHANG) == pid) break;
    int wait_ms = exit_fd >= 0 ? -1 : 10;
    if (j.limit > 0) {
      timespec now{};
      clock_gettime(CLOCK_MONOTONIC, &now);
      const double left =
          j.limit - (now.tv_sec - start.tv_sec) - (now.tv_nsec - start.tv_nsec) / 1e9;
      if (left <= 0) {
        timed_out = true;
        break;
      }
      const int left_ms = static_cast<int>(left * 1000) + 1;
      wait_ms = wait_ms < 0 || left_ms < wait_ms ? left_ms : wait_ms;
    }
    pollfd p[3] = {{sigfd, POLLIN, 0}, {0, input_closed ? short(0) : short(POLLIN), 0},
                   {exit_fd, POLLIN, 0}};
    poll(p, exit_fd >= 0 ? 3 : 2, wait_ms);
    if (p[0].revents & POLLIN) {
      signalfd_siginfo si{};
      if (read(sigfd, &si, sizeof si) == sizeof si) {
        ended_by = static_cast<int>(si.ssi_signo);
        break;
      }
    }
    // tarsel sends nothing while a job runs: input here is its end.
    if ((p[1].revents & (POLLIN | POLLHUP)) && !readmore()) {
      ended_by = -1;
      break;
    }
  }
  if (exit_fd >= 0) close(exit_fd);
  if (timed_out || ended_by != 0) {
    endgroup(pid, kGraceSteps);
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
  } else {
    endgroup(pid, kLeftoverSteps);  // what the leader left behind
  }
  tellguard(0);
  if (ended_by != 0) {
    closeall();
    return ended_by > 0 ? 128 + ended_by : -1;
  }
  if (timed_out)
    reply("timeout", 0, out_kept, err_kept, "");
  else if (WIFSIGNALED(status))
    reply("signal", WTERMSIG(status), out_kept, err_kept, "");
  else
    reply("exit", WEXITSTATUS(status), out_kept, err_kept, "");
  closeall();
  return 0;
}

}  // namespace

int main() {
  // The ending signals come through a descriptor, read between jobs and
  // while a job runs; the jobs start with them at their defaults.
  sigset_t ending;
  sigemptyset(&ending);
  for (int sig : kEnding) sigaddset(&ending, sig);
  sigprocmask(SIG_BLOCK, &ending, nullptr);
  signal(SIGPIPE, SIG_IGN);  // tarsel gone: its writes fail, and input ends
  // What a job's program leaves when its parent exits comes to this program,
  // which reaps it while it ends the job's group: a zombie would keep the
  // group alive until the grace period is over.
  prctl(PR_SET_CHILD_SUBREAPER, 1);
  const int sigfd = signalfd(-1, &ending, SFD_CLOEXEC);
  if (sigfd < 0) {
    std::fprintf(stderr, "tarsel-slot: cannot take signals: %s\n", std::strerror(errno));
    return 1;
  }
  int g[2];
  if (pipe2(g, O_CLOEXEC) == 0) {
    const pid_t pid = fork();
    if (pid == 0) {
      close(g[1]);
      guard(g[0]);  // with the ending signals held: only the pipe's end ends it
      _exit(0);
    }
    close(g[0]);
    if (pid > 0) guard_fd = g[1];
    else close(g[1]);
  }
  char host[256] = "unknown";
  gethostname(host, sizeof host - 1);
  char line[300];
  const int n = std::snprintf(line, sizeof line, kReadyFmt, host);
  if (!writeall(1, line, static_cast<std::size_t>(n))) return 1;

  for (;;) {
    // Between jobs: a signal ends the slot as the end of input does.
    if (input.find('\0') == std::string::npos) {
      pollfd p[2] = {{sigfd, POLLIN, 0}, {0, POLLIN, 0}};
      while (poll(p, 2, -1) < 0 && errno == EINTR) {
      }
      if (p[0].revents & POLLIN) {
        signalfd_siginfo si{};
        if (read(sigfd, &si, sizeof si) == sizeof si) return 128 + static_cast<int>(si.ssi_signo);
      }
    }
    job j;
    if (!nextjob(j)) return 0;
    const int code = runjob(j, sigfd);
    if (code != 0) return code < 0 ? 0 : code;
  }
}

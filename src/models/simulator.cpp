// Running the simulator of a job as a child process: see simulator.h.
//
// The simulator is started directly with posix_spawnp, never through a
// shell: job file names carry the user's pin name, and a name such as
// "a;b" or "$(x)" must stay a file name. Output redirections are opened here,
// as a shell would open them. A launcher (--launcher) is the first words of
// the command; the redirections are the launcher's, which hands them on to
// the simulator wherever it runs it.
#include "models/simulator.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "base/settings.h"
#include "models/model_state.h"

extern char** environ;

spice_command spicecommand(const std::string& in, const std::string& out,
                           const std::string& msg) {
  spice_command cmd;
  switch (settings.spice) {
    case simulator::spice2: cmd = {{"spice", in, out}, "", ""}; break;
    case simulator::spice3: cmd = {{"spice3", "-b", in}, out, msg}; break;
    case simulator::pspice: cmd = {{"pspice", in, out, "/D0"}, "", ""}; break;
    case simulator::hspice: cmd = {{"hspice", in}, out, msg}; break;
    default: return {};
  }
  cmd.argv.insert(cmd.argv.begin(), settings.launcher.begin(), settings.launcher.end());
  return cmd;
}

spice_command spicecommand() {
  return spicecommand(jobstate.spice_in, jobstate.spice_out, jobstate.spice_msg);
}

// ======================================================= the registry

// Every child under way, foreground or background: a fixed array of pids
// (0 for a free slot), so a signal handler can walk it while the run is
// stopped anywhere.
namespace {
pid_t one_slot[1];
std::vector<pid_t> slot_store;
pid_t* volatile slots = one_slot;
volatile std::size_t slot_count = 1;

void registerchild(pid_t pid) {
  for (std::size_t i = 0; i < slot_count; ++i)
    if (slots[i] == 0) {
      slots[i] = pid;
      return;
    }
}

void unregisterchild(pid_t pid) {
  for (std::size_t i = 0; i < slot_count; ++i)
    if (slots[i] == pid) slots[i] = 0;
}
}  // namespace

void reserverunningspice(int n) {
  const std::size_t want = n > 1 ? static_cast<std::size_t>(n) : 1;
  if (want <= slot_count) return;
  slot_store.assign(want, 0);
  for (std::size_t i = 0; i < slot_count; ++i) slot_store[i] = slots[i];
  slots = slot_store.data();
  slot_count = want;
}

// Signals a child's process group, or the child alone when it leads none
// (a foreground child shares tarsel's group).
static void signalchild(pid_t pid, int sig) {
  if (kill(-pid, sig) != 0) kill(pid, sig);
}

void endrunningspice() {
  bool any = false;
  for (std::size_t i = 0; i < slot_count; ++i)
    if (slots[i] > 0) {
      signalchild(slots[i], SIGTERM);
      any = true;
    }
  if (!any) return;
  const timespec tick{0, 20 * 1000 * 1000};  // 20 ms
  for (int t = 0; t < 100; ++t) {           // two seconds to end on SIGTERM
    any = false;
    for (std::size_t i = 0; i < slot_count; ++i) {
      const pid_t pid = slots[i];
      if (pid <= 0) continue;
      int status;
      const pid_t r = waitpid(pid, &status, WNOHANG);
      if (r == pid || (r < 0 && errno == ECHILD)) {
        slots[i] = 0;
      } else {
        any = true;
      }
    }
    if (!any) return;
    nanosleep(&tick, nullptr);
  }
  for (std::size_t i = 0; i < slot_count; ++i) {
    const pid_t pid = slots[i];
    if (pid <= 0) continue;
    signalchild(pid, SIGKILL);
    int status;
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    slots[i] = 0;
  }
}

// ======================================================= starting a child

// Opens a redirection target the way "cmd >file" does: created or
// truncated, close-on-exec in tarsel itself (the child gets it by dup2).
static int openredirect(const std::string& name) {
  return open(name.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
}

// An unnamed file for a child's writes to one of tarsel's streams, closed
// on exec in tarsel's other children; nullptr when none can be made (the
// child then writes to the stream itself).
static FILE* unnamedcopy() {
  FILE* f = std::tmpfile();
  if (f != nullptr) fcntl(fileno(f), F_SETFD, FD_CLOEXEC);
  return f;
}

// True when tarsel's standard output and error are one file (a terminal,
// or 2>&1): a child's writes to both then keep their order in one copy.
static bool streamsareone() {
  struct stat o {}, e {};
  return fstat(STDOUT_FILENO, &o) == 0 && fstat(STDERR_FILENO, &e) == 0 &&
         o.st_dev == e.st_dev && o.st_ino == e.st_ino;
}

namespace {
// How a child is started.
struct start_plan {
  bool background = false;  // own process group, stdin from /dev/null
  int out_copy = -1;        // fd its standard output goes to when not redirected
  int err_copy = -1;        // ... and its standard error
};
}  // namespace

// Starts cmd with its redirections. Returns "" with pid set when the
// program was started, else why it could not be.
static std::string spawnchild(const spice_command& cmd, const start_plan& how, pid_t& pid) {
  int out_fd = -1, err_fd = -1;
  if (!cmd.stdout_file.empty() && (out_fd = openredirect(cmd.stdout_file)) < 0)
    return "cannot create " + cmd.stdout_file + ": " + std::strerror(errno);
  if (!cmd.stderr_file.empty() && (err_fd = openredirect(cmd.stderr_file)) < 0) {
    std::string why = "cannot create " + cmd.stderr_file + ": " + std::strerror(errno);
    if (out_fd >= 0) close(out_fd);
    return why;
  }

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawnattr_t attr;
  posix_spawnattr_init(&attr);
  if (how.background) {
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    posix_spawnattr_setpgroup(&attr, 0);
    posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETPGROUP);
  }
  const int to_out = out_fd >= 0 ? out_fd : how.out_copy;
  const int to_err = err_fd >= 0 ? err_fd : how.err_copy;
  if (to_out >= 0) posix_spawn_file_actions_adddup2(&actions, to_out, STDOUT_FILENO);
  if (to_err >= 0) posix_spawn_file_actions_adddup2(&actions, to_err, STDERR_FILENO);

  std::vector<char*> argv;
  for (const auto& a : cmd.argv) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);

  // Whatever tarsel has buffered goes out before the child can write to
  // the same streams. A background child writes to its unnamed copies,
  // which its report passes on after flushing; flushing here would put
  // tarsel's buffered output before messages that come first in a
  // sequential run.
  if (!how.background) {
    std::fflush(stdout);
    std::fflush(stderr);
  }
  const int rc = posix_spawnp(&pid, argv[0], &actions, &attr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  posix_spawnattr_destroy(&attr);
  if (out_fd >= 0) close(out_fd);
  if (err_fd >= 0) close(err_fd);
  if (rc != 0) {
    pid = -1;
    return std::strerror(rc);
  }
  registerchild(pid);
  return "";
}

// The simulator's own status says nothing the reader cannot see in its
// output; only the "not found" status 127 is worth a word.
static std::string statuswhy(int status) {
  if (WIFEXITED(status) && WEXITSTATUS(status) == 127)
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

// The end of a job's report: one more job run, or why it did not start.
// The job's reader then finds no output and reports the job aborted.
static void outcomemessage(const spice_command& cmd, const std::string& why) {
  static constexpr char kNoStartFmt[] = "tarsel: (callspice) cannot start %s: %s\n";
  if (why.empty()) {
    ++totals.jobs_run;
    return;
  }
  std::fprintf(stderr, kNoStartFmt, cmd.argv[0].c_str(), why.c_str());
}

void callspice() {
  const spice_command cmd = spicecommand();
  if (cmd.argv.empty()) return;
  startmessage();
  pid_t pid = -1;
  std::string why = spawnchild(cmd, start_plan{}, pid);
  if (why.empty()) {
    int status = 0;
    pid_t r;
    while ((r = waitpid(pid, &status, 0)) < 0 && errno == EINTR) {
    }
    unregisterchild(pid);
    if (r == pid) why = statuswhy(status);  // else the child is gone either way
  }
  outcomemessage(cmd, why);
}

// ======================================================= background children

spice_child startspice(const spice_command& cmd) {
  spice_child child;
  start_plan how;
  how.background = true;
  const bool one = streamsareone();
  if (cmd.stdout_file.empty()) child.out_copy = unnamedcopy();
  if (cmd.stderr_file.empty()) {
    if (one && child.out_copy != nullptr)
      how.err_copy = fileno(child.out_copy);
    else
      child.err_copy = unnamedcopy();
  }
  if (child.out_copy != nullptr) how.out_copy = fileno(child.out_copy);
  if (child.err_copy != nullptr) how.err_copy = fileno(child.err_copy);
  child.why = spawnchild(cmd, how, child.pid);
  return child;
}

pid_t waitspice(int& status) {
  for (;;) {
    const pid_t pid = waitpid(-1, &status, 0);
    if (pid > 0) {
      unregisterchild(pid);
      return pid;
    }
    if (errno != EINTR) return -1;
  }
}

// All of an unnamed copy, closed.
static std::string takecopy(FILE*& f) {
  std::string text;
  if (f == nullptr) return text;
  std::rewind(f);
  char buf[8192];
  std::size_t n;
  while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) text.append(buf, n);
  std::fclose(f);
  f = nullptr;
  return text;
}

spice_result endedspice(spice_child& child, int status) {
  spice_result r;
  r.why = child.pid > 0 ? statuswhy(status) : child.why;
  r.out_text = takecopy(child.out_copy);
  r.err_text = takecopy(child.err_copy);
  return r;
}

void dropspice(spice_child& child) {
  if (child.out_copy != nullptr) std::fclose(child.out_copy);
  if (child.err_copy != nullptr) std::fclose(child.err_copy);
  child.out_copy = child.err_copy = nullptr;
}

// Writes text to a descriptor whole (a short write or EINTR resumes).
static void writeall(int fd, const std::string& text) {
  std::size_t at = 0;
  while (at < text.size()) {
    const ssize_t n = write(fd, text.data() + at, text.size() - at);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return;  // the stream is gone; tarsel's own writes fail alike
    at += static_cast<std::size_t>(n);
  }
}

void reportspice(const spice_result& result) {
  const spice_command cmd = spicecommand();
  if (cmd.argv.empty()) return;
  startmessage();
  std::fflush(stdout);
  std::fflush(stderr);
  writeall(STDOUT_FILENO, result.out_text);
  writeall(STDERR_FILENO, result.err_text);
  outcomemessage(cmd, result.why);
}

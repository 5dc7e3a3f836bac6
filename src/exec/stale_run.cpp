// The processes a killed run left running, found and ended: see
// stale_run.h.
#include "exec/stale_run.h"

#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <set>

#include "base/unique_fd.h"

namespace tarsel {

namespace {

// One line of /proc/PID/stat, the fields used here.
struct proc_info {
  pid_t pid = 0;
  pid_t ppid = 0;
  pid_t pgid = 0;
  pid_t sid = 0;
  unsigned long long start = 0;
};

// Reads /proc/PID/stat; false when pid is gone. The command name (field 2)
// is in parentheses and may hold blanks and ')': the fields after it are
// counted from its last ')'.
bool readproc(pid_t pid, proc_info& p) {
  char path[32];
  std::snprintf(path, sizeof path, "/proc/%d/stat", static_cast<int>(pid));
  const unique_fd fd(open(path, O_RDONLY | O_CLOEXEC));
  if (!fd) return false;
  char buf[1024];
  const ssize_t n = read(fd.get(), buf, sizeof buf - 1);
  if (n <= 0) return false;
  buf[n] = '\0';
  const char* close = std::strrchr(buf, ')');
  if (close == nullptr) return false;
  // state ppid pgrp session tty_nr tpgid flags minflt cminflt majflt cmajflt
  // utime stime cutime cstime priority nice num_threads itrealvalue starttime
  char state;
  int ppid, pgid, sid;
  unsigned long long start;
  if (std::sscanf(close + 1,
                  " %c %d %d %d %*d %*d %*u %*u %*u %*u %*u %*u %*u %*d %*d %*d %*d %*d %*d %llu",
                  &state, &ppid, &pgid, &sid, &start) != 5)
    return false;
  p = {pid, ppid, pgid, sid, start};
  return true;
}

// Every process /proc lists.
std::vector<proc_info> allprocesses() {
  std::vector<proc_info> all;
  DIR* proc = opendir("/proc");
  if (proc == nullptr) return all;
  while (const dirent* e = readdir(proc)) {
    char* end = nullptr;
    const long pid = std::strtol(e->d_name, &end, 10);
    proc_info p;
    if (pid > 0 && *end == '\0' && readproc(static_cast<pid_t>(pid), p)) all.push_back(p);
  }
  closedir(proc);
  return all;
}

bool worksin(pid_t pid, const struct stat& here) {
  struct stat cwd;
  const std::string dir = "/proc/" + std::to_string(pid) + "/cwd";
  return stat(dir.c_str(), &cwd) == 0 && cwd.st_dev == here.st_dev && cwd.st_ino == here.st_ino;
}

// tarsel and every process it descends from (the shell or script that
// called it), and their groups: never ended, whatever a record says.
struct own_line {
  std::set<pid_t> pids;
  std::set<pid_t> groups;
};
own_line ownline(const std::vector<proc_info>& all) {
  own_line line;
  line.pids.insert(1);
  line.groups.insert(getpgrp());
  for (pid_t at = getpid(); at > 1 && line.pids.insert(at).second;) {
    const auto p =
        std::find_if(all.begin(), all.end(), [at](const proc_info& q) { return q.pid == at; });
    if (p == all.end()) break;
    line.groups.insert(p->pgid);
    at = p->ppid;
  }
  return line;
}

// A process to end, held by a descriptor of its own.
struct target {
  pid_t pid;
  pid_t pgid;  // its group, when it was seen
  unique_fd fd;
};

int pidfdopen(pid_t pid) { return static_cast<int>(syscall(SYS_pidfd_open, pid, 0)); }
int pidfdsignal(int fd, int sig) {
  return static_cast<int>(syscall(SYS_pidfd_send_signal, fd, sig, nullptr, 0));
}

// Holds p by a descriptor, once it is known that the descriptor names the
// very process seen (its start time read again after the open).
bool hold(const proc_info& p, std::vector<target>& held) {
  for (const target& t : held)
    if (t.pid == p.pid) return false;
  unique_fd fd(pidfdopen(p.pid));
  if (!fd || processstart(p.pid) != p.start) return false;
  held.push_back({p.pid, p.pgid, std::move(fd)});
  return true;
}

// The processes below the held ones (their children, and theirs), held and
// stopped too; again until no new one is found, since one may have started
// a child before it was stopped.
void holddescendants(std::vector<target>& held, const own_line& never) {
  for (bool more = true; more;) {
    more = false;
    for (const proc_info& p : allprocesses()) {
      if (never.pids.count(p.pid)) continue;
      const bool below = std::any_of(held.begin(), held.end(), [&](const target& t) {
        return t.pid == p.ppid;
      });
      if (below && hold(p, held)) {
        pidfdsignal(held.back().fd.get(), SIGSTOP);
        more = true;
      }
    }
  }
}

// SIGTERM to every held process (stopped, so SIGCONT after it), then
// SIGKILL to what is left after 200 steps of 10 ms.
void endheld(std::vector<target>& held) {
  for (const target& t : held) {
    pidfdsignal(t.fd.get(), SIGTERM);
    pidfdsignal(t.fd.get(), SIGCONT);
  }
  for (int step = 0; step < 200; ++step) {
    std::vector<pollfd> left;
    for (const target& t : held) {
      pollfd p{t.fd.get(), POLLIN, 0};
      if (poll(&p, 1, 0) == 0) left.push_back(p);
    }
    if (left.empty()) return;
    poll(left.data(), left.size(), 10);
  }
  for (const target& t : held) pidfdsignal(t.fd.get(), SIGKILL);
}

// True when process pid's environment (as it was started) holds
// kRunMark=mark.
bool carriesmark(pid_t pid, const std::string& mark) {
  const std::string path = "/proc/" + std::to_string(pid) + "/environ";
  const unique_fd fd(open(path.c_str(), O_RDONLY | O_CLOEXEC));
  if (!fd) return false;
  const std::string want = std::string(kRunMark) + "=" + mark;
  std::string env;
  char buf[8192];
  ssize_t n;
  while (env.size() < (1u << 20) && (n = read(fd.get(), buf, sizeof buf)) > 0)
    env.append(buf, static_cast<std::size_t>(n));
  for (std::size_t at = 0; at < env.size();) {
    std::size_t end = env.find('\0', at);
    if (end == std::string::npos) end = env.size();
    if (env.compare(at, end - at, want) == 0) return true;
    at = end + 1;
  }
  return false;
}

}  // namespace

std::string runmark() {
  return std::to_string(getpid()) + ":" + std::to_string(processstart(getpid()));
}

unsigned long long processstart(pid_t pid) {
  proc_info p;
  return pid > 0 && readproc(pid, p) ? p.start : 0;
}

std::string bootid() {
  char buf[64] = {};
  const unique_fd fd(open("/proc/sys/kernel/random/boot_id", O_RDONLY | O_CLOEXEC));
  const ssize_t n = fd ? read(fd.get(), buf, sizeof buf - 1) : -1;
  if (n <= 0) return "";
  std::string id(buf, static_cast<std::size_t>(n));
  while (!id.empty() && (id.back() == '\n' || id.back() == ' ')) id.pop_back();
  return id;
}

std::size_t endstalerun(const stale_run& run) {
  // A record of another boot names no process that still runs; a run of
  // the record that still runs is no killed one.
  if (run.groups.empty() || run.boot.empty() || run.boot != bootid() || run.start == 0) return 0;
  if (processstart(static_cast<pid_t>(run.pid)) == run.start) return 0;
  struct stat here;
  if (stat(".", &here) != 0) return 0;
  const std::vector<proc_info> all = allprocesses();
  const own_line never = ownline(all);
  std::vector<target> held;
  for (const stale_run::group& g : run.groups) {
    if (g.start == 0 || never.groups.count(g.pgid) || never.pids.count(g.pgid)) continue;
    const auto leader =
        std::find_if(all.begin(), all.end(), [&](const proc_info& p) { return p.pid == g.pgid; });
    const bool led = leader != all.end() && leader->start == g.start && leader->pgid == g.pgid;
    // A leader of that id that is not the recorded one (its start time
    // differs) leads a stranger's group: the id was used again.
    if (leader != all.end() && !led) continue;
    for (const proc_info& p : all) {
      if (p.pgid != g.pgid || never.pids.count(p.pid) || p.start < g.start) continue;
      if (!led && !(p.sid == run.session && worksin(p.pid, here))) continue;
      if (hold(p, held)) pidfdsignal(held.back().fd.get(), SIGSTOP);
    }
  }
  // what left the groups' tree (its parent ended), by the run's mark
  const std::string mark = std::to_string(run.pid) + ":" + std::to_string(run.start);
  for (const proc_info& p : all)
    if (!never.pids.count(p.pid) && p.start >= run.start && carriesmark(p.pid, mark) &&
        hold(p, held))
      pidfdsignal(held.back().fd.get(), SIGSTOP);
  holddescendants(held, never);
  std::set<pid_t> groups;
  for (const target& t : held) groups.insert(t.pgid);
  endheld(held);
  return groups.size();
}

}  // namespace tarsel

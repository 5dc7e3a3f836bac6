// The run's Slurm allocation and the simulators' thread limit: see
// job_host.h.
//
// An allocation taken for the run is held by a salloc whose command prints
// the job's id and then reads its standard input, a pipe from tarsel, until
// the pipe closes:
//   salloc -n JOBS -c 1 --job-name=tarsel ARGS -- sh -c 'echo ...; exec cat'
// Each simulator job is then `srun ...` with SLURM_JOB_ID in its
// environment, a step of that allocation. When tarsel closes the pipe (the
// end of the run) or its process ends in any way, the command ends and
// salloc gives the allocation back. salloc's standard error is a pipe to
// tarsel too: from the request's course it says there (the job pending,
// granted, revoked) tarsel knows the job (to withdraw a request on a
// signal, or scancel a grant it cannot use) and whether the allocation
// ended under the run; the rest is shown as salloc wrote it. A request
// still waiting for resources when tarsel is killed outright is given back
// as soon as it is granted, since the echo then finds nobody reading.
// salloc leads a process group of its own, so that a Ctrl-C at the
// terminal reaches tarsel, which ends the run in order.
#include "run/job_host.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "base/fatal.h"
#include "base/filecopy.h"
#include "base/settings.h"
#include "exec/simulator.h"
#include "exec/slot_steps.h"
#include "exec/stale_run.h"

extern char** environ;

namespace tarsel {

job_host_state jobhost;

namespace {

constexpr char kCapFmt[] =
    "tarsel: warning: -j %d is more than the %d CPUs of Slurm job %s: %d jobs at a time.\n";
constexpr char kNoSallocFmt[] = "tarsel: (slurmallocation) cannot start salloc: %s\n";
constexpr char kNoAllocationFmt[] =
    "tarsel: (slurmallocation) salloc gave the run no allocation (%s %d); see its message "
    "above.\n";
constexpr char kUnusableFmt[] =
    "tarsel: (slurmallocation) salloc ended (%s %d) without running the command that holds "
    "Slurm job %s for the run; the job was given back (scancel %s).\n";
constexpr char kWaitingFmt[] = "tarsel: waiting for a Slurm allocation (job %s: %s).\n";
// ... ended under it (salloc: revoked) / (salloc exit status 1); ...
constexpr char kEndedFmt[] =
    "tarsel: (slurmallocation) the run's Slurm allocation (job %s) ended under it (salloc%s); "
    "the jobs after it are not started.\n";
constexpr char kPipeFmt[] = "tarsel: (slurmallocation) cannot make a pipe: %s\n";

// The holder's script: the job's id on its standard output, then a wait for
// the end of its standard input.
constexpr char kHolder[] = "echo \"$SLURM_JOB_ID\" && exec cat >/dev/null";

// What salloc says of the request's course on its standard error, which a
// run that goes as it should does not show: the waiting is said in
// tarsel's own words (kWaitingFmt), and every other line (an error, a
// warning, a reason the request is held) is shown as salloc wrote it.
constexpr const char* kCourse[] = {
    "salloc: Pending job allocation ",      "salloc: Granted job allocation ",
    "salloc: Relinquishing job allocation ", "salloc: Waiting for resource configuration",
    "salloc: Nodes ",                       "salloc: Job allocation ",
    "salloc: Job aborted due to signal",
};
constexpr char kQueued[] = "salloc: job ";  // "salloc: job 42 queued and waiting for resources"

// salloc's words shown (at most this much of what it prints on its
// standard output, a help text for one, as its standard error is).
constexpr std::size_t kSaidMax = 1 << 16;

bool slurmlauncher() {
  if (settings.launcher.empty()) return false;
  const std::string& cmd = settings.launcher.front();
  const std::size_t slash = cmd.rfind('/');
  return cmd.compare(slash == std::string::npos ? 0 : slash + 1, std::string::npos, "srun") == 0;
}

// The job number at the start of text ("42 queued ..."), or "".
std::string jobnumber(const std::string& text) {
  const std::size_t n = text.find_first_not_of("0123456789");
  return text.substr(0, n == std::string::npos ? text.size() : n);
}

// Runs a Slurm command (squeue, scancel) without a shell and returns what
// it printed on its standard output, at most kSaidMax bytes.
std::string slurmcommand(std::vector<std::string> args) {
  int out[2];
  if (pipe2(out, O_CLOEXEC) != 0) return "";
  std::vector<char*> argv;
  for (auto& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  posix_spawn_file_actions_t fa;
  posix_spawn_file_actions_init(&fa);
  posix_spawn_file_actions_adddup2(&fa, out[1], 1);
  posix_spawn_file_actions_addopen(&fa, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&fa, 2, "/dev/null", O_WRONLY, 0);
  pid_t pid = -1;
  const int err = posix_spawnp(&pid, argv[0], &fa, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&fa);
  close(out[1]);
  std::string text;
  char buf[512];
  ssize_t n;
  while (err == 0 && (n = read(out[0], buf, sizeof buf)) != 0) {
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) break;
    if (text.size() < kSaidMax) text.append(buf, static_cast<std::size_t>(n));
  }
  close(out[0]);
  while (err == 0 && waitpid(pid, nullptr, 0) < 0 && errno == EINTR) {
  }
  return text;
}

// One line salloc wrote on its standard error: the job it names is noted
// (for scancel), its course is said in tarsel's words or not at all, and
// anything else is shown as it stands.
void sallocsaid(const std::string& line) {
  for (const char* course : {"salloc: Pending job allocation ", "salloc: Granted job allocation "})
    if (line.rfind(course, 0) == 0 && !jobnumber(line.substr(std::strlen(course))).empty()) {
      jobhost.named_job = jobnumber(line.substr(std::strlen(course)));
      jobhost.granted = jobhost.granted || course[8] == 'G';
      holderjob(jobhost.named_job, false);
    }
  if (line.rfind(kQueued, 0) == 0) {  // "... queued and waiting", "... has been allocated ..."
    const std::string job = jobnumber(line.substr(std::strlen(kQueued)));
    if (job.empty() || line.find(" queued and waiting") == std::string::npos) return;
    std::string reason = slurmcommand({"squeue", "-h", "-j", job, "-o", "%r"});
    reason = reason.substr(0, reason.find('\n'));
    std::fprintf(stderr, kWaitingFmt, job.c_str(), reason.empty() ? "pending" : reason.c_str());
    return;
  }
  if (line.rfind("salloc: Job allocation ", 0) == 0 && line.find(" revoked") != std::string::npos)
    jobhost.revoked = true;
  for (const char* course : kCourse)
    if (line.rfind(course, 0) == 0) return;
  std::fprintf(stderr, "%s\n", line.c_str());
}

// Reads one block of what salloc writes on its standard error and says
// each whole line of it (sallocsaid); false once salloc has closed it.
bool readsallocblock() {
  char buf[4096];
  ssize_t n;
  while ((n = read(jobhost.err_fd, buf, sizeof buf)) < 0 && errno == EINTR) {
  }
  std::string& text = jobhost.err_text;
  if (n > 0) text.append(buf, static_cast<std::size_t>(n));
  std::size_t nl;
  while ((nl = text.find('\n')) != std::string::npos) {
    sallocsaid(text.substr(0, nl));
    text.erase(0, nl + 1);
  }
  // a line without an end: shown as it is, once too long or the last
  if (!text.empty() && (n <= 0 || text.size() > kSaidMax)) {
    sallocsaid(text);
    text.clear();
  }
  if (n > 0) return true;
  close(jobhost.err_fd);
  jobhost.err_fd = -1;
  return false;
}

// Reads what salloc wrote on its standard error so far, or (wait) all of
// it, until salloc has ended.
void readsalloc(bool wait) {
  while (jobhost.err_fd >= 0) {
    pollfd p{jobhost.err_fd, POLLIN, 0};
    if (!wait && poll(&p, 1, 0) <= 0) return;
    if (!readsallocblock()) return;
  }
}

// Ends the hold on the allocation and waits until salloc has given it back,
// showing what it said meanwhile; salloc's wait status.
int release() {
  if (jobhost.hold_fd >= 0) close(jobhost.hold_fd);
  jobhost.hold_fd = -1;
  readsalloc(true);
  int status = 0;
  if (jobhost.salloc > 0 && !holderended(status)) {
    while (waitpid(jobhost.salloc, &status, 0) < 0 && errno == EINTR) {
    }
  }
  jobhost.salloc = -1;
  forgetholder();
  return status;
}

// "exit status 1" or "signal 9": how salloc ended, for the messages.
std::pair<const char*, int> howended(int status) {
  if (WIFSIGNALED(status)) return {"signal", WTERMSIG(status)};
  return {"exit status", WEXITSTATUS(status)};
}

// Whether the allocation ended under the run (salloc exited, or said the
// allocation was revoked): then what salloc said, one message, and the end
// of the run, so that the jobs after it are not started.
void checkallocation() {
  readsalloc(false);
  int status = 0;
  const bool exited = holderended(status);
  if (jobhost.ended_said || !(exited || jobhost.revoked)) return;
  jobhost.ended_said = true;
  std::string cause = ": revoked";
  if (!jobhost.revoked) {
    const auto [how, n] = howended(status);
    cause = std::string(" ") + how + " " + std::to_string(n);
  }
  std::fprintf(stderr, kEndedFmt, jobhost.job_id.c_str(), cause.c_str());
  fatal();
}

// Takes an allocation of settings.jobs one-CPU tasks; false after the
// message.
bool takeallocation() {
  int hold[2], id[2], err[2];
  if (pipe2(hold, O_CLOEXEC) != 0) {
    std::fprintf(stderr, kPipeFmt, std::strerror(errno));
    return false;
  }
  if (pipe2(id, O_CLOEXEC) != 0 || pipe2(err, O_CLOEXEC) != 0) {
    std::fprintf(stderr, kPipeFmt, std::strerror(errno));
    for (int fd : {hold[0], hold[1], id[0], id[1]}) close(fd);
    return false;
  }
  std::vector<std::string> args = {"salloc", "-n", std::to_string(settings.jobs), "-c", "1",
                                   "--job-name=tarsel"};
  args.insert(args.end(), settings.slurm_args.begin(), settings.slurm_args.end());
  args.insert(args.end(), {"--", "sh", "-c", kHolder});
  std::vector<char*> argv;
  for (auto& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);

  posix_spawn_file_actions_t fa;
  posix_spawn_file_actions_init(&fa);
  posix_spawn_file_actions_adddup2(&fa, hold[0], 0);
  posix_spawn_file_actions_adddup2(&fa, id[1], 1);
  posix_spawn_file_actions_adddup2(&fa, err[1], 2);
  posix_spawnattr_t attr;
  newgroupattr(attr);  // salloc in a group of its own, as a simulator is
  pid_t pid = -1;
  const int rc = posix_spawnp(&pid, argv[0], &fa, &attr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&fa);
  posix_spawnattr_destroy(&attr);
  close(hold[0]);
  close(id[1]);
  close(err[1]);
  if (rc != 0) {
    std::fprintf(stderr, kNoSallocFmt, std::strerror(rc));
    for (int fd : {hold[1], id[0], err[0]}) close(fd);
    return false;
  }
  jobhost.salloc = pid;
  jobhost.hold_fd = hold[1];
  jobhost.err_fd = err[0];
  keepholder(pid, hold[1], checkallocation);

  // The id line; salloc waits here for as long as the cluster is full,
  // saying why meanwhile.
  std::string line;
  char buf[4096];
  for (;;) {
    pollfd p[2] = {{id[0], POLLIN, 0}, {jobhost.err_fd, POLLIN, 0}};
    if (poll(p, jobhost.err_fd >= 0 ? 2 : 1, -1) < 0) {
      if (errno == EINTR) continue;
      break;
    }
    if (p[1].revents != 0 && jobhost.err_fd >= 0) readsallocblock();
    if (p[0].revents == 0) continue;
    const ssize_t n = read(id[0], buf, sizeof buf);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    line.append(buf, static_cast<std::size_t>(n));
    if (line.find('\n') != std::string::npos || line.size() > kSaidMax) break;
  }
  const std::string first = line.substr(0, line.find('\n'));
  if (first.empty() || first.find_first_not_of("0123456789") != std::string::npos) {
    // salloc's own output (a help text, an error on its standard output),
    // shown before the message that points to it.
    ssize_t n;
    while (line.size() < kSaidMax && (n = read(id[0], buf, sizeof buf)) != 0) {
      if (n < 0 && errno == EINTR) continue;
      if (n < 0) break;
      line.append(buf, static_cast<std::size_t>(n));
    }
    close(id[0]);
    std::fflush(stderr);
    writeall(STDERR_FILENO, line.data(), std::min(line.size(), kSaidMax));
    const int status = release();
    const auto [how, code] = howended(status);
    // A job it was granted and keeps (salloc --no-shell ends at once,
    // leaving the job running) is given back.
    // leaving the job running) is given back, and so is a request salloc
    // named and left.
    const std::string job = jobhost.named_job;
    if (!job.empty()) slurmcommand({"scancel", job});
    if (!job.empty() && jobhost.granted)
      std::fprintf(stderr, kUnusableFmt, how, code, job.c_str(), job.c_str());
    else
      std::fprintf(stderr, kNoAllocationFmt, how, code);
    return false;
  }
  close(id[0]);
  jobhost.job_id = first;
  holderjob(first, true);
  setenv("SLURM_JOB_ID", first.c_str(), 1);  // srun finds the allocation by it
  jobhost.set_job_id = true;
  return true;
}

}  // namespace

int allocationcpus(const char* cpus_per_node, const char* ntasks) {
  // More CPUs than any cluster has: a count past it is taken as garbage.
  constexpr long kMaxCpus = 1 << 20;
  // Comma-separated counts, each for one node or, as "C(xN)", for N nodes.
  if (cpus_per_node && *cpus_per_node) {
    long total = 0;
    const char* p = cpus_per_node;
    bool ok = true;
    while (ok && *p) {
      char* end = nullptr;
      const long c = std::strtol(p, &end, 10);
      long nodes = 1;
      ok = end != p && c >= 0;
      if (ok && std::strncmp(end, "(x", 2) == 0) {
        const char* q = end + 2;
        nodes = std::strtol(q, &end, 10);
        ok = end != q && *end == ')' && nodes > 0;
        if (ok) ++end;
      }
      // Each factor and the sum held to kMaxCpus before the product, which
      // cannot then overflow: "9223372036854775807(x2)" is refused.
      if (ok && (c > kMaxCpus || nodes > kMaxCpus)) ok = false;
      if (ok) total += c * nodes;
      if (ok && *end == ',') ++end;
      else if (ok && *end != '\0') ok = false;
      p = end;
      if (total > kMaxCpus) ok = false;
    }
    if (ok && total > 0) return static_cast<int>(total);
  }
  if (ntasks && *ntasks) {
    char* end = nullptr;
    const long n = std::strtol(ntasks, &end, 10);
    if (*end == '\0' && n > 0 && n <= kMaxCpus) return static_cast<int>(n);
  }
  return 0;
}

bool startjobhost() {
  if (settings.slurm || slurmlauncher()) {
    // --slurm alone: the jobs run in one step per slot (slot_steps.h); a
    // launcher of srun runs each job as a step of its own.
    slotsteps.on = settings.launcher.empty();
    const char* id = std::getenv("SLURM_JOB_ID");
    if (id && *id) {
      jobhost.job_id = id;
      const int cpus =
          allocationcpus(std::getenv("SLURM_JOB_CPUS_PER_NODE"), std::getenv("SLURM_NTASKS"));
      if (cpus > 0 && settings.jobs_per_core) {
        settings.jobs = cpus;
      } else if (cpus > 0 && settings.jobs > cpus) {
        std::fprintf(stderr, kCapFmt, settings.jobs, cpus, id, cpus);
        settings.jobs = cpus;
      }
    } else if (!takeallocation()) {
      return false;
    }
  }
  // The run's mark on every process it starts (stale_run.h).
  if (const char* outer = std::getenv(kRunMark)) jobhost.outer_mark = outer;
  setenv(kRunMark, runmark().c_str(), 1);
  jobhost.set_mark = true;
  if (settings.jobs > 1 && !std::getenv("OMP_THREAD_LIMIT") && !std::getenv("OMP_NUM_THREADS")) {
    setenv("OMP_THREAD_LIMIT", "1", 1);
    jobhost.set_thread_limit = true;
  }
  return true;
}

void endjobhost() {
  release();
  if (jobhost.set_job_id) unsetenv("SLURM_JOB_ID");
  if (jobhost.set_thread_limit) unsetenv("OMP_THREAD_LIMIT");
  if (jobhost.set_mark && jobhost.outer_mark.empty()) unsetenv(kRunMark);
  if (jobhost.set_mark && !jobhost.outer_mark.empty())
    setenv(kRunMark, jobhost.outer_mark.c_str(), 1);
  jobhost = job_host_state{};
  slotsteps = slot_steps_state{};
}

}  // namespace tarsel

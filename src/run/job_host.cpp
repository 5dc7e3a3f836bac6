// The run's Slurm allocation and the simulators' thread limit: see
// job_host.h.
//
// An allocation taken for the run is held by a salloc whose command prints
// the job's id and then reads its standard input, a pipe from tarsel, until
// the pipe closes:
//   salloc -n JOBS -c 1 --quiet --job-name=tarsel ARGS -- sh -c 'echo ...; exec cat'
// Each simulator job is then `srun ...` with SLURM_JOB_ID in its
// environment, a step of that allocation. When tarsel closes the pipe (the
// end of the run) or its process ends in any way, the command ends and
// salloc gives the allocation back; a request still waiting for resources
// when tarsel ends is given back as soon as it is granted, since the echo
// then finds nobody reading. salloc leads a process group of its own, so
// that a Ctrl-C at the terminal reaches tarsel, which ends the run in order.
#include "run/job_host.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "base/settings.h"
#include "exec/simulator.h"
#include "exec/slot_steps.h"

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
constexpr char kPipeFmt[] = "tarsel: (slurmallocation) cannot make a pipe: %s\n";

// The holder's script: the job's id on its standard output, then a wait for
// the end of its standard input.
constexpr char kHolder[] = "echo \"$SLURM_JOB_ID\" && exec cat >/dev/null";

bool slurmlauncher() {
  if (settings.launcher.empty()) return false;
  const std::string& cmd = settings.launcher.front();
  const std::size_t slash = cmd.rfind('/');
  return cmd.compare(slash == std::string::npos ? 0 : slash + 1, std::string::npos, "srun") == 0;
}

// Ends the hold on the allocation and waits until salloc has given it back;
// salloc's wait status.
int release() {
  if (jobhost.hold_fd >= 0) close(jobhost.hold_fd);
  jobhost.hold_fd = -1;
  int status = 0;
  while (jobhost.salloc > 0 && waitpid(jobhost.salloc, &status, 0) < 0 && errno == EINTR) {
  }
  jobhost.salloc = -1;
  forgetholder();
  return status;
}

// Takes an allocation of settings.jobs one-CPU tasks; false after the
// message.
bool takeallocation() {
  int hold[2], id[2];
  if (pipe2(hold, O_CLOEXEC) != 0) {
    std::fprintf(stderr, kPipeFmt, std::strerror(errno));
    return false;
  }
  if (pipe2(id, O_CLOEXEC) != 0) {
    std::fprintf(stderr, kPipeFmt, std::strerror(errno));
    close(hold[0]);
    close(hold[1]);
    return false;
  }
  std::vector<std::string> args = {"salloc", "-n", std::to_string(settings.jobs), "-c", "1",
                                   "--quiet", "--job-name=tarsel"};
  args.insert(args.end(), settings.slurm_args.begin(), settings.slurm_args.end());
  args.insert(args.end(), {"--", "sh", "-c", kHolder});
  std::vector<char*> argv;
  for (auto& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);

  posix_spawn_file_actions_t fa;
  posix_spawn_file_actions_init(&fa);
  posix_spawn_file_actions_adddup2(&fa, hold[0], 0);
  posix_spawn_file_actions_adddup2(&fa, id[1], 1);
  posix_spawnattr_t attr;
  newgroupattr(attr);  // salloc in a group of its own, as a simulator is
  pid_t pid = -1;
  const int err = posix_spawnp(&pid, argv[0], &fa, &attr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&fa);
  posix_spawnattr_destroy(&attr);
  close(hold[0]);
  close(id[1]);
  if (err != 0) {
    std::fprintf(stderr, kNoSallocFmt, std::strerror(err));
    close(hold[1]);
    close(id[0]);
    return false;
  }
  jobhost.salloc = pid;
  jobhost.hold_fd = hold[1];
  keepholder(pid, hold[1]);

  // The id line; salloc waits here for as long as the cluster is full.
  std::string line;
  char buf[64];
  for (;;) {
    const ssize_t n = read(id[0], buf, sizeof buf);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    line.append(buf, static_cast<std::size_t>(n));
    if (line.find('\n') != std::string::npos) break;
  }
  close(id[0]);
  line = line.substr(0, line.find('\n'));
  if (line.empty() || line.find_first_not_of("0123456789") != std::string::npos) {
    const int status = release();
    if (WIFEXITED(status))
      std::fprintf(stderr, kNoAllocationFmt, "exit status", WEXITSTATUS(status));
    else
      std::fprintf(stderr, kNoAllocationFmt, "signal", WTERMSIG(status));
    return false;
  }
  jobhost.job_id = line;
  setenv("SLURM_JOB_ID", line.c_str(), 1);  // srun finds the allocation by it
  jobhost.set_job_id = true;
  return true;
}

}  // namespace

int allocationcpus(const char* cpus_per_node, const char* ntasks) {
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
      if (ok) total += c * nodes;
      if (ok && *end == ',') ++end;
      else if (ok && *end != '\0') ok = false;
      p = end;
      if (total > 1 << 20) ok = false;
    }
    if (ok && total > 0) return static_cast<int>(total);
  }
  if (ntasks && *ntasks) {
    char* end = nullptr;
    const long n = std::strtol(ntasks, &end, 10);
    if (*end == '\0' && n > 0 && n <= 1 << 20) return static_cast<int>(n);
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
  jobhost = job_host_state{};
  slotsteps = slot_steps_state{};
}

}  // namespace tarsel

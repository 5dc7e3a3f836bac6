// The scheduler: the job list, the simulators kept running up to
// settings.jobs at once, started in list order, and each job's turn. See
// scheduler.h.
#include "exec/scheduler.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <unordered_set>

#include "base/fatal.h"
#include "base/newfile.h"
#include "base/settings.h"
#include "exec/job_state.h"
#include "exec/progress.h"

namespace tarsel {

job_queue_state jobqueue;

// ======================================================= the scheduler

// Starts jobs in list order while fewer than settings.jobs run. A deferred
// job holds up the jobs after it until its turn comes.
static void startjobs() {
  job_queue_state& q = jobqueue;
  while (q.next_start < q.jobs.size() && q.running < settings.jobs) {
    const std::size_t k = q.next_start;
    queued_job& j = q.jobs[k];
    if (j.deferred && !j.released) return;
    ++q.next_start;
    j.started = true;
    if (j.reuse) {
      j.finished = true;
      continue;
    }
    const spice_command cmd = spicecommand(j.spice_in, j.spice_out, j.spice_msg);
    if (cmd.argv.empty()) {  // no simulator chosen: nothing runs, nothing is said
      j.finished = true;
      continue;
    }
    j.child = startspice(cmd, j.spice_out);
    if (j.child.foreground) {  // run at its turn
      j.finished = true;
      continue;
    }
    if (j.child.pid < 0) {
      j.result = endedspice(j.child, 0, false);
      j.finished = true;
      continue;
    }
    q.by_pid[j.child.pid] = k;
    ++q.running;
  }
}

// Runs the scheduler until job k has ended.
static void awaitjob(std::size_t k) {
  job_queue_state& q = jobqueue;
  for (;;) {
    startjobs();
    if (q.jobs[k].finished) return;
    int status = 0;
    bool timed_out = false;
    // Every running job gets the time limit, counted from its own start.
    const pid_t pid = waitanygroup(settings.job_timeout, status, timed_out);
    if (pid < 0) {
      // No child left to wait for, which cannot be while job k runs: the
      // children are gone either way, and their readers find what they left.
      for (auto& [p, i] : q.by_pid) {
        q.jobs[i].result = endedspice(q.jobs[i].child, 0, false);
        q.jobs[i].finished = true;
      }
      q.by_pid.clear();
      q.running = 0;
      q.jobs[k].finished = true;
      return;
    }
    const auto it = q.by_pid.find(pid);
    if (it == q.by_pid.end()) continue;  // not one of the jobs
    queued_job& j = q.jobs[it->second];
    q.by_pid.erase(it);
    --q.running;
    j.result = endedspice(j.child, status, timed_out);
    j.finished = true;
  }
}

void endjobqueue() {
  endallgroups();
  for (auto& j : jobqueue.jobs) dropspice(j.child, j.result);
  jobqueue = job_queue_state{};
}

// ======================================================= the list and the turns

void setjobfiles(const std::string& base) {
  jobstate.spice_in = base + ".spi";
  jobstate.spice_out = base + ".out";
  jobstate.spice_msg = base + ".msg";
  jobstate.timed_out = false;
}

static bool fileexists(const std::string& name) {
  FILE* f = openjobfile(name, "runjob");
  if (f == nullptr) return false;
  std::fclose(f);
  return true;
}

// True when the deck at name holds exactly what writer writes now. The new
// deck is written into an unnamed file, which the netlist copy needs (it
// copies between descriptors), and compared block by block.
static bool samedeck(const std::string& name, const deck_writer& writer) {
  FILE* old = openjobfile(name, "runjob");
  if (old == nullptr) return false;
  FILE* now = std::tmpfile();
  bool same = now != nullptr && writer(now).empty() && std::fflush(now) == 0 &&
              !std::ferror(now);
  if (same) {
    std::rewind(now);
    static char a[1 << 16], b[1 << 16];
    for (;;) {
      const std::size_t n = std::fread(a, 1, sizeof a, now);
      const std::size_t m = std::fread(b, 1, n > 0 ? n : 1, old);
      if (n != m || std::memcmp(a, b, n) != 0) {
        same = false;
        break;
      }
      if (n == 0) break;
    }
    same = same && !std::ferror(now) && !std::ferror(old);
  }
  if (now) std::fclose(now);
  std::fclose(old);
  return same;
}

bool reusedoutput(const std::string& spice_in, const std::string& spice_out,
                  const deck_writer& writer) {
  return decksettings.iterate && fileexists(spice_out) && samedeck(spice_in, writer);
}

// The job's deck written, its old output gone first (see jobturn); ""
// or why not.
static std::string freshdeck(const std::string& spice_out, const deck_writer& writer) {
  struct stat st;
  if (lstat(spice_out.c_str(), &st) == 0 && S_ISREG(st.st_mode)) unlink(spice_out.c_str());
  return writer(nullptr);
}

void queuejobs(std::vector<queued_job> jobs) {
  job_queue_state& q = jobqueue;
  q = job_queue_state{};
  if (settings.jobs <= 1) return;
  q.jobs.reserve(jobs.size());
  std::unordered_set<std::string> decks;  // deck names listed so far
  for (queued_job& j : jobs) {
    // The three names differ only in their extension: the deck's name tells.
    j.deferred = !decks.insert(j.spice_in).second;
    if (!j.deferred) {
      j.reuse = reusedoutput(j.spice_in, j.spice_out, j.trywrite);
      // A deck that cannot be written: this job and the rest at their turn.
      if (!j.reuse && !freshdeck(j.spice_out, j.trywrite).empty()) break;
    }
    q.jobs.push_back(std::move(j));
    // Started at once while a slot is free: the first jobs run while the
    // later decks are written.
    startjobs();
  }
}

void jobturn(const deck_writer& writer, bool fatal_unwritten) {
  job_queue_state& q = jobqueue;
  const std::size_t k = q.next_turn++;
  const auto writedeck = [&writer, fatal_unwritten] {
    const std::string failed = freshdeck(jobstate.spice_out, writer);
    if (failed.empty()) return;
    std::fputs(failed.c_str(), stderr);
    if (fatal_unwritten) fatal();
  };
  const auto reused = [&writer] {
    return reusedoutput(jobstate.spice_in, jobstate.spice_out, writer);
  };
  if (k >= q.jobs.size()) {
    // [Iterate]: an existing printed output of this very deck is read
    // again instead of rerun; a stale .msg changes nothing.
    if (!reused()) {
      writedeck();
      callspice();
    }
    return;
  }
  queued_job& j = q.jobs[k];
  if (j.spice_in != jobstate.spice_in) {
    // The plan and the driver list the same jobs by construction; a job
    // handed back for another would have its reader read the wrong output.
    static constexpr char kOrderFmt[] =
        "tarsel: (jobturn) internal error: job %s was planned where %s runs.\n";
    std::fprintf(stderr, kOrderFmt, j.spice_in.c_str(), jobstate.spice_in.c_str());
    fatal();
  }
  if (j.deferred) {
    j.reuse = reused();
    if (!j.reuse) writedeck();
    j.released = true;
  }
  if (j.reuse) return;
  foldstart(jobstate.spice_in);  // the status line names this job's deck
  statusshow();  // the status line while the job's simulator may still run
  awaitjob(k);
  statushide();
  if (j.child.foreground) {
    callspice();  // refuses the link as a run of one job after another does, at this job's turn
  } else {
    reportspice(j.result);
  }
  j.result = spice_result{};
}

}  // namespace tarsel

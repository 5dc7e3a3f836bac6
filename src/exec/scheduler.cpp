// The scheduler: the job list, the simulators kept running up to
// settings.jobs at once, started in list order, and each job's turn. See
// scheduler.h.
#include "exec/scheduler.h"

#include <cstdio>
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
      j.result = endedspice(j.child);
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
    // Every running job gets the time limit, counted from its own start.
    const spice_end end = waitanyspice(settings.job_timeout);
    const pid_t pid = end.pid;
    if (pid < 0) {
      // No child left to wait for, which cannot be while job k runs: the
      // children are gone either way, and their readers find what they left.
      for (auto& [p, i] : q.by_pid) {
        q.jobs[i].result = endedspice(q.jobs[i].child);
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
    j.result = endedspice(j.child, end);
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

bool reusedoutput(const std::string& spice_out) {
  return decksettings.iterate && fileexists(spice_out);
}
bool reusedoutput() { return reusedoutput(jobstate.spice_out); }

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
      j.reuse = reusedoutput(j.spice_out);
      if (!j.reuse && !j.trywrite().empty()) break;  // this job and the rest at their turn
    }
    q.jobs.push_back(std::move(j));
    // Started at once while a slot is free: the first jobs run while the
    // later decks are written.
    startjobs();
  }
}

void jobturn(const std::function<void()>& writedeck) {
  job_queue_state& q = jobqueue;
  const std::size_t k = q.next_turn++;
  if (k >= q.jobs.size()) {
    // [Iterate]: an existing printed output is read again instead of
    // rerun. Only the .out file counts; a stale .spi or .msg changes
    // nothing.
    if (!reusedoutput()) {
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
    j.reuse = reusedoutput();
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

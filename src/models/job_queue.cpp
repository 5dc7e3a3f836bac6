// The parallel run of the simulator jobs: the two passes of the model
// driver, the job list, and the scheduler that keeps up to settings.jobs
// simulators running, started in list order. See job_queue.h.
#include "models/job_queue.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <list>

#include "base/fatal.h"
#include "base/settings.h"
#include "models/jobs.h"
#include "models/model_state.h"
#include "models/progress.h"
#include "pins/pin_entry.h"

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

// ======================================================= the two passes

void planjob(const std::function<void()>& writedeck) {
  job_queue_state& q = jobqueue;
  queued_job j;
  j.spice_in = jobstate.spice_in;
  j.spice_out = jobstate.spice_out;
  j.spice_msg = jobstate.spice_msg;
  // The three names differ only in their extension: the deck's name tells.
  j.deferred = !q.decks.insert(j.spice_in).second;
  if (!j.deferred) {
    j.reuse = reusedoutput();
    if (!j.reuse) writedeck();  // a failure ends the pass here (fatal)
  }
  q.jobs.push_back(std::move(j));
}

bool consumejob(const std::function<void()>& writedeck) {
  job_queue_state& q = jobqueue;
  if (q.next_consume >= q.jobs.size()) return false;  // past a cut list
  const std::size_t k = q.next_consume;
  queued_job& j = q.jobs[k];
  if (j.spice_in != jobstate.spice_in) {
    // The passes disagree, which no deck allows: the rest of the run goes
    // one job after another, each deck written again.
    endjobqueue();
    return false;
  }
  if (j.deferred) {
    j.reuse = reusedoutput();
    if (!j.reuse) writedeck();
    j.released = true;
  }
  if (!j.reuse) {
    statusshow();  // the status line while the job's simulator may still run
    awaitjob(k);
    statushide();
    if (j.child.foreground) {
      callspice();  // refuses the link as a sequential run does, at this job's turn
    } else {
      reportspice(j.result);
    }
    j.result = spice_result{};
  }
  ++q.next_consume;
  return true;
}

namespace {

// Standard error sent to /dev/null for the planning pass, and back.
class quiet_stderr {
 public:
  quiet_stderr() {
    std::fflush(stderr);
    null_ = open("/dev/null", O_WRONLY | O_CLOEXEC);
    saved_ = fcntl(STDERR_FILENO, F_DUPFD_CLOEXEC, 3);
    if (null_ >= 0 && saved_ >= 0) on_ = dup2(null_, STDERR_FILENO) >= 0;
  }
  ~quiet_stderr() {
    std::fflush(stderr);
    if (on_) dup2(saved_, STDERR_FILENO);
    if (saved_ >= 0) close(saved_);
    if (null_ >= 0) close(null_);
  }
  quiet_stderr(const quiet_stderr&) = delete;
  quiet_stderr& operator=(const quiet_stderr&) = delete;
  bool on() const { return on_; }

 private:
  int null_ = -1, saved_ = -1;
  bool on_ = false;
};

// What the planning pass changes and the consuming pass must find as it
// was: the pin list (the clamp decks set hold levels, the ramp check fills
// input levels), the model registry, the totals and the progress counts.
struct run_snapshot {
  std::list<pin_entry> pins = pinstate.pins;
  std::list<std::string> models = pinstate.models;
  std::unordered_set<std::string> model_names = pinstate.model_names;
  run_totals sums = totals;
  progress_state shown = progress;

  // Each pin is assigned in place: pointers into the list stay good.
  void restore() const {
    auto from = pins.begin();
    for (auto& p : pinstate.pins)
      if (from != pins.end()) p = *from++;
    pinstate.models = models;
    pinstate.model_names = model_names;
    totals = sums;
    progress = shown;
    modelstate = model_state{};
    jobstate.nodes = node_list{};
    jobstate.held = held_cards{};
  }
};

}  // namespace

// The planning pass, its output thrown away. False when there is nowhere
// to throw it (no /dev/null): the run then goes one job after another.
static bool planjobs(const std::function<void(FILE*)>& driver) {
  FILE* sink = std::fopen("/dev/null", "w");
  if (sink == nullptr) return false;
  quiet_stderr quiet;
  if (!quiet.on()) {
    std::fclose(sink);
    return false;
  }
  jobqueue = job_queue_state{};
  jobqueue.pass = job_pass::planning;
  try {
    driver(sink);
  } catch (const fatal_error&) {
    jobqueue.cut = true;
  } catch (...) {
    std::fclose(sink);
    jobqueue = job_queue_state{};
    throw;
  }
  std::fclose(sink);
  return true;
}

void runjobpasses(FILE* out, const std::function<void(FILE*)>& driver) {
  if (settings.jobs <= 1) {
    driver(out);
    return;
  }
  const run_snapshot before;
  if (!planjobs(driver)) {
    driver(out);
    return;
  }
  before.restore();
  jobqueue.decks.clear();
  jobqueue.pass = job_pass::consuming;
  try {
    driver(out);
  } catch (...) {
    endjobqueue();
    throw;
  }
  endjobqueue();
}

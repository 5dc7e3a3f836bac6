// The parallel run of the simulator jobs: the two passes of the model
// driver, the job list, and the scheduler that keeps up to settings.jobs
// simulators running, started in list order. See job_queue.h.
#include "models/job_queue.h"

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <list>

#include "base/fatal.h"
#include "base/settings.h"
#include "models/jobs.h"
#include "models/model_state.h"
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
    j.child = startspice(cmd);
    if (j.child.pid < 0) {
      j.result = endedspice(j.child, 0);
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
    const pid_t pid = waitspice(status);
    if (pid < 0) {
      // No child left to wait for, which cannot be while job k runs: the
      // children are gone either way, and their readers find what they left.
      for (auto& [p, i] : q.by_pid) {
        q.jobs[i].result = endedspice(q.jobs[i].child, 0);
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
    j.result = endedspice(j.child, status);
    j.finished = true;
  }
}

void endjobqueue() {
  endrunningspice();
  for (auto& j : jobqueue.jobs) dropspice(j.child);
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
    awaitjob(k);
    reportspice(j.result);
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

// SIGINT and SIGTERM, while simulators run in the background: every one
// of them is ended, then tarsel ends of the signal as it would have.
// A signal the run was started with ignored stays ignored.
void onsignal(int sig) {
  endrunningspice();
  signal(sig, SIG_DFL);
  raise(sig);  // delivered when the handler returns
}

class signal_guard {
 public:
  signal_guard() {
    struct sigaction sa {};
    sa.sa_handler = onsignal;
    sigemptyset(&sa.sa_mask);
    for (int sig : kSignals) sigaddset(&sa.sa_mask, sig);
    for (std::size_t i = 0; i < std::size(kSignals); ++i) {
      sigaction(kSignals[i], nullptr, &old_[i]);
      if (old_[i].sa_handler != SIG_IGN) sigaction(kSignals[i], &sa, nullptr);
    }
  }
  ~signal_guard() {
    for (std::size_t i = 0; i < std::size(kSignals); ++i) sigaction(kSignals[i], &old_[i], nullptr);
  }
  signal_guard(const signal_guard&) = delete;
  signal_guard& operator=(const signal_guard&) = delete;

 private:
  static constexpr int kSignals[] = {SIGINT, SIGTERM};
  struct sigaction old_[2] {};
};

// What the planning pass changes and the consuming pass must find as it
// was: the pin list (the clamp decks set hold levels, the ramp check fills
// input levels), the model registry and the totals.
struct run_snapshot {
  std::list<pin_entry> pins = pinstate.pins;
  std::list<std::string> models = pinstate.models;
  std::unordered_set<std::string> model_names = pinstate.model_names;
  run_totals sums = totals;

  // Each pin is assigned in place: pointers into the list stay good.
  void restore() const {
    auto from = pins.begin();
    for (auto& p : pinstate.pins)
      if (from != pins.end()) p = *from++;
    pinstate.models = models;
    pinstate.model_names = model_names;
    totals = sums;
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
  // Never more children at once than there are jobs, however large -j is.
  reserverunningspice(static_cast<int>(
      std::min<std::size_t>(static_cast<std::size_t>(settings.jobs), jobqueue.jobs.size() + 1)));
  signal_guard guard;
  try {
    driver(out);
  } catch (...) {
    endjobqueue();
    throw;
  }
  endjobqueue();
}

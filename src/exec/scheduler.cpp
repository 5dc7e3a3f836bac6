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

static bool fileexists(const std::string& name);

// [Iterate]: an existing printed output is read again instead of rerun.
// Only the .out file counts; a stale .spi or .msg changes nothing.
// Judges a job for [Iterate] and writes its deck unless its output is
// reused: false when the deck could not be written.
static bool preparejob(queued_job& j) {
  j.prepared = true;
  j.reuse = decksettings.iterate && fileexists(j.files.spice_out);
  if (!j.reuse) j.deck_failed = j.trywrite ? j.trywrite() : "";
  return j.deck_failed.empty();
}

// A job that needs no simulator: finished, its slot kept until its turn.
static void finishidle(queued_job& j) {
  j.finished = true;
  j.idle = true;
}

// Starts jobs in list order while a slot is free. A deferred job, and one
// whose deck could not be written, holds up the jobs after it until its
// turn comes.
static void startjobs() {
  job_queue_state& q = jobqueue;
  while (q.next_start < q.jobs.size() && q.running < settings.jobs) {
    const std::size_t k = q.next_start;
    queued_job& j = q.jobs[k];
    if (j.deferred && !j.released) return;
    if (!j.prepared && !preparejob(j) && !j.released) return;
    if (!j.deck_failed.empty() && !j.released) return;
    ++q.next_start;
    j.started = true;
    ++q.running;
    if (j.reuse) {
      finishidle(j);
      continue;
    }
    const spice_command cmd = spicecommand(j.files);
    if (cmd.argv.empty()) {  // no simulator chosen: nothing runs, nothing is said
      finishidle(j);
      continue;
    }
    j.child = startspice(cmd, j.files.spice_out);
    if (j.child.foreground) {  // run at its turn
      finishidle(j);
      continue;
    }
    if (j.child.pid < 0) {
      j.result = endedspice(j.child, 0, false);
      finishidle(j);
      continue;
    }
    q.by_pid[j.child.pid] = k;
  }
}

// Runs the scheduler until job k has ended. Returns as soon as it has:
// the slot it frees is filled at the next turn, after its reader, so that
// with one slot the next deck is written only then.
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
        --q.running;
      }
      q.by_pid.clear();
      q.jobs[k].finished = true;
      return;
    }
    const auto it = q.by_pid.find(pid);
    if (it == q.by_pid.end()) continue;  // not one of the jobs
    const std::size_t i = it->second;
    queued_job& j = q.jobs[i];
    q.by_pid.erase(it);
    --q.running;
    j.result = endedspice(j.child, status, timed_out);
    j.finished = true;
    if (i == k) return;
  }
}

void endjobqueue() {
  endallgroups();
  for (auto& j : jobqueue.jobs) dropspice(j.child, j.result);
  jobqueue = job_queue_state{};
}

// ======================================================= the list and the turns

static bool fileexists(const std::string& name) {
  FILE* f = openjobfile(name, "runjob");
  if (f == nullptr) return false;
  std::fclose(f);
  return true;
}

queued_job namedjob(const std::string& base, std::function<std::string()> trywrite) {
  queued_job q;
  q.files = jobfiles(base);
  q.trywrite = std::move(trywrite);
  return q;
}

// Lists a job at the end of the list: deferred when an earlier job of the
// list has its file names (the three differ only in their extension, so
// the deck's name tells).
static void listjob(queued_job j) {
  job_queue_state& q = jobqueue;
  for (const queued_job& o : q.jobs)
    if (o.files.spice_in == j.files.spice_in) {
      j.deferred = true;
      break;
    }
  q.jobs.push_back(std::move(j));
}

void queuejobs(std::vector<queued_job> jobs) {
  job_queue_state& q = jobqueue;
  q = job_queue_state{};
  q.jobs.reserve(jobs.size());
  std::unordered_set<std::string> decks;  // deck names listed so far
  for (queued_job& j : jobs) {
    j.deferred = !decks.insert(j.files.spice_in).second;
    q.jobs.push_back(std::move(j));
  }
  startjobs();
}

// Tells why the deck of the job whose turn it is could not be written:
// the end of the run, or the job runs on.
static void tellfaileddeck(const queued_job& j) {
  if (j.deck_failed.empty()) return;
  std::fputs(j.deck_failed.c_str(), stderr);
  if (j.deck_fatal) fatal();
}

// The turn itself; a fatal error in it leaves the list to jobturn.
static job_files turn(queued_job& job) {
  job_queue_state& q = jobqueue;
  if (q.next_turn >= q.jobs.size()) listjob(std::move(job));
  const std::size_t k = q.next_turn++;
  queued_job& j = q.jobs[k];
  if (!j.started) {
    if (!j.prepared) preparejob(j);
    j.released = true;
    tellfaileddeck(j);
  }
  if (j.reuse) {
    awaitjob(k);  // takes its slot, given back here
    if (j.idle) --q.running;
    return j.files;
  }
  foldstart(j.files.spice_in);  // the status line names this job's deck
  statusshow();  // the status line while the job's simulator may still run
  awaitjob(k);
  statushide();
  if (j.idle) --q.running;
  if (j.child.foreground) {
    callspice(j.files);  // refuses the link as a run of one job after another does, at this job's turn
  } else {
    reportspice(j.files, j.result);
  }
  j.result = spice_result{};
  return j.files;
}

job_files jobturn(queued_job job) {
  try {
    return turn(job);
  } catch (...) {
    endjobqueue();  // a fatal error ends every simulator still running
    throw;
  }
}

}  // namespace tarsel

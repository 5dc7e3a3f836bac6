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

static bool fileexists(const std::string& name);
static std::string freshdeck(const std::string& spice_out, const deck_writer& writer);

// Judges a job for [Iterate] (an existing printed output of this very deck
// is read again instead of rerun; a stale .msg changes nothing) and writes
// its deck unless its output is reused, its old output gone first: false
// when the deck could not be written.
static bool preparejob(queued_job& j) {
  j.prepared = true;
  j.reuse = reusedoutput(j.files, j.trywrite);
  if (!j.reuse) j.deck_failed = freshdeck(j.files.spice_out, j.trywrite);
  return j.deck_failed.empty();
}

// Starts job k in a free slot; false when it must wait for its turn (a
// deferred job, one whose deck could not be written). A job that needs no
// simulator is finished at once and keeps its slot until its turn.
static bool startjob(std::size_t k) {
  job_queue_state& q = jobqueue;
  queued_job& j = q.jobs[k];
  if (j.deferred && !j.released) return false;
  if (!j.prepared && !preparejob(j) && !j.released) return false;
  if (!j.deck_failed.empty() && !j.released) return false;
  j.started = true;
  ++q.running;
  // Nothing runs when the output is reused or no simulator is chosen
  // (nothing is said then).
  const spice_command cmd = j.reuse ? spice_command{} : spicecommand(j.files);
  if (!cmd.argv.empty()) {
    j.child = startspice(cmd, j.files.spice_out);
    // not started: why is told at its turn (a job file that is a link is
    // refused there, in the foreground)
    if (j.child.pid < 0 && !j.child.foreground) j.result = endedspice(j.child);
  }
  if (j.child.pid < 0) {
    j.finished = true;
    j.idle = true;
    return true;
  }
  q.by_pid[j.child.pid] = k;
  return true;
}

// Starts jobs in list order while a slot is free. A job that must wait for
// its turn holds up the jobs after it.
static void startjobs() {
  job_queue_state& q = jobqueue;
  while (q.next_start < q.jobs.size() && q.running < settings.jobs) {
    if (!q.jobs[q.next_start].started && !startjob(q.next_start)) return;
    ++q.next_start;
  }
}

// Runs the scheduler until job k has ended. Returns as soon as it has:
// the slot it frees is filled at the next turn, after its reader, so that
// with one slot the next deck is written only then.
static void awaitjob(std::size_t k) {
  job_queue_state& q = jobqueue;
  for (;;) {
    // A follow-up, listed behind jobs already started, takes the first
    // free slot.
    if (!q.jobs[k].started && q.running < settings.jobs) startjob(k);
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
    j.result = endedspice(j.child, end);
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

bool reusedoutput(const job_files& files, const deck_writer& writer) {
  return decksettings.iterate && fileexists(files.spice_out) &&
         (!writer || samedeck(files.spice_in, writer));
}

// The job's deck written, its old output (a regular file only) gone first:
// an output stands only beside the deck it came from, also after a run
// stopped before the simulator wrote its own, or a simulator that failed
// without writing. "" or why not.
static std::string freshdeck(const std::string& spice_out, const deck_writer& writer) {
  if (!writer) return "";
  struct stat st;
  if (lstat(spice_out.c_str(), &st) == 0 && S_ISREG(st.st_mode)) unlink(spice_out.c_str());
  return writer(nullptr);
}

queued_job namedjob(const std::string& base, deck_writer trywrite) {
  queued_job q;
  q.files = jobfiles(base);
  q.trywrite = std::move(trywrite);
  return q;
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

// Lists a follow-up as the next turn: the jobs after it move one place on.
static void listnext(queued_job j) {
  job_queue_state& q = jobqueue;
  const std::size_t at = q.next_turn;
  for (const queued_job& o : q.jobs)
    if (o.files.spice_in == j.files.spice_in) j.deferred = true;
  q.jobs.insert(q.jobs.begin() + static_cast<std::ptrdiff_t>(at), std::move(j));
  for (auto& [pid, i] : q.by_pid)
    if (i >= at) ++i;
  if (q.next_start > at) ++q.next_start;
}

// The turn of the next listed job; a fatal error in it leaves the list to
// the caller.
static job_files turn() {
  job_queue_state& q = jobqueue;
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

// The turn of the next listed job, the list's jobs ended by a fatal error.
static job_files guardedturn() {
  try {
    return turn();
  } catch (...) {
    endjobqueue();  // a fatal error ends every simulator still running
    throw;
  }
}

job_files jobturn(queued_job job) {
  if (jobqueue.next_turn >= jobqueue.jobs.size()) listnext(std::move(job));
  return guardedturn();
}

job_files followupturn(queued_job job) {
  listnext(std::move(job));
  return guardedturn();
}

}  // namespace tarsel

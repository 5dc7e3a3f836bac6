// Simulator jobs run in parallel (-j N, N > 1), with every output as in a
// run of one job after another.
//
// The model driver runs twice. The planning pass writes every deck of the
// run, in order, and lists its jobs; it runs no simulator and no reader,
// and what it writes to the IBIS file and to standard error is thrown away.
// Then the consuming pass runs the driver for real: each job, at its turn,
// waits until its simulator has ended and is then reported and read exactly
// where a sequential run would start, report and read it. Meanwhile the
// simulators run up to N at once, started in the order of the list.
//
// The two passes see the same jobs because no deck depends on a job's
// output: the decks come from the pin list, the header and the netlist
// alone, and the pin list is put back as it was before the second pass.
//
// Each running simulator is recorded with its process group (simulator.h),
// as a sequential run's one is: the job time limit holds for each from its
// own start, and an interrupt or a fatal error ends every one of them.
#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "models/simulator.h"

// Which pass the model driver is in; runjob acts on it.
enum class job_pass {
  sequential,  // write the deck, run the simulator, read: job after job
  planning,    // write the deck (or not, see queued_job) and list the job
  consuming,   // wait for the listed job, report it and read it
};

// A job of the list.
struct queued_job {
  std::string spice_in, spice_out, spice_msg;
  // [Iterate]: the .out file is there and is read as it is; nothing runs.
  bool reuse = false;
  // Its file names are those of an earlier job of the run. A sequential run
  // overwrites that job's files only after reading them, so this job's deck
  // is written, and its simulator started, only at its turn in the
  // consuming pass (when it is also judged for [Iterate]).
  bool deferred = false;
  bool released = false;   // deferred: its deck is written and it may start
  bool started = false;    // its simulator was started (or failed to start)
  bool finished = false;   // it ended (or needs no simulator)
  spice_child child;       // while it runs
  spice_result result;     // once it ended
};

// Reset with `jobqueue = job_queue_state{};` (after endjobqueue()).
struct job_queue_state {
  job_pass pass = job_pass::sequential;
  std::vector<queued_job> jobs;                       // the run's jobs, in order
  std::unordered_set<std::string> decks;              // planning: deck names listed so far
  std::unordered_map<pid_t, std::size_t> by_pid;      // running: pid -> job
  std::size_t next_start = 0;    // first job not started yet
  std::size_t next_consume = 0;  // the job the consuming pass reaches next
  int running = 0;               // simulators under way
  // The planning pass ended early (a fatal error, which the consuming pass
  // meets again at the same place): the jobs past the list run as in a
  // sequential run.
  bool cut = false;
};
extern job_queue_state jobqueue;

// Runs the model driver over the IBIS file out: once when settings.jobs is
// 1, else in the two passes.
void runjobpasses(FILE* out, const std::function<void(FILE*)>& driver);

// ---- for runjob (jobs.cpp); jobstate holds the job's file names

// Planning: lists the current job. writedeck writes its deck; it is called
// unless the job is reused or deferred.
void planjob(const std::function<void()>& writedeck);
// Consuming: waits for the current job and reports it (writing a deferred
// job's deck first). False when the job is not on the list: it then runs as
// in a sequential run.
bool consumejob(const std::function<void()>& writedeck);

// Ends every simulator still running and empties the list.
void endjobqueue();

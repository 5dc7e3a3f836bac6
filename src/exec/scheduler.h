// The scheduler: runs a list of planned simulator jobs, up to settings.jobs
// at once, and hands each one back at its turn, in list order, with every
// output as in a run of one job after another.
//
// The list is taken before the first job's turn (queuejobs). With more than
// one job at once, the deck of every job is written then, in order, and the
// simulators start in list order while fewer than settings.jobs run, the
// first ones as soon as their decks are written. At its turn (jobturn) a
// job waits until its simulator has ended and is then reported exactly
// where a run of one job after another would start and report it; its
// reader follows. A job that is not on the list (every job when one job
// runs at a time, the jobs after a deck that could not be written) is run
// at its turn: its deck written, its simulator run in the foreground and
// reported.
//
// Each running simulator is recorded with its process group (simulator.h):
// the job time limit holds for each from its own start, and an interrupt or
// a fatal error ends every one of them.
#pragma once

#include <cstddef>
#include <cstdio>
#include <functional>
#include <string>
#include <unordered_map>
#include <vector>

#include "exec/simulator.h"

namespace tarsel {

// Writes a job's deck: into its file when into is null, else the same
// bytes into the stream into (for the [Iterate] comparison with the deck
// that is there). "" when written, else why not (not told).
using deck_writer = std::function<std::string(FILE* into)>;

// A job of the list.
struct queued_job {
  std::string spice_in, spice_out, spice_msg;
  // Its deck (a failure is not told: the job then runs at its turn, where
  // the failure is told).
  deck_writer trywrite;

  // [Iterate]: the .out file is there, beside the very deck this run
  // writes, and is read as it is; nothing runs.
  bool reuse = false;
  // Its file names are those of an earlier job of the list. A run of one
  // job after another overwrites that job's files only after reading them,
  // so this job's deck is written, and its simulator started, only at its
  // turn (when it is also judged for [Iterate]).
  bool deferred = false;
  bool released = false;   // deferred: its deck is written and it may start
  bool started = false;    // its simulator was started (or failed to start)
  bool finished = false;   // it ended (or needs no simulator)
  spice_child child;       // while it runs
  spice_result result;     // once it ended
};

// Reset with `jobqueue = job_queue_state{};` (after endjobqueue()).
struct job_queue_state {
  std::vector<queued_job> jobs;                   // the listed jobs, in order
  std::unordered_map<pid_t, std::size_t> by_pid;  // running: pid -> job
  std::size_t next_start = 0;  // first job not started yet
  std::size_t next_turn = 0;   // the job whose turn comes next
  int running = 0;             // simulators under way
};
extern job_queue_state jobqueue;

// The turn of a job: its file names in jobstate, base + ".spi", ".out",
// ".msg".
void setjobfiles(const std::string& base);

// [Iterate]: the job's .out file is there to be read again, and the deck
// beside it is byte for byte the one writer writes in this run: an output
// of another deck (another netlist, another IBIS file checked, a C_comp
// changed since) is never taken for this job's.
bool reusedoutput(const std::string& spice_in, const std::string& spice_out,
                  const deck_writer& writer);

// Takes the run's planned jobs, in order: with settings.jobs above 1 writes
// their decks (up to the first that cannot be written, which ends the list),
// lists them and starts the first; with one job at a time lists none.
void queuejobs(std::vector<queued_job> jobs);

// The turn of the next job, whose file names jobstate holds: waits for it
// and reports it (writing a deferred job's deck first), or runs it when it
// is not on the list; writer writes its deck then, a failure told (and
// fatal when fatal_unwritten). Nothing runs for a job whose output
// [Iterate] reuses.
//
// Before a deck is written the job's old .out file goes: an output stands
// only beside the deck it came from, also after a run stopped before the
// simulator wrote its own, or a simulator that failed without writing.
void jobturn(const deck_writer& writer, bool fatal_unwritten);

// Ends every simulator still running and empties the list.
void endjobqueue();

}  // namespace tarsel

// The scheduler: runs a list of planned simulator jobs, up to settings.jobs
// at once, and hands each one back at its turn, in list order, with every
// output as in a run of one job after another. One job at a time is the
// same loop with one slot.
//
// The list is taken before the first job's turn (queuejobs). The
// simulators start in list order while fewer than settings.jobs run, each
// job's deck written just before its simulator starts; a job that needs no
// simulator ([Iterate] reuse, none chosen, one that could not start) keeps
// its slot until its turn, so that with one slot no deck is written and no
// simulator started before the turn of the job before it has ended. At its
// turn (jobturn) a job waits until its simulator has ended and is then
// reported exactly where a run of one job after another would start and
// report it; its reader follows. A job whose deck could not be written
// holds the list until its turn, where the failure is told. A reader may
// add follow-up jobs (followupturn): each is listed as the next turn and
// runs in the same loop.
//
#pragma once

#include <cstddef>
#include <cstdio>
#include <functional>
#include <string>
#include <unordered_map>
#include <vector>

#include "exec/job_state.h"
#include "exec/simulator.h"

namespace tarsel {

// Writes a job's deck: into its file when into is null, else the same
// bytes into the stream into (for the [Iterate] comparison with the deck
// that is there). "" when written, else why not (not told).
using deck_writer = std::function<std::string(FILE* into)>;

// A job of the list.
struct queued_job {
  job_files files;  // its file names, and what its run left for its reader
  // Its deck (a failure is told at the job's turn).
  deck_writer trywrite;
  // A deck that could not be written ends the run at the job's turn (the
  // model's jobs); false: the failure is told and the job runs on (the
  // check's jobs, each of which may fail alone).
  bool deck_fatal = true;

  // [Iterate]: the .out file is there, beside the very deck this run
  // writes, and is read as it is; nothing runs.
  bool reuse = false;
  // Its file names are those of an earlier job of the list. A run of one
  // job after another overwrites that job's files only after reading them,
  // so this job's deck is written, and its simulator started, only at its
  // turn (when it is also judged for [Iterate]).
  bool deferred = false;
  bool released = false;   // deferred or its deck failed: its turn came, it may start
  bool prepared = false;   // judged for [Iterate] and its deck written (or tried)
  std::string deck_failed; // why its deck could not be written ("" when it was)
  bool started = false;    // its simulator was started (or failed to start)
  bool finished = false;   // it ended (or needs no simulator)
  bool idle = false;       // finished without a simulator, keeping its slot until its turn
  spice_child child;       // while it runs
  spice_result result;     // once it ended
};

// Reset with `jobqueue = job_queue_state{};` (after endjobqueue()).
struct job_queue_state {
  std::vector<queued_job> jobs;                   // the listed jobs, in order
  std::unordered_map<pid_t, std::size_t> by_pid;  // running: pid -> job
  std::size_t next_start = 0;  // first job not started yet
  std::size_t next_turn = 0;   // the job whose turn comes next
  int running = 0;             // slots taken: simulators under way, idle jobs before their turn
};
extern job_queue_state jobqueue;

// A job of the list with the file names base + ".spi", ".out", ".msg" and
// the deck writer trywrite.
queued_job namedjob(const std::string& base, deck_writer trywrite);

// [Iterate]: the job's .out file is there to be read again, and the deck
// beside it is byte for byte the one writer writes in this run: an output
// of another deck (another netlist, another IBIS file checked, a C_comp
// changed since) is never taken for this job's. A job without a writer: its
// .out file is there.
bool reusedoutput(const job_files& files, const deck_writer& writer);

// Takes the run's planned jobs, in order, and starts the first ones.
void queuejobs(std::vector<queued_job> jobs);

// The turn of the next job of the list (job joins the list's end when no
// listed job is left: a job a test runs on its own, a job of a list that
// ended early): waits for it and reports it, writing a deferred job's deck first.
// A deck that could not be written is told here (and is fatal when
// deck_fatal). Nothing runs for a job whose output [Iterate] reuses.
// Returns the job's files and outcome, for its reader.
//
// Before a deck is written the job's old .out file goes: an output stands
// only beside the deck it came from, also after a run stopped before the
// simulator wrote its own, or a simulator that failed without writing.
job_files jobturn(queued_job job);

// The turn of a follow-up, a job the reader of the job whose turn just
// ended adds (the check's rerun of a case, a finer rerun of an edge): it is
// listed as the next turn, ahead of the jobs not yet turned, takes the
// first free slot, and is waited for and reported as every listed job is;
// at every settings.jobs its deck, start and report come at the same place
// in the run. Returns its files for its reader.
job_files followupturn(queued_job job);

// Ends every simulator still running and empties the list.
void endjobqueue();

}  // namespace tarsel

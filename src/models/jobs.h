// The job frame: naming, the deck frame every job shares, and the run of
// one job from its deck to its reader.
#pragma once

#include <sys/types.h>

#include <cstdio>
#include <functional>
#include <string>

#include "base/corner.h"
#include "pins/pin_entry.h"

// One job of a model.
struct job_plan {
  std::string prefix;         // "gct", "pdn", "rux", ... (jobprefix)
  corner at;                  // the corner of its models and supply
  const char* deck_fail_fmt;  // message when the deck cannot be created (one %s)
  std::function<void(FILE* deck)> body;  // writes the deck body (sources, analysis, print)
  std::function<void()> read;            // calls the job's reader (aborted already cleared)
};

// Runs one job through the whole frame: file names from the prefix and the
// model pin's name, the [Iterate] reuse rule, the deck (banner, the cards of
// the job's corner, netlist copy from tarsel.tmp, temperature line, body,
// closing lines), the simulator, and then the reader. `aborted` is set to 0
// just before the reader is called. In a parallel run (job_queue.h) the same
// frame plans the job in the first pass and, in the second, waits for its
// simulator instead of running it.
void runjob(const pin_entry& model_pin, const job_plan& job, int& aborted);

// [Iterate]: the current job's .out file is there to be read again.
bool reusedoutput();

// Five-line banner at the head of every deck.
void spiceheader(FILE* deck, const char* name);
// Where the netlist starts in a deck of a job of model_pin at a corner:
// after the banner and the corner's cards.
off_t netlistoffset(const pin_entry& model_pin, corner c);

// The temperature line of a corner for the run's technology and simulator.
void writetemperature(FILE* deck, corner c);

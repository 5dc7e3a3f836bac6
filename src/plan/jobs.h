// The job frame: naming, the deck frame every job shares, and the turn of
// one job from its deck to its reader.
#pragma once

#include <sys/types.h>

#include <cstdio>
#include <functional>
#include <string>

#include "base/corner.h"
#include "exec/scheduler.h"
#include "pins/pin_entry.h"

namespace tarsel {

// One job of a model.
struct job_plan {
  std::string prefix;         // "gct", "pdn", "rux", ... (jobprefix)
  corner at;                  // the corner of its models and supply
  const char* deck_fail_fmt;  // message when the deck cannot be created (one %s)
  std::function<void(FILE* deck)> body;  // writes the deck body (sources, analysis, print)
};

// The turn of one job: its simulator's run or report (exec/scheduler.h: the
// [Iterate] reuse rule, the deck written just before its simulator starts).
// Returns the files it left, for the job's reader.
job_files runjob(const pin_entry& model_pin, const job_plan& job);
// The same for a follow-up that a reader adds (a rerun that depends on
// what the job before it printed): it runs as the next turn, ahead of the
// rest of the list, at every settings.jobs (exec/scheduler.h); [Iterate]
// reuses its output only when its deck is the one already there.
job_files runfollowup(const pin_entry& model_pin, const job_plan& job);

// The base of a job's file names: prefix + model pin name (".spi", ".out"
// and ".msg" follow).
std::string jobbase(const std::string& prefix, const pin_entry& model_pin);

// Writes the job's deck under name: banner, the cards of the job's corner,
// netlist copy from tarsel.tmp, temperature line, body, closing lines.
// Returns "" when it is written, else the message that tells why not,
// which is not printed. With into (a stream on a file: the netlist copy
// needs its descriptor), the same bytes go there and no file is made.
std::string trywritedeck(const job_plan& job, const std::string& name, FILE* into = nullptr);

// The scheduler's job (exec/scheduler.h) of a planned job whose files are
// base + ".spi", ".out", ".msg": its deck written by trywritedeck, a
// failure fatal at its turn.
queued_job queuedjob(const job_plan& job, const std::string& base);

// Five-line banner at the head of every deck.
void spiceheader(FILE* deck, const char* name);
// Where the netlist starts in a deck of a job of model_pin at a corner:
// after the banner and the corner's cards.
off_t netlistoffset(const pin_entry& model_pin, corner c);

// The temperature line of a corner for the run's technology and simulator.
void writetemperature(FILE* deck, corner c);

}  // namespace tarsel

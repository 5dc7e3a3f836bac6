// Simulator jobs: naming, the deck frame, the node list and running the
// simulator without a shell.
#pragma once

#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "pins/pin_entry.h"

// One of the eighteen jobs of a model.
struct job_plan {
  const char* prefix;         // "gct", "pdn", "rux", ...: third letter is the corner
  const char* deck_fail_fmt;  // message when the deck cannot be created (one %s)
  std::function<void(FILE* deck)> body;  // writes the deck body (sources, analysis, print)
  std::function<void()> read;            // calls the job's reader (aborted already cleared)
};

// Corner of a job prefix: kTyp for 't', kMin for 'n', kMax for 'x'.
int jobcorner(const char* prefix);

// Runs one job through the whole frame: file names from the prefix and the
// model pin's name, the [Iterate] reuse rule, the deck (banner, netlist copy
// from tarsel.tmp, temperature line, body, closing lines), the simulator, and
// then the reader. `aborted` is set to 0 just before the reader is called.
void runjob(const pin_entry& model_pin, int technology, const job_plan& job,
            int& aborted);

// Five-line banner at the head of every deck.
void spiceheader(FILE* deck, const char* name);

// The temperature line of a corner for the technology and simulator.
void writetemperature(FILE* deck, int corner, int technology);

// Argument vector of the current job's simulator command, and the files its
// standard output and error go to (empty: not redirected).
struct spice_command {
  std::vector<std::string> argv;
  std::string stdout_file;
  std::string stderr_file;
};
spice_command spicecommand();

// Runs the current job's simulator and waits for it (start message first).
void callspice();

void nodepush(const std::string& name);
int nodecheck(const std::string& name);
void nodeclean();

// Reads the next piece (at most 89 characters) of f into modelstate.linebuf;
// false at end of file.
bool readpiece(FILE* f);

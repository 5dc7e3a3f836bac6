// Progress of a run: the elapsed time, and on a terminal one status line
// kept up to date in place ("model 2 of 5 (io_buf), job 7 of 18 (gct6.spi),
// 0:12 elapsed") while a simulator runs; there it also stands for the
// "Starting" line of each job, as a build tool's status line does, unless
// -v asks for those lines. On a pipe or a file nothing of it is written, so
// logs hold the messages alone.
#pragma once


#include <chrono>
#include <string>
#include <unistd.h>

namespace tarsel {

// Reset with `progress = progress_state{};`, which also restarts the clock
// and asks again whether standard error is a terminal.
struct progress_state {
  std::chrono::steady_clock::time_point start = std::chrono::steady_clock::now();
  bool terminal = isatty(STDERR_FILENO) == 1;  // the status line is drawn
  int models = 0;          // models the run builds
  int model = 0;           // the model being built, from 1
  std::string model_name;  // its name
  int jobs = 0;            // jobs of that model
  int job = 0;             // the job under way, from 1
  std::string job_file;    // its deck, shown when its "Starting" line is folded in
  bool shown = false;      // the status line is on the screen now
  long drawn_second = -1;  // the elapsed second it shows
};
extern progress_state progress;

// Seconds since the run began.
double elapsedseconds();

// The number of models the run (or the self-check after it) builds; the
// next progressmodel() is the first of them.
void progressmodels(int models);
// On a terminal without -v, the "Starting" line of the job whose deck is
// `deck` is folded into the status line: true after noting the deck there.
bool foldstart(const std::string& deck);

// A new model (the next of progress.models) with its number of jobs.
void progressmodel(const std::string& name, int jobs);
// The next job of the model.
void progressjob();
// One more job of the model being built: a follow-up its reader added.
void progressaddjob();

// Draws the status line (on a terminal only) / takes it away again, so the
// next message starts on a clean line.
void statusshow();
void statushide();

// While a simulator runs: redraws the status line when the clock has moved
// on a second since it was drawn.
void statustick();

// From a signal handler (async-signal-safe): takes the status line off the
// screen, so the shell's next line starts clean.
void statuseraseonsignal();

}  // namespace tarsel

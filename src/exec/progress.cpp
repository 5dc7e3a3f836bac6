// The run's progress: see progress.h. The status line is redrawn in place
// with a carriage return and cleared to the end of the line with the
// terminal's erase-line sequence, so it never scrolls.
#include "exec/progress.h"

#include <csignal>
#include <cstdio>

#include "base/settings.h"

namespace tarsel {

progress_state progress;

// Whether the status line is on the screen, for a signal handler: the run
// state is no business of one.
static volatile std::sig_atomic_t on_screen = 0;

double elapsedseconds() {
  const auto d = std::chrono::steady_clock::now() - progress.start;
  return std::chrono::duration<double>(d).count();
}

void progressmodels(int models) {
  progress.models = models;
  progress.model = 0;
}

void progressmodel(const std::string& name, int jobs) {
  ++progress.model;
  progress.model_name = name;
  progress.jobs = jobs;
  progress.job = 0;
}

void progressjob() { ++progress.job; }

void progressaddjob() { ++progress.jobs; }

bool foldstart(const std::string& deck) {
  if (!progress.terminal || settings.verbose) return false;
  progress.job_file = deck;
  return true;
}

static void drawstatus() {
  static constexpr char kStatusFmt[] =
      "\rtarsel: model %d of %d (%s), job %d of %d, %ld:%02ld elapsed\033[K";
  static constexpr char kStatusJobFmt[] =
      "\rtarsel: model %d of %d (%s), job %d of %d (%s), %ld:%02ld elapsed\033[K";
  const long s = static_cast<long>(elapsedseconds());
  if (progress.job_file.empty())
    std::fprintf(stderr, kStatusFmt, progress.model, progress.models, progress.model_name.c_str(),
                 progress.job, progress.jobs, s / 60, s % 60);
  else
    std::fprintf(stderr, kStatusJobFmt, progress.model, progress.models,
                 progress.model_name.c_str(), progress.job, progress.jobs,
                 progress.job_file.c_str(), s / 60, s % 60);
  progress.drawn_second = s;
  std::fflush(stderr);
}

void statusshow() {
  if (!progress.terminal) return;
  drawstatus();
  progress.shown = true;
  on_screen = 1;
}

void statushide() {
  if (!progress.shown) return;
  on_screen = 0;
  std::fputs("\r\033[K", stderr);
  std::fflush(stderr);
  progress.shown = false;
}

void statustick() {
  if (!progress.shown) return;
  const long s = static_cast<long>(elapsedseconds());
  if (s == progress.drawn_second) return;
  drawstatus();
}

void statuseraseonsignal() {
  static constexpr char kErase[] = "\r\033[K";
  if (on_screen && write(STDERR_FILENO, kErase, sizeof kErase - 1) < 0) on_screen = 0;
}

}  // namespace tarsel

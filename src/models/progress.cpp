// The run's progress: see progress.h. The status line is redrawn in place
// with a carriage return and cleared to the end of the line with the
// terminal's erase-line sequence, so it never scrolls.
#include "models/progress.h"

#include <poll.h>
#include <sys/syscall.h>
#include <sys/wait.h>

#include <cerrno>
#include <cstdio>

progress_state progress;

double elapsedseconds() {
  const auto d = std::chrono::steady_clock::now() - progress.start;
  return std::chrono::duration<double>(d).count();
}

void progressmodel(const std::string& name, int jobs) {
  ++progress.model;
  progress.model_name = name;
  progress.jobs = jobs;
  progress.job = 0;
}

void progressjob() { ++progress.job; }

static void drawstatus() {
  static constexpr char kStatusFmt[] =
      "\rtarsel: model %d of %d (%s), job %d of %d, %ld:%02ld elapsed\033[K";
  const long s = static_cast<long>(elapsedseconds());
  std::fprintf(stderr, kStatusFmt, progress.model, progress.models, progress.model_name.c_str(),
               progress.job, progress.jobs, s / 60, s % 60);
  std::fflush(stderr);
}

void statusshow() {
  if (!progress.terminal) return;
  drawstatus();
  progress.shown = true;
}

void statushide() {
  if (!progress.shown) return;
  std::fputs("\r\033[K", stderr);
  std::fflush(stderr);
  progress.shown = false;
}

bool waitchild(pid_t pid, int& status) {
  // A descriptor that becomes readable when the child ends lets the wait
  // wake once a second for the clock, and at once when the child is done.
  int fd = progress.shown ? static_cast<int>(syscall(SYS_pidfd_open, pid, 0)) : -1;
  if (fd >= 0) {
    pollfd p{fd, POLLIN, 0};
    for (;;) {
      const int r = poll(&p, 1, 1000);
      if (r > 0 || (r < 0 && errno != EINTR)) break;
      drawstatus();
    }
    close(fd);
  }
  while (waitpid(pid, &status, 0) < 0)
    if (errno != EINTR) return false;
  return true;
}

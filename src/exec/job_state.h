// What a simulator job carries to its reader: its file names and what its
// run left (job_files, one per job, in its queued job and handed to its
// reader), and the run's count of simulators started (jobstate, reset with
// `jobstate = job_state{};`).
#pragma once

#include <string>

namespace tarsel {

// The files of one job and the outcome its reader needs.
struct job_files {
  std::string spice_in;    // deck file name: prefix + model pin name + ".spi"
  std::string spice_out;   // printed output: ".out"
  std::string spice_msg;   // error stream (SPICE3, HSPICE): ".msg"
  bool timed_out = false;  // the simulator was ended at the job time limit
};
// The files of the job named base: base + ".spi", ".out", ".msg".
job_files jobfiles(const std::string& base);

struct job_state {
  int jobs_run = 0;  // simulator jobs started in the run
};
extern job_state jobstate;

}  // namespace tarsel

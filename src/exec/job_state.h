// Run-wide state of the simulator runs: the file names of the job whose
// turn it is, and the count of simulators started. Reset with
// `jobstate = job_state{};`.
#pragma once

#include <string>

namespace tarsel {

// Set at each job's turn (setjobfiles, scheduler.h).
struct job_state {
  std::string spice_in;   // deck file name: prefix + model pin name + ".spi"
  std::string spice_out;  // printed output: ".out"
  std::string spice_msg;  // error stream (SPICE3, HSPICE): ".msg"
  bool timed_out = false;  // the simulator was ended at the job time limit
  int jobs_run = 0;        // simulator jobs started in the run
};
extern job_state jobstate;

}  // namespace tarsel

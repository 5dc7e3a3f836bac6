// Running the current job's simulator (jobstate's file names) as a child
// process, without a shell.
#pragma once

#include <string>
#include <vector>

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

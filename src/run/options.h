// The command line: `tarsel [options] input_deck [output_file]`. Options
// (and the TARSEL_* environment variables they override) go into the run
// settings; the one or two file names stay for the run driver.
#pragma once

namespace tarsel {

// What the run does after the command line was read.
enum class options_result {
  run,    // convert: input (and output, or nullptr for stdout) are set
  done,   // --help or --version was answered: exit 0
  error,  // a usage error was reported: exit -1
};

struct command_line {
  const char* input = nullptr;   // the input deck
  const char* output = nullptr;  // the IBIS file; nullptr: standard output
};

// The version line: --version prints it on standard output, every run on
// standard error before it reads the deck.
extern const char kVersionLine[];

// Reads argv with getopt_long ("--" ends the options) and the environment.
// Messages for --help, --version and usage errors are printed here.
options_result readoptions(int argc, char** argv, command_line& files);

}  // namespace tarsel

// The run driver: the whole conversion in order.
#pragma once

#include <cstdio>

namespace tarsel {

// Runs tarsel with the command line; returns the exit status (0 or -1).
// Fatal errors deeper down throw fatal_error, which main() turns into -1;
// on its way out the run is ended as after any failure: no simulator left
// running, no unfinished output file, the lock released.
int tarsel_main(int argc, char** argv);

// Every run-wide state struct back to its defaults, each by one assignment:
// a run starts from nothing, also the second run in one process (tests).
void resetrun();

}  // namespace tarsel

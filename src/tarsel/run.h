// The run driver: the whole conversion in order.
#pragma once

#include <cstdio>

// Runs tarsel with the command line; returns the exit status (0 or -1).
// Fatal errors deeper down throw fatal_error, which main() turns into -1.
int tarsel_main(int argc, char** argv);

// Copies the netlist from in to tmp, line by line, up to the deck's own .END
// card, which is neither copied nor read past. Comment lines (first
// character '*') and .ENDS cards are copied; only a line's first ".END" is
// judged. "X1 a b sub\n.ENDS\n.END\nrest" copies the first two lines.
// Returns false when a write to tmp failed.
bool copynetlist(FILE* in, FILE* tmp);

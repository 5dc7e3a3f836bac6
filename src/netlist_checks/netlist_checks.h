// Checks of the netlist against the pin list, made once before any job
// runs: mistakes that would make every job of a model fail or measure
// nothing, told as warnings that name what to fix. They read tarsel.tmp
// (and the files it includes) and change nothing.
#pragma once

#include <string>

namespace tarsel {

// Warns about
//  - a node of a buffer pin (Input, Output, I/O, 3-state, Open_drain) or of
//    a POWER pin (the first on each node) that occurs nowhere in the netlist
//    text, as a word in any letter case: a pin put on a node the circuit
//    does not have;
//  - a voltage source card whose nodes include a POWER pin's node, outside
//    any subcircuit: tarsel puts its own supply source on each supply rail,
//    and two sources on one node make the simulator fail.
//  - an .include / .inc card, or a library card ".lib FILE SECTION", whose
//    file cannot be read from the current directory, where the simulator
//    runs the decks (once per file name).
// and refuses (a message, then fatal()) a configuration node that a pin's
// settings hold and the netlist does not name: the node held would be no
// node of the circuit, and every setting's model the same.
// Files named by .include / .inc cards are read as part of the netlist; if
// one cannot be read, no node is reported missing.
void checknetlist();

// Whether word occurs in text as a whole word, letter case ignored. Words
// are separated by blanks, line ends, parentheses, commas, quotes, braces
// and "=". occursasword("X1 IN3 y vdd", "in3") is true.
bool occursasword(const std::string& text, const std::string& word);

}  // namespace tarsel

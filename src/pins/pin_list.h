// The pin list reader: from the line after "[Pin]" to the "[Endpin]" line.
#pragma once

#include <cstdio>

#include "pins/pin_entry.h"

namespace tarsel {

// Reads the pin list and per-pin keyword lines into pinstate.pins and writes
// the IBIS pin table rows to out. Returns 1 at "[Endpin]"; the input is then
// positioned at the line after it. Faults print a message and call fatal().
int addpinlist(FILE* in, FILE* out);

// Parses one entry (pin line and type line, both from their second
// character; "NC" for an NC entry) into a new record appended to the list.
pin_entry& addpin(const char* pin_line, const char* type_line);

}  // namespace tarsel

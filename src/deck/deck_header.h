// The input deck header: the four positional lines, the keyword lines and
// text sections up to the "[Pin]" line.
#pragma once

#include <cstdio>

#include "base/settings.h"

namespace tarsel {

// Reads the header up to and including the "[Pin]" line into the deck's
// settings (decksettings, settings.h) and writes the IBIS file header (ibis_header.cpp).
// An unknown technology leaves decksettings.tech at technology::unknown, after
// the header was written; an illegal simulator choice is fatal before
// anything is written. A header line longer than 255 characters (a corner
// card aside) or holding a control character is fatal, naming the line;
// text outside ASCII bound for the IBIS file is warned of. Lines ending in
// CR LF are read as ending in LF. out_name is the output file name, or
// nullptr when writing to stdout.
void addheader(FILE* in, FILE* out, const char* out_name);

}  // namespace tarsel

// The input deck header: the four positional lines, the keyword lines and
// text sections up to the "[Pin]" line; and the run settings they set.
#pragma once

#include <cstdio>

// Run settings read from the deck header, used by the simulator jobs and the
// I-V tables. Reset with `settings = run_settings{};`.
struct run_settings {
  int spice_version = 2;          // 2 SPICE2, 3 SPICE3, 4 PSPICE, 5 HSPICE
  int iterate = 0;                // 1: reuse existing simulator output files
  double clamp_tolerance = 1e-6;  // smallest clamp current that counts as present
};
extern run_settings settings;

// Reads the header up to and including the "[Pin]" line, writes the IBIS
// file header (ibis_header.cpp) and returns the technology code: 1 CMOS,
// 2 BIPOLAR, -2 unknown technology (after the header was written), -1 an
// illegal simulator choice (before anything was written).
// out_name is the output file name, or nullptr when writing to stdout.
int addheader(FILE* in, FILE* out, const char* out_name);

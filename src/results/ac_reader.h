// The AC reader: the small-signal table of one AC job, as the four
// simulators print it, read from the job's printed output (and, for SPICE3
// and HSPICE, its error stream) into plain points. A pure function of the
// texts: the caller reads the files and decides what an aborted job means.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "base/settings.h"
#include "exec/job_state.h"

namespace tarsel {

// How the deck asked for the complex current: real and imaginary parts
// (SPICE2 IR/II; ngspice's complex vector "re, im"), or magnitude and phase
// (SPICE2 IM/IP; ngspice mag()/ph()). SPICE3 prints the phase in radians,
// the others in degrees.
enum class ac_form { rectangular, polar };

// The form the AC decks ask for (plan/ac_decks.cpp): real and imaginary
// parts.
inline constexpr ac_form kAcPrintForm = ac_form::rectangular;

// One printed frequency, always in rectangular form.
struct ac_point {
  double freq;  // Hz
  double re;    // real part of the printed quantity
  double im;    // imaginary part
};

// A bound of the reader that a table broke (the job is then aborted): a
// current beyond kReadLimit at a point (1 is the first), or more rows than
// the deck's frequencies.
struct ac_fault {
  enum { none, beyond, too_many } kind = none;
  double value = 0;
  std::size_t point = 0;
};

struct ac_result {
  std::vector<ac_point> points;  // in printed order
  bool aborted = false;          // the simulator failed, or the table is missing or broken
  // When aborted: the simulator's own words, at most two distinct lines of
  // its error stream (else of its printed output) that tell of an error,
  // trimmed and stripped of control characters (errorlinesin).
  std::vector<std::string> words;
  ac_fault fault;  // the bound that made it aborted, if one did
};

// Reads the table of an AC analysis printed by version. out is the printed
// output, msg the error stream (empty when there is none). A table without
// a point, a row that is not three finite numbers where a row must stand,
// a row beyond the reader's bounds (ac_fault), a SPICE3 table without the
// closing CPU-time line of a completed run, or the simulator's failure
// words make the job aborted.
ac_result readacoutput(simulator version, ac_form form, std::string_view out,
                       std::string_view msg);

// Reads the AC table of a job (its printed output, and its error stream for SPICE3 and HSPICE, each up to
// kAcOutputMax bytes) in the form the AC decks ask for. A job ended at the
// time limit, or whose output cannot be opened, is aborted. An aborted job
// is told as the DC and transient jobs are: the bound it broke, its "SPICE
// job ... aborted" line and the simulator's own words (those not in shown
// yet: showsimulatorlines).
inline constexpr std::size_t kAcOutputMax = 16u << 20;
ac_result readacjob(const job_files& job, std::vector<std::string>& shown);

}  // namespace tarsel

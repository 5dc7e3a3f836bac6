// What the DC sweep reader and the transient reader share: opening a job's
// printed output (and its message file), and the four simulators' table
// grammars, which differ between the two readers only in the marker line.
#pragma once

#include <cstddef>
#include <cstdio>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "exec/job_state.h"

namespace tarsel {

// The table a reader looks for in a job's output.
enum class table_kind {
  dc_sweep,  // .PRINT DC: swept voltage, current
  waveform,  // .PRINT TRAN: time, voltage
};

// Receives one printed point: x is the swept voltage or the time, y the
// current or the voltage. Both are finite numbers.
using point_sink = std::function<void(double x, double y)>;

// Largest magnitude of a printed value (volts, amperes or seconds) the
// readers take: no pad sees a megavolt or drives a megaampere, and no
// transient run lasts that long. A larger value is a simulator's fault.
inline constexpr double kReadLimit = 1e6;

// Reads a job's output (its spice_out, and spice_msg for SPICE3 and
// HSPICE) in the grammar of decksettings.spice, handing every
// point to sink in order. Returns 1 when the job counts as aborted (also,
// without reading, a job whose simulator was ended at the time limit), else 0;
// prints "unable to open" when spice_out cannot be opened. Every file it
// opens is closed before it returns.
// The job is also read as failed, with a message naming the fault, when a
// value lies beyond kReadLimit, when it prints more than max_points points
// (0: no bound; a waveform's bound is what its run can need, told as such),
// or when a waveform's time goes backwards (a time may
// repeat: simulators print a breakpoint twice). No point after the fault
// reaches sink.
int readjoboutput(const job_files& job, table_kind kind, const point_sink& sink,
                  std::size_t max_points = 0);

// The messages of those faults, for job: a value beyond kReadLimit at
// point (1 is the first), more points than max_points.
void reportbeyondlimit(const job_files& job, double value, std::size_t point);
void reporttoomanypoints(const job_files& job, std::size_t max_points);
// The rows a job printed, read by its simulator's
// grammar whatever its message file says: where a failed job had got to.
// Nothing is checked or told.
void readrowsprinted(const job_files& job, table_kind kind, const point_sink& sink);

// Longest piece read from a job file: 89 characters and the terminator.
constexpr std::size_t kLineBufSize = 90;

// Reads the next piece (at most 89 characters) of f; returns it, in the
// reader's own buffer until the next piece is read, or nullptr at end of
// file.
const char* readpiece(FILE* f);

// The simulator's own words in a text it wrote: its first two distinct
// lines that tell of an error (lines naming the cause before lines that
// only say the run failed), trimmed, control characters made blanks, at
// most 200 characters each.
std::vector<std::string> errorlinesin(std::string_view text);

// "unable to open" for the printed output of the job.
void reportunopened(const job_files& job);

// The report of an aborted DC or AC job: "SPICE job ...
// aborted. Output in ...", then the simulator's own words
// (showsimulatorlines).
void reportaborted(const job_files& job, std::vector<std::string>& shown);

// The simulator's own words about the job: the first one
// or two lines of its message file (else of its printed output) that tell
// of an error, as errorlinesin gives them, and the file they come from. A
// launcher's own lines in them ("srun: error: ...") are taken only when
// the simulator said nothing of an error, so a job tells the same through
// a launcher as without one.
struct simulator_words {
  std::string file;
  std::vector<std::string> lines;
};
simulator_words simulatorwords(const job_files& job);

// After a job was reported aborted: shows the simulator's own words, the
// first one or two lines of its message file (else of its printed output)
// that tell of an error, each prefixed with the file's name; of a job ended
// at the time limit, those of the files' last 64 KiB. A text already in
// shown (for the model, or the check) is not shown again; each shown text
// joins it.
void showsimulatorlines(const job_files& job, std::vector<std::string>& shown);

}  // namespace tarsel

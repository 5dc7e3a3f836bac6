// The run settings, in two structs by who chooses them. deck_settings holds
// what the deck header chose for the whole run (the simulator, the
// technology, the reuse of earlier outputs, the clamp tolerance, the IBIS
// version written, the C_comp measurement); only the deck header reader
// (deck/) sets it. run_settings holds what the command line chose (how many
// simulator jobs at once, a launcher, a time limit per job, the Slurm
// allocation's arguments, the self-check); only the option parser and the
// run driver (run/) set it. The simulator jobs, the output readers, the I-V
// tables and the IBIS header read them.
#pragma once

#include <array>
#include <string>
#include <vector>

namespace tarsel {

// The simulators, each with its own command line and printed-output form.
// The values are the deck's historic codes ("[Spice] 3" selects spice3).
enum class simulator : int { spice2 = 2, spice3 = 3, pspice = 4, hspice = 5 };

// The deck's technology line. It decides which corner is hot: CMOS is
// slowest hot, bipolar drive rises with temperature.
enum class technology : int { unknown = 0, cmos = 1, bipolar = 2 };

// The IBIS version of the file. 1.1 describes each edge by its [Ramp] alone;
// 2.1 adds [Rising Waveform] and [Falling Waveform] tables to driving models;
// 3.2 (a deck with settings) adds the [Model Selector] of a configurable pin.
enum class ibis_version : int { v1_1 = 11, v2_1 = 21, v3_2 = 32 };

// The self-check after the IBIS file (--check): off, at the typical corner,
// at all three.
enum class check_mode : int { off = 0, typ = 1, all = 3 };

// The header's rail keywords, in the order of deck_settings::table_rails.
inline constexpr const char* kRailHeaderKeys[4] = {"[Pullup_rail]", "[Pulldown_rail]",
                                                   "[GND_clamp_rail]", "[POWER_clamp_rail]"};

// What the deck header chose. Reset with `decksettings = deck_settings{};`.
struct deck_settings {
  simulator spice = simulator::spice2;   // SPICE2 unless "[Spice]" says otherwise
  technology tech = technology::unknown; // from the deck's fourth line
  bool iterate = false;                  // "[Iterate]": reuse existing simulator output files
  double clamp_tolerance = 1e-6;         // A: smallest clamp current that counts as present
  ibis_version ibis = ibis_version::v1_1;  // "[IBIS Ver] 2.1" opts in to the waveform tables
  std::string spice_line;                // the "[Spice]" line that chose the simulator, or ""
  long spice_line_at = 0;                // its line number in the deck
  bool c_comp_extract = false;           // "[C_comp] extract": C_comp measured by AC jobs
  std::string receiver_output;           // "[Receiver_output] node": every Input and I/O
                                         // model's Vinh and Vinl measured at that node
  // "[Pullup_rail] PIN", "[Pulldown_rail]", "[GND_clamp_rail]",
  // "[POWER_clamp_rail]" in that order: the rail of that table of every
  // model that names none of its own ("" none), and the deck line of each
  std::array<std::string, 4> table_rails;
  std::array<long, 4> table_rails_at{};
};
extern deck_settings decksettings;

// What the command line (or the environment) chose. Reset with
// `settings = run_settings{};`.
struct run_settings {
  bool ibis_on_stdout = false;           // no output file named: the IBIS text goes to stdout
  bool verbose = false;                  // -v: a "Starting" line per job on a terminal too
  int jobs = 1;                          // simulator jobs run at once (-j)
  bool jobs_per_core = false;            // -j 0: one job per core (or per task of the allocation)
  std::vector<std::string> launcher;     // words put before every simulator command
  double job_timeout = 0;                // s a job may run before it is ended; 0: no limit
  bool slurm = false;                    // --slurm: the jobs are steps of one Slurm allocation
  std::vector<std::string> slurm_args;   // words added to salloc's (--slurm-args)
  check_mode check = check_mode::off;    // --check, --check=all (TARSEL_CHECK)
  double check_limit = -1;               // --check-limit: % of a model's worst error; < 0: none
  bool rules_warn = false;               // --rules=warn: an error-grade rule finding only warns
};
extern run_settings settings;

}  // namespace tarsel

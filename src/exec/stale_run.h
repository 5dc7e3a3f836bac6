// Who a process is, and the end of what a run killed outright left running.
//
// A process id alone names nobody for long: the kernel hands the number to
// the next process once the old one is gone. A process is named here by its
// id and its start time (clock ticks since boot, from /proc/PID/stat),
// which no later process of that id shares, on one boot of the machine
// (/proc/sys/kernel/random/boot_id). The lock's record names the run and
// each simulator group's leader that way, so that the next run ends only
// processes that are the killed run's own: a recorded leader that still
// runs, what still runs of its group, and every process below them, also
// one that started a session of its own (setsid). Never tarsel itself or a
// process it descends from (the shell or script that called it).
#pragma once

#include <sys/types.h>

#include <cstddef>
#include <string>
#include <vector>

namespace tarsel {

// The variable that marks every process of a run: tarsel puts
// TARSEL_RUN=PID:START (its own process id and start time) in the
// environment its simulators inherit, and whatever they start inherits it
// in turn, also after leaving their group and session.
constexpr char kRunMark[] = "TARSEL_RUN";

// This process's mark, "PID:START".
std::string runmark();

// The start time of process pid, in clock ticks since boot; 0 when there is
// no such process (or no /proc).
unsigned long long processstart(pid_t pid);

// This boot of the machine, or "" when it cannot be told.
std::string bootid();

// What a killed run's record says of it (see runfiles' lock record).
struct stale_run {
  long pid = 0;                  // the run's process
  unsigned long long start = 0;  // its start time; 0: not recorded (an older record)
  std::string boot;              // the boot it ran in
  pid_t session = 0;             // its session, which its simulators' groups share
  struct group {
    pid_t pgid;                  // the leader's id, which is the group's
    unsigned long long start;    // the leader's start time; 0: not recorded
  };
  std::vector<group> groups;     // the simulator groups running when it was killed
};

// Ends what the killed run left running, each process named by a
// descriptor of its own (pidfd) so that no signal reaches a later process
// of the same number: SIGSTOP to all of them first (none starts another),
// then SIGTERM, and SIGKILL to what is left after 2 s. A recorded group
// counts as the run's own when its leader still runs with the recorded
// start time, or, with the leader gone, for its members that work in this
// folder in the run's session and started after the leader. Also ended:
// every process below those, and every process that carries the run's
// mark (kRunMark), wherever it went. Returns how many process groups had
// anything ended.
std::size_t endstalerun(const stale_run& run);

}  // namespace tarsel

// Slot steps (--slurm): the run's simulator jobs go to long-lived Slurm job
// steps, one per slot, each running the slot program (tarsel-slot, beside
// spice3) that takes job after job over the step's standard input and
// reports each one's end on its standard output; a job's .out and .msg
// files are written by the slot, in the run's folder, as a step of its own
// would write them. A step costs Slurm some 35-50 ms to start; a step per
// job pays that for every job, the slots once per run. startspice and the
// wait for the next ended job (simulator.h) come here while slotsteps.on.
//
// The slots start with the first job, as many as settings.jobs, each
//   srun -N1 -n1 --exact --quiet tarsel-slot
// in the allocation of SLURM_JOB_ID; Slurm places them on the allocation's
// nodes. A slot whose step ends under a job is started again, once, and that
// job fails, named at its turn; a slot that cannot read the deck (a folder
// that its node does not see) ends the run, with one message. At the end of
// the job list the slots' input is closed and each step ends by itself; a
// signal or tarsel's own end (even by SIGKILL) closes it alike.
#pragma once

#include <sys/types.h>

#include <string>

#include "exec/simulator.h"

namespace tarsel {

// Reset with `slotsteps = slot_steps_state{};` (endslots does, keeping on).
struct slot_steps_state {
  bool on = false;  // the jobs run in slot steps (set before the first job)
};
extern slot_steps_state slotsteps;

// Sends the job cmd to a free slot (starting the slots first, waiting for
// one to be free): its handle. Its kept standard output and error (those cmd does not redirect) are
// written to out_fd and err_fd when it ends; merge: its standard error
// within its standard output, in the order written.
pid_t startinslot(const spice_command& cmd, int out_fd, int err_fd, bool merge);

// The next job to end in a slot; pid -1 when none runs.
spice_end waitanyslot();

// Waits for the job of handle h (one of startinslot).
spice_end waitslot(pid_t h);

// Closes every slot's input and waits for its step to end (the grace
// period, then its srun is ended with the other groups).
void endslots();

// The same from a signal handler: the slots' input closed, and up to the
// grace period for their sruns to end.
void endslotsonsignal();

}  // namespace tarsel

// Where and how the simulator jobs of a run execute: the Slurm allocation
// whose job steps they are, the thread limit of simulators that run side
// by side, and the run's mark on its processes. All reach the simulators
// through the environment they inherit from tarsel (SLURM_JOB_ID,
// OMP_THREAD_LIMIT, TARSEL_RUN), set here before the first job and taken
// back at the end of the run.
#pragma once

#include <sys/types.h>

#include <string>

namespace tarsel {

// Reset with `jobhost = job_host_state{};`, after endjobhost().
struct job_host_state {
  std::string job_id;             // the Slurm job the steps run in; empty: no Slurm
  pid_t salloc = -1;              // the salloc holding the allocation this run took, or -1
  int hold_fd = -1;               // its command's standard input: closing it ends the allocation
  int err_fd = -1;                // salloc's standard error, read by tarsel (what it said)
  std::string err_text;           // ... a line of it not yet ended
  std::string named_job;          // the job salloc named (pending or granted), for scancel
  bool granted = false;           // salloc said it granted the job
  bool revoked = false;           // ... and that the allocation was revoked (ended under the run)
  bool ended_said = false;        // the allocation's end under the run was said
  bool set_job_id = false;        // SLURM_JOB_ID was set here
  bool set_thread_limit = false;  // OMP_THREAD_LIMIT was set here
  bool set_mark = false;          // TARSEL_RUN (the run's mark, stale_run.h) was set here
  std::string outer_mark;         // ... over this one, put back at the end ("": none)
};
extern job_host_state jobhost;

// Before the first job. With --slurm, or a launcher whose command is srun:
// the launcher defaults to `srun -n1 --exact --quiet`; inside an allocation
// (SLURM_JOB_ID set) -j is held to the CPUs it has (-j 0: all of them);
// outside one, an allocation of -j tasks of one CPU each is taken for the
// run with salloc (plus --slurm-args), and the jobs are its steps. Then,
// with more than one job at a time and no thread count of the user's
// (OMP_THREAD_LIMIT or OMP_NUM_THREADS), each simulator is held to one
// thread. False, after the message, when no allocation could be had.
bool startjobhost();

// Releases the allocation this run took (and waits until salloc has given
// it back) and removes the variables set by startjobhost. Safe to call
// again. However tarsel itself ends, even by SIGKILL, the allocation ends
// with it: the descriptor that holds it closes with the process.
void endjobhost();

// The CPUs of an allocation from SLURM_JOB_CPUS_PER_NODE ("8", "4(x2),2"),
// else SLURM_NTASKS; 0 when neither says (either may be nullptr).
int allocationcpus(const char* cpus_per_node, const char* ntasks);

}  // namespace tarsel

// Where the jobs run: the CPUs an allocation holds, -j inside an
// allocation, slot steps or a step per job, and the thread limit of
// simulators run side by side, set for the run and taken back at its end.
// Taking an allocation of its own is run on a real cluster in
// tests/slurm/.
#include <cstdlib>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "base/settings.h"
#include "jobs_env.h"
#include "exec/slot_steps.h"
#include "run/job_host.h"
#include "test_support.h"

using namespace tarsel;

namespace {

// SetUp unsets the Slurm and OpenMP variables it lists, so tests run from inside a real allocation
// see the same surroundings as anywhere else. The tests whose rows start the host call it again
// for each row, because settings and variables outlast a row.
class JobHost : public ::testing::Test {
 protected:
  void SetUp() override {
    resetstate();
    for (const char* v : {"SLURM_JOB_ID", "SLURM_JOB_CPUS_PER_NODE", "SLURM_NTASKS",
                          "OMP_THREAD_LIMIT", "OMP_NUM_THREADS"})
      unsetenv(v);
  }
  void TearDown() override {
    // Ends the host before the variables are cleared, also for a test that did not call
    // endjobhost() itself.
    endjobhost();
    SetUp();
  }
};

// A marker for an unset variable keeps it apart from an empty one, and no std::string is built
// from a null pointer.
std::string env(const char* name) {
  const char* v = std::getenv(name);
  return v ? v : "(unset)";
}

}  // namespace

TEST_F(JobHost, CpusOfAnAllocation) {
  // The per-node list comes first and the task count is the fallback: "4(x2),2" is 4 * 2 + 2 = 10
  // although ntasks is 3, while the unclosed "4(x2" gives way to ntasks, 6. With neither usable
  // the answer is 0.
  struct row {
    const char* cpus_per_node;
    const char* ntasks;
    int cpus;
  } rows[] = {
      {"8", nullptr, 8},           {"4(x2),2", "3", 10},  {"2,3(x3)", nullptr, 11},
      {nullptr, "3", 3},           {"", "5", 5},          {"4(x2", "6", 6},
      {"4,", nullptr, 4},          {"x", nullptr, 0},     {nullptr, "0", 0},
      {nullptr, nullptr, 0},       {"999999999", "2", 2},
      // counts whose product overflows a long: the next source is taken
      {"9223372036854775807(x2)", "4", 4}, {"2(x9223372036854775807)", nullptr, 0},
      {"4611686018427387904(x2)", nullptr, 0},
  };
  for (const auto& r : rows) {
    SCOPED_TRACE(std::string(r.cpus_per_node ? r.cpus_per_node : "null") + " / " +
                 (r.ntasks ? r.ntasks : "null"));
    EXPECT_EQ(allocationcpus(r.cpus_per_node, r.ntasks), r.cpus);
  }
}

TEST_F(JobHost, InsideAnAllocationJobsAreHeldToItsCpus) {
  struct row {
    const char* name;
    bool slurm;
    std::vector<std::string> launcher;
    int jobs;
    // With per_core set the count is a default and not a request: 15 is cut to 4 without the
    // warning that an explicit 8 gets.
    bool per_core;
    int jobs_after;
    bool slots;  // the jobs go to slot steps
    const char* warning;
  } rows[] = {
      {"--slurm, -j 8 in 4 CPUs", true, {}, 8, false, 4, true,
       "tarsel: warning: -j 8 is more than the 4 CPUs of Slurm job 77: 4 jobs at a time.\n"},
      {"--slurm, -j 2 in 4 CPUs", true, {}, 2, false, 2, true, ""},
      {"-j 0 is every CPU of the allocation", true, {}, 15, true, 4, true, ""},
      {"--slurm with a srun launcher: a step per job", true, {"srun", "-n1"}, 2, false, 2, false,
       ""},
      {"a launcher that is srun", false, {"/usr/bin/srun", "-n1"}, 6, false, 4, false,
       "tarsel: warning: -j 6 is more than the 4 CPUs of Slurm job 77: 4 jobs at a time.\n"},
      {"another launcher: no Slurm", false, {"srunner"}, 6, false, 6, false, ""},
      {"no Slurm at all", false, {}, 6, false, 6, false, ""},
  };
  for (const auto& r : rows) {
    SCOPED_TRACE(r.name);
    // Has to come before the two scoped_env lines, since it unsets the same variables.
    SetUp();
    scoped_env id("SLURM_JOB_ID", "77");
    scoped_env cpus("SLURM_JOB_CPUS_PER_NODE", "4");
    settings.slurm = r.slurm;
    settings.launcher = r.launcher;
    settings.jobs = r.jobs;
    settings.jobs_per_core = r.per_core;
    testing::internal::CaptureStderr();
    EXPECT_TRUE(startjobhost());
    EXPECT_EQ(testing::internal::GetCapturedStderr(), r.warning);
    EXPECT_EQ(settings.jobs, r.jobs_after);
    EXPECT_EQ(settings.launcher, r.launcher) << "the jobs' own command";
    EXPECT_EQ(slotsteps.on, r.slots);
    // The allocation was there before the run, so its id has to read the same during the run and
    // after it.
    EXPECT_EQ(env("SLURM_JOB_ID"), "77");
    endjobhost();
    EXPECT_FALSE(slotsteps.on);
    EXPECT_EQ(env("SLURM_JOB_ID"), "77") << "the allocation's own id stays";
  }
}

TEST_F(JobHost, OneThreadPerSimulatorWhenJobsRunSideBySide) {
  struct row {
    const char* name;
    int jobs;
    const char* user_var;  // NAME=value the user set, or nullptr
    std::string during;    // OMP_THREAD_LIMIT while the run lasts
  } rows[] = {
      {"-j 1: as always", 1, nullptr, "(unset)"},
      {"-j 2: one thread each", 2, nullptr, "1"},
      {"the user's thread count stays", 8, "OMP_NUM_THREADS=3", "(unset)"},
      {"the user's thread limit stays", 8, "OMP_THREAD_LIMIT=2", "2"},
  };
  for (const auto& r : rows) {
    SCOPED_TRACE(r.name);
    SetUp();
    // putenv keeps the pointer itself and makes no copy; the rows' string literals live long
    // enough for that.
    if (r.user_var) putenv(const_cast<char*>(r.user_var));
    settings.jobs = r.jobs;
    EXPECT_TRUE(startjobhost());
    EXPECT_EQ(env("OMP_THREAD_LIMIT"), r.during);
    endjobhost();
    // A limit survives the run only where the user set it: "2" stays in the last row, while the
    // "1" of the -j 2 row is gone again.
    EXPECT_EQ(env("OMP_THREAD_LIMIT"), r.user_var && r.during != "(unset)" ? r.during : "(unset)");
  }
}

TEST_F(JobHost, NoSallocIsAnErrorBeforeAnyJob) {
  // With no salloc to be found on PATH and no allocation in the environment, --slurm has nowhere
  // to run its jobs.
  scoped_env path("PATH", "/nonexistent");
  settings.slurm = true;
  settings.jobs = 4;
  testing::internal::CaptureStderr();
  EXPECT_FALSE(startjobhost());
  EXPECT_EQ(testing::internal::GetCapturedStderr(),
            "tarsel: (slurmallocation) cannot start salloc: No such file or directory\n");
  EXPECT_EQ(env("SLURM_JOB_ID"), "(unset)");
  // Four jobs would otherwise bring a thread limit of 1; a failed start must not leave one behind.
  EXPECT_EQ(env("OMP_THREAD_LIMIT"), "(unset)");
}

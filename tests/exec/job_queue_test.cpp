// The parallel run where no deck can show it: two model pins of one name,
// whose jobs have the same file names. The pin list reader refuses such a
// deck, so the pins are made here; the job list must still run the later
// jobs only after the earlier ones were read, each on its own deck, and
// leave what a sequential run leaves. The stand-in simulator sleeps a few
// milliseconds that vary from job to job and notes the checksum of the deck
// it was given, in the job's .msg file and in a log of every job.
#include <cstdio>
#include <filesystem>
#include <map>
#include <memory>
#include <set>
#include <sstream>
#include <string>

#include <unistd.h>

#include <gtest/gtest.h>

#include "base/settings.h"
#include "jobs_env.h"
#include "exec/scheduler.h"
#include "ibis/model.h"
#include "pin_builder.h"
#include "test_support.h"

using namespace tarsel;

namespace fs = std::filesystem;

namespace {

struct run_result {
  std::string ibis, messages;
  std::map<std::string, std::string> files;  // job file name -> bytes
  std::multiset<std::string> seen;           // each simulator's deck and its checksum
};

class JobQueueTest : public TempDirTest {
 protected:
  void SetUp() override {
    TempDirTest::SetUp();
    fs::create_directory("bin");
    writefile("bin/spice3",
              "#!/bin/sh\n"
              "sleep 0.0$(( ($$ * 7919) % 9 ))\n"
              "echo \"stand-in: $2 sum $(cksum <\"$2\")\" >&2\n"
              "echo \"$2 $(cksum <\"$2\")\" >>seen.log\n"
              "exec sh " TARSEL_SOURCE_DIR "/tests/failsim/standin ok spice3 \"$@\"\n");
    fs::permissions("bin/spice3", fs::perms::owner_all);
    path_ = std::make_unique<scoped_env>("PATH", pathwith(dir_ + "/bin"));
  }
  void TearDown() override {
    path_.reset();
    TempDirTest::TearDown();
  }

  // The models of two Input pins named "6" (nodes pad6 and pad9) and an
  // Output pin "5", converted with `jobs` jobs at once in folder `sub`.
  run_result convert(int jobs, const std::string& sub) {
    fs::create_directory(sub);
    EXPECT_EQ(chdir(sub.c_str()), 0);
    writefile("tarsel.tmp", "R1 pad6 0 1k\nR2 pad9 0 2k\n");
    resetstate();
    decksettings.spice = simulator::spice3;
    decksettings.tech = technology::cmos;
    settings.jobs = jobs;
    addtestsupply(3.3f, 3.0f, 3.6f);
    pin_entry& a = addtestpin("3", "a3", kInput);
    a.model_name = "in_a";
    a.no_model = 1;
    addtestpin("5", "y5", kOutput).model_name = "out_buf";
    pinstate.pins.back().inpin = "3";
    pinstate.pins.back().ramp_sim_time = 1e-8;
    addtestpin("6", "pad6", kInput).model_name = "in_first";
    addtestpin("6", "pad9", kInput).model_name = "in_second";

    run_result r;
    char* buf = nullptr;
    std::size_t len = 0;
    FILE* out = open_memstream(&buf, &len);
    testing::internal::CaptureStderr();
    addmodels(out);
    r.messages = testing::internal::GetCapturedStderr();
    std::fclose(out);
    r.ibis.assign(buf, len);
    std::free(buf);
    for (const auto& e : fs::directory_iterator("."))
      if (std::set<std::string>{".spi", ".out", ".msg"}.count(e.path().extension()))
        r.files[e.path().filename()] = readfile(e.path());
    std::istringstream log(readfile("seen.log"));
    for (std::string line; std::getline(log, line);) r.seen.insert(line);
    EXPECT_EQ(chdir(".."), 0);
    return r;
  }

  std::unique_ptr<scoped_env> path_;
};

}  // namespace

TEST_F(JobQueueTest, CollidingJobNamesRunInTurnAsInASequentialRun) {
  const run_result one = convert(1, "j1");
  const run_result four = convert(4, "j4");
  EXPECT_EQ(four.ibis, one.ibis);
  EXPECT_EQ(four.messages, one.messages);
  EXPECT_EQ(four.files, one.files);
  EXPECT_EQ(four.seen, one.seen) << "a simulator was given another job's deck";
  // Both models of pin 6 were built, the second on its own decks.
  EXPECT_NE(one.ibis.find("[Model]\t\tin_second"), std::string::npos);
  EXPECT_NE(one.files.at("gct6.spi").find("VOUTTSL pad9"), std::string::npos);
  EXPECT_EQ(one.files.at("gct6.msg").find("stand-in: gct6.spi sum ") , 0u);
  resetstate();
}

// A reader may add a follow-up job: it is the next turn, ahead of the jobs
// listed after the one whose reader added it, at every job count; with one
// job at a time nothing after it is written or started before its turn.
TEST_F(JobQueueTest, FollowUpIsTheNextTurnAtEveryJobCount) {
  for (const int jobs : {1, 4}) {
    SCOPED_TRACE(jobs);
    const std::string sub = "f" + std::to_string(jobs);
    fs::create_directory(sub);
    ASSERT_EQ(chdir(sub.c_str()), 0);
    resetstate();
    decksettings.spice = simulator::spice3;
    settings.jobs = jobs;
    auto deck = [](const std::string& base) {
      return namedjob(base, [base](FILE* into) {
        const std::string text = "* " + base + "\n";
        if (into != nullptr)
          std::fputs(text.c_str(), into);
        else
          writefile(base + ".spi", text);
        return std::string();
      });
    };
    std::vector<queued_job> list;
    for (const char* base : {"qa", "qb", "qc"}) list.push_back(deck(base));
    testing::internal::CaptureStderr();
    queuejobs(std::move(list));
    std::vector<std::string> read;
    read.push_back(jobturn(deck("qa")).spice_out);
    const bool b_written = fs::exists("qb.spi");
    read.push_back(followupturn(deck("qf")).spice_out);
    read.push_back(jobturn(deck("qb")).spice_out);
    read.push_back(jobturn(deck("qc")).spice_out);
    endjobqueue();
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(read, (std::vector<std::string>{"qa.out", "qf.out", "qb.out", "qc.out"}));
    EXPECT_EQ(err,
              "tarsel: Starting SPICE3 job, input file qa.spi.\n"
              "tarsel: Starting SPICE3 job, input file qf.spi.\n"
              "tarsel: Starting SPICE3 job, input file qb.spi.\n"
              "tarsel: Starting SPICE3 job, input file qc.spi.\n");
    EXPECT_EQ(b_written, jobs > 1) << "one job at a time writes a deck only at its turn";
    for (const char* f : {"qa.out", "qf.out", "qb.out", "qc.out"}) EXPECT_TRUE(fs::exists(f)) << f;
    ASSERT_EQ(chdir(".."), 0);
  }
  resetstate();
}

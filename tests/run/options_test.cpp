// The command line and the TARSEL_* environment: values, precedence, and
// the refusals, each with the usage text.
#include <unistd.h>

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "base/settings.h"
#include "run/options.h"
#include "test_support.h"

using namespace tarsel;

namespace {

// What one call of readoptions gave: its result, the file names and the text it wrote to stderr.
// The option values themselves are not here; they land in the global settings, which the tests
// read after parse returns.
struct parsed {
  options_result result;
  command_line files;
  std::string err;
};

// Runs readoptions on words as if they had been typed after the program's name. The words are
// taken by value because argv needs writable characters, and the name is inserted before any
// pointer is taken, since the insertion moves the strings. The closing null follows the convention
// for argv and is not counted in argc.
parsed parse(std::vector<std::string> words) {
  words.insert(words.begin(), "tarsel");
  std::vector<char*> argv;
  for (auto& w : words) argv.push_back(w.data());
  argv.push_back(nullptr);
  parsed p;
  testing::internal::CaptureStderr();
  testing::internal::CaptureStdout();
  p.result = readoptions(static_cast<int>(words.size()), argv.data(), p.files);
  // Ends the capture and drops the text, so that what --help and --version print stays out of the
  // test log.
  testing::internal::GetCapturedStdout();
  p.err = testing::internal::GetCapturedStderr();
  return p;
}

// The settings are global and the environment belongs to the whole process, so a value left by one
// row would pass for the next row's input. Each table loop therefore calls SetUp before it sets
// its own variables, and TearDown clears up after the last row.
class Options : public ::testing::Test {
 protected:
  void SetUp() override {
    resetstate();
    for (const char* v : {"TARSEL_JOBS", "TARSEL_LAUNCHER", "TARSEL_JOB_TIMEOUT", "TARSEL_SLURM",
                          "TARSEL_SLURM_ARGS", "TARSEL_CHECK", "TARSEL_CHECK_LIMIT"})
      unsetenv(v);
  }
  void TearDown() override { SetUp(); }
};

}  // namespace

TEST_F(Options, ValuesFromOptionsAndEnvironment) {
  // The default depends on the machine, so the rows for "one per core" compare with the number of
  // processors online here and not with a fixed count.
  const int cores = static_cast<int>(sysconf(_SC_NPROCESSORS_ONLN));
  struct row {
    const char* name;
    // The words without the program's name, which parse adds. In the last row "-j" follows "--"
    // and is therefore an input file, not an option lacking its value.
    std::vector<std::string> words;
    const char* jobs_env;  // TARSEL_JOBS, or nullptr
    int jobs;
    const char* launcher_env;  // TARSEL_LAUNCHER, or nullptr
    // The command as separate words: runs of blanks and tabs, also at either end, give no empty
    // words, so " srun  -n1\t--quiet " makes three.
    std::vector<std::string> launcher;
    double timeout;
  } rows[] = {
      {"no option: one job per core, no launcher", {"d.deck"}, nullptr, cores, nullptr, {}, 0},
      {"-j 4", {"-j", "4", "d.deck"}, nullptr, 4, nullptr, {}, 0},
      {"--jobs=3", {"--jobs=3", "d.deck", "o.ibs"}, nullptr, 3, nullptr, {}, 0},
      {"-j 0 is one per core", {"-j0", "d.deck"}, nullptr, cores, nullptr, {}, 0},
      {"TARSEL_JOBS=0 is one per core", {"d.deck"}, "0", cores, nullptr, {}, 0},
      {"environment alone", {"d.deck"}, "6", 6, nullptr, {}, 0},
      {"option wins over environment", {"-j", "2", "d.deck"}, "6", 2, nullptr, {}, 0},
      {"-j 1 is one job after another", {"-j", "1", "d.deck"}, nullptr, 1, nullptr, {}, 0},
      {"TARSEL_JOBS=1 likewise", {"d.deck"}, "1", 1, nullptr, {}, 0},
      {"launcher split on blanks",
       {"--launcher", " srun  -n1\t--quiet ", "d.deck"}, nullptr, cores, nullptr,
       {"srun", "-n1", "--quiet"}, 0},
      {"launcher from the environment", {"d.deck"}, nullptr, cores, "srun -n1",
       {"srun", "-n1"}, 0},
      {"launcher option wins over the environment", {"--launcher", "mpirun", "d.deck"}, nullptr,
       cores, "srun -n1", {"mpirun"}, 0},
      {"timeout", {"--job-timeout", "2.5", "d.deck"}, nullptr, cores, nullptr, {}, 2.5},
      {"-- ends the options", {"--", "-j"}, nullptr, cores, nullptr, {}, 0},
  };
  for (const auto& r : rows) {
    SCOPED_TRACE(r.name);
    SetUp();
    // A null pointer leaves the variable unset, which is not the same as setting it to an empty
    // string.
    if (r.jobs_env) setenv("TARSEL_JOBS", r.jobs_env, 1);
    if (r.launcher_env) setenv("TARSEL_LAUNCHER", r.launcher_env, 1);
    parsed p = parse(r.words);
    EXPECT_EQ(p.result, options_result::run);
    EXPECT_EQ(p.err, "");
    EXPECT_EQ(settings.jobs, r.jobs);
    EXPECT_EQ(settings.launcher, r.launcher);
    EXPECT_DOUBLE_EQ(settings.job_timeout, r.timeout);
    // Asks just whether an input was found and does not read the name: the strings behind argv
    // ended with the call of parse.
    EXPECT_NE(p.files.input, nullptr);
  }
}

TEST_F(Options, SlurmFromOptionsAndEnvironment) {
  struct row {
    const char* name;
    std::vector<std::string> words;
    const char* slurm_env;  // TARSEL_SLURM, or nullptr
    const char* args_env;   // TARSEL_SLURM_ARGS, or nullptr
    bool slurm;
    // Words for salloc do not turn Slurm on by themselves, so slurm stays false in those rows. An
    // empty --slurm-args is a valid value that replaces "-p long" from the environment with no
    // words, whereas an empty launcher is refused.
    std::vector<std::string> args;
  } rows[] = {
      {"off by default", {"d.deck"}, nullptr, nullptr, false, {}},
      {"--slurm", {"--slurm", "d.deck"}, nullptr, nullptr, true, {}},
      {"TARSEL_SLURM=1", {"d.deck"}, "1", nullptr, true, {}},
      {"--slurm over TARSEL_SLURM=0", {"--slurm", "d.deck"}, "0", nullptr, true, {}},
      {"salloc's words split on blanks", {"--slurm-args", "-p short\t-t 30", "d.deck"}, nullptr,
       nullptr, false, {"-p", "short", "-t", "30"}},
      {"salloc's words from the environment", {"d.deck"}, nullptr, "-p long", false,
       {"-p", "long"}},
      {"the option's words win, even none", {"--slurm-args", "", "d.deck"}, nullptr, "-p long",
       false, {}},
  };
  for (const auto& r : rows) {
    SCOPED_TRACE(r.name);
    SetUp();
    if (r.slurm_env) setenv("TARSEL_SLURM", r.slurm_env, 1);
    if (r.args_env) setenv("TARSEL_SLURM_ARGS", r.args_env, 1);
    parsed p = parse(r.words);
    EXPECT_EQ(p.result, options_result::run);
    EXPECT_EQ(p.err, "");
    EXPECT_EQ(settings.slurm, r.slurm);
    EXPECT_EQ(settings.slurm_args, r.args);
  }
}

TEST_F(Options, CheckModesAndLimit) {
  struct row {
    const char* name;
    // The word after --check is taken as its mode when it is one, as "all" is; "d.deck" is not,
    // and stays the input file.
    std::vector<std::string> words;
    const char* env;  // NAME=value, or nullptr
    check_mode mode;
    // -1 stands for no limit given. It has to lie outside the valid range because 0 is a limit a
    // user can ask for, as the last row does.
    double limit;
  } rows[] = {
      {"off by default", {"d.deck"}, nullptr, check_mode::off, -1},
      {"--check: the typical corner", {"--check", "d.deck"}, nullptr, check_mode::typ, -1},
      {"--check=all", {"--check=all", "d.deck"}, nullptr, check_mode::all, -1},
      {"--check all, the mode a word of its own", {"--check", "all", "d.deck"}, nullptr,
       check_mode::all, -1},
      {"TARSEL_CHECK_LIMIT with the check off", {"d.deck"}, "TARSEL_CHECK_LIMIT=3",
       check_mode::off, 3},
      {"TARSEL_CHECK=1", {"d.deck"}, "TARSEL_CHECK=1", check_mode::typ, -1},
      {"TARSEL_CHECK=all", {"d.deck"}, "TARSEL_CHECK=all", check_mode::all, -1},
      {"the option wins over TARSEL_CHECK=0", {"--check", "d.deck"}, "TARSEL_CHECK=0",
       check_mode::typ, -1},
      {"--check-limit", {"--check", "--check-limit", "2.5", "d.deck"}, nullptr, check_mode::typ,
       2.5},
      {"TARSEL_CHECK_LIMIT", {"--check", "d.deck"}, "TARSEL_CHECK_LIMIT=0", check_mode::typ, 0},
  };
  for (const auto& r : rows) {
    SCOPED_TRACE(r.name);
    SetUp();
    // putenv stores this pointer in the environment, so the text must outlive the row; the
    // literals do. SetUp takes the entry out again before the next row.
    if (r.env) putenv(const_cast<char*>(r.env));
    parsed p = parse(r.words);
    EXPECT_EQ(p.result, options_result::run);
    EXPECT_EQ(p.err, "");
    EXPECT_EQ(settings.check, r.mode);
    EXPECT_DOUBLE_EQ(settings.check_limit, r.limit);
  }
}

TEST_F(Options, RefusedValuesShowTheUsage) {
  // A refusal names the option or variable the value came from, then the value. Blank values count
  // as given: "TARSEL_LAUNCHER=" is refused, not treated as unset. --check-limit without --check
  // is an error, although TARSEL_CHECK_LIMIT with the check off is accepted in the test above.
  struct row {
    std::vector<std::string> words;
    const char* env;  // NAME=value, or nullptr
    const char* first_line;
  } rows[] = {
      {{"-j", "-3", "d"}, nullptr,
       "tarsel: (readoptions) -j -3: needs a whole number of jobs, 0 or more\n"},
      {{"-j", "x", "d"}, nullptr,
       "tarsel: (readoptions) -j x: needs a whole number of jobs, 0 or more\n"},
      {{"--launcher", " ", "d"}, nullptr, "tarsel: (readoptions) --launcher '': needs a command\n"},
      {{"--job-timeout", "0", "d"}, nullptr,
       "tarsel: (readoptions) --job-timeout 0: needs a number of seconds above 0\n"},
      // more than the clock can add to its reading
      {{"--job-timeout", "1e10", "d"}, nullptr,
       "tarsel: (readoptions) --job-timeout 1e10: is beyond the longest limit taken, 1e9 s "
       "(about 31 years); leave it out for no limit\n"},
      {{"d"}, "TARSEL_JOBS=2x",
       "tarsel: (readoptions) TARSEL_JOBS 2x: needs a whole number of jobs, 0 or more\n"},
      {{"d"}, "TARSEL_LAUNCHER=", "tarsel: (readoptions) TARSEL_LAUNCHER '': needs a command\n"},
      {{"d"}, "TARSEL_SLURM=yes", "tarsel: (readoptions) TARSEL_SLURM yes: needs 1 (on) or 0 (off)\n"},
      {{"--check=min", "d"}, nullptr, "tarsel: (readoptions) --check min: is typ (1), all or 0\n"},
      {{"d"}, "TARSEL_CHECK=yes", "tarsel: (readoptions) TARSEL_CHECK yes: is typ (1), all or 0\n"},
      {{"--check-limit", "-1", "d"}, nullptr,
       "tarsel: (readoptions) --check-limit -1: needs a percentage, 0 or more\n"},
      {{"--check-limit", "5%", "d"}, nullptr,
       "tarsel: (readoptions) --check-limit 5%: needs a percentage, 0 or more\n"},
      {{"--check-limit", "5", "d"}, nullptr,
       "tarsel: (readoptions) --check-limit 5: needs --check: the limit is on the check's "
       "figures\n"},
      {{"--frobnicate", "d"}, nullptr,
       "tarsel: (readoptions) unknown option, or one without its value: --frobnicate\n"},
      {{"d", "o", "-j", "2"}, nullptr, ""},  // options come first: four file names
  };
  for (const auto& r : rows) {
    SCOPED_TRACE(r.first_line);
    SetUp();
    if (r.env) putenv(const_cast<char*>(r.env));
    parsed p = parse(r.words);
    EXPECT_EQ(p.result, options_result::error);
    const std::string usage = "Usage:   tarsel input_filename [output_filename]\n";
    // Compares everything ahead of the usage text, so an extra message fails too; the last row,
    // with nothing ahead of it, expects the usage at once. Without the usage, find gives npos and
    // substr returns the whole text, which could still match, hence the check below.
    EXPECT_EQ(p.err.substr(0, p.err.find(usage)), r.first_line);
    EXPECT_NE(p.err.find(usage), std::string::npos);
  }
}

// These options need no input file: the result is done, neither run nor the error that a refused
// command line gives.
TEST_F(Options, HelpAndVersionEndTheRun) {
  for (const char* w : {"--help", "-h", "--version", "-V"}) {
    SCOPED_TRACE(w);
    EXPECT_EQ(parse({w}).result, options_result::done);
  }
}

// Simulator jobs: file names, the deck frame, the [Iterate] rule, the four
// simulator command lines and how they are started, and a job run through
// the replay stand-in and through real ngspice.
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <set>

#include "exec/job_state.h"
#include "plan/deck_state.h"
#include "base/fatal.h"
#include "base/settings.h"
#include "jobs_env.h"
#include "plan/deck_cards.h"
#include "plan/jobs.h"
#include "results/model_state.h"
#include "results/output_reader.h"
#include "exec/simulator.h"
#include "test_support.h"

using namespace tarsel;

namespace fs = std::filesystem;

namespace {

constexpr char kBanner[] =
    "*****************************************************************\n"
    "*\n"
    "*  tarsel generated SPICE input file:   %s\n"
    "*\n"
    "*****************************************************************\n";

std::string banner(const std::string& name) {
  char buf[512];
  std::snprintf(buf, sizeof buf, kBanner, name.c_str());
  return buf;
}

constexpr char kDot[] = "tarsel: unable to open spice deck file %s.\n";
constexpr char kNoDot[] = "tarsel: unable to open spice deck file %s\n";

// A job whose body writes one marker card, and a reader that only counts.
struct test_job {
  int reads = 0;
  FILE* deck_seen = nullptr;
  job_files files;  // what the reader was handed
  // The reader's part of the turn: handed the files runjob returns.
  void read(const job_files& f) {
    ++reads;
    files = f;
  }
  // A job of this prefix, at the corner its last letter names.
  job_plan plan(const char* prefix, const char* fail = kDot) {
    const corner at = prefix[2] == 'n' ? corner::min : prefix[2] == 'x' ? corner::max : corner::typ;
    return {prefix, at, fail,
            [this](FILE* deck) {
              deck_seen = deckstate.spice_deck == deck ? deck : nullptr;
              std::fputs("VOUTTSL out 0 DC 0\n", deck);
            }};
  }
};

pin_entry modelpin(const std::string& name) {
  pin_entry p;
  p.pin = name;
  p.model_name = "M";
  p.model_type = buffer_type::output;
  return p;
}

// Runs the test in a temp dir with the replay stand-in first on PATH; its
// canned outputs live in replay/, its call log in replay.log (both outside
// the job files the tests look at).
class JobTest : public TempDirTest {
 protected:
  void SetUp() override {
    TempDirTest::SetUp();
    decksettings.tech = technology::cmos;  // the decks' corner temperatures
    fs::create_directory("replay");
    path_ = std::make_unique<scoped_env>("PATH", pathwith(kReplayBin));
    dir_env_ = std::make_unique<scoped_env>("REPLAY_DIR", dir_ + "/replay");
    log_env_ = std::make_unique<scoped_env>("REPLAY_LOG", dir_ + "/replay/log");
    writefile("tarsel.tmp", "* netlist\nR1 out 0 1k\n");
  }
  void TearDown() override {
    log_env_.reset();
    dir_env_.reset();
    path_.reset();
    TempDirTest::TearDown();
  }
  std::string replaylog() { return readfile("replay/log"); }
  // Files in the job folder, the stand-in's folder aside.
  std::set<std::string> jobfiles() {
    std::set<std::string> names;
    for (auto& e : fs::directory_iterator("."))
      if (e.path().filename() != "replay") names.insert(e.path().filename().string());
    return names;
  }
  std::unique_ptr<scoped_env> path_, dir_env_, log_env_;
};

// ======================================================= the deck frame

TEST_F(JobTest, DeckFrameByCornerTechnologyAndSimulator) {
  struct row {
    int version;
    const char* prefix;
    int technology;
    const char* temp;
  } rows[] = {
      {2, "gct", 1, ".TEMP 50.0\n"},
      {2, "gcn", 1, ".TEMP 100.0\n"},
      {2, "gcx", 1, ".TEMP 0.0\n"},
      {2, "gcn", 2, ".TEMP 0.0\n"},
      {4, "pdx", 2, ".TEMP 100.0\n"},
      {3, "put", 1, ".OPTIONS TEMP=50.0\n"},
      {3, "pcn", 1, ".OPTIONS TEMP=100.0\n"},
      {3, "rux", 1, ".OPTIONS TEMP=0.0\n"},
      {3, "rdn", 2, ".OPTIONS TEMP=0.0\n"},
      {5, "run", 1, ".TEMP 100.0\n"},
      {5, "rdx", 2, ".TEMP 100.0\n"},
  };
  const std::string netlist =
      "* netlist with a long line\n" + std::string(200, 'x') + "\n" + "R1 out 0 1k";
  writefile("tarsel.tmp", netlist);  // last line without newline, copied as is
  for (const auto& r : rows) {
    SCOPED_TRACE(std::string(r.prefix) + " version " + std::to_string(r.version) +
                 " technology " + std::to_string(r.technology));
    decksettings.spice = static_cast<simulator>(r.version);
    decksettings.tech = static_cast<technology>(r.technology);
    test_job job;
    testing::internal::CaptureStderr();
    job.read(runjob(modelpin("12"), job.plan(r.prefix)));
    testing::internal::GetCapturedStderr();
    const std::string name = std::string(r.prefix) + "12.spi";
    std::string expected = banner(name) + netlist + r.temp + "VOUTTSL out 0 DC 0\n";
    if (r.version == 5) expected += ".OPTIONS POST INGOLD=2\n";
    expected += ".END\n";
    EXPECT_EQ(readfile(name), expected);
    EXPECT_NE(job.deck_seen, nullptr) << "spice_deck is the deck while the body runs";
    EXPECT_EQ(deckstate.spice_deck, nullptr);
    EXPECT_EQ(job.reads, 1);
  }
}

TEST_F(JobTest, NetlistCopiedByteForByte) {
  // Lines far longer than a read piece, a NUL and CRLF endings all survive.
  std::string netlist = "* a\r\n" + std::string(200, 'L') + "\n" + std::string(70000, 'M') +
                        "\nR1 a" + std::string(1, '\0') + "b 0 1k\n";
  writefile("tarsel.tmp", netlist);
  test_job job;
  testing::internal::CaptureStderr();
  job.read(runjob(modelpin("1"), job.plan("gct")));
  testing::internal::GetCapturedStderr();
  std::string deck = readfile("gct1.spi");
  std::string head = banner("gct1.spi");
  ASSERT_GE(deck.size(), head.size() + netlist.size());
  EXPECT_EQ(deck.substr(head.size(), netlist.size()), netlist);
}

TEST_F(JobTest, BodyStartsWithEmptyNodeList) {
  nodepush("stale");
  std::size_t seen = 99;
  job_plan plan{"gct", corner::typ, kDot, [&](FILE*) { seen = nodecount(); }};
  testing::internal::CaptureStderr();
  runjob(modelpin("1"), plan);
  testing::internal::GetCapturedStderr();
  EXPECT_EQ(seen, 0u);
}

TEST_F(JobTest, FileNamesFollowPrefixAndPin) {
  decksettings.spice = static_cast<simulator>(3);  // writes all three files
  for (const char* pin : {"A12B", "A12BC", "7"}) {
    SCOPED_TRACE(pin);
    test_job job;
    testing::internal::CaptureStderr();
    job.read(runjob(modelpin(pin), job.plan("gct")));
    testing::internal::GetCapturedStderr();
    const std::string base = std::string("gct") + pin;
    EXPECT_EQ(job.files.spice_in, base + ".spi");  // the files the reader is handed
    EXPECT_EQ(job.files.spice_out, base + ".out");
    EXPECT_EQ(job.files.spice_msg, base + ".msg");
    EXPECT_TRUE(fs::exists(base + ".spi"));
    EXPECT_TRUE(fs::exists(base + ".out"));
    EXPECT_TRUE(fs::exists(base + ".msg"));
  }
}

// ======================================================= [Iterate]

TEST_F(JobTest, IterateReusesOnlyTheOutputOfThisVeryDeck) {
  enum class deck { none, other, same };
  struct row {
    const char* what;
    int iterate;
    bool out;
    deck spi;
    bool msg;
    bool reruns;
  } rows[] = {
      {"iterate, .out beside the deck this run writes: read as it is", 1, true, deck::same,
       true, false},
      {"iterate, .out beside another deck: an earlier deck's output", 1, true, deck::other,
       false, true},
      {"iterate, .out beside no deck", 1, true, deck::none, false, true},
      {"iterate, .out absent, stale .spi and .msg", 1, false, deck::other, true, true},
      {"iterate, nothing there", 1, false, deck::none, false, true},
      {"no iterate, every file present", 0, true, deck::same, true, true},
  };
  decksettings.spice = static_cast<simulator>(3);
  writefile("replay/gct12.out", "fresh output\n");
  writefile("tarsel.tmp", "R1 out 0 1k\n");
  test_job job;
  ASSERT_EQ(trywritedeck(job.plan("gct"), "gct12.spi"), "");
  const std::string current = readfile("gct12.spi");
  for (const auto& r : rows) {
    SCOPED_TRACE(r.what);
    for (const char* f : {"gct12.out", "gct12.spi", "gct12.msg", "replay/log"}) fs::remove(f);
    if (r.out) writefile("gct12.out", "old output\n");
    if (r.spi == deck::other) writefile("gct12.spi", current + "* one more line\n");
    if (r.spi == deck::same) writefile("gct12.spi", current);
    if (r.msg) writefile("gct12.msg", "old msg\n");
    decksettings.iterate = r.iterate;
    jobstate.jobs_run = 0;
    test_job job;
    testing::internal::CaptureStderr();
    job.read(runjob(modelpin("12"), job.plan("gct")));
    std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(job.reads, 1);
    if (r.reruns) {
      EXPECT_EQ(err, "tarsel: Starting SPICE3 job, input file gct12.spi.\n");
      EXPECT_EQ(readfile("gct12.spi"), current);
      EXPECT_EQ(readfile("gct12.out"), "fresh output\n");
      EXPECT_EQ(readfile("gct12.msg"), "");
      EXPECT_EQ(replaylog(), "spice3 -b gct12.spi\n");
      EXPECT_EQ(jobstate.jobs_run, 1);
    } else {
      EXPECT_EQ(err, "");
      EXPECT_EQ(readfile("gct12.spi"), current);
      EXPECT_EQ(readfile("gct12.out"), "old output\n");
      EXPECT_EQ(replaylog(), "");
      EXPECT_EQ(jobstate.jobs_run, 0);
    }
  }
}

// ======================================================= failures

TEST_F(JobTest, MissingNetlistCopyIsFatal) {
  fs::remove("tarsel.tmp");
  test_job job;
  testing::internal::CaptureStderr();
  EXPECT_THROW(job.read(runjob(modelpin("12"), job.plan("gct"))), fatal_error);
  EXPECT_EQ(testing::internal::GetCapturedStderr(),
            "tarsel: unable to open temporary spice deck file tarsel.tmp\n");
  EXPECT_EQ(job.reads, 0);
  EXPECT_FALSE(fs::exists("gct12.spi"));
}

TEST_F(JobTest, DeckThatCannotBeCreatedUsesTheJobsWording) {
  for (auto [prefix, fmt, expected] :
       {std::tuple{"gct", kDot, "tarsel: unable to open spice deck file gct12.spi.\n"},
        std::tuple{"pdn", kNoDot, "tarsel: unable to open spice deck file pdn12.spi\n"}}) {
    SCOPED_TRACE(prefix);
    fs::create_directory(std::string(prefix) + "12.spi");  // cannot be opened for writing
    test_job job;
    testing::internal::CaptureStderr();
    EXPECT_THROW(job.read(runjob(modelpin("12"), job.plan(prefix, fmt))), fatal_error);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), expected);
    EXPECT_EQ(replaylog(), "");
  }
}

// A deck write that fails (here at the file size limit, as on a full disk)
// ends the run before the simulator starts.
TEST_F(JobTest, FailedDeckWriteIsFatalAndRunsNothing) {
  writefile("tarsel.tmp", std::string(20000, 'n') + "\n");
  struct sigaction ignore {}, old_action {};
  ignore.sa_handler = SIG_IGN;
  ASSERT_EQ(sigaction(SIGXFSZ, &ignore, &old_action), 0);
  rlimit was{};
  ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &was), 0);
  rlimit small = was;
  small.rlim_cur = 8192;
  ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
  test_job job;
  testing::internal::CaptureStderr();
  EXPECT_THROW(job.read(runjob(modelpin("12"), job.plan("gct"))), fatal_error);
  const std::string err = testing::internal::GetCapturedStderr();
  setrlimit(RLIMIT_FSIZE, &was);
  sigaction(SIGXFSZ, &old_action, nullptr);
  EXPECT_EQ(err, "tarsel: (runjob) error writing spice deck file gct12.spi: File too large\n");
  EXPECT_EQ(replaylog(), "");
  EXPECT_EQ(job.reads, 0);
  EXPECT_EQ(deckstate.spice_deck, nullptr);
}

// A symbolic link planted where a job file goes would have the run write
// over whatever it names: it is refused with a message before the
// simulator starts, and the file it names stays as it was. SPICE2 and
// PSPICE write their .out themselves, by name, so theirs is looked at first.
TEST_F(JobTest, LinkInPlaceOfAJobFileIsRefused) {
  struct row {
    int version;
    const char* file;
    const char* func;
  } rows[] = {
      {3, "gct12.spi", "runjob"}, {3, "gct12.out", "callspice"}, {3, "gct12.msg", "callspice"},
      {5, "gct12.out", "callspice"}, {2, "gct12.spi", "runjob"}, {2, "gct12.out", "callspice"},
      {4, "gct12.out", "callspice"},
  };
  writefile("replay/gct12.out", "printed output\n");
  writefile("victim", "precious\n");
  for (const auto& r : rows) {
    SCOPED_TRACE(std::to_string(r.version) + " " + r.file);
    for (const char* f : {"gct12.spi", "gct12.out", "gct12.msg", "replay/log"}) fs::remove(f);
    ASSERT_EQ(symlink("victim", r.file), 0);
    decksettings.spice = static_cast<simulator>(r.version);
    test_job job;
    testing::internal::CaptureStderr();
    EXPECT_THROW(job.read(runjob(modelpin("12"), job.plan("gct"))), fatal_error);
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_NE(err.find(std::string("tarsel: (") + r.func + ") " + r.file +
                       " is a symbolic link; tarsel writes no file through a link. Remove it.\n"),
              std::string::npos)
        << err;
    EXPECT_EQ(readfile("victim"), "precious\n");
    EXPECT_EQ(replaylog(), "");
    EXPECT_EQ(job.reads, 0);
  }
}

// ======================================================= the simulators

TEST(SpiceCommand, FourCommandLinesAsArgumentVectors) {
  resetstate();
  using V = std::vector<std::string>;
  struct row {
    int version;
    V argv;
    const char* out;
    const char* err;
  } rows[] = {
      {2, V{"spice", "gct12.spi", "gct12.out"}, "", ""},
      {3, V{"spice3", "-b", "gct12.spi"}, "gct12.out", "gct12.msg"},
      {4, V{"pspice", "gct12.spi", "gct12.out", "/D0"}, "", ""},
      {5, V{"hspice", "gct12.spi"}, "gct12.out", "gct12.msg"},
      {1, V{}, "", ""},
      {6, V{}, "", ""},
  };
  for (const auto& r : rows) {
    SCOPED_TRACE(r.version);
    decksettings.spice = static_cast<simulator>(r.version);
    spice_command c = spicecommand(jobfiles("gct12"));
    EXPECT_EQ(c.argv, r.argv);
    EXPECT_EQ(c.stdout_file, r.out);
    EXPECT_EQ(c.stderr_file, r.err);
  }
  resetstate();
}

// Each simulator is started with its arguments and its redirections, as the
// stand-in's call log and the files it wrote show.
TEST_F(JobTest, EachSimulatorStartsWithItsArgumentsAndRedirections) {
  writefile("replay/gct12.out", "printed output\n");
  writefile("replay/gct12.msg", "error stream\n");
  struct row {
    int version;
    const char* message;
    const char* log;
    const char* msg_file;  // nullptr: not written
  } rows[] = {
      {2, "tarsel: Starting SPICE2 job, input file gct12.spi.\n", "spice gct12.spi gct12.out\n",
       nullptr},
      {3, "tarsel: Starting SPICE3 job, input file gct12.spi.\n", "spice3 -b gct12.spi\n",
       "error stream\n"},
      {4, "tarsel: Starting PSPICE job, input file gct12.spi.\n",
       "pspice gct12.spi gct12.out /D0\n", nullptr},
      {5, "tarsel: Starting HSPICE job, input file gct12.spi.\n", "hspice gct12.spi\n",
       "error stream\n"},
  };
  for (const auto& r : rows) {
    SCOPED_TRACE(r.version);
    for (const char* f : {"gct12.out", "gct12.msg", "replay/log"}) fs::remove(f);
    decksettings.spice = static_cast<simulator>(r.version);
    test_job job;
    testing::internal::CaptureStderr();
    job.read(runjob(modelpin("12"), job.plan("gct")));
    std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(err, r.message);  // a redirected stream never reaches tarsel's own
    EXPECT_EQ(replaylog(), r.log);
    EXPECT_EQ(readfile("gct12.out"), "printed output\n");
    EXPECT_EQ(fs::exists("gct12.msg"), r.msg_file != nullptr);
    if (r.msg_file) {
      EXPECT_EQ(readfile("gct12.msg"), r.msg_file);
    }
  }
}

TEST_F(JobTest, RedirectionsTruncateOldOutput) {
  decksettings.spice = static_cast<simulator>(5);
  writefile("gct12.out", std::string(1000, 'o'));
  writefile("gct12.msg", std::string(1000, 'm'));
  test_job job;  // the stand-in has nothing stored: both files end up empty
  testing::internal::CaptureStderr();
  job.read(runjob(modelpin("12"), job.plan("gct")));
  testing::internal::GetCapturedStderr();
  EXPECT_EQ(readfile("gct12.out"), "");
  EXPECT_EQ(readfile("gct12.msg"), "");
}

TEST_F(JobTest, SimulatorThatCannotStartLeavesTheJobToItsReader) {
  scoped_env path("PATH", dir_ + "/replay");  // nothing there
  for (int version : {2, 3}) {
    SCOPED_TRACE(version);
    decksettings.spice = static_cast<simulator>(version);
    jobstate.jobs_run = 0;
    test_job job;
    testing::internal::CaptureStderr();
    job.read(runjob(modelpin("12"), job.plan("gct")));
    std::string err = testing::internal::GetCapturedStderr();
    const std::string prog = version == 2 ? "spice" : "spice3";
    EXPECT_EQ(err, "tarsel: Starting SPICE" + std::to_string(version) +
                       " job, input file gct12.spi.\n"
                       "tarsel: (callspice) cannot start " + prog +
                       ": No such file or directory\n");
    EXPECT_EQ(jobstate.jobs_run, 0);
    EXPECT_EQ(job.reads, 1);
  }
}

// A job file the redirection cannot create (here a folder of that name):
// the simulator is not started, the message names the file, and the files
// before it in the order "cmd >out 2>msg" opens them are made.
TEST_F(JobTest, RedirectionThatCannotBeCreatedStartsNothing) {
  decksettings.spice = static_cast<simulator>(3);
  for (const char* blocked : {"gct12.out", "gct12.msg"}) {
    SCOPED_TRACE(blocked);
    for (const char* f : {"gct12.out", "gct12.msg", "replay/log"}) fs::remove(f);
    fs::create_directory(blocked);
    jobstate.jobs_run = 0;
    test_job job;
    testing::internal::CaptureStderr();
    job.read(runjob(modelpin("12"), job.plan("gct")));
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              std::string("tarsel: Starting SPICE3 job, input file gct12.spi.\n"
                          "tarsel: (callspice) cannot start spice3: cannot create ") +
                  blocked + ": Is a directory\n");
    EXPECT_EQ(replaylog(), "");
    EXPECT_EQ(jobstate.jobs_run, 0);
    EXPECT_EQ(job.reads, 1);
    EXPECT_EQ(fs::is_regular_file("gct12.out"), std::string(blocked) == "gct12.msg");
    fs::remove(blocked);
  }
}

TEST_F(JobTest, ChildThatExits127IsReported) {
  fs::create_directory("bin");
  writefile("bin/spice", "#!/bin/sh\nexit 127\n");
  fs::permissions("bin/spice", fs::perms::owner_all);
  scoped_env path("PATH", pathwith(dir_ + "/bin"));
  test_job job;
  testing::internal::CaptureStderr();
  job.read(runjob(modelpin("12"), job.plan("gct")));
  EXPECT_EQ(testing::internal::GetCapturedStderr(),
            "tarsel: Starting SPICE2 job, input file gct12.spi.\n"
            "tarsel: (callspice) cannot start spice: command not found (exit status 127)\n");
  EXPECT_EQ(job.reads, 1);
}

TEST_F(JobTest, UnknownSimulatorChoiceRunsNothing) {
  decksettings.spice = static_cast<simulator>(7);
  test_job job;
  testing::internal::CaptureStderr();
  job.read(runjob(modelpin("12"), job.plan("gct")));
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
  EXPECT_EQ(replaylog(), "");
  EXPECT_EQ(job.reads, 1);
  EXPECT_TRUE(fs::exists("gct12.spi"));  // the deck is written all the same
}

// A shell would run `b` for a pin named a;b and `x` for $(x). Started
// without one, the names stay file names: the bait commands never run and
// the job leaves only its own files.
TEST_F(JobTest, ShellMetacharactersInPinNamesRunNothing) {
  fs::create_directory("replay/bait");
  const std::string ran = dir_ + "/replay/bait-ran";
  for (const char* cmd : {"b", "x", "y", "z"}) {
    std::string p = std::string("replay/bait/") + cmd;
    writefile(p, "#!/bin/sh\necho " + std::string(cmd) + " >>'" + ran + "'\n");
    fs::permissions(p, fs::perms::owner_all);
  }
  scoped_env path("PATH", pathwith(dir_ + "/replay/bait") + ":" + kReplayBin);
  for (int version : {2, 3, 4, 5}) {
    for (const char* pin : {"a;b", "$(x)", "`y`", "a|z", "a b", "a>c"}) {
      SCOPED_TRACE(std::string(pin) + " version " + std::to_string(version));
      for (auto& e : fs::directory_iterator("."))
        if (e.path().filename() != "replay" && e.path().filename() != "tarsel.tmp")
          fs::remove(e.path());
      fs::remove("replay/log");
      const std::string base = std::string("gct") + pin;
      writefile("replay/" + base + ".out", "printed output\n");
      decksettings.spice = static_cast<simulator>(version);
      test_job job;
      testing::internal::CaptureStderr();
      job.read(runjob(modelpin(pin), job.plan("gct")));
      testing::internal::GetCapturedStderr();
      std::set<std::string> expected{"tarsel.tmp", base + ".spi", base + ".out"};
      if (version == 3 || version == 5) expected.insert(base + ".msg");
      EXPECT_EQ(jobfiles(), expected);
      EXPECT_EQ(readfile(base + ".out"), "printed output\n");
      EXPECT_FALSE(fs::exists(ran)) << readfile(ran);
    }
  }
}

// ======================================================= the node list

TEST(NodeList, PushCheckClean) {
  resetstate();
  nodepush("out");
  nodepush("in1");
  nodepush("out");  // duplicates are kept
  EXPECT_EQ(nodecount(), 3u);
  EXPECT_EQ(nodecheck("out"), 1);
  EXPECT_EQ(nodecheck("in1"), 1);
  EXPECT_EQ(nodecheck("OUT"), 0);  // node names compare case-sensitively
  EXPECT_EQ(nodecheck("in"), 0);
  nodeclean();
  EXPECT_EQ(nodecheck("out"), 0);
  EXPECT_EQ(nodecount(), 0u);
}

TEST_F(JobTest, ReadPiecesAreAtMost89Characters) {
  writefile("long.out", std::string(200, 'a') + "\nshort\n");
  FILE* f = std::fopen("long.out", "r");
  ASSERT_NE(f, nullptr);
  std::vector<std::string> pieces;
  while (const char* piece = readpiece(f)) pieces.emplace_back(piece);
  std::fclose(f);
  EXPECT_EQ(pieces, (std::vector<std::string>{std::string(89, 'a'), std::string(89, 'a'),
                                              std::string(22, 'a') + "\n", "short\n"}));
}

// ======================================================= whole jobs

// One DC job through the frame and the real ngspice, as spice3 (the adapter
// built with tarsel): the deck, the start message and both output files; then the
// same job through the replay stand-in.
TEST_F(JobTest, DcJobThroughNgspice) {
  if (std::system("command -v ngspice >/dev/null 2>&1") != 0) GTEST_SKIP() << "no ngspice";
  scoped_env path("PATH", pathwith(kToolsDir));
  decksettings.spice = static_cast<simulator>(3);
  writefile("tarsel.tmp", "* divider\nR1 out mid 1k\nR2 mid 0 1k\n");
  job_plan plan{"gcn", corner::min, kDot,
                [](FILE* deck) {
                  std::fputs("VOUTTSL out 0 DC 0\n", deck);
                  std::fputs(".DC VOUTTSL 0 1 0.5\n", deck);
                  std::fputs(".PRINT DC I(VOUTTSL)\n", deck);
                }};
  testing::internal::CaptureStderr();
  runjob(modelpin("IO1"), plan);
  EXPECT_EQ(testing::internal::GetCapturedStderr(),
            "tarsel: Starting SPICE3 job, input file gcnIO1.spi.\n");
  EXPECT_EQ(readfile("gcnIO1.spi"), banner("gcnIO1.spi") +
                                        "* divider\nR1 out mid 1k\nR2 mid 0 1k\n"
                                        ".OPTIONS TEMP=100.0\n"
                                        "VOUTTSL out 0 DC 0\n"
                                        ".DC VOUTTSL 0 1 0.5\n"
                                        ".PRINT DC I(VOUTTSL)\n"
                                        ".END\n");
  std::string out = readfile("gcnIO1.out");
  EXPECT_NE(out.find("Index"), std::string::npos) << out;
  EXPECT_NE(out.find("1.000000e+00\t-5.00000e-04"), std::string::npos) << out;
  EXPECT_NE(out.find("TEMP = 100.0"), std::string::npos) << out;
  // The closing CPU line is the last line of the printed output.
  const auto cpu = out.rfind("CPU time since last call: ");
  ASSERT_NE(cpu, std::string::npos) << out;
  EXPECT_EQ(out.find('\n', cpu), out.size() - 1);
  EXPECT_EQ(readfile("gcnIO1.msg"), "");
  EXPECT_EQ(jobstate.jobs_run, 1);

  // The replay stand-in handed the same printed output gives the same job.
  const std::string deck = readfile("gcnIO1.spi");
  writefile("replay/gcnIO1.out", out);
  fs::remove("gcnIO1.out");
  fs::remove("gcnIO1.spi");
  scoped_env replay_path("PATH", pathwith(kReplayBin));
  testing::internal::CaptureStderr();
  runjob(modelpin("IO1"), plan);
  EXPECT_EQ(testing::internal::GetCapturedStderr(),
            "tarsel: Starting SPICE3 job, input file gcnIO1.spi.\n");
  EXPECT_EQ(replaylog(), "spice3 -b gcnIO1.spi\n");
  EXPECT_EQ(readfile("gcnIO1.spi"), deck);
  EXPECT_EQ(readfile("gcnIO1.out"), out);
  EXPECT_EQ(jobstate.jobs_run, 2);
}

// A deck ngspice refuses: its messages land in the .msg file and the printed
// output has no closing CPU line, so the reader sees an unfinished run.
TEST_F(JobTest, FailedNgspiceJobStaysIncomplete) {
  if (std::system("command -v ngspice >/dev/null 2>&1") != 0) GTEST_SKIP() << "no ngspice";
  scoped_env path("PATH", pathwith(kToolsDir));
  decksettings.spice = static_cast<simulator>(3);
  writefile("tarsel.tmp", "* broken\nQ1 out b 0 nosuchmodel\n");
  job_plan plan{"gct", corner::typ, kDot,
                [](FILE* deck) {
                  std::fputs("VOUTTSL out 0 DC 0\n.DC VOUTTSL 0 1 0.5\n", deck);
                  std::fputs(".PRINT DC I(VOUTTSL)\n", deck);
                }};
  testing::internal::CaptureStderr();
  runjob(modelpin("1"), plan);
  EXPECT_EQ(testing::internal::GetCapturedStderr(),
            "tarsel: Starting SPICE3 job, input file gct1.spi.\n");
  EXPECT_EQ(readfile("gct1.out").find("CPU"), std::string::npos);
  EXPECT_NE(readfile("gct1.msg").find("Error"), std::string::npos);
}

}  // namespace

// The DC sweep reader: the four simulators' table grammars, abort words and
// markers, the piece rule, the stored values, the point-count check against
// the typical run and the clamp copies.
#include <string>
#include <vector>

#include "exec/job_state.h"
#include "base/settings.h"
#include "ibis/model.h"
#include "test_model.h"
#include "results/model_state.h"
#include "results/output_reader.h"
#include "results/readers.h"
#include "output_reader_fixtures.h"
#include "test_support.h"

using namespace tarsel;

namespace {

// Feeds printed simulator listings to the DC sweep reader and checks the abort flag, the text on
// stderr and the points stored in testmodel. A test builds a listing, read() writes it as
// gct1.out, picks the simulator in decksettings and calls getspicedata, whose results land in
// testmodel.dc. The typical run comes first where corners are compared, since its point count is
// what the others are held to. State in testmodel and files on disk outlive a single read, so
// tests that loop over cases clear what could leak. The last test calls the lower-level readers
// directly.
class DcReader : public TempDirTest {
 protected:
  void SetUp() override {
    TempDirTest::SetUp();
    power_.vpwr_typ = 5.0f;
    // The model keeps a pointer into this fixture object, so it is good only while the current
    // test runs; SetUp sets it anew for the next one.
    testmodel.reads.power_pin = &power_;
  }
  // Runs the reader on out (and msg, when given) and returns its stderr.
  std::string read(int version, const std::string& out, const char* msg, int& aborted,
                   corner c = corner::typ, bool first_run = true, bool from_supply = false,
                   clamp_copy keep = clamp_copy::none) {
    // The reader takes its table grammar from this setting and not from an argument, so it must be
    // set before getspicedata is called.
    decksettings.spice = static_cast<simulator>(version);
    writefile("gct1.out", out);
    // With no msg given, a gct1.msg from an earlier call stays on disk and would be read again;
    // callers that loop remove it first.
    if (msg) writefile("gct1.msg", msg);
    aborted = 0;
    testing::internal::CaptureStderr();
    // The supply passed here, 5.0, equals vpwr_typ from SetUp; the expected values of
    // supply-relative sweeps are worked out from it.
    getspicedata(job_, aborted, c, first_run, from_supply, from_supply ? 5.0 : 0.0, keep,
                 testmodel.dc, testmodel.reads);
    return testing::internal::GetCapturedStderr();
  }
  pin_entry power_;
  const job_files job_ = jobfiles("gct1");
};

// Stands first in the stderr of an aborted job; anything about the cause follows it.
constexpr char kAbortedLine[] = "tarsel: SPICE job gct1.spi aborted. Output in gct1.out.\n";

// The edit is a plain function pointer, so only lambdas without captures fit; nullptr leaves the
// default three-row listing as it is.
listing with(int version, void (*edit)(listing&)) {
  listing l;
  l.version = version;
  if (edit) edit(l);
  return l;
}

TEST_F(DcReader, GrammarsAbortWordsAndMarkers) {
  struct row {
    const char* name;
    listing l;
    const char* msg;  // message file contents, nullptr: no file
    int aborted;
    int points;  // points stored by the (typical) run
  };
  // Points read before a failure stay stored: "2.0" put in as the third row leaves 2, a nan in the
  // second row leaves 1. An abort word ahead of the table leaves 0, and so does one in the SPICE3
  // or HSPICE message file, even when the output is complete. The grammars differ on odd lines:
  // SPICE2 fails on a row with one number, while SPICE3 passes over a row that is no point.
  const std::vector<row> cases = {
      {"SPICE2 clean table", with(kSpice2, nullptr), nullptr, 0, 3},
      {"SPICE2 ABORT before the table",
       with(kSpice2, [](listing& l) { l.before = " *ERROR*: JOB ABORTED\n"; }), nullptr, 1, 0},
      {"SPICE2 ABORT after the table",
       with(kSpice2, [](listing& l) { l.after = " TIMESTEP TOO SMALL; ABORTED\n"; }), nullptr, 1, 3},
      {"SPICE2 lower-case abort anywhere is no abort",
       with(kSpice2, [](listing& l) { l.before = " abort\n"; l.after = " abort\n"; }), nullptr, 0, 3},
      {"SPICE2 without an X line", with(kSpice2, [](listing& l) { l.marker = false; }), nullptr, 1, 0},
      {"SPICE2 table cut off before Y", with(kSpice2, [](listing& l) { l.closed = false; }), nullptr,
       1, 3},
      {"SPICE2 line with one number keeps the points before it",
       with(kSpice2, [](listing& l) { l.rows.insert(l.rows.begin() + 2, "2.0"); }), nullptr, 1, 2},
      {"SPICE2 nan current",
       with(kSpice2, [](listing& l) { l.rows[1] = "0.0 nan"; }), nullptr, 1, 1},
      {"SPICE2 current overflowing to inf",
       with(kSpice2, [](listing& l) { l.rows[2] = "1.0 1e400"; }), nullptr, 1, 2},
      {"SPICE3 clean table", with(kSpice3, nullptr), nullptr, 0, 3},
      {"SPICE3 message file without failure", with(kSpice3, nullptr), "Note: ok\n", 0, 3},
      {"SPICE3 aborted in the message file, output complete", with(kSpice3, nullptr),
       "Warning\nsimulation aborted\n", 1, 0},
      {"SPICE3 aborted in the output before Index",
       with(kSpice3, [](listing& l) { l.before = "doAnalyses: TRAN:  Timestep too small; aborted\n"; }),
       nullptr, 1, 0},
      {"SPICE3 without an Index line", with(kSpice3, [](listing& l) { l.marker = false; }), nullptr, 1, 0},
      {"SPICE3 table cut off before CPU", with(kSpice3, [](listing& l) { l.closed = false; }), nullptr,
       1, 3},
      {"SPICE3 lines that are no points are passed over",
       with(kSpice3, [](listing& l) { l.rows.insert(l.rows.begin() + 1, "garbage here"); }), nullptr,
       0, 3},
      {"SPICE3 nan current",
       with(kSpice3, [](listing& l) { l.rows[2] = "1.0 -nan"; }), nullptr, 1, 2},
      {"SPICE3 aborted after the CPU line is not read",
       with(kSpice3, [](listing& l) { l.after = "aborted\n"; }), nullptr, 0, 3},
      {"PSPICE clean table", with(kPspice, nullptr), nullptr, 0, 3},
      {"PSPICE ERROR before the marker",
       with(kPspice, [](listing& l) { l.before = "ERROR -- Node OUT is floating\n"; }), nullptr, 1, 0},
      {"PSPICE ABORT before the marker",
       with(kPspice, [](listing& l) { l.before = " JOB ABORTED\n"; }), nullptr, 1, 0},
      {"PSPICE ERROR after the table does not abort",
       with(kPspice, [](listing& l) { l.after = "ERROR -- late\n"; }), nullptr, 0, 3},
      {"PSPICE ABORT after the table",
       with(kPspice, [](listing& l) { l.after = " JOB ABORTED\n"; }), nullptr, 1, 3},
      {"PSPICE ABORT on the line that ends the table is not in the tail",
       with(kPspice, [](listing& l) { l.rows.push_back("**** JOB ABORTED"); }), nullptr, 0, 3},
      {"PSPICE last point line is the last line",
       with(kPspice, [](listing& l) { l.closed = false; }), nullptr, 1, 3},
      {"PSPICE without DC TRANSFER", with(kPspice, [](listing& l) { l.marker = false; }), nullptr, 1, 0},
      {"PSPICE marker but no number line",
       with(kPspice, [](listing& l) { l.rows.clear(); }), nullptr, 1, 0},
      {"PSPICE inf voltage", with(kPspice, [](listing& l) { l.rows[0] = "inf 1.0"; }), nullptr, 1, 0},
      {"PSPICE lower-case abort after the table",
       with(kPspice, [](listing& l) { l.after = " abort\n"; }), nullptr, 0, 3},
      {"HSPICE clean table", with(kHspice, nullptr), nullptr, 0, 3},
      {"HSPICE aborted in the message file", with(kHspice, nullptr), "**error** job aborted\n", 1, 0},
      {"HSPICE aborted in the output",
       with(kHspice, [](listing& l) { l.before = " ***** job aborted\n"; }), nullptr, 1, 0},
      {"HSPICE without the job line", with(kHspice, [](listing& l) { l.closed = false; }), nullptr, 1, 3},
      {"HSPICE without transfer", with(kHspice, [](listing& l) { l.marker = false; }), nullptr, 1, 0},
      {"HSPICE aborted after the job line is not read",
       with(kHspice, [](listing& l) { l.after = " aborted\n"; }), nullptr, 0, 3},
  };
  for (const row& c : cases) {
    SCOPED_TRACE(c.name);
    resetstate();
    // A case with nullptr must find no message file. Left in place, the "simulation aborted" text
    // of one SPICE3 case would also fail the clean SPICE3 cases after it.
    std::remove("gct1.msg");
    int aborted;
    const std::string err = read(c.l.version, printed(c.l), c.msg, aborted);
    EXPECT_EQ(aborted, c.aborted);
    // Checked for aborted cases too, since a failed job may still have stored points. Below, an
    // aborted case needs only to begin with the aborted line, while a good one must print nothing
    // at all.
    EXPECT_EQ(testmodel.dc.sweep_points, c.points);
    // The simulator's own error lines follow (see SimulatorLines below).
    if (c.aborted) EXPECT_EQ(err.rfind(kAbortedLine, 0), 0u) << err;
    else EXPECT_EQ(err, "");
  }
}

// An aborted job shows the simulator's own words: the first two distinct
// lines of its message file that tell of an error (else of its printed
// output), error words before mere failure words, each text once per model.
TEST_F(DcReader, SimulatorLinesOfAnAbortedJob) {
  // Covers ranking, repeats and the limit of two at once. The Error line is shown first although
  // it comes fourth, the doubled Warning counts once and takes the second place, and the closing
  // "aborted" line is left out because two are already shown.
  const std::string vsrc =
      "Warning: singular matrix:  check node vsup#branch\n"
      "Warning: singular matrix:  check node vsup#branch\n"
      "Note: Starting dynamic gmin stepping\n"
      "Error: Transient op failed, timestep too small\n"
      "run simulation(s) aborted\n";
  struct job {
    int version;
    std::string out, msg;  // msg "" : no message file
    std::string shown;     // what follows the aborted line
  };
  // 8000 bytes of progress before the cause, all on one newline-ended line.
  std::string progress;
  while (progress.size() < 8000) progress += " Reference value :  5.14749e-09\r";
  // Without its Index line this output aborts whatever the message file says, so a run can have an
  // empty message file and still test what is shown for a failed job.
  listing broken = with(kSpice3, [](listing& l) { l.marker = false; });
  // The two lines differ only in their leading blanks; they must count as one text, so just one
  // line is expected.
  listing pspice = with(kPspice, [](listing& l) {
    l.before = "ERROR -- Node OUT is floating\n   ERROR -- Node OUT is floating\n";
  });
  // The jobs of one entry are read in turn within one model. The first entry reads the same
  // failing job twice and expects nothing after the aborted line the second time.
  const std::vector<std::pair<const char*, std::vector<job>>> runs = {
      {"error line first, then the failure line; repeats in one model are quiet",
       {{kSpice3, printed(broken), vsrc,
         "tarsel: gct1.msg: Error: Transient op failed, timestep too small\n"
         "tarsel: gct1.msg: Warning: singular matrix:  check node vsup#branch\n"},
        {kSpice3, printed(broken), vsrc, ""}}},
      {"ngspice's progress lines joined by carriage returns, its cause after them",
       {{kSpice3, printed(broken),
         progress + "doAnalyses: TRAN:  Timestep too small; time = 5.14749e-09, timestep = 1.25e-23\n"
             "\n\nrun simulation(s) aborted\n",
         "tarsel: gct1.msg: doAnalyses: TRAN:  Timestep too small; time = 5.14749e-09, "
         "timestep = 1.25e-23\n"
         "tarsel: gct1.msg: run simulation(s) aborted\n"}}},
      {"the spice3 command without ngspice",
       {{kSpice3, "", "spice3: ngspice is not installed (as root: apt-get install ngspice)\n",
         "tarsel: gct1.msg: spice3: ngspice is not installed (as root: apt-get install "
         "ngspice)\n"}}},
      {"no word in the message file: the printed output's", 
       {{kHspice, " ***** job aborted\n", "note only\n", "tarsel: gct1.out: ***** job aborted\n"}}},
      {"a simulator without a message file, blanks around the text",
       {{kPspice, printed(pspice), "", "tarsel: gct1.out: ERROR -- Node OUT is floating\n"}}},
      {"nothing that tells of an error", {{kSpice3, printed(broken), "", ""}}},
  };
  for (const auto& [name, jobs] : runs) {
    SCOPED_TRACE(name);
    // Done once per entry and not per job: the memory of texts already shown has to carry over
    // from one job to the next for the repeat to stay quiet.
    resetstate();
    for (const job& j : jobs) {
      std::remove("gct1.msg");
      int aborted;
      const std::string err = read(j.version, j.out, j.msg.empty() ? nullptr : j.msg.c_str(),
                                   aborted);
      EXPECT_EQ(aborted, 1);
      // Compares the whole of stderr, so an extra or misordered line fails as well as a missing
      // one.
      EXPECT_EQ(err, kAbortedLine + j.shown);
    }
  }
  // The next model shows them again.
  testmodel.reads = model_state{};
  int aborted;
  EXPECT_NE(read(kSpice3, printed(broken), vsrc.c_str(), aborted).find("gct1.msg: Error: Transient"),
            std::string::npos);
}

TEST_F(DcReader, StoresReversedCurrentsAndVoltages) {
  int aborted;
  listing l;
  // Current signs are mixed so that a plain sign reversal can be told from taking the magnitude:
  // 1.5e-3 must become -1.5e-3, and -2.0e-3 must become 2.0e-3.
  l.rows = {"-5.0 1.5e-3", "0.0 -2.0e-3"};
  read(kSpice2, printed(l), nullptr, aborted, corner::typ, true, false);
  ASSERT_EQ(aborted, 0);
  // Row 0 of the buffer holds the swept voltage and row 1 the typical current; the minimum and
  // maximum currents go to rows 2 and 3.
  EXPECT_EQ(testmodel.dc.sweep_data.get(0, 0), -5.0);
  EXPECT_EQ(testmodel.dc.sweep_data.get(1, 0), -1.5e-3);
  EXPECT_EQ(testmodel.dc.sweep_data.get(1, 1), 2.0e-3);

  // Pullup and POWER clamp sweeps are recorded against the typical supply.
  read(kSpice2, printed(l), nullptr, aborted, corner::typ, true, true);
  // The stored voltage is the supply minus the printed one: 5.0 - (-5.0) = 10.0, and 5.0 - 0.0 =
  // 5.0 for the second point.
  EXPECT_EQ(testmodel.dc.sweep_data.get(0, 0), 10.0);
  EXPECT_EQ(testmodel.dc.sweep_data.get(0, 1), 5.0);
}

TEST_F(DcReader, RealNgspiceTableWithPageBreaks) {
  // ngspice -b output of a 101-point sweep, paged after 55 rows with a form
  // feed, the head again and its rules; SPICE3 closes it with the CPU line.
  const std::string real = readfile(TARSEL_TEST_DIR "/results/fixtures/ngspice_dc.out");
  // Guards the fixture itself: without a form feed followed by a repeated head, the test would
  // pass without ever crossing a page break.
  ASSERT_NE(real.find("\f\nIndex"), std::string::npos);
  int aborted;
  read(kSpice3, real + "CPU time since last call: 0.010 seconds.\n", nullptr, aborted);
  EXPECT_EQ(aborted, 0);
  ASSERT_EQ(testmodel.dc.sweep_points, 101);
  // Index 54 is the last of the 55 rows on the first page. The sweep rises by 0.1 V a point, so 46
  // points later, at index 100, it stands at 5.0. A head taken for a point, or a row lost at the
  // break, would shift these.
  EXPECT_EQ(testmodel.dc.sweep_data.get(0, 54), 4.0e-1);
  EXPECT_EQ(testmodel.dc.sweep_data.get(1, 55), 5.0e-4);  // first row after the break
  EXPECT_EQ(testmodel.dc.sweep_data.get(0, 100), 5.0);

  // As ngspice leaves it, without the CPU line, the table counts as cut off.
  read(kSpice3, real, nullptr, aborted);
  EXPECT_EQ(aborted, 1);
}

TEST_F(DcReader, LongLinesArriveInPieces) {
  // A piece holds 89 characters. After 87 blanks only "AB" still fits, so neither piece contains
  // the word; after 89 blanks the second piece starts with the whole of "ABORT".
  const std::string pad87(87, ' '), pad89(89, ' ');
  struct row {
    const char* name;
    int version;
    listing l;
    int aborted;
    int points;
  };
  std::vector<row> cases;
  {
    listing l;
    l.after = pad87 + "ABORT\n";  // "AB" ends the first piece, "ORT" begins the next
    cases.push_back({"SPICE2 ABORT split across two pieces", kSpice2, l, 0, 3});
    l.after = pad89 + "ABORT\n";
    cases.push_back({"SPICE2 ABORT whole in the second piece", kSpice2, l, 1, 3});
  }
  {
    listing l;
    std::string first = l.rows[1];
    // Pads the row to 88 characters, leaving one for the character that precedes it in the printed
    // line, so that "Y" opens the second piece. The first piece still counts as a point, which
    // gives 2 with the row before it, and the "Y" closes the table normally.
    l.rows[1] = first + std::string(89 - 1 - first.size(), ' ') + "Y continued";
    cases.push_back({"SPICE2 second piece beginning with Y ends the table", kSpice2, l, 0, 2});
  }
  {
    listing l;
    l.version = kPspice;
    // Leaves out the usual marker so that the one in l.before is the only one the reader can find.
    l.marker = false;
    l.before = std::string(85, '*') + " DC TRANSFER CURVES\n";
    cases.push_back({"PSPICE marker split across two pieces", kPspice, l, 1, 0});
    // 70 stars, a blank and the 18 characters of "DC TRANSFER CURVES" make exactly 89, so the
    // marker just fits. With 85 stars the piece ended after "DC ".
    l.before = std::string(70, '*') + " DC TRANSFER CURVES\n";
    cases.push_back({"PSPICE marker inside the first piece", kPspice, l, 0, 3});
  }
  for (const row& c : cases) {
    SCOPED_TRACE(c.name);
    int aborted;
    // Nothing is reset between these cases: the split PSPICE marker expects 0 points right after a
    // case that stored 2, so the reader has to clear the count itself.
    read(c.version, printed(c.l), nullptr, aborted);
    EXPECT_EQ(aborted, c.aborted);
    EXPECT_EQ(testmodel.dc.sweep_points, c.points);
  }
}

TEST_F(DcReader, MissingOutputFile) {
  for (int version : {kSpice2, kSpice3, kPspice, kHspice}) {
    SCOPED_TRACE(version);
    decksettings.spice = static_cast<simulator>(version);
    // A message file without failure words leaves the missing output as the only reason to abort.
    // The test calls getspicedata itself because read() would create gct1.out.
    writefile("gct1.msg", "no failure here\n");
    int aborted = 0;
    testing::internal::CaptureStderr();
    getspicedata(job_, aborted, corner::typ, true, false, 0.0, clamp_copy::gnd_clamp, testmodel.dc, testmodel.reads);
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              std::string("tarsel: unable to open spice deck output file gct1.out\n") + kAbortedLine);
    EXPECT_EQ(aborted, 1);
    // A clamp copy was asked for, but a failed run must not save one.
    EXPECT_EQ(testmodel.dc.gnd_clamp_points, 0);
  }
}

TEST_F(DcReader, CountMismatchAndClampCopies) {
  int aborted;
  listing typ;
  typ.version = kSpice3;
  // This typical run sets the count of 3 that the later corners are compared with, and fills the
  // ground clamp copy that they must leave intact.
  read(kSpice3, printed(typ), nullptr, aborted, corner::typ, true, false, clamp_copy::gnd_clamp);
  ASSERT_EQ(aborted, 0);
  EXPECT_EQ(testmodel.dc.gnd_clamp_points, 3);
  EXPECT_EQ(testmodel.dc.gnd_clamp_data.get(0, 2), 1.0);
  EXPECT_EQ(testmodel.dc.gnd_clamp_data.get(1, 2), 2.5e-3);

  listing min = typ;  // the minimum run prints one point more
  // A fourth point against the typical three. The count check makes the job aborted after the
  // points are stored, which is why index 3 can be read back below.
  min.rows.push_back("2.0 -4.0e-3");
  const std::string err = read(kSpice3, printed(min), nullptr, aborted, corner::min, false, false, clamp_copy::gnd_clamp);
  EXPECT_EQ(err,
            "tarsel: SPICE job gct1.spi has different number of output points than the \n"
            "tarsel: corresponding TYP simulation.  Considered aborted but may have worked...\n"
            "tarsel: See output file gct1.out for more information.\n");
  EXPECT_EQ(aborted, 1);
  EXPECT_EQ(testmodel.dc.sweep_data.get(2, 3), 4.0e-3);  // stored all the same
  EXPECT_EQ(testmodel.dc.gnd_clamp_data.get(2, 0), 0.0);  // but not saved
  EXPECT_EQ(testmodel.dc.gnd_clamp_points, 3);

  // A maximum run that matches is saved into its row; row 0 stays the typical one.
  listing max = typ;
  // Voltages of 9.0 occur nowhere in the typical run, so if this run overwrote the shared voltage
  // row, the check for 1.0 at index 2 would show it.
  max.rows = {"9.0 -1.0e-3", "9.0 -2.0e-3", "9.0 -3.0e-3"};
  read(kSpice3, printed(max), nullptr, aborted, corner::max, false, false, clamp_copy::gnd_clamp);
  EXPECT_EQ(aborted, 0);
  EXPECT_EQ(testmodel.dc.gnd_clamp_data.get(3, 2), 3.0e-3);
  EXPECT_EQ(testmodel.dc.gnd_clamp_data.get(0, 2), 1.0);

  // A POWER clamp sweep goes to its own buffer, relative to the supply.
  read(kHspice, printed(with(kHspice, nullptr)), nullptr, aborted, corner::typ, true, true, clamp_copy::power_clamp);
  EXPECT_EQ(testmodel.dc.power_clamp_points, 3);
  // The first printed voltage is -1.0, so relative to the supply it is 5.0 - (-1.0) = 6.0. The
  // ground clamp copy still holds the plain -1.0.
  EXPECT_EQ(testmodel.dc.power_clamp_data.get(0, 0), 6.0);
  EXPECT_EQ(testmodel.dc.gnd_clamp_data.get(0, 0), -1.0);
}

TEST_F(DcReader, KeepsEveryPointOfALongSweep) {
  listing l;
  l.version = kSpice3;
  l.rows.clear();
  // Point 399 is printed as 39.9 V and 0.399 A. It must come back as -0.399 A and, relative to the
  // supply, 5.0 - 39.9 V, in the clamp copy as well as in the sweep's current row.
  for (int i = 0; i < 400; ++i) l.rows.push_back(pointrow(i * 0.1, i * 1e-3));
  int aborted;
  read(kSpice3, printed(l), nullptr, aborted, corner::typ, true, true, clamp_copy::power_clamp);
  EXPECT_EQ(aborted, 0);
  EXPECT_EQ(testmodel.dc.sweep_points, 400);
  EXPECT_DOUBLE_EQ(testmodel.dc.sweep_data.get(1, 399), -0.399);
  EXPECT_DOUBLE_EQ(testmodel.dc.power_clamp_data.get(0, 399), 5.0 - 39.9);
}

}  // namespace

// A value beyond the reader's limit, more points than the sweep gives, or a
// waveform whose time goes backwards fails the job with a message naming
// the fault; no point after it is handed on. readdcsweep returns what it
// read and writes no model's results.
TEST_F(DcReader, ReaderLimitsFailTheJob) {
  const std::string count =
      "tarsel: SPICE job gct1.spi printed more than the 2 points its sweep can give; the job is "
      "read as failed.\n";
  // Points are numbered from 1 in these messages, and the same text serves for a current and for a
  // swept voltage beyond the limit.
  const std::string beyond =
      "tarsel: SPICE job gct1.spi printed 2e+06 at point 2, beyond the reader's limit of 1e+06; "
      "the job is read as failed.\n";
  const std::string backwards =
      "tarsel: SPICE job gct1.spi printed time 0 s after 1e-09 s at point 3: the time goes "
      "backwards; the job is read as failed.\n";
  struct row {
    const char* name;
    bool transient;
    std::vector<std::string> rows;
    // Zero means no limit on the number of points; the cases that test values or times use it so
    // that the count cannot fail them first.
    std::size_t max_points;
    bool aborted;
    std::size_t points;  // handed on
    std::string err;
  };
  // The limits themselves are allowed: 2 points of 2, a current of -1e6 and a repeated time all
  // pass. Reading stops for good at the first fault: after time 0 follows 1e-9, the later point at
  // 2e-9 is not handed on although it lies beyond both, which leaves 2.
  const std::vector<row> cases = {
      {"as many points as the sweep gives", false, {"0 1e-3", "1 2e-3"}, 2, false, 2, ""},
      {"one point more", false, {"0 1e-3", "1 2e-3", "2 3e-3"}, 2, true, 2, count},
      {"a current at the limit", false, {"0 1e-3", "1 -1e6"}, 0, false, 2, ""},
      {"a current beyond it", false, {"0 1e-3", "1 2e6", "2 1e-3"}, 0, true, 1, beyond},
      {"a swept voltage beyond it", false, {"0 1e-3", "2e6 1e-3"}, 0, true, 1, beyond},
      {"a repeated time", true, {"0 0.0", "1e-9 1.0", "1e-9 2.0"}, 0, false, 3, ""},
      {"a time going backwards", true, {"0 0.0", "1e-9 1.0", "0 2.0", "2e-9 3.0"}, 0, true, 2,
       backwards},
  };
  // Set once for all cases, as these readers too go by the setting; the listings below keep their
  // default SPICE2 form.
  decksettings.spice = static_cast<simulator>(kSpice2);
  for (const row& c : cases) {
    SCOPED_TRACE(c.name);
    listing l;
    l.transient = c.transient;
    l.rows = c.rows;
    writefile("gct1.out", printed(l));
    std::size_t points = 0;
    testing::internal::CaptureStderr();
    int aborted = 0;
    if (c.transient) {
      // The waveform reader hands over its points one by one through the callback, so counting the
      // calls shows how many got out before the fault. The DC reader returns its points together
      // with the abort flag.
      aborted = readjoboutput(job_, table_kind::waveform, [&](double, double) { ++points; });
    } else {
      const dc_read r = readdcsweep(job_, c.max_points);
      aborted = r.aborted;
      points = r.points.size();
    }
    // Only the message naming the fault is expected here; the general aborted line does not come
    // from these two functions.
    EXPECT_EQ(testing::internal::GetCapturedStderr(), c.err);
    EXPECT_EQ(aborted != 0, c.aborted);
    EXPECT_EQ(points, c.points);
    EXPECT_EQ(testmodel.dc.sweep_points, 0);
  }
}

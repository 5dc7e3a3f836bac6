// The deck header reader and the IBIS file header it writes.
#include <cstring>
#include <string>

#include "base/fatal.h"
#include "deck/deck_header.h"
#include "deck/ibis_header.h"
#include "test_support.h"

using namespace tarsel;

namespace {

// The bar is 81 characters long: "|", 79 stars and the newline. The tests place it around banner
// titles, so a title that is padded or cut wrongly fails the search.
const std::string kBar = "|" + std::string(79, '*') + "\n";

// Expected when the header texts carry no Package section; BannerCentring looks for it between the
// manufacturer line and the pin table.
const std::string kDefaultPackage =
    "[Package]\n"
    "| These are default values which must be edited by the user for now....\n"
    "| variable            typ              min              max\n"
    "R_pkg                 0.0m             0.0m             0.0m\n"
    "L_pkg                 0.0nH            0.0nH            0.0nH\n"
    "C_pkg                 0.0pF            0.0pF            0.0pF\n";

// The four positional lines of a CMOS deck for device D.
const std::string kTop = "*Maker\n*D\n*\n*CMOS\n";
// The reader stops at this line, so a deck without it ends the run. It is written to the IBIS text
// without the leading marker character.
const std::string kPinLine = "*[Pin] signal_name model_name R_pin L_pin C_pin\n";

// One run's results, gathered so that a test can compare them after the streams are closed. After
// a fatal stop, tech keeps its initial value, because it is copied after addheader returns.
struct header_run {
  technology tech = technology::unknown;  // what addheader set
  bool fatal = false;  // addheader ended the run
  std::string out;   // IBIS text, [Date] line masked
  std::string err;   // standard error
  std::string rest;  // what the reader left unread
  std::string date;  // the [Date] text
};

// The [Date] line's text after the tabs, replaced by "-".
std::string maskdate(std::string s, std::string* date = nullptr) {
  // The leading newline ties the match to the start of a line. The pattern is 9 characters long
  // (newline, six for "[Date]", two tabs), so adding 9 lands on the first character of the date.
  std::size_t at = s.find("\n[Date]\t\t");
  // A run that stopped before writing has no [Date] line; its text comes back unchanged and *date
  // is left alone.
  if (at == std::string::npos) return s;
  at += 9;
  std::size_t end = s.find('\n', at);
  // The date must be copied out before replace() overwrites it.
  if (date) *date = s.substr(at, end - at);
  return s.replace(at, end - at, "-");
}

// Runs addheader on deck; the output file name is out_name.
header_run runheader(const std::string& deck, const char* out_name = "out.ibs") {
  header_run r;
  // The reader needs a FILE*, so the deck goes through a temporary file that disappears when
  // closed. The rewind is needed both to read from the start and to switch the stream from writing
  // to reading.
  FILE* in = std::tmpfile();
  std::fputs(deck.c_str(), in);
  std::rewind(in);
  ::testing::internal::CaptureStderr();
  // The fatal_error is caught inside the callback, so capture still returns normally with whatever
  // was written before the stop, and the standard error capture started above is always ended.
  r.out = capture([&](FILE* out) {
    try {
      addheader(in, out, out_name);
      r.tech = decksettings.tech;
    } catch (const fatal_error&) {
      r.fatal = true;
    }
  });
  r.out = maskdate(r.out, &r.date);
  r.err = ::testing::internal::GetCapturedStderr();
  // An int, so that EOF stays distinct from a byte of value 255.
  int c;
  while ((c = std::fgetc(in)) != EOF) r.rest.push_back(static_cast<char>(c));
  std::fclose(in);
  return r;
}

// The header reader stores its choices in the global decksettings, which outlive a test. Resetting
// on both sides keeps one test's settings out of the next; table tests that check settings also
// reset between rows.
class DeckHeader : public ::testing::Test {
 protected:
  void SetUp() override { resetstate(); }
  void TearDown() override { resetstate(); }
};

}  // namespace

// The first four lines are taken by position, so the [Pin] in line three does not end the header.
// A text section runs until the next keyword line, which is why "1 VDD POWER" and ".END" count as
// notes. Output order is fixed and does not follow the deck: revision, source, notes, disclaimer,
// then the component part. Of two [File Rev] lines the later wins (1.2 over 0.9), while both notes
// are kept in deck order.
TEST_F(DeckHeader, EverySectionKindInOddOrder) {
  const std::string deck =
      "*Odd Order Inc.\n"
      "*  ODD1\n"
      "*line three is never searched: [Pin]\n"
      "*CMOS\n"
      "*no keyword here: ignored\n"
      "*[Disclaimer] Use at your own risk.\n"
      "*disclaimer line 2\n"
      "*[Package]\n"
      "*R_pkg 1m 1m 1m\n"
      "*[Notes] first note\n"
      "*1 VDD POWER\n"
      "*.END\n"
      "*[Iterate] ends the notes\n"
      "*[File Rev] 0.9\n"
      "*[Source] lab bench\n"
      "*source line 2\n"
      "*[Clamp_Tolerance] 2.5e-9\n"
      "*[Notes] second note\n"
      "*[File Rev]\t 1.2\n"
      "*[Spice] HSPICE\n" +
      kPinLine + "*1 after pin\n";
  header_run r = runheader(deck);
  EXPECT_EQ(r.tech, technology::cmos);
  // The device name keeps its two leading blanks, and they count in the centring. The first title
  // is 38 characters with its newline, so its pad is (79 - 38) / 2 = 20; the COMPONENT title is
  // 18, giving 30.
  EXPECT_EQ(r.out,
            kBar + "|" + std::string(20, ' ') + "* out.ibs * IBIS 1.1 Model for   ODD1\n" +
                kBar + "|\n"
                "[IBIS Ver]\t1.1\n"
                "[Comment char]\t|_char\n"
                "[File name]\tout.ibs\n"
                "[Date]\t\t-\n"
                "[File Rev]\t1.2\n"
                "[Source] tarsel Version 1.0 SPICE to IBIS converter\n"
                "         lab bench\n"
                "source line 2\n"
                "[Notes] first note\n"
                "1 VDD POWER\n"
                ".END\n"
                "[Notes] second note\n"
                "[Disclaimer] Use at your own risk.\n"
                "disclaimer line 2\n"
                "|\n" +
                kBar + "|" + std::string(30, ' ') + "COMPONENT:   ODD1\n" + kBar +
                "|\n"
                "[Component]\t  ODD1\n"
                "[Manufacturer]\tOdd Order Inc.\n"
                "[Package]\n"
                "R_pkg 1m 1m 1m\n"
                "|\n" +
                kBar + "|\n" + "[Pin] signal_name model_name R_pin L_pin C_pin\n");
  EXPECT_EQ(r.err, "tarsel: Specified simulator: PSPICE.\n");
  // The reader must consume exactly up to and including the [Pin] line, since the pin rows that
  // follow are left on the same stream.
  EXPECT_EQ(r.rest, "*1 after pin\n");
  EXPECT_EQ(decksettings.spice, simulator::pspice);
  EXPECT_EQ(decksettings.iterate, 1);
  EXPECT_DOUBLE_EQ(decksettings.clamp_tolerance, 2.5e-9);
}

TEST_F(DeckHeader, DateLineInCalendarForm) {
  // "Tue Dec 22 03:48:02 2026": letters, digits and blanks in fixed places.
  const std::string date = runheader(kTop + kPinLine).date;
  // Each shape character names a class for the date character at the same place; blanks and colons
  // stand for themselves.
  const std::string shape = "Aaa Aaa 09 99:99:99 9999";
  // An ASSERT, because the loop below indexes date by the shape's length; a missing [Date] line
  // gives an empty date and stops here.
  ASSERT_EQ(date.size(), shape.size()) << date;
  for (std::size_t i = 0; i < shape.size(); ++i) {
    SCOPED_TRACE(i);
    char c = date[i];
    switch (shape[i]) {
      case 'A': EXPECT_TRUE(c >= 'A' && c <= 'Z'); break;
      case 'a': EXPECT_TRUE(c >= 'a' && c <= 'z'); break;
      // The tens place of the day is blank for days 1 to 9 and at most 3 otherwise.
      case '0': EXPECT_TRUE(c == ' ' || (c >= '0' && c <= '3')); break;
      case '9': EXPECT_TRUE(c >= '0' && c <= '9'); break;
      default: EXPECT_EQ(c, shape[i]);
    }
  }
}

// The code is the single character after the marker, in either case. In the "*" row that character
// is the newline, which gives unknown just as a blank or an N does. An unknown technology does not
// end the run here.
TEST_F(DeckHeader, TechnologyCodeFromFirstCharacter) {
  struct row {
    const char* line;
    technology tech;
  } rows[] = {
      {"*CMOS\n", technology::cmos},       {"*cmos\n", technology::cmos},
      {"*BIPOLAR\n", technology::bipolar}, {"*b\n", technology::bipolar},
      {"* CMOS\n", technology::unknown},  // the blank is the first character
      {"*NMOS\n", technology::unknown},    {"*\n", technology::unknown},
  };
  for (const auto& r : rows) {
    SCOPED_TRACE(r.line);
    resetstate();
    header_run h = runheader("*Maker\n*D\n*\n" + std::string(r.line) + kPinLine);
    EXPECT_EQ(h.tech, r.tech);
    // The whole header is written whatever the technology.
    EXPECT_NE(h.out.find("[Pin] signal_name"), std::string::npos);
  }
}

// The digits and letters are tried in the order 2, 3, P, H, whatever their place in the line:
// "spice3 then 2" gives 2, and "HSPICE" gives PSPICE although its H comes first. The search covers
// the whole line, marker included, and is case-sensitive, so the small p of "[Spice]" does not
// count.
TEST_F(DeckHeader, SpiceLineChoosesByFirstOfTwoThreePH) {
  struct row {
    const char* line;
    int version;
    const char* message;
  } rows[] = {
      {"*[Spice] 3\n", 3, "tarsel: Specified simulator: Berkeley SPICE 3.\n"},
      {"*[Spice] spice3 then 2\n", 2, "tarsel: Default simulator: Berkeley SPICE 2.\n"},
      {"*[Spice] HSPICE\n", 4, "tarsel: Specified simulator: PSPICE.\n"},  // holds a P
      {"*[Spice] H\n", 5, "tarsel: Specified simulator: HSPICE.\n"},
      {"*[Spice] PSpice\n", 4, "tarsel: Specified simulator: PSPICE.\n"},
      {"2[Spice] H\n", 2, "tarsel: Default simulator: Berkeley SPICE 2.\n"},  // in the marker
      {"*[Spice] [File Rev] 3\n", 3, "tarsel: Specified simulator: Berkeley SPICE 3.\n"},
  };
  for (const auto& r : rows) {
    SCOPED_TRACE(r.line);
    resetstate();
    header_run h = runheader(kTop + r.line + kPinLine);
    EXPECT_EQ(h.tech, technology::cmos);
    // The rows hold the enumerators' numbers: 2 and 3 for the Berkeley versions, 4 for PSPICE, 5
    // for HSPICE.
    EXPECT_EQ(static_cast<int>(decksettings.spice), r.version);
    EXPECT_EQ(h.err, r.message);
    // In the row with both keywords, [Spice] takes the line, so the revision stays at its default
    // 0.0 and does not become 3.
    EXPECT_NE(h.out.find("[File Rev]\t0.0\n"), std::string::npos);  // a simulator line only
  }
}

// Small letters match none of 2, 3, P and H. The output is empty because the deck's header is read
// to its end before the first line is written.
TEST_F(DeckHeader, IllegalSpiceLineStopsBeforeAnyOutput) {
  header_run h = runheader(kTop + "*[Spice] hspice\n" + kPinLine);
  EXPECT_TRUE(h.fatal);
  EXPECT_EQ(h.out, "");
  EXPECT_EQ(h.err, "tarsel (addheader) Illegal SPICE version specified.\n");
}

// A number directly after the bracket is accepted and text behind it, such as " A", is ignored.
// Without a number the default 1e-6 stays in force and the run goes on.
TEST_F(DeckHeader, ClampToleranceNeedsANumber) {
  struct row {
    const char* line;
    double value;
  } rows[] = {
      {"*[Clamp_Tolerance] 2.5e-9\n", 2.5e-9},
      {"*[Clamp_Tolerance]3E-7 A\n", 3e-7},
      {"*[Clamp_Tolerance] none\n", 1e-6},
      {"*[Clamp_Tolerance]\n", 1e-6},
  };
  for (const auto& r : rows) {
    SCOPED_TRACE(r.line);
    resetstate();
    runheader(kTop + r.line + kPinLine);
    EXPECT_DOUBLE_EQ(decksettings.clamp_tolerance, r.value);
  }
}

// The value must be exactly 2.1 or 3.2 once surrounding blanks, tabs and a carriage return are
// dropped. Longer forms such as 2.10 or 3.2.1 are refused as a whole and not read as a prefix.
TEST_F(DeckHeader, IbisVersionLineOptsInTo21Only) {
  struct row {
    const char* line;
    bool accepted;
    // Rows that give no version expect 2.1; refused rows do not use this field.
    ibis_version version = ibis_version::v2_1;
  } rows[] = {
      {"*[IBIS Ver] 2.1\n", true},
      {"*[IBIS Ver]\t 2.1 \t\r\n", true},
      {"*[IBIS Ver] 3.2\n", true, ibis_version::v3_2},  // a deck with settings
      {"*[IBIS Ver] 3.2.1\n", false},
      {"*[IBIS Ver] 1.1\n", false},  // the default is not asked for
      {"*[IBIS Ver] 2.10\n", false},
      {"*[IBIS Ver] 2.1a\n", false},
      {"*[IBIS Ver] 2.1 and 3.0\n", false},
      {"*[IBIS Ver]\n", false},
  };
  for (const auto& r : rows) {
    SCOPED_TRACE(r.line);
    resetstate();
    header_run h = runheader(kTop + r.line + kPinLine);
    EXPECT_EQ(h.fatal, !r.accepted);
    if (r.accepted) {
      EXPECT_EQ(decksettings.ibis, r.version);
      // The banner keeps its centring: "2.1" and "3.2" are as long as "1.1".
      const std::string v = r.version == ibis_version::v3_2 ? "3.2" : "2.1";
      // With "out.ibs" and device "D" the title is 33 characters including the newline, so the pad
      // is (79 - 33) / 2 = 23. The same version text has to appear in the banner and on the [IBIS
      // Ver] line.
      EXPECT_NE(h.out.find("|" + std::string(23, ' ') + "* out.ibs * IBIS " + v +
                           " Model for D\n" + kBar + "|\n[IBIS Ver]\t" + v + "\n[Comment char]"),
                std::string::npos)
          << h.out;
    } else {
      EXPECT_EQ(h.out, "");
      // The offending line is echoed with its own newline, so nothing is appended after r.line.
      EXPECT_EQ(h.err, std::string("tarsel: (addheader) The [IBIS Ver] line must say 2.1 or 3.2 "
                                   "(the only versions that can be chosen). Problem line "
                                   "follows:\n") +
                           r.line);
    }
  }
}

// "*more" would be a further notes line if the section were still open; after [IBIS Ver] it
// belongs to no section and is dropped.
TEST_F(DeckHeader, IbisVersionLineEndsATextSection) {
  header_run h = runheader(kTop + "*[Notes] a note\n*[IBIS Ver] 2.1\n*more\n" + kPinLine);
  EXPECT_NE(h.out.find("[Notes] a note\n|\n"), std::string::npos) << h.out;
  EXPECT_EQ(h.out.find("more"), std::string::npos);
  EXPECT_EQ(decksettings.ibis, ibis_version::v2_1);
}

// Version 3.0 would be refused if the line were taken as [IBIS Ver], so a run that completes with
// 1.1 shows that [Notes] claimed it.
TEST_F(DeckHeader, OlderKeywordOnTheLineWinsOverIbisVersion) {
  header_run h = runheader(kTop + "*[Notes] see [IBIS Ver] 3.0\n" + kPinLine);
  EXPECT_FALSE(h.fatal);
  EXPECT_NE(h.out.find("[Notes] see [IBIS Ver] 3.0\n"), std::string::npos) << h.out;
  EXPECT_EQ(decksettings.ibis, ibis_version::v1_1);
}

// The word must be exactly "extract", with blanks, tabs and a carriage return around it allowed. A
// refused line leaves the flag false.
TEST_F(DeckHeader, CcompExtractLine) {
  struct row {
    const char* line;
    bool accepted;
  } rows[] = {
      {"*[C_comp] extract\n", true},
      {"*[C_comp]\textract \t\r\n", true},
      {"*[C_comp] 4.0pF\n", false},  // a value belongs to a pin's **C_comp line
      {"*[C_comp] extracted\n", false},
      {"*[C_comp]\n", false},
  };
  for (const auto& r : rows) {
    SCOPED_TRACE(r.line);
    resetstate();
    header_run h = runheader(kTop + r.line + kPinLine);
    EXPECT_EQ(h.fatal, !r.accepted);
    EXPECT_EQ(decksettings.c_comp_extract, r.accepted);
    if (!r.accepted) {
      EXPECT_EQ(h.err, std::string("tarsel: (addheader) The [C_comp] line must say extract. "
                                   "Problem line follows:\n") + r.line);
    }
  }
  // It ends a text section; without it nothing is measured.
  resetstate();
  header_run h = runheader(kTop + "*[Notes] a note\n*[C_comp] extract\n*more\n" + kPinLine);
  EXPECT_NE(h.out.find("[Notes] a note\n|\n"), std::string::npos) << h.out;
  EXPECT_EQ(h.out.find("more"), std::string::npos);
  EXPECT_TRUE(decksettings.c_comp_extract);
  // There is no resetstate() before this run: the flag is still true from the previous deck, so
  // the false expected next must come from addheader itself.
  runheader(kTop + kPinLine);
  EXPECT_FALSE(decksettings.c_comp_extract);
  // A misspelt keyword is named.
  h = runheader(kTop + "*[C_cmop] extract\n" + kPinLine);
  EXPECT_NE(h.err.find("[C_cmop] is no keyword; did you mean [C_comp]?"), std::string::npos)
      << h.err;
}

// "[Receiver_output] NODE" names one node for every receiver; it ends a
// text section like the other keywords.
TEST_F(DeckHeader, ReceiverOutputLine) {
  // The node name is taken as spelt, without change of case, and must be the one word after the
  // keyword. None or two end the run with the setting still empty.
  const struct {
    const char* line;
    const char* node;  // nullptr: refused
  } rows[] = {
      {"*[Receiver_output] Y\n", "Y"},
      {"*[Receiver_output]\ty_core \r\n", "y_core"},
      {"*[Receiver_output]\n", nullptr},
      {"*[Receiver_output] Y Z\n", nullptr},
  };
  for (const auto& r : rows) {
    SCOPED_TRACE(r.line);
    resetstate();
    header_run h = runheader(kTop + r.line + kPinLine);
    EXPECT_EQ(h.fatal, r.node == nullptr);
    EXPECT_EQ(decksettings.receiver_output, r.node ? r.node : "");
    if (!r.node)
      EXPECT_EQ(h.err, std::string("tarsel: (addheader) The [Receiver_output] line must name "
                                   "one node. Problem line follows:\n") + r.line);
  }
  resetstate();
  header_run h = runheader(kTop + "*[Notes] a note\n*[Receiver_output] Y\n*more\n" + kPinLine);
  // The line is an instruction to the program, so it must not show up in the IBIS text, not even
  // as part of the open notes.
  EXPECT_EQ(h.out.find("Receiver_output"), std::string::npos) << h.out;
  EXPECT_EQ(decksettings.receiver_output, "Y");
}

// "[Pullup_rail] PIN" and the other rail keywords name one pin each for
// every model; they end a text section like the other keywords.
TEST_F(DeckHeader, RailLines) {
  // The keywords fill table_rails in the order pullup, pulldown, GND clamp, POWER clamp. The pin
  // is kept as text, so both a number and a name such as VSSL work.
  const struct {
    const char* line;
    std::size_t table;  // index into table_rails
    const char* pin;    // nullptr: refused
  } rows[] = {
      {"*[Pullup_rail] 6\n", 0, "6"},
      {"*[Pulldown_rail]\tVSSL \r\n", 1, "VSSL"},
      {"*[GND_clamp_rail] 7\n", 2, "7"},
      {"*[POWER_clamp_rail] 9\n", 3, "9"},
      {"*[POWER_clamp_rail]\n", 3, nullptr},
      {"*[Pullup_rail] 6 7\n", 0, nullptr},
  };
  for (const auto& r : rows) {
    SCOPED_TRACE(r.line);
    resetstate();
    header_run h = runheader(kTop + r.line + kPinLine);
    EXPECT_EQ(h.fatal, r.pin == nullptr);
    // All four entries are checked, so a keyword that fills the wrong entry, or more than one, is
    // caught. The condition reads as (k == r.table && r.pin) ? r.pin : "", so a refused row
    // expects four empty entries.
    for (std::size_t k = 0; k < 4; ++k)
      EXPECT_EQ(decksettings.table_rails[k], k == r.table && r.pin ? r.pin : "") << k;
    // The keyword differs from row to row, so the match starts after it.
    if (!r.pin)
      EXPECT_NE(h.err.find(std::string(" line must name one pin. Problem line follows:\n") + r.line),
                std::string::npos)
          << h.err;
  }
  resetstate();
  header_run h = runheader(kTop + "*[Notes] a note\n*[Pullup_rail] 6\n*more\n" + kPinLine);
  EXPECT_EQ(h.out.find("Pullup_rail"), std::string::npos) << h.out;
  EXPECT_EQ(decksettings.table_rails[0], "6");
}

// Leading blanks and tabs are skipped and at most 49 characters are kept: 49 pass whole, while 50
// and 90 are both cut to 49. A line of blanks gives an empty revision, not the default 0.0.
TEST_F(DeckHeader, RevisionLine) {
  const std::string fifty(50, 'r');
  struct row {
    std::string line;
    std::string written;
  } rows[] = {
      {"*[File Rev]\t  2.1\n", "[File Rev]\t2.1\n"},
      {"*[File Rev]   \n", "[File Rev]\t\n"},
      {"*[File Rev] " + fifty.substr(1) + "\n", "[File Rev]\t" + fifty.substr(1) + "\n"},
      {"*[File Rev] " + fifty + "\n", "[File Rev]\t" + fifty.substr(1) + "\n"},
      {"*[File Rev] " + std::string(90, 'r') + "\n", "[File Rev]\t" + fifty.substr(1) + "\n"},
  };
  for (const auto& r : rows) {
    SCOPED_TRACE(r.line);
    header_run h = runheader(kTop + r.line + kPinLine);
    // Matching from the date line to the [Source] line shows that the cut-off part does not spill
    // into a line of its own.
    EXPECT_NE(h.out.find("\n[Date]\t\t-\n" + r.written + "[Source] tarsel"), std::string::npos)
        << h.out;
  }
}

// The limit of 40 excludes the newline, which survives the cut. A leading blank counts: a blank
// plus 40 letters is 41 characters and keeps the blank and 39 letters. Exactly 40 gives no
// warning.
TEST_F(DeckHeader, NamesCutTo40CharactersWithWarning) {
  const std::string forty(40, 'n');
  const std::string warning =
      "tarsel: Truncating to 40 characters! Sorry, see the IBIS\n"
      "tarsel: Version 1.1 spec for details. (Not my idea....) \n";
  struct row {
    std::string manufacturer, device;  // as in the deck, after the marker
    std::string kept_manufacturer, kept_device;
    std::string err;
  } rows[] = {
      {"M\n", forty + "\n", "M\n", forty + "\n", ""},
      {"M\n", forty + "X\n", "M\n", forty + "\n",
       "tarsel: Device name cannot exceed 40 characters.\n" + warning},
      {" " + forty + "\n", "D\n", " " + forty.substr(1) + "\n", "D\n",
       "tarsel: Manufacturer's name cannot exceed 40 characters.\n" + warning},
  };
  for (const auto& r : rows) {
    SCOPED_TRACE(r.manufacturer + r.device);
    header_run h = runheader("*" + r.manufacturer + "*" + r.device + "*\n*CMOS\n" + kPinLine);
    // Name warnings come before the simulator line, which reports Berkeley SPICE 2 when the deck
    // has no [Spice] line.
    EXPECT_EQ(h.err, r.err + "tarsel: Default simulator: Berkeley SPICE 2.\n");
    EXPECT_NE(h.out.find("[Component]\t" + r.kept_device + "[Manufacturer]\t" +
                         r.kept_manufacturer),
              std::string::npos)
        << h.out;
  }
}

// "[Notes] " is 8 characters and 72 of the 100 x's follow, so 80 remain before the newline. The
// other 28 are discarded and do not become a second notes line, since "|" comes next.
TEST_F(DeckHeader, SectionLinesCutTo81Characters) {
  header_run h = runheader(kTop + "*[Notes] " + std::string(100, 'x') + "\n" + kPinLine);
  EXPECT_NE(h.out.find("[Notes] " + std::string(72, 'x') + "\n|\n"), std::string::npos)
      << h.out;
}

// Wherever the input ends, the result is the same single message and no output. The deck with
// "[Spice] 3" also shows that the simulator message is not printed before the [Pin] line has been
// found.
TEST_F(DeckHeader, EndOfInputBeforePinLine) {
  const char* decks[] = {
      "",
      "*Maker\n*D\n",                              // within the positional lines
      "*Maker\n*D\n*\n*CMOS\n",                    // no keyword lines
      "*Maker\n*D\n*\n*CMOS\n*[Notes] a\n*b\n",    // inside a text section
      "*Maker\n*D\n*\n*CMOS\n*[Spice] 3\n*[Pin",   // an unfinished keyword
  };
  for (const char* deck : decks) {
    SCOPED_TRACE(deck);
    header_run h = runheader(deck);
    EXPECT_TRUE(h.fatal);
    EXPECT_EQ(h.err, "tarsel: (addheader) [Pin] statement missing in input file\n");
    EXPECT_EQ(h.out, "");
  }
}

// ---- the writer alone: centring of the two banner titles

TEST(IbisHeader, BannerCentring) {
  // The expected pads equal (79 - L) / 2 rounded down, where L is the title's length with its
  // newline: L1 = 32 gives 23, L2 = 52 gives 13. Once the title leaves no room the pad is 0 and
  // the title is still written in full, as with the 200-character file name.
  struct row {
    std::string file;    // empty: standard output
    std::string device;  // with its newline
    int file_pad, component_pad;
  } rows[] = {
      {"a.ibs", "X\n", 24, 33},                   // L1 = 31, L2 = 13
      {"", "X\n", 23, 33},                   // "stdout": L1 = 32
      {std::string(51, 'f'), "D\n", 1, 33},  // L1 = 77
      {std::string(52, 'f'), "D\n", 0, 33},  // L1 = 78
      {"f", std::string(40, 'd') + "\n", 6, 13},  // L1 = 66, L2 = 52
      {std::string(200, 'f'), "D\n", 0, 33},
  };
  for (const auto& r : rows) {
    const std::string file = r.file.empty() ? "stdout" : r.file;
    SCOPED_TRACE(file + " " + r.device);
    header_texts h;
    h.manufacturer = "M\n";
    h.device = r.device;
    ::testing::internal::CaptureStderr();
    // A null file name stands for standard output and is shown as "stdout" in the banner and on
    // the [File name] line.
    std::string out = capture([&](FILE* o) { ibisheader(o, r.file.empty() ? nullptr : r.file.c_str(), h, "[Pin]\n"); });
    ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(out.substr(0, kBar.size()), kBar);
    // The "|" in front and the "*" behind pin the number of blanks exactly, so a pad off by one
    // fails.
    EXPECT_NE(out.find("\n|" + std::string(r.file_pad, ' ') + "* " + file +
                       " * IBIS 1.1 Model for " + r.device + kBar),
              std::string::npos);
    EXPECT_NE(out.find(kBar + "|" + std::string(r.component_pad, ' ') + "COMPONENT: " +
                       r.device + kBar),
              std::string::npos);
    EXPECT_NE(out.find("\n[File name]\t" + file + "\n"), std::string::npos);
    // No Package section: the default block, then the pin table header.
    EXPECT_NE(out.find("[Manufacturer]\tM\n" + kDefaultPackage + "|\n" + kBar + "|\n[Pin]\n"),
              std::string::npos);
  }
}

// A bracketed word close to a header keyword is told, naming the line; the
// file is written as before, and keywords of other readers pass.
TEST_F(DeckHeader, NearMissKeywordsAreToldWithTheLine) {
  // A near miss is reported but has no effect as a keyword: "[Spcie] 3" still leaves the default
  // simulator. A difference in case or an underscore for a blank is enough to be told, and lines
  // inside a text section are looked at too.
  const std::string warn = "tarsel: warning: (addheader) ";
  struct row {
    const char* line;
    std::string err;  // after the simulator line
  } rows[] = {
      {"*[Spcie] 3\n", warn + "[Spcie] is no keyword; did you mean [Spice]? Line follows:\n"
                              "*[Spcie] 3\n"},
      {"*[iterate]\n", warn + "[iterate] is no keyword; did you mean [Iterate]? Line follows:\n"
                              "*[iterate]\n"},
      {"*[File_Rev] 1.0\n", warn + "[File_Rev] is no keyword; did you mean [File Rev]? Line "
                                   "follows:\n*[File_Rev] 1.0\n"},
      {"*[Notes] n\n*[Pins] in the notes\n",
       warn + "[Pins] is no keyword; did you mean [Pin]? Line follows:\n*[Pins] in the notes\n"},
      {"*[Cornr min]\n", warn + "[Cornr min] is no keyword; did you mean [Corner min]? Line "
                                "follows:\n*[Cornr min]\n"},
      {"*[IBIS Vers] 2.1\n", warn + "[IBIS Vers] is no keyword; did you mean [IBIS Ver]? Line "
                                    "follows:\n*[IBIS Vers] 2.1\n"},
      {"*[Model] and [Ramp] in a remark\n", ""},
  };
  // The header without the extra line is the yardstick for the rows below; its masked date lets
  // runs in different seconds compare equal.
  const std::string plain = runheader(kTop + kPinLine).out;
  for (const auto& r : rows) {
    SCOPED_TRACE(r.line);
    resetstate();
    header_run h = runheader(kTop + r.line + kPinLine);
    EXPECT_FALSE(h.fatal);
    EXPECT_EQ(h.err, r.err + "tarsel: Default simulator: Berkeley SPICE 2.\n");
    // The notes row is left out because its text rightly appears in the output and makes it differ
    // from plain.
    if (std::strstr(r.line, "[Notes]") == nullptr) {
      EXPECT_EQ(h.out, plain);
    }
  }
}

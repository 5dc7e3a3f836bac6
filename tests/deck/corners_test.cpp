// Process corners from the deck header to the decks: the "[Corner typ]",
// "[Corner min]" and "[Corner max]" sections, their cards in every DC and
// transient deck of their corner, the IBIS comment lines naming them, and
// the corner lines that are refused.
#include <iterator>
#include <string>
#include <vector>

#include "base/fatal.h"
#include "base/settings.h"
#include "deck/corners.h"
#include "deck/deck_header.h"
#include "jobs_env.h"
#include "ibis/job_kinds.h"
#include "plan/jobs.h"
#include "test_support.h"

using namespace tarsel;

using namespace std::string_literals;

namespace {

const std::string kTop = "*Maker\n*D\n*\n*CMOS\n";
const std::string kPinLine = "*[Pin] signal_name model_name R_pin L_pin C_pin\n";

// Runs the header reader on a deck; its IBIS header goes nowhere. Returns
// what it printed on standard error; `fatal` tells whether it ended the run.
std::string readheader(const std::string& deck, bool& fatal) {
  FILE* in = std::tmpfile();
  std::fwrite(deck.data(), 1, deck.size(), in);
  std::rewind(in);
  FILE* out = std::tmpfile();
  fatal = false;
  ::testing::internal::CaptureStderr();
  try {
    addheader(in, out, "out.ibs");
  } catch (const fatal_error&) {
    fatal = true;
  }
  std::fclose(out);
  std::fclose(in);
  return ::testing::internal::GetCapturedStderr();
}

std::string deckfor(const std::string& name, const std::string& cards,
                    const std::string& netlist, const char* temp) {
  const std::string stars(65, '*');
  return stars + "\n*\n*  tarsel generated SPICE input file:   " + name + "\n*\n" + stars + "\n" +
         cards + netlist + temp + ".END\n";
}

// The simulator is the replay stand-in with no outputs: every job runs and
// finds nothing, which the job frame leaves to the (absent) reader.
class Corners : public TempDirTest {
 protected:
  void SetUp() override {
    TempDirTest::SetUp();
    path_ = std::make_unique<scoped_env>("PATH", pathwith(kReplayBin));
    dir_env_ = std::make_unique<scoped_env>("REPLAY_DIR", dir_ + "/none");
  }
  void TearDown() override {
    dir_env_.reset();
    path_.reset();
    TempDirTest::TearDown();
  }
  std::unique_ptr<scoped_env> path_, dir_env_;
};

}  // namespace

TEST_F(Corners, CardsInEveryDeckOfTheirCornerAndNamedInTheModel) {
  const std::string lib = "*.lib /pdk/models/sm141064.ngspice ";
  const std::string longcard = ".param " + std::string(300, 'p') + "=1\n";
  struct row {
    const char* what;
    std::string header;        // lines between the technology line and "[Pin]"
    std::string cards[3];      // what the typ, min and max decks carry
    std::string comments;      // the IBIS comment lines
  } rows[] = {
      {"no sections: decks and model as before", "*[Notes] plain\n", {"", "", ""}, ""},
      {"all three corners, the GF180 way",
       "*[Corner typ]\n" + lib + "typical\n" + lib + "diode_typical\n"
       "*[Corner min]\n" + lib + "ss\n" + lib + "diode_ss\n"
       "*[Corner max]\n" + lib + "ff\n" + lib + "diode_ff\n",
       {".lib /pdk/models/sm141064.ngspice typical\n.lib /pdk/models/sm141064.ngspice diode_typical\n",
        ".lib /pdk/models/sm141064.ngspice ss\n.lib /pdk/models/sm141064.ngspice diode_ss\n",
        ".lib /pdk/models/sm141064.ngspice ff\n.lib /pdk/models/sm141064.ngspice diode_ff\n"},
       "| typ corner: .lib .../sm141064.ngspice typical, diode_typical\n"
       "| min corner: .lib .../sm141064.ngspice ss, diode_ss\n"
       "| max corner: .lib .../sm141064.ngspice ff, diode_ff\n"},
      {"one corner only; the others get no cards",
       "*[Corner min]\n*.include '/pdk/slow/n.mod'\n*.temp 125\n",
       {"", ".include '/pdk/slow/n.mod'\n.temp 125\n", ""},
       "| typ corner: no cards, the netlist's own models\n"
       "| min corner: .include '.../n.mod'; .temp 125\n"
       "| max corner: no cards, the netlist's own models\n"},
      {"a repeated section adds its cards after the first ones",
       "*[Corner max] \n*.lib f.lib ff\n*[Notes] between\n*[Corner typ]\n*.lib t.lib tt\n"
       "*[Corner\tmax ]\r\n*.lib f.lib ff_diode\n*.lib g.lib ff\n",
       {".lib t.lib tt\n", "", ".lib f.lib ff\n.lib f.lib ff_diode\n.lib g.lib ff\n"},
       "| typ corner: .lib t.lib tt\n"
       "| min corner: no cards, the netlist's own models\n"
       "| max corner: .lib f.lib ff, ff_diode; .lib g.lib ff\n"},
      {"cards kept whole: a long card, tabs; CR LF read as a line end; a section of no cards",
       "*[Corner typ]\n*" + longcard + "*.lib\t/a/b.lib  tt\r\n*[Corner min]\n*[Iterate]\n",
       {longcard + ".lib\t/a/b.lib  tt\n", "", ""},
       "| typ corner: .param " + std::string(300, 'p').substr(0, 56) + "...\n"
       "| min corner: no cards, the netlist's own models\n"
       "| max corner: no cards, the netlist's own models\n"},
      {"a section ends at the [IBIS Ver] line",
       "*[Corner min]\n*.lib s.lib ss\n*[IBIS Ver] 2.1\n",
       {"", ".lib s.lib ss\n", ""},
       "| typ corner: no cards, the netlist's own models\n"
       "| min corner: .lib s.lib ss\n"
       "| max corner: no cards, the netlist's own models\n"},
  };
  // Longer than a page, so that each corner's staged copy has to start right.
  std::string netlist = "* netlist\n";
  for (int i = 0; i < 400; ++i) netlist += "R" + std::to_string(i) + " a b 1k\n";
  const char* prefixes[] = {"gct", "gcn", "gcx", "pdt", "pdn", "pdx", "pct", "pcn", "pcx",
                            "put", "pun", "pux", "rut", "run", "rux", "rdt", "rdn", "rdx",
                            // the V-T table jobs of an IBIS 2.1 file
                            "ugt", "ugn", "ugx", "ust", "usn", "usx",
                            "dgt", "dgn", "dgx", "dst", "dsn", "dsx"};
  // and the AC jobs of a measured C_comp: c0t ... c4x, o0t ..., l0t ..., h0t ... h4x
  std::vector<std::string> names(std::begin(prefixes), std::end(prefixes));
  for (const char state : {'c', 'o', 'l', 'h'})
    for (const char level : {'0', '1', '2', '3', '4'})
      for (const char c : {'t', 'n', 'x'}) names.push_back({state, level, c});
  // and the threshold sweeps of measured Vinh and Vinl
  for (const char* t : {"tut", "tun", "tux", "tdt", "tdn", "tdx"}) names.push_back(t);
  const char* temps[] = {".TEMP 50.0\n", ".TEMP 100.0\n", ".TEMP 0.0\n"};
  for (const auto& r : rows) {
    SCOPED_TRACE(r.what);
    resetstate();
    writefile("tarsel.tmp", netlist);
    bool fatal;
    readheader(kTop + r.header + kPinLine, fatal);
    ASSERT_FALSE(fatal);
    // Two model pins: names of two lengths move the netlist in the decks.
    for (const char* pin : {"5", "1234"}) {
      pin_entry p;
      p.pin = pin;
      auto prefix = names.begin();
      ASSERT_EQ(jobkinds().size() * kCorners.size(), names.size());
      for (const job_kind_row& kind : jobkinds()) {
        for (const corner c : kCorners) {
          const std::string name = jobprefix(kind.kind, c) + pin + ".spi";
          SCOPED_TRACE(name);
          ASSERT_EQ(jobprefix(kind.kind, c), *prefix++);
          ::testing::internal::CaptureStderr();
          runjob(p, job_plan{jobprefix(kind.kind, c), c, "%s", nullptr});
          ::testing::internal::GetCapturedStderr();
          const std::size_t i = cornerindex(c);
          EXPECT_EQ(readfile(name), deckfor(name, r.cards[i], netlist, temps[i]));
        }
      }
    }
    EXPECT_EQ(capture([](FILE* out) { writecornercomments(out); }), r.comments);
  }
}

TEST_F(Corners, RefusedLines) {
  constexpr char kUnknown[] =
      "tarsel: (addheader) Unknown corner: write [Corner typ], [Corner min] or [Corner max]. "
      "Problem line follows:\n";
  const std::string pin = kPinLine;
  struct row {
    std::string lines;  // after the technology line
    std::string err;
  } rows[] = {
      {"*[Corner fast]\n" + pin, kUnknown + "*[Corner fast]\n"s},
      {"*[Corner]\n" + pin, kUnknown + "*[Corner]\n"s},
      {"*[Cornertyp]\n" + pin, kUnknown + "*[Cornertyp]\n"s},
      {"*[Corner TYP]\n" + pin, kUnknown + "*[Corner TYP]\n"s},
      {"*[Corner typ\n" + pin, kUnknown + "*[Corner typ\n"s},
      {"*[Corner min] slow\n" + pin, kUnknown + "*[Corner min] slow\n"s},
      // a text section ends at a corner line like at any other keyword line
      {"*[Notes] n\n*[Corner mid]\n" + pin, kUnknown + "*[Corner mid]\n"s},
      {"*[Corner typ]\n*.lib a\0b\n"s + pin,
       "tarsel: (addheader) Header line holds a NUL character. It begins:\n*.lib a\n"},
      // the deck ends inside a card longer than a read piece
      {"*[Corner typ]\n*.param " + std::string(300, 'p'),
       "tarsel: (addheader) [Pin] statement missing in input file\n"},
  };
  for (const auto& r : rows) {
    SCOPED_TRACE(r.lines);
    resetstate();
    bool fatal;
    const std::string err = readheader(kTop + r.lines, fatal);
    EXPECT_TRUE(fatal);
    EXPECT_EQ(err, r.err);
  }
}

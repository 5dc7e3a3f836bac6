// The checks of the netlist against the pin list before any job: pin nodes
// that occur nowhere (as a word, in any letter case, also in included
// files) and voltage sources on the POWER node outside subcircuits.
#include <filesystem>
#include <string>

#include "base/fatal.h"
#include "base/settings.h"
#include "deck/netlist.h"
#include "netlist_checks/netlist_checks.h"
#include "pins/pin_list.h"
#include "pins/pin_queries.h"
#include "test_support.h"

using namespace tarsel;

namespace {

class NetlistChecks : public TempDirTest {
 protected:
  // The pins: POWER on vdd, GND on 0, an I/O pad on `pad` driven by pin 3.
  void pins(const char* pad = "pad") {
    addpin("1 VDD POWER\n", "POWER vdd 3.3 3.0 3.6\n");
    addpin("2 GND GND\n", "GND 0\n");
    addpin("3 A in_buf\n", "Input a3 0 0.8 2.0\n");
    addpin("5 PAD io_buf\n", (std::string("I/O ") + pad + " 1e-8 3 3 0 0.8 2.0\n").c_str());
  }
  std::string check(const std::string& netlist) {
    writefile(kTempFile, netlist);
    testing::internal::CaptureStderr();
    checknetlist();
    return testing::internal::GetCapturedStderr();
  }
};

const char kCell[] = "X1 A3 PAD Vdd 0 iocell\n";
const char kMissingPad[] =
    "tarsel: warning: node pads of pin 5 (model io_buf) occurs nowhere in the netlist; check the "
    "node name on the pin's type line.\n";
const char kMissingPadNode[] =
    "tarsel: warning: node pad of pin 5 (model io_buf) occurs nowhere in the netlist; check the "
    "node name on the pin's type line.\n";
const char kSourceHead[] =
    "tarsel: warning: the netlist has a voltage source on the POWER node vdd: tarsel adds its "
    "own supply source to every deck, and two make the simulator fail. Remove this line";

TEST_F(NetlistChecks, NodesAndSupplySources) {
  struct row {
    const char* name;
    const char* pad;
    std::string netlist;
    std::string err;
  } rows[] = {
      {"every node there, in other letter case", "pad", kCell, ""},
      {"pads for pad", "pads", kCell, kMissingPad},
      {"a node named only in a comment counts", "pads", std::string(kCell) + "* pads\n", ""},
      {"inside V( ) and after =", "pads", std::string(kCell) + ".ic v(pads)=0\n", ""},
      {"part of a longer name is no match", "pad", "X1 a3 pad_x vdd 0 cell\n", kMissingPadNode},
      // The words are found 64 bytes at a time: a node across the 64th byte,
      // a longer word across it, a node ending the text at byte 64.
      {"across the 64th byte", "pad", std::string(61, '*') + " pad\nX1 a3 vdd 0 cell\n", ""},
      {"a longer word whose first 3 bytes end at the 64th", "pad",
       std::string(60, '*') + " pads\nX1 a3 vdd 0 cell\n", kMissingPadNode},
      {"the last word, ending at byte 64", "pad",
       "X1 a3 vdd 0 cell\n" + std::string(43, '*') + " pad", ""},
      // A line longer than the block is read in pieces cut between words.
      {"a node in a line of megabytes", "pad",
       "X1 a3 vdd 0 cell " + std::string(3u << 20, 'y') + " pad\n", ""},
      {"the end of a word of megabytes is no node", "pad",
       "X1 a3 vdd 0 cell\n* " + std::string(3u << 20, 'y') + "pad\n", kMissingPadNode},
      {"in an included file", "pad", "X1 a3 vdd 0 top\n.include sub/cell.cir\n", ""},
      {"an include that cannot be read is named, and no node is reported", "pads",
       ".include none.cir\n" + std::string(kCell),
       "tarsel: warning: the netlist names none.cir in a .include card, which cannot be read "
       "from here: the simulator runs every deck in this directory; give the path from here or "
       "in full.\n"},
      {"a library read from here", "pad", std::string(kCell) + ".lib sub/cell.cir typical\n", ""},
      {"a library path from an included file's folder", "pad",
       std::string(kCell) + ".include sub/lib.cir\n",
       "tarsel: warning: the netlist names cell.cir in a .lib card, which cannot be read from "
       "here: the simulator runs every deck in this directory; give the path from here or in "
       "full.\nsub/lib.cir:1:\n"},  // the place of the card
      {"a section of the library itself", "pad", std::string(kCell) + ".lib typical\n", ""},
      {"a supply source on the POWER node", "pad", std::string(kCell) + "VDD1 VDD 0 DC 3.3\n",
       std::string(kSourceHead) + ":\nVDD1 VDD 0 DC 3.3\n"},
      {"a source inside a subcircuit is its own", "pad",
       std::string(".SUBCKT reg in vdd\nVREF vdd in 0\n.ENDS reg\n") + kCell, ""},
      {"a source elsewhere", "pad", std::string(kCell) + "VCORE vcore 0 1.8\n", ""},
      {"a supply source in an included file", "pad", std::string(kCell) + ".inc sub/supply.cir\n",
       std::string(kSourceHead) + " (in sub/supply.cir):\n  vvdd vdd 0 dc 3.3\nsub/supply.cir:1:\n"},
  };
  std::filesystem::create_directory("sub");
  writefile("sub/cell.cir", "* the pad cell\nXP PAD a3 VDD 0 pad\n");
  writefile("sub/supply.cir", "  vvdd vdd 0 dc 3.3\n");
  writefile("sub/lib.cir", ".LIB 'cell.cir' typical\n");
  for (const auto& r : rows) {
    SCOPED_TRACE(r.name);
    resetstate();
    pins(r.pad);
    EXPECT_EQ(check(r.netlist), r.err);
  }
}

// Each supply rail (the first POWER pin on each node) gets tarsel's source:
// a netlist source on any of them is named, and so is a rail's node the
// netlist lacks; a POWER pin on the ground node is no rail of its own.
TEST_F(NetlistChecks, EverySupplyRailIsChecked) {
  const std::string core = "tarsel: warning: the netlist has a voltage source on the POWER "
                           "node vcore: tarsel adds its own supply source to every deck, and "
                           "two make the simulator fail. Remove this line:\n";
  const struct {
    const char* name;
    const char* rail_node;
    std::string netlist;
    std::string err;
  } rows[] = {
      {"the core rail left to tarsel", "vcore", std::string(kCell) + "XC A3 VCORE core\n", ""},
      {"a source on the core rail", "vcore",
       std::string(kCell) + "XC A3 vcore core\nVC VCORE 0 DC 3.3\n", core + "VC VCORE 0 DC 3.3\n"},
      {"a rail the netlist lacks", "vcore", kCell,
       "tarsel: warning: node vcore of pin 6 (model POWER) occurs nowhere in the netlist; check "
       "the node name on the pin's type line.\n"},
      {"a POWER pin on ground: the netlist's ground source stays", "0",
       std::string(kCell) + "VG 0 vss 0\n", ""},
  };
  for (const auto& r : rows) {
    SCOPED_TRACE(r.name);
    resetstate();
    pins();
    addpin("6 VCORE POWER\n", (std::string("POWER ") + r.rail_node + " 3.3 3.0 3.6\n").c_str());
    EXPECT_EQ(check(r.netlist), r.err);
  }
}

// A GND pin of its own node that a model's pulldown stands on is driven
// by tarsel too: a netlist source on it is named; a GND pin no table names
// keeps the netlist's.
TEST_F(NetlistChecks, ALowRailIsChecked) {
  const std::string netlist = std::string(kCell) + "XL A3 vssl low\nVL VSSL 0 DC 0\n";
  for (const bool named : {true, false}) {
    SCOPED_TRACE(named);
    resetstate();
    pins();
    addpin("7 VSSL GND\n", "GND vssl 0\n");
    if (named) getpin("5").rails[1] = "7";
    EXPECT_EQ(check(netlist),
              named ? "tarsel: warning: the netlist has a voltage source on the POWER node vssl: "
                      "tarsel adds its own supply source to every deck, and two make the "
                      "simulator fail. Remove this line:\nVL VSSL 0 DC 0\n"
                    : "");
  }
}

// The receiver output a model measures its thresholds at must be in the
// netlist too: the pin's own line, or the header's for every receiver.
TEST_F(NetlistChecks, ReceiverOutputNode) {
  const auto missing = [](const char* pin, const char* model) {
    return std::string("tarsel: warning: node y, the receiver output of pin ") + pin +
           " (model " + model + "), occurs nowhere in the netlist; check the node on the "
           "Receiver_output line.\n";
  };
  for (const bool header : {false, true}) {
    SCOPED_TRACE(header ? "header" : "pin");
    resetstate();
    pins();
    (header ? decksettings.receiver_output : pinstate.pins.back().receiver_output) = "y";
    EXPECT_EQ(check(std::string(kCell) + "XR PAD Y rx\n"), "");
    // the header's line names the first receiver, the Input on pin 3
    EXPECT_EQ(check(kCell), header ? missing("3", "in_buf") : missing("5", "io_buf"));
  }
  resetstate();
}

// A configuration node the settings hold must be in the netlist: a node
// the circuit does not have would leave its pin floating, and every
// setting's model would be the same. The run stops, naming the node.
TEST_F(NetlistChecks, SettingNodesMustBeInTheNetlist) {
  pins();
  pin_setting s;
  s.at = 9;
  s.levels = {{"PDRV"}, {"SL"}};
  pinstate.pins.back().settings = {s, s};
  EXPECT_EQ(check(std::string(kCell) + "X2 pdrv SL cfg\n"), "");
  writefile(kTempFile, std::string(kCell) + "X2 pdrv S_L cfg\n");
  testing::internal::CaptureStderr();
  EXPECT_THROW(checknetlist(), fatal_error);
  const std::string err = testing::internal::GetCapturedStderr();
  EXPECT_EQ(err.find("tarsel: (checknetlist) node SL, which the settings of pin 5 (model io_buf) "
                     "hold, occurs nowhere in the netlist: every setting's model would be the "
                     "same. Check the node on the Setting lines.\n"),
            0u)
      << err;
  EXPECT_EQ(err.find("PDRV"), std::string::npos);  // only the missing node
  resetstate();
}

TEST(OccursAsWord, WordsOfASpiceCard) {
  EXPECT_TRUE(occursasword("X1 IN3 y vdd", "in3"));
  EXPECT_TRUE(occursasword(".print tran v(OUT4)", "out4"));
  EXPECT_FALSE(occursasword("X1 in33 y", "in3"));
  EXPECT_FALSE(occursasword("X1 x.in3 y", "in3"));
  EXPECT_FALSE(occursasword("", "in3"));
}

}  // namespace

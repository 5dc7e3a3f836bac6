// The transistor-side check cards: the drive of each corner and edge
// (an inverting input swaps the pulse levels) and the cards of each load.
#include <string>

#include "check/transistor_deck.h"
#include "test_support.h"

namespace {

// Compares the complete text of the input and load cards with the expected cards for several
// corners, edges and loads. chkdrive gathers the pins, corner, edge and a final flag into a
// chk_drive, and both card writers then work from that one value. The pins are shared by the rows.
TEST(TransistorDeck, CardsOfEachLoad) {
  pin_entry pad, in, gnd, vdd;
  pad.spice_node = "out", in.spice_node = "a", gnd.spice_node = "0", vdd.spice_node = "vdd";
  // The 10 ns run is also where the expected 0.01 ns print step comes from, a thousandth of it.
  pad.ramp_sim_time = 10e-9;
  // Only the max row shows 3.6 V and the 50 ps rise; the typ rows expect 3.3 V.
  in.vilrt = 0, in.vihrt = 3.3, in.vihrx = 3.6, in.trx = 5e-11;
  struct row {
    const char* name;
    int polarity;
    chk_corner corner;
    bool rising;
    chk_load load;
    const char* cards;
  };
  // In the max row a falling output behind an inverting input needs a rising pulse, hence 0 to 3.6
  // V.
  const row rows[] = {
      {"rising into 50 ohm to ground", 0, chk_corner::typ, true, chk_load::ground,
       "VINATSL a 0 0.0 PULSE (0.000000 3.300000 0.0 1.000000e-10 1.000000e-10 1000.000000NS)\n"
       "RCHKTSL out 0 50\n.TRAN 0.010000NS 10.000000NS\n.PRINT TRAN V(out)\n"},
      {"falling into the supply, inverting input, max corner", 1, chk_corner::max, false,
       chk_load::supply,
       "VINATSL a 0 0.0 PULSE (0.000000 3.600000 0.0 5.000000e-11 1.000000e-10 1000.000000NS)\n"
       "RCHKTSL out vdd 50\n.TRAN 0.010000NS 10.000000NS\n.PRINT TRAN V(out)\n"},
      {"falling into the line", 0, chk_corner::typ, false, chk_load::line,
       "VINATSL a 0 0.0 PULSE (3.300000 0.000000 0.0 1.000000e-10 1.000000e-10 1000.000000NS)\n"
       "TCHKTSL out 0 FARTSL 0 Z0=50 TD=1NS\nCCHKTSL FARTSL 0 5PF\n"
       ".TRAN 0.010000NS 10.000000NS\n.PRINT TRAN V(out)\n"},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.name);
    // Must be set before chkdrive, which takes the levels' order from it.
    in.polarity = r.polarity;
    const chk_drive d = chkdrive(pad, &in, gnd, vdd, r.corner, r.rising, false);
    EXPECT_EQ(capture([&](FILE* f) {
                checkinputcard(f, d);
                checkloadcards(f, d, r.load);
              }),
              r.cards);
  }
  // No input pin: no pulse. PSPICE prints a named node in brackets.
  const chk_drive d = chkdrive(pad, nullptr, gnd, vdd, chk_corner::typ, true, true);
  EXPECT_EQ(capture([&](FILE* f) { checkinputcard(f, d); }), "");
  EXPECT_NE(capture([&](FILE* f) { checkloadcards(f, d, chk_load::ground); }).find("V([out])"),
            std::string::npos);
}

}  // namespace

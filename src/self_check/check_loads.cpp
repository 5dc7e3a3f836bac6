// The check loads: see check_loads.h.
#include "self_check/check_loads.h"

namespace tarsel {

const char* loadname(chk_load load) {
  static const char* const kNames[] = {"50 ohm to ground", "50 ohm to supply",
                                       "1 ns line into 5 pF"};
  return kNames[static_cast<int>(load)];
}

const char* loadkey(chk_load load) {
  static const char* const kKeys[] = {"ground", "supply", "line"};
  return kKeys[static_cast<int>(load)];
}

const char* linename(chk_line line) {
  return line == chk_line::tline ? "T line (REL=2)" : "LTRA line";
}

void loadcards(FILE* deck, chk_load load, const char* pad, const char* ground,
               const char* supply, chk_line line) {
  static constexpr char kFixtureFmt[] = "RCHKTSL %s %s %g\n";
  // The line's far end is a node of its own, named so that no netlist
  // node is likely to share it.
  static constexpr char kLineFmt[] = "TCHKTSL %s %s FARTSL %s Z0=%g TD=%gNS REL=2\n";
  // LTRA: inductance and capacitance per unit length of a line one unit
  // long, L = Z0 TD and C = TD / Z0.
  static constexpr char kLtraFmt[] = "OCHKTSL %s %s FARTSL %s LTRATSL\n";
  static constexpr char kLtraModelFmt[] = ".MODEL LTRATSL LTRA R=0 G=0 L=%g C=%g LEN=1\n";
  static constexpr char kCapFmt[] = "CCHKTSL FARTSL %s %gPF\n";
  switch (load) {
    case chk_load::ground: std::fprintf(deck, kFixtureFmt, pad, ground, kChkFixtureOhm); break;
    case chk_load::supply: std::fprintf(deck, kFixtureFmt, pad, supply, kChkFixtureOhm); break;
    case chk_load::line:
      if (line == chk_line::tline) {
        std::fprintf(deck, kLineFmt, pad, ground, ground, kChkLineOhm, kChkLineDelay * 1e9);
      } else {
        std::fprintf(deck, kLtraFmt, pad, ground, ground);
        std::fprintf(deck, kLtraModelFmt, kChkLineOhm * kChkLineDelay, kChkLineDelay / kChkLineOhm);
      }
      std::fprintf(deck, kCapFmt, ground, kChkLineCap * 1e12);
      break;
  }
}

}  // namespace tarsel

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

void loadcards(FILE* deck, chk_load load, const char* pad, const char* ground,
               const char* supply) {
  static constexpr char kFixtureFmt[] = "RCHKTSL %s %s %g\n";
  // The line's far end is a node of its own, named so that no netlist
  // node is likely to share it.
  static constexpr char kLineFmt[] = "TCHKTSL %s %s FARTSL %s Z0=%g TD=%gNS\n";
  static constexpr char kCapFmt[] = "CCHKTSL FARTSL %s %gPF\n";
  switch (load) {
    case chk_load::ground: std::fprintf(deck, kFixtureFmt, pad, ground, kChkFixtureOhm); break;
    case chk_load::supply: std::fprintf(deck, kFixtureFmt, pad, supply, kChkFixtureOhm); break;
    case chk_load::line:
      std::fprintf(deck, kLineFmt, pad, ground, ground, kChkLineOhm, kChkLineDelay * 1e9);
      std::fprintf(deck, kCapFmt, ground, kChkLineCap * 1e12);
      break;
  }
}

}  // namespace tarsel

// The transistor-side check cards: see transistor_deck.h.
#include "check/transistor_deck.h"

#include <cstdio>

chk_drive chkdrive(const pin_entry& model_pin, const pin_entry* input, const pin_entry& ground,
                   const pin_entry& power, chk_corner corner, bool rising, bool pspice) {
  chk_drive d;
  d.pad = model_pin.spice_node;
  d.ground = ground.spice_node;
  d.supply = power.spice_node;
  d.run_time = model_pin.ramp_sim_time;
  int n = 0;
  // A node counts as numeric when it begins with a number, so "7" and "7a" print as V(7a) style,
  // while "out" under PSPICE prints as V([out]).
  d.bracketed = pspice && std::sscanf(d.pad.c_str(), "%d", &n) != 1;
  // The empty input name left here is what makes checkinputcard write no pulse.
  if (!input) return d;
  d.input = input->spice_node;
  // Typ values are the default; min or max replaces all four together.
  float high = input->vihrt, low = input->vilrt;
  d.rise = input->trt, d.fall = input->tft;
  if (corner == chk_corner::min)
    high = input->vihrn, low = input->vilrn, d.rise = input->trn, d.fall = input->tfn;
  if (corner == chk_corner::max)
    high = input->vihrx, low = input->vilrx, d.rise = input->trx, d.fall = input->tfx;
  // Polarity 0 means the pad follows the input. With a nonzero polarity, a rising pad edge gives
  // up = false, so the pulse steps from high to low.
  const bool up = (input->polarity == 0) == rising;
  d.v1 = up ? low : high;
  d.v2 = up ? high : low;
  return d;
}

void checkinputcard(FILE* deck, const chk_drive& d) {
  // The pulse steps once; its width of 100 runs keeps it from coming back.
  static constexpr char kPulseFmt[] = "VINATSL %s %s 0.0 PULSE (%f %f 0.0 %le %le %fNS)\n";
  if (d.input.empty()) return;
  std::fprintf(deck, kPulseFmt, d.input.c_str(), d.ground.c_str(), d.v1, d.v2, d.rise, d.fall,
               d.run_time * 1e11);
}

void checkloadcards(FILE* deck, const chk_drive& d, chk_load load) {
  static constexpr char kTranFmt[] = ".TRAN %fNS %fNS\n";
  static constexpr char kPrintFmt[] = ".PRINT TRAN V(%s)\n";
  static constexpr char kPrintBracketFmt[] = ".PRINT TRAN V([%s])\n";
  loadcards(deck, load, d.pad.c_str(), d.ground.c_str(), d.supply.c_str());
  // Seconds become nanoseconds, the step a thousandth of the run: 50e-9 s gives 0.05NS and 50NS.
  std::fprintf(deck, kTranFmt, d.run_time * 1e6, d.run_time * 1e9);
  std::fprintf(deck, d.bracketed ? kPrintBracketFmt : kPrintFmt, d.pad.c_str());
}

// Ramp extraction: the six transient decks (a pulsed input edge driving the
// buffer into a 50-ohm load), their runs, and the [Ramp] lines with the
// 20 %-80 % slew of each edge and corner.
#include "models/ramp.h"

#include <cmath>

#include "base/settings.h"
#include "models/deck_cards.h"
#include "models/jobs.h"
#include "models/model_state.h"
#include "models/readers.h"

// ======================================================= deck body

// Input ramp levels and edge times of the input pin at one corner.
struct input_edge {
  float high, low;    // V
  double rise, fall;  // s
};

static input_edge cornerwave(const pin_entry& in, int corner) {
  switch (corner) {
    case kMin: return {in.vihrn, in.vilrn, in.trn, in.tfn};
    case kMax: return {in.vihrx, in.vilrx, in.trx, in.tfx};
    default: return {in.vihrt, in.vilrt, in.trt, in.tft};
  }
}

// PSPICE wants a node name that is not a number in square brackets.
static bool startswithinteger(const std::string& node) {
  int n = 0;
  return std::sscanf(node.c_str(), "%d", &n) == 1;
}

void rampbody(FILE* deck, const pin_entry& model_pin, int corner, int rising) {
  static constexpr char kPulseFmt[] = "VINATSL %s %s 0.0 PULSE (%f %f 0.0 %le %le %fNS)\n";
  static constexpr char kLoadFmt[] = "RLTSL %s %s 50.0\n";
  static constexpr char kTranFmt[] = ".TRAN %fNS %fNS\n";
  static constexpr char kPrintFmt[] = ".PRINT TRAN V(%s)\n";
  static constexpr char kPrintBracketFmt[] = ".PRINT TRAN V([%s])\n";

  const pin_entry& power = *modelstate.power_pin;
  const char* gnd = modelstate.ground_pin->spice_node.c_str();
  const pin_entry* input = modelinput(model_pin);
  const pin_entry* enable = modelenable(model_pin);

  supplycard(deck, corner);
  if (enable) enablecard(deck, *enable);
  if (input) {
    // The pulse starts at the level that holds the output at the far rail
    // and steps once; its width of 100 runs keeps it from coming back.
    const input_edge w = cornerwave(*input, corner);
    const bool up = (input->polarity == 0) == (rising != 0);
    const float v1 = up ? w.low : w.high;
    const float v2 = up ? w.high : w.low;
    std::fprintf(deck, kPulseFmt, input->spice_node.c_str(), gnd, v1, v2, w.rise, w.fall,
                 model_pin.ramp_sim_time * 1e11);
    nodepush(input->spice_node);
  }
  // The measured output must stay free: another Input pin bonded to the
  // same pad node would otherwise get a 0 V source that shorts the edge.
  nodepush(model_pin.spice_node);
  holdinputs(deck, model_pin, input, enable, false);
  nodeclean();

  // The load pulls against the edge: to ground for a rising edge, to the
  // supply for a falling one. An open-drain output cannot drive high, so its
  // rising edge is only seen with the load returned to the supply.
  const bool tosupply = !rising || model_pin.model_type == kOpenDrain;
  std::fprintf(deck, kLoadFmt, model_pin.spice_node.c_str(),
               tosupply ? power.spice_node.c_str() : gnd);
  std::fprintf(deck, kTranFmt, model_pin.ramp_sim_time * 1e7, model_pin.ramp_sim_time * 1e9);
  const char* node = model_pin.spice_node.c_str();
  if (settings.spice == simulator::pspice && !startswithinteger(model_pin.spice_node))
    std::fprintf(deck, kPrintBracketFmt, node);
  else
    std::fprintf(deck, kPrintFmt, node);
}

// ======================================================= [Ramp] lines

void ramplines(FILE* out, int rising, const int aborted[3]) {
  static constexpr char kRisingLabel[] = "dV/dt_r        ";
  static constexpr char kFallingLabel[] = "dV/dt_f        ";
  static constexpr char kValueFmt[] = "%4.2f/%.2fn   ";
  static constexpr char kLastValueFmt[] = "%4.2f/%.2fn\n";
  static constexpr char kNa[] = "    NA       ";
  static constexpr char kLastNa[] = "    NA\n";

  std::fputs(rising ? kRisingLabel : kFallingLabel, out);
  for (int i = 0; i < 3; ++i) {
    const ramp_result& r = modelstate.ramp_results[i];
    const double dv = std::fabs(r.volt80 - r.volt20);
    const double dt = (r.time80 - r.time20) * 1e9;
    const bool last = i == 2;
    // A value that is not a finite number never goes into the IBIS file.
    if (aborted[i] || !std::isfinite(dv) || !std::isfinite(dt)) {
      std::fputs(last ? kLastNa : kNa, out);
      if (i == 0 && !aborted[i]) ++totals.typ_na;  // an aborted job is counted as such
    }
    else
      std::fprintf(out, last ? kLastValueFmt : kValueFmt, dv, dt);
  }
}

// ======================================================= the section

void rampsection(const pin_entry& model_pin, FILE* out) {
  static constexpr char kHeader[] =
      "[Ramp]\n"
      "|  variable       typ          min          max\n"
      "|\n";
  static constexpr char kFail[] = "tarsel: unable to open spice deck file %s\n";
  static const char* const kPrefixes[2][3] = {{"rdt", "rdn", "rdx"}, {"rut", "run", "rux"}};

  if (!isdriver(model_pin.model_type)) return;
  std::fputs(kHeader, out);
  // One flag per corner, shared by both edges: each falling job clears and
  // refills the flag its rising job left.
  int aborted[3] = {0, 0, 0};
  for (int rising = 1; rising >= 0; --rising) {
    for (int corner = kTyp; corner <= kMax; ++corner) {
      int& flag = aborted[corner - 1];
      job_plan frame{kPrefixes[rising][corner - 1], kFail,
                    [&](FILE* deck) { rampbody(deck, model_pin, corner, rising); },
                    [&] { getrampdata(flag, corner, rising); }};
      runjob(model_pin, frame, flag);
    }
    ramplines(out, rising, aborted);
  }
  std::fputs("|\n", out);
}

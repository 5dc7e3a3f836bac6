// The transient decks: a pulsed input edge driving the buffer into a
// 50-ohm load, for the six [Ramp] jobs and (IBIS 2.1) the twelve V-T table
// jobs, whose decks print ten times as often.
#include "plan/edge_decks.h"

#include <cstdio>

#include "base/settings.h"
#include "plan/deck_cards.h"

namespace tarsel {

// ======================================================= deck body

void rampbody(FILE* deck, const model_frame& f, const pin_entry& model_pin, corner c, bool rising,
              double fine_step) {
  // The load pulls against the edge: to ground for a rising edge, to the
  // supply for a falling one. An open-drain output cannot drive high, so its
  // rising edge is only seen with the load returned to the supply.
  const bool tosupply = !rising || model_pin.model_type == buffer_type::open_drain;
  edgebody(deck, f, model_pin, c, rising, tosupply ? load_return::supply : load_return::ground,
           edge_steps::ramp, fine_step);
}

void edgedrive(FILE* deck, const model_frame& f, const pin_entry& model_pin, corner c, bool rising) {
  static constexpr char kPulseFmt[] = "VINATSL %s %s 0.0 PULSE (%f %f 0.0 %le %le %fNS)\n";

  const char* gnd = f.ground_pin->spice_node.c_str();
  const pin_entry* input = modelinput(f, model_pin);
  const pin_entry* enable = modelenable(f, model_pin);

  supplycard(deck, f, c);
  settingcards(deck, f, model_pin, c);
  if (enable) enablecard(deck, f, *enable);
  if (input) {
    // The pulse starts at the level that holds the output at the far rail
    // and steps once; its width of 100 runs keeps it from coming back.
    const input_edge w = inputedge(f, *input, c);
    const bool up = (input->polarity == 0) == rising;
    const float v1 = up ? w.low : w.high;
    const float v2 = up ? w.high : w.low;
    std::fprintf(deck, kPulseFmt, input->spice_node.c_str(), gnd, v1, v2, w.rise, w.fall,
                 model_pin.ramp_sim_time * 1e11);
    nodepush(input->spice_node);
  }
  // The measured output must stay free: another Input pin bonded to the
  // same pad node would otherwise get a 0 V source that shorts the edge.
  nodepush(model_pin.spice_node);
  holdinputs(deck, f, model_pin, input, enable, false);
  nodeclean();
}

void edgeanalysis(FILE* deck, const pin_entry& model_pin, edge_steps steps, double max_step,
                  double fine_step) {
  static constexpr char kTranFmt[] = ".TRAN %fNS %fNS\n";
  static constexpr char kTranMaxFmt[] = ".TRAN %fNS %fNS 0NS %gNS\n";
  // The print step in ns: a hundredth of the run for [Ramp], a thousandth
  // for a V-T table, whose edge must be seen in fine steps. The step also
  // bounds the simulator's own time step.
  double step = model_pin.ramp_sim_time * (steps == edge_steps::ramp ? 1e7 : 1e6);
  if (fine_step > 0) step = fine_step * 1e9, max_step = fine_step;
  if (max_step > 0)
    std::fprintf(deck, kTranMaxFmt, step, model_pin.ramp_sim_time * 1e9, max_step * 1e9);
  else
    std::fprintf(deck, kTranFmt, step, model_pin.ramp_sim_time * 1e9);
  printvoltage(deck, "TRAN", model_pin.spice_node);
}

void edgebody(FILE* deck, const model_frame& f, const pin_entry& model_pin, corner c, bool rising,
              load_return load, edge_steps steps, double fine_step) {
  static constexpr char kLoadFmt[] = "RLTSL %s %s 50.0\n";
  edgedrive(deck, f, model_pin, c, rising);
  std::fprintf(deck, kLoadFmt, model_pin.spice_node.c_str(),
               load == load_return::supply ? f.power_pin->spice_node.c_str()
                                         : f.ground_pin->spice_node.c_str());
  edgeanalysis(deck, model_pin, steps, 0, fine_step);
}

// The model pin as a job of the kind runs it: over the kind's run length
// when its edge is rerun longer (the pulse, print step and window scale
// with it).
static pin_entry runof(const pin_entry& model_pin, const deck_facts& kind) {
  pin_entry run = model_pin;
  if (kind.run_length > 0) run.ramp_sim_time = kind.run_length;
  return run;
}

void rampjobbody(FILE* deck, const model_frame& f, const pin_entry& model_pin,
                 const deck_facts& kind, corner c) {
  rampbody(deck, f, runof(model_pin, kind), c, kind.rising, kind.fine_step);
}

void vtjobbody(FILE* deck, const model_frame& f, const pin_entry& model_pin,
               const deck_facts& kind, corner c) {
  edgebody(deck, f, runof(model_pin, kind), c, kind.rising, kind.load, edge_steps::waveform,
           kind.fine_step);
}

}  // namespace tarsel

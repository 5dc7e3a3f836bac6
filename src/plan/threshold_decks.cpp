// The receiver threshold decks: see threshold_decks.h. The pad is driven by
// VOUTTSL, the other pins held as in the clamp decks; ngspice starts each point of a DC sweep
// from the solution of the one before, so a Schmitt trigger stays on its
// branch and the sweeps up and down see its two thresholds.
#include "plan/threshold_decks.h"

#include <cmath>

#include "base/settings.h"
#include "plan/deck_cards.h"
#include "plan/deck_state.h"

namespace tarsel {

std::size_t thresholdpoints(const model_frame& f, corner c) {
  const double span = cornersupply(*f.power_pin, c);
  return static_cast<std::size_t>(std::floor(span / kThresholdStep + 0.5)) + 1;
}

void thresholdbody(FILE* deck, const model_frame& f, const pin_entry& model_pin,
                   const std::string& node, bool up, corner c) {
  static constexpr char kSweptFmt[] = "VOUTTSL %s %s DC 0.0\n";
  static constexpr char kDcFmt[] = ".DC VOUTTSL %f %f %f\n";
  const char* gnd = f.ground_pin->spice_node.c_str();
  pin_entry* input = modelinput(f, model_pin);

  supplycard(deck, f, c);
  settingcards(deck, f, model_pin, c);
  std::fprintf(deck, kSweptFmt, model_pin.spice_node.c_str(), gnd);
  nodepush(model_pin.spice_node);
  controlcards(deck, f, model_pin, input, input ? pulldownlevel(*input) : 0.0f, nullptr, true);

  const double high = kThresholdStep * static_cast<double>(thresholdpoints(f, c) - 1);
  if (up) std::fprintf(deck, kDcFmt, 0.0, high, kThresholdStep);
  else std::fprintf(deck, kDcFmt, high, 0.0, -kThresholdStep);
  printvoltage(deck, "DC", node);
}

const std::string& receivernode(const pin_entry& model_pin) {
  if (model_pin.model_type != buffer_type::input && model_pin.model_type != buffer_type::io) {
    static const std::string none;
    return none;
  }
  return model_pin.receiver_output.empty() ? decksettings.receiver_output
                                           : model_pin.receiver_output;
}

bool measuresthresholds(const pin_entry& model_pin) { return !receivernode(model_pin).empty(); }

void thresholdjobbody(FILE* deck, const model_frame& f, const pin_entry& model_pin,
                      const deck_facts& kind, corner c) {
  thresholdbody(deck, f, model_pin, receivernode(model_pin), kind.rising, c);
}

}  // namespace tarsel

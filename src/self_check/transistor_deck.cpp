// The transistor-side check deck body: see transistor_deck.h.
#include "self_check/transistor_deck.h"

#include "plan/edge_decks.h"

namespace tarsel {

void checkbody(FILE* deck, const model_frame& f, const pin_entry& model_pin, corner c,
               bool rising, chk_load load) {
  edgedrive(deck, f, model_pin, c, rising);
  loadcards(deck, load, model_pin.spice_node.c_str(), f.ground_pin->spice_node.c_str(),
            f.power_pin->spice_node.c_str());
  edgeanalysis(deck, model_pin, edge_steps::waveform);
}

}  // namespace tarsel

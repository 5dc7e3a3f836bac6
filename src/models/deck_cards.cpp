// The cards and levels the DC and transient decks share: see deck_cards.h.
#include "models/deck_cards.h"

#include <new>

#include "base/fatal.h"
#include "models/model_state.h"
#include "pins/pin_queries.h"

// ======================================================= the node list

void nodepush(const std::string& name) {
  try {
    jobstate.node_list.insert(name);
  } catch (const std::bad_alloc&) {
    std::fputs("tarsel: Unable to allocate memory.  Exiting.\n", stderr);
    fatal();
  }
}

int nodecheck(const std::string& name) { return jobstate.node_list.count(name) != 0 ? 1 : 0; }

void nodeclean() { jobstate.node_list.clear(); }


// ======================================================= levels and pins

float cornersupply(const pin_entry& power, int corner) {
  switch (corner) {
    case kMin: return power.vpwr_min;
    case kMax: return power.vpwr_max;
    default: return power.vpwr_typ;
  }
}

// Input and I/O pins are the ones a deck must tie to a fixed level: left
// floating they would leave their gates undefined.
static bool isheldtype(int model_type) { return model_type == kInput || model_type == kIO; }

// The model driver has usually found these pins already; look them up by
// name when it has not (or holds the pin of another model).
pin_entry* modelinput(const pin_entry& model_pin) {
  if (!isdriver(model_pin.model_type)) return nullptr;
  pin_entry* p = modelstate.input_pin;
  return p && p->pin == model_pin.inpin ? p : &getpin(model_pin.inpin.c_str());
}

pin_entry* modelenable(const pin_entry& model_pin) {
  if (!has_enable(model_pin)) return nullptr;
  pin_entry* p = modelstate.enable_pin;
  return p && p->pin == model_pin.enable ? p : &getpin(model_pin.enable.c_str());
}

int ongroundnode(const pin_entry& pin) {
  return pin.spice_node == modelstate.ground_pin->spice_node ? 1 : 0;
}

// ======================================================= cards

void supplycard(FILE* deck, int corner) {
  static constexpr char kSupplyFmt[] = "VPWRTSL %s %s %f\n";
  const pin_entry& power = *modelstate.power_pin;
  std::fprintf(deck, kSupplyFmt, power.spice_node.c_str(),
               modelstate.ground_pin->spice_node.c_str(), cornersupply(power, corner));
  nodepush(power.spice_node);
}

void enablecard(FILE* deck, const pin_entry& enable) {
  static constexpr char kEnableFmt[] = "VENATSL %s %s %f\n";
  std::fprintf(deck, kEnableFmt, enable.spice_node.c_str(),
               modelstate.ground_pin->spice_node.c_str(), enablinglevel(enable));
  nodepush(enable.spice_node);
}

void holdinputs(FILE* deck, const pin_entry& model_pin, const pin_entry* input,
                const pin_entry* driven_enable, bool at_forceto) {
  static constexpr char kForcedFmt[] = "V%sTSL %s %s %f\n";
  static constexpr char kZeroFmt[] = "V%sTSL %s %s 0.0\n";
  const char* gnd = modelstate.ground_pin->spice_node.c_str();
  for (auto& p : pinstate.pins) {
    if (!isheldtype(p.model_type) || &p == &model_pin || &p == input || &p == driven_enable)
      continue;
    if (nodecheck(p.spice_node) || ongroundnode(p)) continue;
    if (at_forceto)
      std::fprintf(deck, kForcedFmt, p.pin.c_str(), p.spice_node.c_str(), gnd, p.forceto);
    else
      std::fprintf(deck, kZeroFmt, p.pin.c_str(), p.spice_node.c_str(), gnd);
    nodepush(p.spice_node);
  }
}

// The cards and levels the DC and transient decks share: see deck_cards.h.
#include "models/deck_cards.h"

#include <algorithm>
#include <bit>
#include <cstdint>
#include <new>

#include "base/fatal.h"
#include "models/model_state.h"
#include "pins/pin_queries.h"

// ======================================================= the node list

[[noreturn]] static void outofmemory() {
  std::fputs("tarsel: Unable to allocate memory.  Exiting.\n", stderr);
  fatal();
}

// The number of a node, given one when it is new.
static std::size_t nodenumber(const std::string& name) {
  node_list& n = jobstate.nodes;
  try {
    const auto [it, added] = n.ids.try_emplace(name, n.ids.size());
    if (added) n.mark.push_back(0);
    return it->second;
  } catch (const std::bad_alloc&) {
    outofmemory();
  }
}

static void marknode(std::size_t id) {
  jobstate.nodes.mark[id] = jobstate.nodes.deck;
  ++jobstate.nodes.pushes;
}

static bool nodetaken(std::size_t id) { return jobstate.nodes.mark[id] == jobstate.nodes.deck; }

void nodepush(const std::string& name) { marknode(nodenumber(name)); }

int nodecheck(const std::string& name) {
  const auto it = jobstate.nodes.ids.find(name);
  return it != jobstate.nodes.ids.end() && nodetaken(it->second) ? 1 : 0;
}

void nodeclean() {
  node_list& n = jobstate.nodes;
  n.pushes = 0;
  if (++n.deck == 0) {  // after 2^32 decks the marks start again from nothing
    std::fill(n.mark.begin(), n.mark.end(), 0u);
    n.deck = 1;
  }
}

std::size_t nodecount() { return jobstate.nodes.pushes; }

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

held_cards& heldcards() {
  static constexpr char kZeroFmt[] = "V%sTSL %s %s 0.0\n";
  held_cards& h = jobstate.held;
  if (h.for_pins == pinstate.pins.size() && h.for_ground == modelstate.ground_pin) return h;
  try {
    h = held_cards{};
    const char* gnd = modelstate.ground_pin->spice_node.c_str();
    for (auto& p : pinstate.pins) {
      if (isdriver(p.model_type)) h.drivers.push_back(&p);
      if (!isheldtype(p.model_type)) continue;
      held_card c;
      c.pin = &p;
      c.node = nodenumber(p.spice_node);
      c.on_ground = ongroundnode(p) != 0;
      const int len = std::snprintf(nullptr, 0, kZeroFmt, p.pin.c_str(), p.spice_node.c_str(), gnd);
      c.at_zero.resize(static_cast<std::size_t>(len));
      std::snprintf(c.at_zero.data(), c.at_zero.size() + 1, kZeroFmt, p.pin.c_str(),
                    p.spice_node.c_str(), gnd);
      h.pins.push_back(std::move(c));
    }
    h.for_pins = pinstate.pins.size();
    h.for_ground = modelstate.ground_pin;
  } catch (const std::bad_alloc&) {
    outofmemory();
  }
  return h;
}

// The card of c at its forceto level, formatted again only when the level
// changed since it was last made.
static const std::string& forcedcard(held_card& c) {
  static constexpr char kForcedFmt[] = "V%sTSL %s %s %f\n";
  const pin_entry& p = *c.pin;
  // Bit for bit: -0.0 prints otherwise than 0.0.
  if (c.level_made && std::bit_cast<std::uint32_t>(c.level) == std::bit_cast<std::uint32_t>(p.forceto))
    return c.at_level;
  const char* gnd = modelstate.ground_pin->spice_node.c_str();
  const double level = p.forceto;
  const int len = std::snprintf(nullptr, 0, kForcedFmt, p.pin.c_str(), p.spice_node.c_str(), gnd, level);
  try {
    c.at_level.resize(static_cast<std::size_t>(len));
  } catch (const std::bad_alloc&) {
    outofmemory();
  }
  std::snprintf(c.at_level.data(), c.at_level.size() + 1, kForcedFmt, p.pin.c_str(),
                p.spice_node.c_str(), gnd, level);
  c.level = p.forceto;
  c.level_made = true;
  return c.at_level;
}

void holdinputs(FILE* deck, const pin_entry& model_pin, const pin_entry* input,
                const pin_entry* driven_enable, bool at_forceto) {
  held_cards& h = heldcards();
  std::string& block = h.block;
  block.clear();
  try {
    for (auto& c : h.pins) {
      const pin_entry* p = c.pin;
      if (p == &model_pin || p == input || p == driven_enable) continue;
      if (nodetaken(c.node) || c.on_ground) continue;
      block += at_forceto ? forcedcard(c) : c.at_zero;
      marknode(c.node);
    }
  } catch (const std::bad_alloc&) {
    outofmemory();
  }
  std::fwrite(block.data(), 1, block.size(), deck);
}

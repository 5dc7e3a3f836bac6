// The cards and levels the DC and transient decks share: see deck_cards.h.
#include "plan/deck_cards.h"

#include <algorithm>
#include <new>
#include <string>
#include <unordered_map>
#include <vector>

#include "base/fatal.h"
#include "base/settings.h"
#include "base/text.h"
#include "pins/pin_queries.h"
#include "pins/pin_rails.h"
#include "plan/deck_state.h"

namespace tarsel {

// ======================================================= the node list

[[noreturn]] static void outofmemory() {
  std::fputs("tarsel: Unable to allocate memory.  Exiting.\n", stderr);
  fatal();
}

// The number of a node, given one when it is new.
static std::size_t nodenumber(const std::string& name) {
  node_list& n = deckstate.nodes;
  try {
    const auto [it, added] = n.ids.try_emplace(name, n.ids.size());
    if (added) n.mark.push_back(0);
    return it->second;
  } catch (const std::bad_alloc&) {
    outofmemory();
  }
}

static void marknode(std::size_t id) {
  deckstate.nodes.mark[id] = deckstate.nodes.deck;
  ++deckstate.nodes.pushes;
}

static bool nodetaken(std::size_t id) { return deckstate.nodes.mark[id] == deckstate.nodes.deck; }

void nodepush(const std::string& name) { marknode(nodenumber(name)); }

int nodecheck(const std::string& name) {
  const auto it = deckstate.nodes.ids.find(name);
  return it != deckstate.nodes.ids.end() && nodetaken(it->second) ? 1 : 0;
}

void nodeclean() {
  node_list& n = deckstate.nodes;
  n.pushes = 0;
  if (++n.deck == 0) {  // after 2^32 decks the marks start again from nothing
    std::fill(n.mark.begin(), n.mark.end(), 0u);
    n.deck = 1;
  }
}

std::size_t nodecount() { return deckstate.nodes.pushes; }

// ======================================================= levels and pins

float cornersupply(const pin_entry& power, corner c) {
  switch (c) {
    case corner::min: return power.vpwr_min;
    case corner::max: return power.vpwr_max;
    default: return power.vpwr_typ;
  }
}

float railsupply(const pin_entry& rail, corner c) {
  if (c == corner::min && rail.vpwr_given >= 2) return rail.vpwr_min;
  if (c == corner::max && rail.vpwr_given >= 3) return rail.vpwr_max;
  return rail.vpwr_typ;
}

void framerails(model_frame& f, const pin_entry& model_pin) {
  f.power_pin = &pulluprail(model_pin);
  f.clamp_rail = tablerail(model_pin, table_rail::power_clamp);
  f.pulldown_rail = tablerail(model_pin, table_rail::pulldown);
  f.gnd_clamp_rail = tablerail(model_pin, table_rail::gnd_clamp);
}

float raillevel(const model_frame& f, const pin_entry& rail, corner c) {
  if (rail.model_type == buffer_type::gnd) return rail.vil - f.ground_pin->vil;
  if (&rail == f.power_pin) return cornersupply(rail, c);
  return railsupply(rail, c);
}

double tablereference(const model_frame& f, job_kind kind, corner c) {
  const pin_entry* rail = nullptr;
  switch (kind) {
    case job_kind::pullup: rail = f.power_pin; break;
    case job_kind::power_clamp: rail = f.clamp_rail ? f.clamp_rail : f.power_pin; break;
    case job_kind::pulldown: rail = f.pulldown_rail; break;
    case job_kind::gnd_clamp: rail = f.gnd_clamp_rail; break;
    default: break;
  }
  return rail ? static_cast<double>(raillevel(f, *rail, c)) : 0.0;
}

input_edge inputedge(const model_frame& f, const pin_entry& in, corner c) {
  if (in.vihrt - in.vilrt >= 0.05) {
    switch (c) {
      case corner::min: return {in.vihrn, in.vilrn, in.trn, in.tfn};
      case corner::max: return {in.vihrx, in.vilrx, in.trx, in.tfx};
      default: return {in.vihrt, in.vilrt, in.trt, in.tft};
    }
  }
  // The input edge swings between the input thresholds, shifted with the
  // corner's supply on the high side.
  const pin_entry* p = f.power_pin;
  const float typ = p ? p->vpwr_typ : 0.0f;
  const float low = p ? p->vpwr_min : 0.0f;
  const float high = p ? p->vpwr_max : 0.0f;
  switch (c) {
    case corner::min: return {in.vih - typ + low, in.vil, in.trn, in.tfn};
    case corner::max: return {in.vih - typ + high, in.vil, in.trx, in.tfx};
    default: return {in.vih, in.vil, in.trt, in.tft};
  }
}

// Input and I/O pins are the ones a deck must tie to a fixed level: left
// floating they would leave their gates undefined.
static bool isheldtype(buffer_type model_type) {
  return model_type == buffer_type::input || model_type == buffer_type::io;
}

// The model driver has usually found these pins already; look them up by
// name when it has not (or holds the pin of another model).
pin_entry* modelinput(const model_frame& f, const pin_entry& model_pin) {
  if (!isdriver(model_pin.model_type)) return nullptr;
  pin_entry* p = f.input_pin;
  return p && p->pin == model_pin.inpin ? p
                                          : &getpin(model_pin.inpin.c_str(), model_pin.type_at);
}

pin_entry* modelenable(const model_frame& f, const pin_entry& model_pin) {
  if (!has_enable(model_pin)) return nullptr;
  pin_entry* p = f.enable_pin;
  return p && p->pin == model_pin.enable ? p
                                           : &getpin(model_pin.enable.c_str(), model_pin.type_at);
}

int ongroundnode(const model_frame& f, const pin_entry& pin) {
  return pin.spice_node == f.ground_pin->spice_node ? 1 : 0;
}

// ======================================================= cards

void printvoltage(FILE* deck, const char* analysis, const std::string& node) {
  static constexpr char kPrintFmt[] = ".PRINT %s V(%s)\n";
  static constexpr char kPrintBracketFmt[] = ".PRINT %s V([%s])\n";
  int n = 0;
  const bool numeric = std::sscanf(node.c_str(), "%d", &n) == 1;
  std::fprintf(deck, decksettings.spice == simulator::pspice && !numeric ? kPrintBracketFmt
                                                                          : kPrintFmt,
               analysis, node.c_str());
}

// The rails after the first, not on its node nor on the ground node.
static const std::vector<const pin_entry*>& furtherrails(const model_frame& f) {
  further_rails& r = deckstate.rails;
  if (r.for_pins == pinstate.pins.size() && r.for_power == f.power_pin &&
      r.for_ground == f.ground_pin)
    return r.pins;
  try {
    r = further_rails{};
    const std::string power = asciilower(f.power_pin->spice_node);
    const std::string ground = asciilower(f.ground_pin->spice_node);
    for (const pin_entry* p : supplyrails()) {
      const std::string node = asciilower(p->spice_node);
      if (node != power && node != ground) r.pins.push_back(p);
    }
    r.for_pins = pinstate.pins.size();
    r.for_power = f.power_pin;
    r.for_ground = f.ground_pin;
  } catch (const std::bad_alloc&) {
    outofmemory();
  }
  return r.pins;
}

void supplycard(FILE* deck, const model_frame& f, corner c) {
  static constexpr char kSupplyFmt[] = "VPWRTSL %s %s %f\n";
  const pin_entry& power = *f.power_pin;
  std::fprintf(deck, kSupplyFmt, power.spice_node.c_str(), f.ground_pin->spice_node.c_str(),
               cornersupply(power, c));
  nodepush(power.spice_node);
  // Each further supply of the cell (a core rail beside the pad rail)
  // follows the corner too, so a pre-driver or receiver on it is as slow
  // or as fast as the corner's other parts.
  static constexpr char kRailFmt[] = "V%sTSL %s %s %f\n";
  for (const pin_entry* r : furtherrails(f)) {
    std::fprintf(deck, kRailFmt, r->pin.c_str(), r->spice_node.c_str(),
                 f.ground_pin->spice_node.c_str(), railsupply(*r, c));
    nodepush(r->spice_node);
  }
  // A low rail on a GND pin of its own node is held at its ground level.
  for (const pin_entry* r : {f.pulldown_rail, f.gnd_clamp_rail}) {
    if (!r || r->model_type != buffer_type::gnd || nodecheck(r->spice_node)) continue;
    std::fprintf(deck, kRailFmt, r->pin.c_str(), r->spice_node.c_str(),
                 f.ground_pin->spice_node.c_str(), raillevel(f, *r, c));
    nodepush(r->spice_node);
  }
}

float settinglevel(const model_frame& f, const held_level& level, corner c) {
  return raillevel(f, *level.rail_pin, c) + level.offset;
}

void settingcards(FILE* deck, const model_frame& f, const pin_entry& model_pin, corner c) {
  static constexpr char kSettingFmt[] = "VTSLCFG%zu %s %s %f\n";
  if (model_pin.setting == nullptr) return;
  std::size_t n = 0;
  for (const held_level& l : model_pin.setting->levels) {
    ++n;
    if (nodecheck(l.node)) continue;  // on a rail: the rail's source holds it
    std::fprintf(deck, kSettingFmt, n, l.node.c_str(), f.ground_pin->spice_node.c_str(),
                 settinglevel(f, l, c));
    nodepush(l.node);
  }
}

void enablecard(FILE* deck, const model_frame& f, const pin_entry& enable) {
  static constexpr char kEnableFmt[] = "VENATSL %s %s %f\n";
  std::fprintf(deck, kEnableFmt, enable.spice_node.c_str(), f.ground_pin->spice_node.c_str(),
               enablinglevel(enable));
  nodepush(enable.spice_node);
}

// The clamp decks' levels of the pins the driving buffers name: enable
// pins at their disabling level (drivers off), input pins at 0.0 V. A pin
// that is both keeps the value of the last buffer that names it.
static std::unordered_map<const pin_entry*, float> clamplevels() {
  std::unordered_map<const pin_entry*, float> levels;
  for (const pin_entry& p : pinstate.pins) {
    if (!isdriver(p.model_type)) continue;
    if (has_enable(p)) {
      const pin_entry& en = getpin(p.enable.c_str(), p.type_at);
      levels[&en] = disablinglevel(en);
    }
    if (has_inpin(p)) levels[&getpin(p.inpin.c_str(), p.type_at)] = 0.0f;
  }
  return levels;
}

// Appends the card of every pin to text, at 0.0 V or (levels given) at its
// clamp level, with the offset of each card and the text's end.
static void makecards(const held_cards& h, const char* gnd,
                      const std::unordered_map<const pin_entry*, float>* levels, std::string& text,
                      std::vector<std::size_t>& at) {
  static constexpr char kZeroFmt[] = "V%sTSL %s %s 0.0\n";
  static constexpr char kForcedFmt[] = "V%sTSL %s %s %f\n";
  const bool at_level = levels != nullptr;
  text.clear();
  at.clear();
  for (const held_card& c : h.pins) {
    const pin_entry& p = *c.pin;
    double level = p.forceto;
    if (at_level) {
      const auto it = levels->find(&p);
      if (it != levels->end()) level = it->second;
    }
    const int len = at_level ? std::snprintf(nullptr, 0, kForcedFmt, p.pin.c_str(),
                                             p.spice_node.c_str(), gnd, level)
                             : std::snprintf(nullptr, 0, kZeroFmt, p.pin.c_str(),
                                             p.spice_node.c_str(), gnd);
    const std::size_t from = text.size();
    at.push_back(from);
    text.resize(from + static_cast<std::size_t>(len));
    if (at_level)
      std::snprintf(text.data() + from, static_cast<std::size_t>(len) + 1, kForcedFmt,
                    p.pin.c_str(), p.spice_node.c_str(), gnd, level);
    else
      std::snprintf(text.data() + from, static_cast<std::size_t>(len) + 1, kZeroFmt,
                    p.pin.c_str(), p.spice_node.c_str(), gnd);
  }
  at.push_back(text.size());
}

held_cards& heldcards(const model_frame& f) {
  held_cards& h = deckstate.held;
  if (h.for_pins == pinstate.pins.size() && h.for_ground == f.ground_pin) return h;
  try {
    h = held_cards{};
    for (auto& p : pinstate.pins) {
      if (!isheldtype(p.model_type) || ongroundnode(f, p)) continue;
      h.pins.push_back({&p, nodenumber(p.spice_node)});
    }
    makecards(h, f.ground_pin->spice_node.c_str(), nullptr, h.at_zero, h.zero_at);
    h.for_pins = pinstate.pins.size();
    h.for_ground = f.ground_pin;
  } catch (const std::bad_alloc&) {
    outofmemory();
  }
  return h;
}

void holdinputs(FILE* deck, const model_frame& f, const pin_entry& model_pin,
                const pin_entry* input, const pin_entry* driven_enable, bool at_clamp_level) {
  held_cards& h = heldcards(f);
  if (at_clamp_level && !h.levels_made) {
    const auto levels = clamplevels();
    try {
      makecards(h, f.ground_pin->spice_node.c_str(), &levels, h.at_level, h.level_at);
    } catch (const std::bad_alloc&) {
      outofmemory();
    }
    h.levels_made = true;
  }
  const std::string& text = at_clamp_level ? h.at_level : h.at_zero;
  const std::vector<std::size_t>& at = at_clamp_level ? h.level_at : h.zero_at;
  // Cards [from, i) are held and not yet written.
  std::size_t from = 0;
  const std::size_t n = h.pins.size();
  for (std::size_t i = 0; i < n; ++i) {
    const held_card& c = h.pins[i];
    const pin_entry* p = c.pin;
    if (p == &model_pin || p == input || p == driven_enable || nodetaken(c.node)) {
      if (from < i) std::fwrite(text.data() + at[from], 1, at[i] - at[from], deck);
      from = i + 1;
      continue;
    }
    marknode(c.node);
  }
  if (from < n) std::fwrite(text.data() + at[from], 1, at[n] - at[from], deck);
}

void controlcards(FILE* deck, const model_frame& f, const pin_entry& model_pin, pin_entry* input,
                  float input_level, pin_entry* driven_enable, bool at_clamp_level) {
  static constexpr char kInputFmt[] = "VINATSL %s %s %f\n";
  if (driven_enable) enablecard(deck, f, *driven_enable);
  if (input) {
    std::fprintf(deck, kInputFmt, input->spice_node.c_str(), f.ground_pin->spice_node.c_str(),
                 input_level);
    nodepush(input->spice_node);
  }
  holdinputs(deck, f, model_pin, input, driven_enable, at_clamp_level);
  nodeclean();
}

}  // namespace tarsel

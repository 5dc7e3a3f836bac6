// The rails of a model's tables: see pin_rails.h.
#include "pins/pin_rails.h"

#include <vector>

#include "base/settings.h"
#include "base/text.h"
#include "pins/pin_queries.h"

namespace tarsel {

// The enumerator itself is the index, so the rows must stand in the order of table_rail's values.
// The table is static, which keeps the returned reference valid after the call.
const rail_facts& railfacts(table_rail t) {
  static const rail_facts kRows[] = {
      {"Pullup_rail", "[Pullup Reference]", "pullup", "pullup", "", true},
      {"Pulldown_rail", "[Pulldown Reference]", "pulldown", "pulldown",
       "Output, I/O, 3-state or Open_drain", false},
      {"GND_clamp_rail", "[GND Clamp Reference]", "GND clamp", "clamp",
       "Input, I/O or 3-state", false},
      {"POWER_clamp_rail", "[POWER Clamp Reference]", "POWER clamp",
       "clamp", "Input, I/O or 3-state", true},
  };
  return kRows[static_cast<int>(t)];
}

bool hastable(buffer_type type, table_rail t) {
  const bool clamped =
      type == buffer_type::input || type == buffer_type::io || type == buffer_type::three_state;
  switch (t) {
    case table_rail::pullup: return buildsmodel(type);
    case table_rail::pulldown: return isdriver(type);
    case table_rail::gnd_clamp:
    case table_rail::power_clamp: return clamped;
  }
  return false;
}

// The result refers to the string in the pin or in decksettings, not to a copy. An empty name on
// the pin counts as no line, so a pin can't cancel the header's name.
const std::string& railpin(const pin_entry& model_pin, table_rail t) {
  const auto k = static_cast<std::size_t>(t);
  return model_pin.rails[k].empty() ? decksettings.table_rails[k] : model_pin.rails[k];
}

namespace {

// The first POWER pin on the node of the POWER pin named, or nullptr.
pin_entry* powerrailnamed(const std::string& name) {
  const pin_entry* named = pinnamed(name);
  if (!named || named->model_type != buffer_type::power) return nullptr;
  const std::string node = asciilower(named->spice_node);
  // Two names for one node give the same pin, which lets callers compare rails by address: with
  // POWER pins 3 and 7 both on node VDD, naming 7 gives pin 3.
  for (auto& p : pinstate.pins)
    if (p.model_type == buffer_type::power && asciilower(p.spice_node) == node) return &p;
  return nullptr;
}

// The low rail a pin name gives: a GND pin, or the first POWER pin of a
// POWER pin's node; nullptr for none, or for one on the first GND pin's node.
const pin_entry* lowrailnamed(const std::string& name) {
  if (name.empty()) return nullptr;
  const pin_entry* named = pinnamed(name);
  if (!named) return nullptr;
  // A GND pin is taken as named, not reduced to the first of its node; a name of any other type
  // but POWER ends as nullptr.
  const pin_entry* rail = named->model_type == buffer_type::gnd ? named : powerrailnamed(name);
  if (!rail) return nullptr;
  // The loop returns at the first GND pin, so later ones don't count; with no GND pin at all, the
  // named rail stands.
  for (const auto& p : pinstate.pins)
    if (p.model_type == buffer_type::gnd)
      return asciilower(p.spice_node) == asciilower(rail->spice_node) ? nullptr : rail;
  return rail;
}

// The pullup's rail, nullptr when the list has no POWER pin.
pin_entry* pullupornone(const pin_entry& model_pin) {
  const std::string& name = railpin(model_pin, table_rail::pullup);
  // A name that leads to no POWER pin falls through to the first POWER pin without a message.
  if (pin_entry* rail = name.empty() ? nullptr : powerrailnamed(name)) return rail;
  for (auto& p : pinstate.pins)
    if (p.model_type == buffer_type::power) return &p;
  return nullptr;
}

}  // namespace

pin_entry& pulluprail(const pin_entry& model_pin) {
  if (pin_entry* rail = pullupornone(model_pin)) return *rail;
  return findpower();
}

const pin_entry* tablerail(const pin_entry& model_pin, table_rail t) {
  if (!hastable(model_pin.model_type, t)) return nullptr;
  switch (t) {
    case table_rail::pullup: {
      const std::string& name = railpin(model_pin, t);
      const pin_entry* rail = name.empty() ? nullptr : powerrailnamed(name);
      for (const auto& p : pinstate.pins)
        if (p.model_type == buffer_type::power) return rail == &p ? nullptr : rail;
      return nullptr;
    }
    case table_rail::power_clamp: {
      const std::string& name = railpin(model_pin, t);
      const pin_entry* rail = name.empty() ? nullptr : powerrailnamed(name);
      // The comparison is with the pullup's rail, not the first POWER pin: with the pullup on the
      // second rail, a clamp named to the first still returns that first rail.
      return rail == nullptr || rail == pullupornone(model_pin) ? nullptr : rail;
    }
    case table_rail::pulldown: return lowrailnamed(railpin(model_pin, t));
    case table_rail::gnd_clamp: {
      const std::string& name = railpin(model_pin, t);
      // railpin ignores the buffer type, so a pulldown name counts here even where hastable denies
      // the model a pulldown table.
      return lowrailnamed(name.empty() ? railpin(model_pin, table_rail::pulldown) : name);
    }
  }
  return nullptr;
}

bool hasreference(const pin_entry& model_pin, table_rail t) {
  const buffer_type type = model_pin.model_type;
  // This test comes first because tablerail can still return a pullup rail for these types.
  if (t == table_rail::pullup && (type == buffer_type::input || type == buffer_type::open_drain))
    return false;
  return tablerail(model_pin, t) != nullptr;
}

}  // namespace tarsel

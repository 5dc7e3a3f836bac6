// The settings of a configurable buffer: each one a set of configuration
// nodes held at levels relative to a supply rail, a name and a one-line
// description. A pin's settings come from its "**Setting" lines, or are
// the product of its factors' values ("**Setting_drive", "**Setting_slew",
// "**Setting_option" lines).
#pragma once

#include <cstddef>
#include <string>
#include <vector>

namespace tarsel {

struct pin_entry;

// Longest texts of a setting (the reader refuses longer ones).
constexpr std::size_t kSettingNameMax = 19;
constexpr std::size_t kSettingDescMax = 60;  // an IBIS [Model Selector] description
constexpr std::size_t kModelNameMax = 20;    // an IBIS model name

// One configuration node of a setting: held at its rail's level plus offset.
struct held_level {
  std::string node;                   // node in the netlist
  std::string rail;                   // a POWER or GND pin's name, as written
  float offset = 0;                   // V, added to the rail's level
  const pin_entry* rail_pin = nullptr;  // the rail's pin, found after the list is read
};

// What the order of a factor's values says: drive values are listed
// strongest first, slew values fastest first; an option's order says
// nothing but which comes first in the selector.
enum class factor_kind : int { drive = 0, slew = 1, option = 2 };

// One setting of a pin's buffer; the pin's first setting is the default.
struct pin_setting {
  std::string name;         // as written; names the setting's model
  std::string model;        // the setting's model name: pin's model name + "_" + name
  std::string description;  // one line, for the [Model Selector]
  std::vector<held_level> levels;
  long at = 0;              // deck line of the setting
  const pin_entry* pin = nullptr;  // the setting's model pin (pin_state::setting_pins)
  // A product's setting: the index of its value in each of the pin's
  // factors, in factor order; empty for a setting written out.
  std::vector<std::size_t> values;
};

// One factor of a product: its values (each read as a setting of its own:
// name, levels, description, line) in the deck's order.
struct setting_factor {
  factor_kind kind = factor_kind::option;
  std::vector<pin_setting> values;
};

}  // namespace tarsel

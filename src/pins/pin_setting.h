// The settings of a configurable buffer: each one a set of configuration
// nodes held at levels relative to a supply rail, a name and a one-line
// description. A pin's settings come from its "**Setting" lines.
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

// One setting of a pin's buffer; the pin's first setting is the default.
struct pin_setting {
  std::string name;         // as written; names the setting's model
  std::string model;        // the setting's model name: pin's model name + "_" + name
  std::string description;  // one line, for the [Model Selector]
  std::vector<held_level> levels;
  long at = 0;              // deck line of the setting
  const pin_entry* pin = nullptr;  // the setting's model pin (pin_state::setting_pins)
};

}  // namespace tarsel

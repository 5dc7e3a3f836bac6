// The reader of a pin's "**Setting" lines and the checks of every pin's
// settings once the whole pin list is read.
#pragma once

#include <string>
#include <vector>

#include "pins/pin_entry.h"

namespace tarsel {

// Reads one "**Setting NAME NODE=RAIL[+V|-V] ... description" line (from
// the keyword at k) into a new setting of p. Faults print a message and
// call fatal().
void readsetting(pin_entry& p, const char* k, const char* line);

// After the pin list: finds each level's rail (a POWER or GND pin by its
// pin name, else by its signal name), names
// each setting's model and refuses settings whose models could not be
// built as written: on a pin without a model of its own, a model name too
// long or the same as another, a node one setting holds and another not.
// Then makes each setting's model pin: a copy of the pin named by the pin
// and the setting's place ("A_1", "A_2", ...: it names the jobs' files),
// with the setting's model name.
void checksettings();

// The pins whose models stand for p's model: each setting's model pin, in
// order, or p itself when it has no settings.
std::vector<const pin_entry*> standins(const pin_entry& p);

// The model pin of a setting's model of that name, or nullptr.
const pin_entry* settingpin(const std::string& model_name);

}  // namespace tarsel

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

// Reads one "**Setting_drive", "**Setting_slew" or "**Setting_option"
// line (NAME NODE=RAIL ... description, as a Setting line) into a new
// value of p's factor of that kind, the factor made at its first line.
void readfactor(pin_entry& p, factor_kind kind, const char* k, const char* line);

// "drive", "slew", "option": the word after "Setting_" of a factor's lines.
const char* factorword(factor_kind kind);

// After the pin list: makes the settings of each pin's factors (their
// product; a pin has settings written out or factors, not both), finds
// each level's rail (a POWER or GND pin by its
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

// Whether a pin of the list has settings (once checksettings has made a
// product's), and whether a pin's settings are a product of factors.
bool hassettings();
bool hasfactors();

// The model pin of a setting's model of that name, or nullptr.
const pin_entry* settingpin(const std::string& model_name);

}  // namespace tarsel

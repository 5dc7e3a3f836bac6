// Pin lookups, the model registry, the pin dump and the release of the lists.
#pragma once

#include <string>
#include <vector>

#include "pins/pin_entry.h"

namespace tarsel {

// The first pin of that name; fatal if none, the message followed by the
// place of deck line at (the type line naming the pin) when given.
pin_entry& getpin(const char* name, long at = 0);
pin_entry& findground();              // first GND pin; fatal if none
pin_entry& findpower();               // first POWER pin; fatal if none
// The supply rails: the first POWER pin on each node (SPICE node names
// ignore case), in deck order, so the first is findpower's.
std::vector<const pin_entry*> supplyrails();
const pin_entry* pinnamed(const std::string& name);  // first pin of that name, or nullptr
bool has_inpin(const pin_entry& pin);  // whether the buffer has an input pin
bool has_enable(const pin_entry& pin); // whether the buffer has an enable pin
bool addmod(const char* name);        // true if registered already, else registers it, false
void printpinlist();                  // the pin dump, on standard error
void pinclean();                      // empties the pin list
void modclean();                      // empties the model registry

}  // namespace tarsel

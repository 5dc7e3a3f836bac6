// The rails a model's four I-V tables go to: the "**Pullup_rail PIN",
// "**Pulldown_rail PIN", "**GND_clamp_rail PIN" and "**POWER_clamp_rail
// PIN" lines of a model's pin (and the header's "[Pullup_rail] PIN" ...
// forms, for every model that names none), one row of facts per table, and
// the lookups from the pin a line names to the rail a table is swept
// against. Without any line every table is on the first POWER pin's rail
// or on the first GND pin, as IBIS reads a model with no reference lines.
#pragma once

#include <array>
#include <string>

#include "pins/pin_entry.h"

namespace tarsel {

// The facts of one table's rail keyword.
struct rail_facts {
  const char* keyword;    // "Pullup_rail": after "**" on a pin's lines
  const char* reference;  // "[Pullup Reference]": its IBIS line, when the rail is not the default
  const char* table;      // "pullup": the table's name in messages
  const char* goes;       // "pullup": what goes to the rail, in messages ("clamp")
  const char* types;      // the buffer types that have the table, in messages
  bool high;              // a POWER rail (pullup, POWER clamp); else a low rail: a GND pin, or a
                          // POWER pin as the low rail
};
const rail_facts& railfacts(table_rail t);

// Whether a model of this type has the table (the pullup's rail is also
// the model's [Voltage range], so every model type has it).
bool hastable(buffer_type type, table_rail t);

// The pin name that gives the table's rail: the pin's own line, else the
// header's; "" for the default rail.
const std::string& railpin(const pin_entry& model_pin, table_rail t);

// The pullup's rail, the model's [Voltage range] and the supply of its
// decks: the first POWER pin on the node of the pin its Pullup_rail names,
// else the first POWER pin. Fatal as findpower when there is no POWER pin.
pin_entry& pulluprail(const pin_entry& model_pin);

// The rail a table goes to when it is not the default: for the POWER
// clamp a POWER rail other than the pullup's (it follows the pullup's rail
// unless named), for the pulldown a low rail off the first GND pin's node,
// for the GND clamp the same (it follows the pulldown's rail unless named).
// A POWER rail is the first POWER pin of its node; nullptr for the default
// and for a table the model's buffer type does not have.
const pin_entry* tablerail(const pin_entry& model_pin, table_rail t);

// Whether the model gets the table's reference line: its table is on a
// rail of its own (tablerail) and is written; a pullup's rail of a model
// without [Pullup] (Input, Open_drain) is said by [Voltage range] alone.
bool hasreference(const pin_entry& model_pin, table_rail t);

}  // namespace tarsel

// Checks of a model's results that a designer would reject: warnings on
// standard error, naming the model and what to look at. They read the
// tables already written and never change the IBIS file; a typical table
// that is zero throughout counts in totals.typ_empty (the file lacks
// typical data).
#pragma once

#include "pins/pin_entry.h"

namespace tarsel {

struct model_build;

// After the [Pulldown] (pullup false) or [Pullup] table of the model pin:
// a typical current that is zero at every point (the pin's node is likely
// not connected), a typical current of the wrong sign between ground and
// the supply (an inverted input or enable polarity), and for CMOS corner
// currents at the supply out of the order min, typ, max.
void checkdrivertable(const pin_entry& model_pin, bool pullup, const model_build& m);

}  // namespace tarsel

// The DC operating point of a model's I-V tables into a test load: the
// voltage where the pin's current (the driving table that is on, plus both
// clamps) meets the current a resistor to a fixture voltage gives. The
// rules set it beside the settled ends of the V-T tables and the [Ramp]
// swing. No simulation: the tables are interpolated linearly, each held at
// its end value beyond its voltage range.
#pragma once

#include "self_check/ibis_model.h"

namespace tarsel {

// Which driving table is on: the pulldown (the pin driven low), the pullup
// (driven high), or neither (an Open_drain released, a buffer off).
enum class drive_state { low, high, off };

// The pin voltage (V) at a corner with the load r_load (ohm) to v_fixture
// (V); NaN when a table needed there is NA at that corner or no crossing
// is found between -Vcc and 2 Vcc (and the fixture voltage).
double operatingpoint(const chk_model& m, chk_corner corner, drive_state state, double r_load,
                      double v_fixture);

// A table's current at voltage v (its own voltage axis) in the column of
// the corner, linear between rows, held at the end rows beyond them; 0 for
// a table that is not present, NaN where the column is NA.
double ivcurrent(const chk_iv_table& t, chk_corner corner, double v);

}  // namespace tarsel

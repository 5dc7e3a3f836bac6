// Reads back the IBIS file tarsel wrote: its [Model] sections with the
// lines the self-check needs (Model_type, C_comp, [Voltage range], the four
// I-V tables, [Ramp], the V-T tables with their fixtures). Every other
// keyword and every comment line is passed over.
#pragma once

#include <string>
#include <vector>

#include "self_check/ibis_model.h"

namespace tarsel {

// The models of an IBIS file's text, in file order. name names the file in
// messages. A table row, C_comp, [Voltage range] or [Ramp] line that does not
// read as numbers is a fatal error: "tarsel: (readibis) NAME:LINE: ...".
std::vector<chk_model> readibis(const std::string& text, const std::string& name);

// An IBIS number: a decimal number, an optional scale letter (f p n u m k M
// G T) and a unit that is passed over ("5.0pF" is 5e-12, "0.17n" 1.7e-10).
// "NA" reads as NaN. Returns false when the text is not a number.
bool ibisnumber(const std::string& text, double& value);

}  // namespace tarsel

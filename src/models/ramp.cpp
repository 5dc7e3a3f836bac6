// Ramp extraction: see ramp.h.
#include "models/ramp.h"

void rampbody(FILE*, const pin_entry&, int, int) {}
void rampsection(const pin_entry&, FILE*, int) {}

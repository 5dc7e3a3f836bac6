// The transient output reader and the input ramp check: see readers.h.
#include "models/model_state.h"
#include "models/readers.h"

void getrampdata(int& aborted, int, int) { aborted = 1; }
void checkramp(pin_entry&) {}

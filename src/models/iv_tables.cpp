// I-V table assembly: see iv_tables.h.
#include "models/iv_tables.h"

void pulldowntable(FILE*, const pin_entry&) {}
void gndclamptable(FILE*, const pin_entry&) {}
void pulluptable(FILE*, const pin_entry&) {}
void powerclamptable(FILE*, const pin_entry&) {}

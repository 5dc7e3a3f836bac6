// The input deck header reader: see deck_header.h.
#include "tarsel/deck_header.h"

run_settings settings;

int addheader(FILE*, FILE*, const char*) { return 1; }

// The DC sweep output reader: see readers.h.
#include "models/model_state.h"
#include "models/readers.h"

void getspicedata(int& aborted, int, int, int, int) { aborted = 1; }

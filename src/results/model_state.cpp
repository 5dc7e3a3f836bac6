// The results' run-wide state: see model_state.h.
#include "results/model_state.h"

model_state modelstate;

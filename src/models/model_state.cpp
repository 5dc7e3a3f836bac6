// The model unit's run-wide state: see model_state.h.
#include "models/model_state.h"

model_state modelstate;

// The run settings: see settings.h.
#include "base/settings.h"

run_settings settings;

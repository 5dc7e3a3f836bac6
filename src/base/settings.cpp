// The run settings: see settings.h.
#include "base/settings.h"

deck_settings decksettings;
run_settings settings;

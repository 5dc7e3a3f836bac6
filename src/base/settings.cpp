// The run settings: see settings.h.
#include "base/settings.h"

namespace tarsel {

deck_settings decksettings;
run_settings settings;

}  // namespace tarsel

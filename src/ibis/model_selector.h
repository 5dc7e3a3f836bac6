// The [Model Selector] of a pin with settings.
#pragma once

#include <cstdio>

#include "pins/pin_entry.h"

namespace tarsel {

// Writes the [Model Selector] named by the pin's model name (the name its
// pin table row gives): one line per setting, its model's name and its
// description, the default (the first setting) first.
void modelselector(FILE* out, const pin_entry& pin);

}  // namespace tarsel

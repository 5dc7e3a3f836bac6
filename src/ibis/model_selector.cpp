// The [Model Selector] of a configurable pin: its pin table row names the
// selector, and a simulator offers the user each model of the list by its
// description, the first one as the default.
#include "ibis/model_selector.h"

namespace tarsel {

void modelselector(FILE* out, const pin_entry& pin) {
  static constexpr char kSelectorFmt[] = "|\n[Model Selector] %s\n";
  static constexpr char kEntryFmt[] = "%-20s %s\n";
  std::fprintf(out, kSelectorFmt, pin.model_name.c_str());
  for (const pin_setting& s : pin.settings)
    std::fprintf(out, kEntryFmt, s.model.c_str(), s.description.c_str());
  std::fputs("|\n", out);
}

}  // namespace tarsel

// The deck writers' run-wide state: see deck_state.h.
#include "plan/deck_state.h"

namespace tarsel {

deck_state deckstate;

}  // namespace tarsel

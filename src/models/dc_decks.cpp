// The DC sweep decks: see dc_decks.h.
#include "models/dc_decks.h"

void dcbody(FILE*, const pin_entry&, dc_curve, int) {}
void rundccurve(const pin_entry&, int, dc_curve) {}

// Process corners: the SPICE cards that the deck header's "[Corner typ]",
// "[Corner min]" and "[Corner max]" sections give for the decks of one
// corner (a PDK's typical, slow and fast model libraries, as a rule), the
// writing of them into a deck, and the IBIS comment lines that tell a reader
// of the model file what its min and max columns were made with.
#pragma once

#include <array>
#include <cstdio>

#include "base/corner.h"
#include "base/text.h"

namespace tarsel {

// The corner words of "[Corner typ]" ..., in the order of the index below.
inline constexpr const char* kCornerWords[] = {"typ", "min", "max"};

// Filled by the deck header reader. Reset with `corners = corner_cards{};`.
struct corner_cards {
  bool given = false;  // the header held at least one [Corner section
  // Index 0 typ, 1 min, 2 max (cornerindex). Each card as read,
  // from its second character, whole and with its newline.
  std::array<text_list, 3> cards;
};
extern corner_cards corners;

// Writes the cards of a corner to a deck.
void writecornercards(FILE* deck, corner c);

// When the header gave corner sections, one IBIS comment line per corner
// naming its cards, each line at most 80 characters; nothing otherwise.
void writecornercomments(FILE* out);

}  // namespace tarsel

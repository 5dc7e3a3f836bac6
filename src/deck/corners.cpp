// Process corners: see corners.h. The cards go into the decks exactly as
// the deck gave them; the IBIS comment shows them shortened: blanks and tabs
// as single blanks, the directories of a library or include path as "...",
// sections of one library after one path, the cards of a corner joined by
// "; ".
#include "deck/corners.h"

#include <strings.h>

#include <cstring>
#include <string>
#include <vector>

namespace tarsel {

corner_cards corners;

namespace {

// IBIS lines are at most 80 characters.
constexpr std::size_t kIbisLineMax = 80;

// True when word is the card name (.lib, .include, .inc) in any case.
bool iscardname(const std::string& word, const char* name) {
  return word.size() == std::strlen(name) && strncasecmp(word.c_str(), name, word.size()) == 0;
}

// "/pdk/models/sm141064.ngspice" -> ".../sm141064.ngspice"; a quote in
// front of the path stays in front.
std::string shortpath(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  const std::size_t start = path.find_first_not_of("'\"");
  if (slash == std::string::npos || start == std::string::npos || slash < start) return path;
  return path.substr(0, start) + ".../" + path.substr(slash + 1);
}

// The words of a card: its text between blanks, tabs and other control
// characters.
std::vector<std::string> cardwords(const std::string& card) {
  std::vector<std::string> words;
  std::size_t i = 0;
  for (;;) {
    while (i < card.size() && static_cast<unsigned char>(card[i]) <= ' ') ++i;
    std::size_t end = i;
    while (end < card.size() && static_cast<unsigned char>(card[end]) > ' ') ++end;
    if (end == i) return words;
    words.push_back(card.substr(i, end - i));
    i = end;
  }
}

// The cards of one corner as the comment shows them. A ".lib" card of the
// same library as the card before it adds only its section name:
// ".lib .../sm141064.ngspice ss, diode_ss".
std::string cornertext(const text_list& cards) {
  std::string text;
  std::string library;  // path of the last card when it was ".lib PATH SECTION"
  for (const auto& card : cards) {
    std::vector<std::string> w = cardwords(card);
    if (w.empty()) continue;
    const bool lib = w.size() == 3 && iscardname(w[0], ".lib");
    if (lib && w[1] == library) {
      text += ", " + w[2];
      continue;
    }
    library = lib ? w[1] : "";
    if (w.size() > 1 &&
        (iscardname(w[0], ".lib") || iscardname(w[0], ".include") || iscardname(w[0], ".inc")))
      w[1] = shortpath(w[1]);
    if (!text.empty()) text += "; ";
    for (std::size_t i = 0; i < w.size(); ++i) text += (i ? " " : "") + w[i];
  }
  return text;
}

}  // namespace

void writecornercards(FILE* deck, corner c) {
  for (const auto& card : corners.cards[cornerindex(c)])
    std::fputs(card.c_str(), deck);
}

void writecornercomments(FILE* out) {
  static constexpr char kCornerFmt[] = "| %s corner: %s\n";
  static constexpr std::size_t kCornerFixed = 11;  // "| ", " corner: "
  static constexpr char kNoCards[] = "no cards, the netlist's own models";
  static constexpr char kCut[] = "...";
  if (!corners.given) return;
  for (std::size_t c = 0; c < corners.cards.size(); ++c) {
    std::string text = cornertext(corners.cards[c]);
    if (text.empty()) text = kNoCards;
    // A cut shows as "..." at the end of the line; the decks hold the cards whole.
    const std::size_t room = kIbisLineMax - kCornerFixed - std::strlen(kCornerWords[c]);
    if (text.size() > room) text = text.substr(0, room - std::strlen(kCut)) + kCut;
    std::fprintf(out, kCornerFmt, kCornerWords[c], text.c_str());
  }
}

}  // namespace tarsel

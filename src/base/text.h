// Text lines kept from the deck header, and the string helpers every reader
// of the program uses.
#pragma once

#include <cstddef>
#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

namespace tarsel {

// Longest kept header text line: 80 characters and the newline.
constexpr std::size_t kTextLineMax = 81;

// A list of kept text lines (the Source, Notes, Disclaimer, Package texts).
using text_list = std::vector<std::string>;

// Appends a copy of at most the first 81 characters of text.
void textpush(const char* text, text_list& list);
// Empties the list.
void textclean(text_list& list);

// Leftmost case-sensitive occurrence of find in text, or nullptr.
// strfind("x.ENDS", ".END") points at the dot.
const char* strfind(const char* text, const char* find);
char* strfind(char* text, const char* find);

// Letter case folded, ASCII only: SPICE names and file names compared
// without case.
inline char asciilower(char c) {
  return c >= 'A' && c <= 'Z' ? static_cast<char>(c + ('a' - 'A')) : c;
}
inline std::string asciilower(std::string s) {
  for (char& c : s) c = asciilower(c);
  return s;
}

// Where the deck reader is, for the place line under a message about a
// deck line: "deck.in:12:", as compilers and make give it. Read anywhere;
// written only through namedeck() (the input file's opening) and
// countdeckline() (the header and pin list readers), and reset with
// `deckplace = deck_place{};`.
struct deck_place {
  std::string name;  // the input deck as named on the command line; "" for none
  long line = 0;     // number of the deck line last read (1 is the first)
};
extern deck_place deckplace;

// The deck's name in the place lines: the input file as named on the
// command line.
void namedeck(const char* name);
// One more deck line read; returns its number (1 for the first).
long countdeckline();

// Prints "NAME:LINE:" on a line of its own to standard error, for deck line
// `line` (the one last read when 0); nothing when no deck is named.
void showplace(long line = 0);
// Prints "FILE:LINE:" on a line of its own to standard error: the place of a
// line of another file than the deck (an included netlist file); the name
// as visiblename() shows it.
void showfileplace(const std::string& file, long line);
// The deck line that holds line `line` (1 is the first) of the netlist copy
// tarsel.tmp, which starts after the "[Endpin]" line, the last one read.
long netlistline(long line);

// A byte that is a control character other than the tab and the newline
// (DEL included): no IBIS file, deck or terminal should get one.
inline bool iscontrolbyte(unsigned char c) { return (c < 0x20 && c != '\t' && c != '\n') || c == 0x7f; }
// The first control character of s (see iscontrolbyte), or nullptr.
const char* findcontrol(const char* s);
// s holds a byte outside 7-bit ASCII.
bool hasnonascii(const char* s);
// The text with its control characters (see iscontrolbyte; with newlines,
// the newline too) shown as ^X (^? for DEL): "a\x1b b\n" is "a^[ b\n". Every
// text of the deck or the netlist that a message shows goes through it.
std::string visible(std::string_view text, bool newlines = false);
// A file name as a message shows it: visible(), its newlines too, so that a
// name can neither move the terminal's cursor nor forge a line of its own.
inline std::string visiblename(std::string_view name) { return visible(name, true); }
// Shows a deck line under a message, as visible() shows it, ending it with
// one newline.
void showdeckline(const char* line);

// A line that ends in CR LF ends in LF alone: a deck written on another
// system is read as it would be there, and no CR reaches the IBIS file.
void dropcr(char* line);

// Cuts s to exactly n characters, the last a newline, when it is longer than n.
void cutline(char* s, std::size_t n);

// Removes leading blanks and tabs in place.
void strwrem(char* s);

// A word that looks like one of the known keywords without being it: equal
// but for letter case, or within a small edit distance (one edit for a
// keyword of up to four characters, two for a longer one; a swap of two
// neighbouring characters counts as one edit). Returns that keyword, or
// nullptr when word is a keyword itself or close to none.
// nearkeyword("Spcie", {"Spice", ...}) is "Spice".
const char* nearkeyword(const std::string& word, const std::vector<const char*>& known);

// After a read of the input deck that gave nothing: when it failed (the deck
// is a directory, an I/O error) rather than met the end of the deck, ends
// the run with a message naming func and the error. A failed read is never
// taken for the end of the deck.
void checkdeckread(FILE* in, const char* func);

// True when text, blanks and tabs aside (and the line's CR LF), is word
// alone: saysonly("  extract\n", "extract") is true, "extracted" is not.
bool saysonly(const char* text, const char* word);

// The multiplier an IBIS number's scale letter stands for (T, G, M mega,
// k, m milli, u, n, p, f; letters are case-sensitive), 0 for any other
// character.
double ibisscale(char letter);

}  // namespace tarsel

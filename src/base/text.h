// Text lines kept from the deck header, and the string helpers every reader
// of the program uses.
#pragma once

#include <cstddef>
#include <cstdio>
#include <string>
#include <vector>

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

// Cuts s to exactly n characters, the last a newline, when it is longer than n.
void truncate(char* s, std::size_t n);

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

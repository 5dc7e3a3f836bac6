// Text lines kept from the deck header until the IBIS file header is written,
// and the small string helpers shared by every reader: see text.h.
#include "base/text.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <new>

#include "base/fatal.h"

namespace tarsel {

// Keeps the deck position that messages quote and gives the readers their string helpers. The deck
// is named once and each line read is counted; the place printers and netlistline work from that
// count. Deck lines and file names pass through visible before they reach standard error.
deck_place deckplace;

void namedeck(const char* name) { deckplace.name = name; }

long countdeckline() { return ++deckplace.line; }

void showfileplace(const std::string& file, long line) {
  static constexpr char kPlaceFmt[] = "%s:%ld:\n";
  std::fprintf(stderr, kPlaceFmt, visiblename(file).c_str(), line);
}

void showplace(long line) {
  if (deckplace.name.empty()) return;
  showfileplace(deckplace.name, line > 0 ? line : deckplace.line);
}

long netlistline(long line) { return deckplace.line + line; }

const char* findcontrol(const char* s) {
  for (; *s; ++s)
    if (iscontrolbyte(static_cast<unsigned char>(*s))) return s;
  return nullptr;
}

bool hasnonascii(const char* s) {
  for (; *s; ++s)
    if (static_cast<unsigned char>(*s) >= 0x80) return true;
  return false;
}

std::string visible(std::string_view text, bool newlines) {
  std::string shown;
  for (const char ch : text) {
    const unsigned char c = static_cast<unsigned char>(ch);
    if (iscontrolbyte(c) || (newlines && c == '\n')) {
      shown += '^';
      // Adding '@' (0x40) turns a control code into its caret letter: 0x1b becomes '[', a newline
      // 'J'. DEL would land outside ASCII, so it gets '?' instead.
      shown += static_cast<char>(c == 0x7f ? '?' : c + '@');
    } else {
      shown += ch;
    }
  }
  return shown;
}

void showdeckline(const char* line) {
  const std::string shown = visible(line);
  std::fputs(shown.c_str(), stderr);
  if (shown.empty() || shown.back() != '\n') std::fputc('\n', stderr);
}

void dropcr(char* line) {
  const std::size_t n = std::strlen(line);
  if (n >= 2 && line[n - 2] == '\r' && line[n - 1] == '\n') {
    line[n - 2] = '\n';
    line[n - 1] = '\0';
  }
}

void textpush(const char* text, text_list& list) {
  try {
    // strnlen stops at the limit, so a longer line is cut without being scanned to its end.
    list.emplace_back(text, strnlen(text, kTextLineMax));
  } catch (const std::bad_alloc&) {
    std::fprintf(stderr, "tarsel: Unable to allocate memory.  Exiting.\n");
    fatal();
  }
}

void textclean(text_list& list) { list.clear(); }

const char* strfind(const char* text, const char* find) {
  return std::strstr(text, find);
}

char* strfind(char* text, const char* find) { return std::strstr(text, find); }

void cutline(char* s, std::size_t n) {
  // The n == 0 test keeps s[n - 1] from reaching before the buffer; the length test means both
  // writes below fall inside the existing string.
  if (n == 0 || std::strlen(s) <= n) return;
  s[n - 1] = '\n';
  s[n] = '\0';
}

void strwrem(char* s) {
  std::size_t skip = std::strspn(s, " \t");
  // The two ranges overlap, hence memmove; the extra byte carries the terminator along.
  if (skip) std::memmove(s, s + skip, std::strlen(s + skip) + 1);
}

// Edit distance of a and b, letter case ignored: insertions, deletions,
// substitutions and swaps of neighbours each count one.
static std::size_t editdistance(const std::string& a, const std::string& b) {
  auto low = [](char c) { return std::tolower(static_cast<unsigned char>(c)); };
  const std::size_t n = a.size(), m = b.size();
  // d[i][j] is the distance between the first i characters of a and the first j of b, so the
  // answer ends up in d[n][m].
  std::vector<std::vector<std::size_t>> d(n + 1, std::vector<std::size_t>(m + 1));
  for (std::size_t i = 0; i <= n; ++i) d[i][0] = i;
  for (std::size_t j = 0; j <= m; ++j) d[0][j] = j;
  for (std::size_t i = 1; i <= n; ++i)
    for (std::size_t j = 1; j <= m; ++j) {
      const std::size_t cost = low(a[i - 1]) == low(b[j - 1]) ? 0 : 1;
      d[i][j] = std::min({d[i - 1][j] + 1, d[i][j - 1] + 1, d[i - 1][j - 1] + cost});
      // A swap costs one edit on top of the prefixes before both letters: for "Spcie" and "Spice",
      // d[4][4] becomes d[2][2] + 1 = 1, where two substitutions would give 2.
      if (i > 1 && j > 1 && low(a[i - 1]) == low(b[j - 2]) && low(a[i - 2]) == low(b[j - 1]))
        d[i][j] = std::min(d[i][j], d[i - 2][j - 2] + 1);
    }
  return d[n][m];
}

const char* nearkeyword(const std::string& word, const std::vector<const char*>& known) {
  if (word.empty()) return nullptr;
  // The whole list is searched for an exact match first, so a correct keyword is never reported as
  // a misspelling of a similar one.
  for (const char* k : known)
    if (word == k) return nullptr;
  const char* best = nullptr;
  std::size_t best_distance = 0;
  for (const char* k : known) {
    const std::size_t len = std::strlen(k);
    const std::size_t limit = len <= 4 ? 1 : 2;
    // Words much longer or shorter than the keyword cannot be within reach.
    if (word.size() > len + limit || word.size() + limit < len) continue;
    const std::size_t d = editdistance(word, k);
    // The strict comparison keeps the earlier keyword of the list on a tie. A word that differs in
    // letter case alone has distance 0.
    if (d <= limit && (!best || d < best_distance)) {
      best = k;
      best_distance = d;
    }
  }
  return best;
}

void checkdeckread(FILE* in, const char* func) {
  static constexpr char kReadFmt[] = "tarsel: (%s) error reading the input deck: %s\n";
  // Saved before another library call can overwrite it; if it holds 0, EIO is reported.
  const int err = errno;
  if (!std::ferror(in)) return;
  std::fprintf(stderr, kReadFmt, func, std::strerror(err != 0 ? err : EIO));
  fatal();
}

bool saysonly(const char* text, const char* word) {
  text += std::strspn(text, " \t");
  const std::size_t n = std::strlen(word);
  // The matching prefix proves that text has at least n characters, so looking at text + n stays
  // inside the string.
  return std::strncmp(text, word, n) == 0 && text[n + std::strspn(text + n, " \t\r\n")] == '\0';
}

double ibisscale(char letter) {
  switch (letter) {
    case 'T': return 1e12;
    case 'G': return 1e9;
    case 'M': return 1e6;
    case 'k': return 1e3;
    case 'm': return 1e-3;
    case 'u': return 1e-6;
    case 'n': return 1e-9;
    case 'p': return 1e-12;
    case 'f': return 1e-15;
    default: return 0;
  }
}

}  // namespace tarsel

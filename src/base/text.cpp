// Text lines kept from the deck header until the IBIS file header is written,
// and the small string helpers shared by every reader: see text.h.
#include "base/text.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <new>

#include "base/fatal.h"

void textpush(const char* text, text_list& list) {
  try {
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

void truncate(char* s, std::size_t n) {
  if (n == 0 || std::strlen(s) <= n) return;
  s[n - 1] = '\n';
  s[n] = '\0';
}

void strwrem(char* s) {
  std::size_t skip = std::strspn(s, " \t");
  if (skip) std::memmove(s, s + skip, std::strlen(s + skip) + 1);
}

void checkdeckread(FILE* in, const char* func) {
  static constexpr char kReadFmt[] = "tarsel: (%s) error reading the input deck: %s\n";
  const int err = errno;
  if (!std::ferror(in)) return;
  std::fprintf(stderr, kReadFmt, func, std::strerror(err != 0 ? err : EIO));
  fatal();
}

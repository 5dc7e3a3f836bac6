// The netlist copies: see netlist.h. The end-card rule, the copy of the
// deck's netlist into tarsel.tmp (found by scanning and copied in the kernel
// for a regular file, line by line for a pipe), and the copy of tarsel.tmp
// into each simulator deck from a page-aligned staged copy.
#include "deck/netlist.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string>
#include <vector>

#include "base/text.h"

namespace tarsel {

netlist_state netlist;

// ".END" as a word of its own: ".ENDS", ".ENDL", ".ENDC", ".ENDIF" close a
// subcircuit, a library section, a control block or a condition. next is
// the byte after ".END" (NUL at the line's end).
static bool endsword(char next) {
  next = asciilower(next);
  return next < 'a' || next > 'z';
}

bool isendcard(const char* line, std::size_t len) {
  const std::size_t n = strnlen(line, len);
  const void* hit = memmem(line, n, ".END", 4);
  if (!hit || line[0] == '*') return false;
  const std::size_t at = static_cast<std::size_t>(static_cast<const char*>(hit) - line);
  return endsword(at + 4 < n ? line[at + 4] : '\0');
}

/* ====================== The netlist into tarsel.tmp ====================== */

namespace {

// Up to cap bytes of in, to the end of the line at most, into buf (NUL
// bytes too); their number, 0 at the end of the input.
std::size_t readpiece(FILE* in, char* buf, std::size_t cap) {
  std::size_t n = 0;
  int c;
  while (n < cap && (c = getc_unlocked(in)) != EOF) {
    buf[n++] = static_cast<char>(c);
    if (c == '\n') break;
  }
  return n;
}

// The copy line by line through the streams: for input that is not a
// regular file (a pipe), and the reference for the fast copy below.
// Returns false when reading the deck failed. A line is read in pieces of
// at most 64 KiB and written as it comes; the end card, known only once its
// first ".END" (or its end) is read, is taken back out of tarsel.tmp.
bool copylines(FILE* in, FILE* tmp) {
  static char piece[1 << 16];
  char window[(1 << 16) + 4];  // the end of the piece before, then this one
  std::size_t carry = 0;
  int verdict = -1;  // of the current line: -1 until known, 0 another line, 1 the end card
  bool start = true; // the next piece begins a line
  off_t line_at = ftello(tmp);
  std::size_t n;
  while ((n = readpiece(in, piece, sizeof piece)) > 0) {
    if (start) {
      std::fflush(tmp);
      line_at = ftello(tmp);
      verdict = piece[0] == '*' ? 0 : -1;
      carry = 0;
    }
    const bool ends = n > 0 && piece[n - 1] == '\n';
    if (verdict < 0) {
      std::memcpy(window + carry, piece, n);
      // a NUL ends what the rule reads of a line
      const void* nul = std::memchr(window + carry, '\0', n);
      const std::size_t len =
          nul ? static_cast<std::size_t>(static_cast<const char*>(nul) - window) : carry + n;
      if (const void* hit = memmem(window, len, ".END", 4)) {
        const std::size_t o = static_cast<std::size_t>(static_cast<const char*>(hit) - window);
        if (o + 4 < len) verdict = endsword(window[o + 4]);
        else if (ends || nul) verdict = 1;
        carry = len - o;  // still undecided: ".END" is the piece's end
      } else {
        if (nul) verdict = 0;
        carry = len < 3 ? len : 3;
      }
      std::memmove(window, window + len - carry, carry);
    }
    std::fwrite(piece, 1, n, tmp);
    start = ends;
    if (verdict == 1) break;
  }
  // ".END" as the input's last bytes closes the line too
  if (verdict == 1 || (verdict < 0 && carry == 4 && std::memcmp(window, ".END", 4) == 0)) {
    std::fflush(tmp);
    if (line_at >= 0 && ftruncate(fileno(tmp), line_at) == 0) fseeko(tmp, line_at, SEEK_SET);
    verdict = 1;
  }
  if (verdict == 1 && !start) {  // read past the rest of the end card's line
    int c;
    while ((c = std::getc(in)) != EOF && c != '\n') {
    }
  }
  return !std::ferror(in);
}

bool isregular(int fd) {
  struct stat st;
  return fstat(fd, &st) == 0 && S_ISREG(st.st_mode);
}

// Judges the line at offset start of fd, one longer than buf, by
// isendcard's rule while reading it in blocks of buf's size: the line is
// never held whole. Returns 1 for the end card, 0 for another line, -2 when
// a read failed; next is the offset just past the line (or the file's end).
int longline(int fd, off_t start, std::vector<char>& buf, off_t& next) {
  constexpr std::size_t kCarry = 4;  // the end of the block before, for a ".END" across two
  int verdict = -1;                  // -1 until the line's first ".END" (or its first byte) tells
  std::size_t carry = 0;
  off_t at = start;
  const std::size_t room = buf.size() - kCarry;
  for (;;) {
    ssize_t n = pread(fd, buf.data() + carry, room, at);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return -2;
    if (at == start && n > 0 && buf[0] == '*') verdict = 0;  // a comment line
    const std::size_t len = carry + static_cast<std::size_t>(n);
    const char* b = buf.data();
    const void* nl = std::memchr(b + carry, '\n', len - carry);
    const std::size_t end = nl ? static_cast<std::size_t>(static_cast<const char*>(nl) - b) : len;
    std::size_t keep = end < 3 ? end : 3;
    if (verdict < 0) {
      // a NUL ends what the rule reads of a line
      const void* nul = std::memchr(b + carry, '\0', end - carry);
      const std::size_t upto =
          nul ? static_cast<std::size_t>(static_cast<const char*>(nul) - b) : end;
      const void* hit = memmem(b, upto, ".END", 4);
      if (!hit && nul) verdict = 0;
      if (hit) {
        const std::size_t o = static_cast<std::size_t>(static_cast<const char*>(hit) - b);
        if (o + 4 < upto) verdict = endsword(b[o + 4]);
        else if (nul != nullptr || nl != nullptr || n == 0) verdict = 1;  // ".END" closes it
        else keep = end - o;                           // the byte after it comes next
      }
    }
    at += n;
    if (nl != nullptr || n == 0) {
      next = nl ? at - static_cast<off_t>(len - end) + 1 : at;
      return verdict == 1 ? 1 : 0;
    }
    std::memmove(buf.data(), b + end - keep, keep);
    carry = keep;
  }
}

// Scans the regular file fd from offset start (the first byte of a line)
// for the deck's .END card, with isendcard's rule on each line holding one. Returns the
// offset where that line begins, or -1 when there is none, or -2 when a
// read failed; `after` is the offset just past the line (or the end of the
// file). The scan jumps from
// one ".END" to the next with memmem, so a netlist of hundreds of megabytes
// costs little more than reading it.
off_t findendcard(int fd, off_t start, off_t& after) {
  std::vector<char> buf(std::size_t{1} << 20);
  off_t base = start;     // file offset of buf[0]; buf[0] begins a line
  std::size_t held = 0;   // bytes in buf
  bool eof = false;
  for (;;) {
    while (!eof && held < buf.size()) {
      ssize_t n = pread(fd, buf.data() + held, buf.size() - held, base + static_cast<off_t>(held));
      if (n < 0 && errno == EINTR) continue;
      if (n < 0) return -2;
      if (n == 0) eof = true;
      else held += static_cast<std::size_t>(n);
    }
    const char* b = buf.data();
    // Complete lines only, unless the file ends here.
    std::size_t usable = held;
    if (!eof) {
      const void* last = memrchr(b, '\n', held);
      usable = last ? static_cast<std::size_t>(static_cast<const char*>(last) - b) + 1 : 0;
    }
    std::size_t pos = 0;
    while (pos < usable) {
      const void* hit = memmem(b + pos, usable - pos, ".END", 4);
      if (!hit) break;
      const std::size_t o = static_cast<std::size_t>(static_cast<const char*>(hit) - b);
      const void* prev = memrchr(b, '\n', o);
      const std::size_t ls = prev ? static_cast<std::size_t>(static_cast<const char*>(prev) - b) + 1 : 0;
      const void* next = std::memchr(b + o, '\n', usable - o);
      const std::size_t le = next ? static_cast<std::size_t>(static_cast<const char*>(next) - b) + 1 : usable;
      if (isendcard(b + ls, le - ls)) {
        after = base + static_cast<off_t>(le);
        return base + static_cast<off_t>(ls);
      }
      pos = le;  // only a line's first ".END" is judged
    }
    if (eof) {
      after = base + static_cast<off_t>(held);
      return -1;
    }
    if (usable == 0) {  // one line longer than the buffer
      off_t next = base;
      const int verdict = longline(fd, base, buf, next);
      if (verdict < 0) return -2;
      if (verdict == 1) {
        after = next;
        return base;
      }
      base = next;
      held = 0;
      continue;
    }
    std::memmove(buf.data(), b + usable, held - usable);
    held -= usable;
    base += static_cast<off_t>(usable);
  }
}

}  // namespace

copy_result copynetlisttotemp(FILE* in, FILE* tmp) {
  const off_t start = ftello(in);
  if (start < 0 || !isregular(fileno(in)) || std::fflush(tmp) != 0)
    return copylines(in, tmp) ? copy_result::copied : copy_result::read_failed;
  // A regular file: find the end card, then copy the bytes before it in one
  // go, and leave the input just past the card as the line copy would.
  off_t after = start;
  const off_t end = findendcard(fileno(in), start, after);
  if (end == -2) return copy_result::read_failed;
  const copy_result r = copyrange(fileno(in), start, end, fileno(tmp));
  fseeko(in, after, SEEK_SET);
  return r;
}

/* ====================== tarsel.tmp into each deck ====================== */

namespace {

// The page size the copies keep the netlist's offset within.
constexpr off_t kPage = 4096;

bool samefile(const struct stat& a, const struct stat& b) {
  return a.st_dev == b.st_dev && a.st_ino == b.st_ino && a.st_size == b.st_size &&
         a.st_mtim.tv_sec == b.st_mtim.tv_sec && a.st_mtim.tv_nsec == b.st_mtim.tv_nsec;
}

// A new unnamed file holding bytes [from, from + size) of fd at offset at,
// or -1 when none can be made.
int stage(int fd, off_t from, off_t size, off_t at) {
  const int copy = open(".", O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
  if (copy < 0) return -1;
  if (ftruncate(copy, at) != 0 || lseek(copy, at, SEEK_SET) != at ||
      copyrange(fd, from, from + size, copy) != copy_result::copied) {
    close(copy);
    return -1;
  }
  return copy;
}

// The staged copy for a deck whose netlist starts at offset `at` within a
// page, made from bytes [from, from + size) of src when there is none. With
// tmp (tarsel.tmp as it is now), copies of another tarsel.tmp are dropped
// first. nullptr when none can be made (the block copy is used then).
const staged_netlist* stagedfor(off_t at, const struct stat* tmp, int src, off_t from,
                                off_t size) {
  staged_netlist* slot = nullptr;  // a free one
  for (auto& s : netlist.staged) {
    struct stat self;
    if (s.fd && (fstat(s.fd.get(), &self) != 0 || !samefile(s.self, self))) {
      // A descriptor that is no longer the staged file belongs to someone else now.
      s.fd.release();
      s = staged_netlist{};
    }
    if (s.fd && tmp && !samefile(s.from, *tmp)) s = staged_netlist{};  // tarsel.tmp changed
    if (s.fd && s.at == at) return &s;
    if (!s.fd && !slot) slot = &s;
  }
  if (!slot) {
    slot = &netlist.staged[netlist.next];
    netlist.next = (netlist.next + 1) % netlist.staged.size();
  }
  *slot = staged_netlist{};
  const int fd = stage(src, from, size, at);
  struct stat self;
  if (fd < 0 || fstat(fd, &self) != 0) {
    if (fd >= 0) close(fd);
    return nullptr;
  }
  slot->fd.reset(fd);
  slot->at = at;
  slot->size = size;
  if (tmp) slot->from = *tmp;
  slot->self = self;
  return slot;
}

}  // namespace

// All of a file of size bytes into text; false when it could not be read
// whole.
static bool readwhole(int fd, off_t size, std::string& text) {
  text.resize(static_cast<std::size_t>(size));
  std::size_t got = 0;
  while (got < text.size()) {
    const ssize_t n = pread(fd, text.data() + got, text.size() - got, static_cast<off_t>(got));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    got += static_cast<std::size_t>(n);
  }
  return true;
}

void keepnetlist(int tmp, off_t deck_at) {
  netlist = netlist_state{};
  struct stat st;
  if (fstat(tmp, &st) != 0) return;
  if (S_ISREG(st.st_mode) && st.st_size <= netlist_state::kInMemory) {
    try {
      netlist.in_memory = readwhole(tmp, st.st_size, netlist.text);
    } catch (const std::bad_alloc&) {
      netlist.in_memory = false;
    }
    if (netlist.in_memory) return;
    netlist.text = std::string{};
  }
  const off_t at = deck_at > 0 ? deck_at % kPage : 0;
  int fd = stage(tmp, 0, st.st_size, at);
  netlist.kept_at = fd >= 0 ? at : 0;
  // Where no unnamed file can be made, tarsel.tmp itself, held open: a file
  // put in its place later is still not read.
  if (fd < 0) fd = fcntl(tmp, F_DUPFD_CLOEXEC, 0);
  if (fd < 0) return;
  netlist.kept.reset(fd);
  netlist.kept_size = st.st_size;
}

const std::string* netlistinmemory() { return netlist.in_memory ? &netlist.text : nullptr; }

copy_result copynetlisttodeck(int tmp, int deck, off_t deck_at) {
  if (netlist.in_memory)
    return writeall(deck, netlist.text.data(), netlist.text.size()) ? copy_result::copied
                                                                   : copy_result::write_failed;
  const staged_netlist* staged = nullptr;
  if (netlist.kept) {
    // The run's own netlist, from its private copy, or from a copy of that
    // staged for this deck's offset.
    const int kept = netlist.kept.get();
    const off_t from = netlist.kept_at;
    const off_t size = netlist.kept_size;
    if (deck_at >= 0 && deck_at % kPage != from && size >= 0)
      staged = stagedfor(deck_at % kPage, nullptr, kept, from, size);
    if (!staged) return copyrange(kept, from, from + size, deck);
  } else {
    struct stat st;
    if (deck_at >= 0 && fstat(tmp, &st) == 0 && S_ISREG(st.st_mode))
      staged = stagedfor(deck_at % kPage, &st, tmp, 0, st.st_size);
    if (!staged) return copyrange(tmp, 0, -1, deck);
  }
  return copyrange(staged->fd.get(), staged->at, staged->at + staged->size, deck);
}

}  // namespace tarsel

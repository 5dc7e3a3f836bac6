// Checks of the netlist against the pin list: see netlist_checks.h.
//
// A post-layout netlist runs to hundreds of megabytes, so each file is read
// in blocks of whole lines: the words of a lower-case copy of the block are
// found 64 bytes at a time and compared with the node names still missing,
// and only the lines that begin with a voltage source, a subcircuit card or
// an include card are looked at further, without copies.
#include "netlist_checks/netlist_checks.h"

#include <sys/stat.h>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include <algorithm>
#include <array>
#include <bit>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string_view>
#include <unordered_set>
#include <vector>

#include "base/fatal.h"
#include "base/settings.h"
#include "base/text.h"
#include "deck/netlist.h"
#include "pins/pin_entry.h"
#include "pins/pin_queries.h"
#include "pins/pin_rails.h"

namespace tarsel {

namespace {

// Separates words in a SPICE card: blanks, line ends, parentheses, commas,
// quotes, braces and "=".
constexpr char kDelimiterChars[] = " \t\n\r\f\v(),='\"{}";
struct delimiter_table {
  bool is[256] = {};
  constexpr delimiter_table() {
    for (unsigned char c : std::string_view(kDelimiterChars)) is[c] = true;
  }
};
constexpr delimiter_table kDelimiters;

bool isdelimiter(char c) { return kDelimiters.is[static_cast<unsigned char>(c)]; }

// The delimiters among the 64 bytes at b: bit k set for b[k]. Sixteen
// bytes at a time where the processor compares them so.
std::uint64_t delimiters64(const char* b) {
  std::uint64_t mask = 0;
#if defined(__SSE2__)
  for (int q = 0; q < 4; ++q) {
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(b + 16 * q));
    __m128i m = _mm_setzero_si128();
    for (char c : std::string_view(kDelimiterChars))
      m = _mm_or_si128(m, _mm_cmpeq_epi8(v, _mm_set1_epi8(c)));
    mask |= std::uint64_t{static_cast<std::uint16_t>(_mm_movemask_epi8(m))} << (16 * q);
  }
#else
  for (int k = 0; k < 64; ++k) mask |= std::uint64_t{isdelimiter(b[k])} << k;
#endif
  return mask;
}

// Calls f(start, length) for each word of [b, b + n) in turn. A post-layout
// netlist runs to hundreds of megabytes: the words are found from where
// the bytes turn from delimiters to others and back, 64 bytes at a time.
template <class F>
void eachword(const char* b, std::size_t n, F f) {
  bool inword = false;
  std::size_t start = 0;
  for (std::size_t base = 0; base < n; base += 64) {
    const char* p = b + base;
    char tail[64];
    if (n - base < sizeof tail) {  // the last bytes, blanks after them
      std::memset(tail, ' ', sizeof tail);
      std::memcpy(tail, p, n - base);
      p = tail;
    }
    const std::uint64_t d = delimiters64(p);
    // Bit k: byte k is a delimiter and the one before it is not, or the
    // other way round.
    std::uint64_t turns = d ^ ((d << 1) | (inword ? 0 : 1));
    for (; turns != 0; turns &= turns - 1) {
      const std::size_t at = base + static_cast<std::size_t>(std::countr_zero(turns));
      if (inword) f(start, at - start);
      start = at;
      inword = !inword;
    }
  }
  if (inword) f(start, n - start);
}

// word (lower case) occurs as a word in the lower-case text [b, b + n).
bool findword(const char* b, std::size_t n, const std::string& word) {
  if (word.empty()) return false;
  std::size_t pos = 0;
  while (pos + word.size() <= n) {
    const void* hit = memmem(b + pos, n - pos, word.data(), word.size());
    if (!hit) return false;
    const std::size_t at = static_cast<std::size_t>(static_cast<const char*>(hit) - b);
    const std::size_t end = at + word.size();
    if ((at == 0 || isdelimiter(b[at - 1])) && (end == n || isdelimiter(b[end]))) return true;
    pos = at + 1;
  }
  return false;
}

// The first words of a line, up to three: every card of a netlist that is
// looked at, and a post-layout netlist holds millions, so none is copied.
struct first_words {
  std::array<std::string_view, 3> w;
  std::size_t size = 0;
  std::string_view operator[](std::size_t k) const { return w[k]; }
};

// The first n (up to three) words of a line.
first_words words(const char* line, std::size_t len, std::size_t n) {
  first_words w;
  std::size_t i = 0;
  while (w.size < n) {
    while (i < len && isdelimiter(line[i])) ++i;
    if (i >= len) break;
    const std::size_t start = i;
    while (i < len && !isdelimiter(line[i])) ++i;
    w.w[w.size++] = std::string_view(line + start, i - start);
  }
  return w;
}

// A node the netlist must name, and the pin that puts it there.
struct wanted_node {
  std::string node;  // lower case
  const pin_entry* pin;
  bool found = false;
  bool receiver = false;  // the node of the pin's Receiver_output line
  const pin_setting* setting = nullptr;  // a configuration node the pin's settings hold
};

// What the scan of the netlist and its included files gathers.
struct scan {
  std::vector<wanted_node> nodes;
  std::vector<std::string> power;   // the POWER nodes, lower case (none: empty)
  std::vector<std::string> power_name;  // as the pin list names them
  bool unreadable = false;          // an included file could not be read
  std::vector<std::string> visited; // files read, so an include loop ends
  std::vector<std::string> named;   // unreadable file names already warned about
};

// Marks the nodes still missing that occur as words of the lower-case text
// [b, b + n). One pass over the words serves every node: a word is compared
// only with the nodes of its length and first letter. A node holding a
// delimiter can never be one word; it is looked for as text between
// delimiters.
void findnodes(scan& s, const char* b, std::size_t n) {
  bool lengths[256] = {};
  bool firsts[256] = {};
  bool any = false;
  for (auto& w : s.nodes) {
    if (w.found) continue;
    bool plain = w.node.size() < sizeof lengths;
    for (char c : w.node) plain = plain && !isdelimiter(c);
    if (plain) {
      lengths[w.node.size()] = any = true;
      firsts[static_cast<unsigned char>(w.node[0])] = true;
    } else {
      w.found = findword(b, n, w.node);
    }
  }
  if (!any) return;
  eachword(b, n, [&](std::size_t start, std::size_t len) {
    if (!firsts[static_cast<unsigned char>(b[start])] || len >= sizeof lengths || !lengths[len])
      return;
    for (auto& w : s.nodes)
      if (!w.found && w.node.size() == len && std::memcmp(b + start, w.node.data(), len) == 0)
        w.found = true;
  });
}

constexpr char kSourceFmt[] =
    "tarsel: warning: the netlist has a voltage source on the POWER node %s: tarsel adds "
    "its own supply source to every deck, and two make the simulator fail. Remove this "
    "line%s%s%s:\n";
constexpr char kUnreadableFmt[] =
    "tarsel: warning: the netlist names %s in a %s card, which cannot be read from here: the "
    "simulator runs every deck in this directory; give the path from here or in full.\n";
constexpr char kMissingFmt[] =
    "tarsel: warning: node %s of pin %s (model %s) occurs nowhere in the netlist; check the "
    "node name on the pin's type line.\n";
constexpr char kMissingSettingFmt[] =
    "tarsel: (checknetlist) node %s, which the settings of pin %s (model %s) hold, occurs "
    "nowhere in the netlist: every setting's model would be the same. Check the node on the "
    "Setting lines.\n";
constexpr char kMissingReceiverFmt[] =
    "tarsel: warning: node %s, the receiver output of pin %s (model %s), occurs nowhere in "
    "the netlist; check the node on the Receiver_output line.\n";

std::string directoryof(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  return slash == std::string::npos ? "" : path.substr(0, slash + 1);
}

void scanfile(scan& s, const std::string& path, const std::string& shown, int depth);

// An include card met in a file: the file it names, whether the card is at
// the top level (outside subcircuits), and its line.
struct include_card {
  std::string name;
  bool top;
  long at;
};

// Where the file an include or library card names is found: as given (the
// simulator runs the decks in the current directory), else, for an include
// card inside an included file, beside that file. ngspice 39 looks for the
// file of a library card from the deck's directory alone. "" when the file
// cannot be read.
std::string resolve(const std::string& name, const std::string& from) {
  auto readable = [](const std::string& path) {
    FILE* f = std::fopen(path.c_str(), "rb");
    if (f) std::fclose(f);
    return f != nullptr;
  };
  if (readable(name)) return name;
  if (!name.empty() && name[0] != '/' && !from.empty() && from != kTempFile &&
      readable(directoryof(from) + name))
    return directoryof(from) + name;
  return "";
}

// Where a card is: line `at` of the file `path` (kTempFile: the deck's own
// netlist, whose place is the deck's line).
struct card_place {
  const std::string* path;
  long at;
};

void showcardplace(const card_place& where) {
  if (*where.path == kTempFile) showplace(netlistline(where.at));
  else showfileplace(*where.path, where.at);
}

// Warns once per file name that a card names a file that cannot be read.
void unreadable(scan& s, const std::string& name, const char* card, const card_place& where) {
  for (const auto& n : s.named)
    if (n == name) return;
  s.named.push_back(name);
  std::fprintf(stderr, kUnreadableFmt, visiblename(name).c_str(), card);
  showcardplace(where);
}

// An include card of the file `from`, at line `at`: its file is read as
// part of the netlist.
void follow(scan& s, const std::string& name, const std::string& from, long at, int depth) {
  if (depth > 8) return;
  const std::string path = resolve(name, from);
  if (path.empty()) {
    s.unreadable = true;
    unreadable(s, name, ".include", {&from, at});
    return;
  }
  for (const auto& v : s.visited)
    if (v == path) return;
  scanfile(s, path, name, depth + 1);
}

// Looks at one card of a file: subcircuit depth, include cards, and voltage
// sources on the POWER node outside subcircuits.
void card(scan& s, const char* line, std::size_t len, const char* low, int& subckt,
          std::vector<include_card>& includes, const std::string& shown,
          const std::string& path, long at) {
  std::size_t i = 0;
  while (i < len && (low[i] == ' ' || low[i] == '\t')) ++i;
  if (i >= len) return;
  const char c = low[i];
  if (c == '.') {
    const first_words w = words(low + i, len - i, 1);
    if (w.size == 0) return;
    if (w[0] == ".subckt") ++subckt;
    else if (w[0] == ".ends" && subckt > 0) --subckt;
    else if (w[0] == ".include" || w[0] == ".inc") {
      const first_words name = words(line + i, len - i, 2);
      if (name.size == 2) includes.push_back({std::string(name[1]), subckt == 0, at});
    } else if (w[0] == ".lib") {
      // ".lib FILE SECTION" takes a section of a model library, which only
      // has to be there; ".lib SECTION" opens a section of this file.
      const first_words name = words(line + i, len - i, 3);
      if (name.size == 3 && resolve(std::string(name[1]), "").empty())
        unreadable(s, std::string(name[1]), ".lib", {&path, at});
    }
    return;
  }
  if (c != 'v' || subckt > 0 || s.power.empty()) return;
  const first_words w = words(low + i, len - i, 3);
  if (w.size < 3) return;
  std::size_t k = 0;
  while (k < s.power.size() && w[1] != s.power[k] && w[2] != s.power[k]) ++k;
  if (k == s.power.size()) return;
  const bool other = shown != kTempFile;
  std::fprintf(stderr, kSourceFmt, s.power_name[k].c_str(), other ? " (in " : "",
               other ? visiblename(shown).c_str() : "", other ? ")" : "");
  // The card as it stands, its control characters shown: an escape
  // sequence in the netlist never reaches the terminal.
  std::fprintf(stderr, "%s\n", visible(std::string_view(line, len)).c_str());
  showcardplace({&path, at});
}

// Reads one file of the netlist in blocks of whole lines. Only cards of
// the top level (outside subcircuits) of the deck's own netlist and of
// files included there can fight tarsel's supply source.
void scanfile(scan& s, const std::string& path, const std::string& shown, int depth) {
  s.visited.push_back(path);
  FILE* f = std::fopen(path.c_str(), "rb");
  if (!f) {
    s.unreadable = true;
    return;
  }
  // Blocks of 1 MiB; a smaller file in one block of its own size (a pad
  // cell's few cards need no megabyte cleared).
  std::size_t block = std::size_t{1} << 20;
  struct stat st;
  if (fstat(fileno(f), &st) == 0 && S_ISREG(st.st_mode) && st.st_size >= 0 &&
      static_cast<std::size_t>(st.st_size) < block)
    block = static_cast<std::size_t>(st.st_size) + 1;
  std::vector<char> buf(block), low;
  std::size_t held = 0;
  bool eof = false;
  int subckt = 0;
  long at = 0;  // lines of the file read before the card in hand
  bool midline = false;    // the block begins inside a line
  bool skip_word = false;  // ... and inside a word
  std::vector<include_card> includes;
  while (!eof || held > 0) {
    if (!eof) {
      held += std::fread(buf.data() + held, 1, buf.size() - held, f);
      eof = held < buf.size() && (std::feof(f) || std::ferror(f));
    }
    std::size_t usable = held;
    bool cut = false;  // the block ends inside a line
    if (!eof) {
      const void* last = memrchr(buf.data(), '\n', held);
      if (last) {
        usable = static_cast<std::size_t>(static_cast<const char*>(last) - buf.data()) + 1;
      } else {
        // One line longer than the block: it is read in pieces cut between
        // words (a word of a megabyte names no node), never held whole.
        std::size_t d = held;
        while (d > 0 && !isdelimiter(buf[d - 1])) --d;
        usable = d > 0 ? d : held;
        cut = true;
      }
    }
    low.resize(usable);
    for (std::size_t i = 0; i < usable; ++i) low[i] = asciilower(buf[i]);
    std::size_t from = 0;
    if (skip_word)  // the rest of a word cut in two is no word of its own
      while (from < usable && !isdelimiter(low[from])) ++from;
    findnodes(s, low.data() + from, usable - from);
    for (std::size_t p = from; p < usable;) {
      const void* nl = std::memchr(low.data() + p, '\n', usable - p);
      const std::size_t e = nl ? static_cast<std::size_t>(static_cast<const char*>(nl) - low.data())
                               : usable;
      // a long line is judged as a card (and counted) by its first piece alone
      if (!midline) card(s, buf.data() + p, e - p, low.data() + p, subckt, includes, shown, path, ++at);
      midline = false;
      p = e + 1;
    }
    midline = cut;
    skip_word = cut && !isdelimiter(buf[usable - 1]);
    std::memmove(buf.data(), buf.data() + usable, held - usable);
    held -= usable;
  }
  std::fclose(f);
  // Sources in a file included inside a subcircuit belong to it; its words
  // still count. (A second level of includes is read with its file's view.)
  for (const auto& [name, top, at_line] : includes) {
    std::vector<std::string> saved;
    if (!top) saved.swap(s.power);
    follow(s, name, path, at_line, depth);
    if (!top) s.power.swap(saved);
  }
}

}  // namespace

bool occursasword(const std::string& text, const std::string& word) {
  const std::string low = asciilower(text);
  return findword(low.data(), low.size(), asciilower(word));
}

void checknetlist() {
  scan s;
  const std::vector<const pin_entry*> rails = supplyrails();
  std::unordered_set<std::string> listed;  // the nodes in s.nodes
  for (const auto& p : pinstate.pins) {
    const bool buffer = buildsmodel(p.model_type);
    const bool rail = std::find(rails.begin(), rails.end(), &p) != rails.end();
    if (!(buffer || rail) || p.spice_node.empty()) continue;
    std::string node = asciilower(p.spice_node);
    if (listed.insert(node).second) s.nodes.push_back({std::move(node), &p});
    // The receiver output whose thresholds an Input or I/O model measures.
    if ((p.model_type != buffer_type::input && p.model_type != buffer_type::io) || p.no_model)
      continue;
    const std::string& out =
        p.receiver_output.empty() ? decksettings.receiver_output : p.receiver_output;
    std::string rx = asciilower(out);
    if (!rx.empty() && listed.insert(rx).second) s.nodes.push_back({std::move(rx), &p, false, true});
  }
  // The configuration nodes a pin's settings hold (each setting the same).
  for (const auto& p : pinstate.pins)
    if (!p.settings.empty())
      for (const held_level& l : p.settings.front().levels) {
        std::string node = asciilower(l.node);
        if (listed.insert(node).second)
          s.nodes.push_back({std::move(node), &p, false, false, &p.settings.front()});
      }
  // Every supply rail carries tarsel's own source; a further rail on the
  // ground node gets none, and a source there is the netlist's own ground.
  std::string ground;
  for (const auto& p : pinstate.pins)
    if (p.model_type == buffer_type::gnd) {
      ground = asciilower(p.spice_node);
      break;
    }
  for (const pin_entry* r : rails) {
    if (r != rails.front() && asciilower(r->spice_node) == ground) continue;
    s.power.push_back(asciilower(r->spice_node));
    s.power_name.push_back(r->spice_node);
  }
  // So does a GND pin of its own node that a model's pulldown or GND clamp
  // stands on.
  for (const auto& p : pinstate.pins) {
    if (!buildsmodel(p.model_type) || p.no_model) continue;
    for (const table_rail t : {table_rail::pulldown, table_rail::gnd_clamp}) {
      const pin_entry* r = tablerail(p, t);
      if (!r || r->model_type != buffer_type::gnd) continue;
      const std::string node = asciilower(r->spice_node);
      if (std::find(s.power.begin(), s.power.end(), node) != s.power.end()) continue;
      s.power.push_back(node);
      s.power_name.push_back(r->spice_node);
    }
  }
  scanfile(s, kTempFile, kTempFile, 0);
  if (s.unreadable) return;  // the missing node may be in the file not read
  bool unset = false;  // a configuration node missing: the settings would not differ
  for (const auto& n : s.nodes)
    if (!n.found && n.setting) {
      for (const held_level& l : n.setting->levels)
        if (asciilower(l.node) == n.node)
          std::fprintf(stderr, kMissingSettingFmt, l.node.c_str(), n.pin->pin.c_str(),
                       n.pin->model_name.c_str());
      showplace(n.setting->at);
      unset = true;
    } else if (!n.found && n.receiver) {
      const std::string& out = n.pin->receiver_output.empty() ? decksettings.receiver_output
                                                              : n.pin->receiver_output;
      std::fprintf(stderr, kMissingReceiverFmt, out.c_str(), n.pin->pin.c_str(),
                   n.pin->model_name.c_str());
    } else if (!n.found) {
      std::fprintf(stderr, kMissingFmt, n.pin->spice_node.c_str(), n.pin->pin.c_str(),
                   n.pin->model_name.c_str());
      if (n.pin->type_at > 0) showplace(n.pin->type_at);  // the pin's type line
    }
  if (unset) fatal();
}

}  // namespace tarsel

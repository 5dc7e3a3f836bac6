// The input deck header reader: see deck_header.h. Reads the four
// positional lines (manufacturer, device, an unused line, technology), then
// keyword lines, free-text sections and corner card sections up to the
// "[Pin]" line, and hands the kept texts to the IBIS file header writer
// (ibis_header.cpp).
#include "deck/deck_header.h"

#include <cmath>
#include <cstring>
#include <iterator>
#include <string>
#include <vector>

#include "base/fatal.h"
#include "base/text.h"
#include "deck/corners.h"
#include "deck/ibis_header.h"

namespace tarsel {

namespace {

// Header lines are read whole up to 255 characters, newline included; only
// the cards of a corner section may be longer, and arrive in pieces.
constexpr int kHeaderLineSize = 256;
// IBIS 1.1 limits component and manufacturer names to 40 characters.
constexpr std::size_t kNameLine = 41;      // 40 and the newline
constexpr std::size_t kRevisionLine = 69;  // 68 and the newline
constexpr std::size_t kSectionLine = kTextLineMax;

struct header_line {
  char text[kHeaderLineSize];
};

// Ends the run after a message about the line just read: the message, the
// line as it stands (control characters shown as ^X) and its place.
[[noreturn]] void refuseline(const char* msg, const char* text) {
  std::fputs(msg, stderr);
  showdeckline(text);
  showplace();
  fatal();
}

// How a header line is read.
enum class piece {
  whole,   // a line of the header: longer than a read piece is refused
  card,    // a corner card: may run on in the next pieces
  unused,  // the third line, which reaches no file and no message
};

// True while the pieces of a long corner card are read: the next piece is
// no new line of the deck.
bool midline = false;

// Reads the next header line; the deck must not end before "[Pin]". A line
// holding a NUL byte is refused: its text would end at the NUL without its
// newline, and the IBIS line written from it would run into the next one.
// A line longer than a piece would be read as two lines, the tail taken for
// the next header line: refused too. So is a control character (a tab
// aside) in a line that reaches the IBIS file, a deck or the terminal. A
// line ending in CR LF ends in LF.
void headerline(FILE* in, header_line& line, piece kind = piece::whole) {
  static constexpr char kNul[] = "tarsel: (addheader) Header line holds a NUL character. It begins:\n";
  static constexpr char kLong[] =
      "tarsel: (addheader) Header line longer than 255 characters. It begins:\n";
  static constexpr char kControl[] =
      "tarsel: (addheader) Header line holds a control character, which neither the IBIS "
      "file nor a deck may hold. Problem line follows:\n";
  std::memset(line.text, 'x', sizeof line.text);  // fgets's terminator is the last NUL
  if (std::fgets(line.text, kHeaderLineSize, in)) {
    if (!midline) countdeckline();
    std::size_t got = sizeof line.text - 1;
    while (line.text[got] != '\0') --got;
    if (std::strlen(line.text) != got) {
      std::fputs(kNul, stderr);
      std::fprintf(stderr, "%s\n", visible(line.text).c_str());
      showplace();
      fatal();
    }
    midline = got > 0 && line.text[got - 1] != '\n';
    if (midline && kind != piece::card) {
      const int c = std::fgetc(in);
      if (c != EOF) refuseline(kLong, line.text);
      checkdeckread(in, "addheader");
      midline = false;  // the deck's last line, without its newline
    }
    dropcr(line.text);
    if (kind != piece::unused && findcontrol(line.text)) refuseline(kControl, line.text);
    return;
  }
  checkdeckread(in, "addheader");
  std::fprintf(stderr, "tarsel: (addheader) [Pin] statement missing in input file\n");
  fatal();
}

// Warns about a header text bound for the IBIS file that holds bytes
// outside ASCII: IBIS files are ASCII, and a reader may refuse the file.
// The message shows the whole line (`shown`, when text is only its tail).
void warnnonascii(const char* text, const char* shown = nullptr) {
  static constexpr char kNonAscii[] =
      "tarsel: warning: (addheader) this line holds characters that are not ASCII, which an "
      "IBIS file may not hold; tarsel writes it as it stands:\n";
  if (!hasnonascii(text)) return;
  std::fputs(kNonAscii, stderr);
  showdeckline(shown ? shown : text);
  showplace();
}

// The text of a line after its marker character (the SPICE comment mark).
char* linetext(header_line& line) { return line.text + (line.text[0] != '\0'); }

// Manufacturer and device names: cut to 40 characters, with a warning.
std::string readname(FILE* in, header_line& line, const char* first_msg) {
  headerline(in, line);
  char* name = linetext(line);
  warnnonascii(name);
  // A line of nothing but its newline (the newline stood where the marker
  // goes) names nothing; the name still ends its IBIS lines.
  if (*name == '\0') return "\n";
  if (std::strlen(name) > kNameLine) {
    std::fputs(first_msg, stderr);
    std::fputs("tarsel: Truncating to 40 characters! Sorry, see the IBIS\n", stderr);
    std::fputs("tarsel: Version 1.1 spec for details. (Not my idea....) \n", stderr);
    cutline(name, kNameLine);
  }
  return name;
}

// Any of these keywords ends a text section.
bool endssection(const char* line) {
  static constexpr const char* kKeywords[] = {
      "[Pin]",   "[Spice]",           "[Source]",  "[Disclaimer]", "[Notes]",
      "[Package]", "[Clamp_Tolerance]", "[Iterate]", "[File Rev]", "[Corner", "[IBIS Ver]",
      "[C_comp]", "[Receiver_output]"};
  for (const char* k : kKeywords)
    if (strfind(line, k)) return true;
  for (const char* k : kRailHeaderKeys)
    if (strfind(line, k)) return true;
  return false;
}

// The bracketed keywords of a deck header and pin list, and [IBIS Ver] of
// the IBIS file, as written; a bracketed word close to one of them is a
// misspelt keyword.
const std::vector<const char*> kHeaderKeywords = {
    "Pin",     "Spice",   "Source",     "Disclaimer", "Notes",      "Package",  "Clamp_Tolerance",
    "Iterate", "File Rev", "Endpin", "Corner typ", "Corner min", "Corner max", "IBIS Ver",
    "C_comp", "Receiver_output", "Pullup_rail", "Pulldown_rail", "GND_clamp_rail",
    "POWER_clamp_rail"};

// Warns about a header line that holds no keyword but a bracketed word
// close to one: "*[Spcie] 3" would otherwise be passed over in silence.
void warnnearmiss(const char* line) {
  static constexpr char kNearFmt[] =
      "tarsel: warning: (addheader) [%s] is no keyword; did you mean [%s]? Line follows:\n%s";
  for (const char* open = std::strchr(line, '['); open; open = std::strchr(open + 1, '[')) {
    const char* close = std::strchr(open + 1, ']');
    if (!close) return;
    const std::string word(open + 1, close);
    if (const char* k = nearkeyword(word, kHeaderKeywords)) {
      std::fprintf(stderr, kNearFmt, word.c_str(), k, line);
      if (line[0] == '\0' || line[std::strlen(line) - 1] != '\n') std::fputc('\n', stderr);
      showplace();
      return;
    }
  }
}

// Stores the section's keyword line and every following line up to the
// next keyword line, which is left in `line` for the keyword loop.
void readsection(FILE* in, header_line& line, text_list& list) {
  do {
    char* text = linetext(line);
    warnnonascii(text);
    cutline(text, kSectionLine);
    textpush(text, list);
    headerline(in, line);
    if (!endssection(line.text)) warnnearmiss(line.text);
  } while (!endssection(line.text));
}

// A piece that holds its line's newline; a longer line goes on in the next.
bool wholeline(const header_line& line) {
  const std::size_t n = std::strlen(line.text);
  return n > 0 && line.text[n - 1] == '\n';
}

// The corner of a "[Corner" keyword line: "[Corner typ]" 0, "[Corner min]"
// 1, "[Corner max]" 2, blanks and tabs allowed around the word and after the
// bracket; -1 for anything else on the line from the keyword on.
int cornerword(const char* key) {
  const char* p = key + std::strlen("[Corner");
  const std::size_t blanks = std::strspn(p, " \t");
  if (blanks == 0) return -1;
  p += blanks;
  for (int c = 0; c < 3; ++c) {
    const std::size_t n = std::strlen(kCornerWords[c]);
    if (std::strncmp(p, kCornerWords[c], n) != 0) continue;
    const char* q = p + n;
    q += std::strspn(q, " \t");
    if (*q++ != ']') return -1;
    q += std::strspn(q, " \t\r");
    return q[0] == '\n' && q[1] == '\0' ? c : -1;
  }
  return -1;
}

// A corner section: the SPICE cards for every deck of one corner, each line
// up to the next keyword line. The keyword line itself is not a card. Cards
// are kept whole, not cut like the text lines: a card longer than a read
// piece is joined again, and its later pieces are not searched for keywords.
// A repeated section of a corner adds its cards after the earlier ones.
void readcorner(FILE* in, header_line& line, const char* key) {
  static constexpr char kCornerFmt[] =
      "tarsel: (addheader) Unknown corner: write [Corner typ], [Corner min] or "
      "[Corner max]. Problem line follows:\n%s";
  const int corner = cornerword(key);
  if (corner < 0) {
    std::fprintf(stderr, kCornerFmt, line.text);
    showplace();
    fatal();
  }
  corners.given = true;
  text_list& cards = corners.cards[static_cast<std::size_t>(corner)];
  for (headerline(in, line, piece::card); !endssection(line.text);
       headerline(in, line, piece::card)) {
    std::string card = linetext(line);
    while (!wholeline(line)) {
      headerline(in, line, piece::card);
      card += line.text;
    }
    // A CR LF split between two pieces ends the card in LF too.
    if (card.size() >= 2 && card.compare(card.size() - 2, 2, "\r\n") == 0) card.erase(card.size() - 2, 1);
    cards.push_back(std::move(card));
  }
}

// "[Spice]" names the simulator by the first of 2, 3, P, H on the line,
// tested in that order: "HSPICE" holds a P and so selects PSPICE.
bool readsimulator(const char* line) {
  static constexpr struct {
    const char* mark;
    simulator spice;
  } kSimulators[] = {{"2", simulator::spice2},
                     {"3", simulator::spice3},
                     {"P", simulator::pspice},
                     {"H", simulator::hspice}};
  for (const auto& s : kSimulators)
    if (strfind(line, s.mark)) {
      decksettings.spice = s.spice;
      return true;
    }
  return false;
}

// "[IBIS Ver] 2.1" opts in to the IBIS 2.1 file, "[IBIS Ver] 3.2" to the
// 3.2 file a deck with settings needs (the 2.1 file and each configurable
// pin's [Model Selector]); the version is the only text allowed after the
// keyword (blanks aside). Without the line the file is IBIS 1.1, so no
// other version is ever worth asking for.
void readversion(const char* line, const char* key) {
  static constexpr char kVersionFmt[] =
      "tarsel: (addheader) The [IBIS Ver] line must say 2.1 or 3.2 (the only versions "
      "that can be chosen). Problem line follows:\n%s";
  const char* text = key + std::strlen("[IBIS Ver]");
  text += std::strspn(text, " \t");
  // the version, then nothing but blanks (the text is at least 3 long)
  auto says = [text](const char* v) {
    return std::strncmp(text, v, 3) == 0 && text[3 + std::strspn(text + 3, " \t\r\n")] == '\0';
  };
  if (says("2.1")) {
    decksettings.ibis = ibis_version::v2_1;
    return;
  }
  if (says("3.2")) {
    decksettings.ibis = ibis_version::v3_2;
    return;
  }
  std::fprintf(stderr, kVersionFmt, line);
  showplace();
  fatal();
}

// "[C_comp] extract" asks for every model's C_comp to be measured; the word
// is the only text allowed after the keyword (blanks aside).
void readccomp(const char* line, const char* key) {
  static constexpr char kCcompFmt[] =
      "tarsel: (addheader) The [C_comp] line must say extract. Problem line "
      "follows:\n%s";
  if (saysonly(key + std::strlen("[C_comp]"), "extract")) {
    decksettings.c_comp_extract = true;
    return;
  }
  std::fprintf(stderr, kCcompFmt, line);
  fatal();
}

// The one word after a header keyword (keyword, found at key), or the
// line refused with a message that it must name one what ("node", "pin").
std::string oneword(const char* line, const char* key, const char* keyword, const char* what) {
  static constexpr char kOneWordFmt[] =
      "tarsel: (addheader) The %s line must name one %s. Problem line follows:\n%s";
  const char* w = key + std::strlen(keyword);
  while (*w == ' ' || *w == '\t') ++w;
  const char* e = w;
  while (*e && *e != ' ' && *e != '\t' && *e != '\n' && *e != '\r') ++e;
  const char* rest = e;
  while (*rest == ' ' || *rest == '\t' || *rest == '\n' || *rest == '\r') ++rest;
  if (e == w || *rest != '\0') {
    std::fprintf(stderr, kOneWordFmt, keyword, what, line);
    fatal();
  }
  return std::string(w, e);
}

// "[Receiver_output] NODE": the receiver output node of every Input and
// I/O model that names none of its own.
void readreceiver(const char* line, const char* key) {
  decksettings.receiver_output = oneword(line, key, "[Receiver_output]", "node");
}

// "[Pullup_rail] PIN" and the other rail keywords: the pin of that
// table's rail for every model that names none of its own, checked against
// the pin list once it is read.
void readrail(const char* line, const char* key, std::size_t k) {
  decksettings.table_rails[k] = oneword(line, key, kRailHeaderKeys[k], "pin");
  decksettings.table_rails_at[k] = deckplace.line;
}

// The rail keyword a header line holds, if any.
bool railline(const char* line) {
  for (std::size_t k = 0; k < std::size(kRailHeaderKeys); ++k)
    if (const char* key = strfind(line, kRailHeaderKeys[k])) {
      readrail(line, key, k);
      return true;
    }
  return false;
}

technology technologycode(char first) {
  if (first == 'C' || first == 'c') return technology::cmos;
  if (first == 'B' || first == 'b') return technology::bipolar;
  return technology::unknown;
}

}  // namespace

void addheader(FILE* in, FILE* out, const char* out_name) {
  decksettings.spice = simulator::spice2;
  decksettings.iterate = false;
  decksettings.ibis = ibis_version::v1_1;
  decksettings.spice_line.clear();
  decksettings.spice_line_at = 0;
  midline = false;
  decksettings.c_comp_extract = false;

  header_line line;
  header_texts h;
  h.manufacturer = readname(in, line, "tarsel: Manufacturer's name cannot exceed 40 characters.\n");
  h.device = readname(in, line, "tarsel: Device name cannot exceed 40 characters.\n");
  headerline(in, line, piece::unused);
  headerline(in, line);
  const char tech_letter = linetext(line)[0];

  headerline(in, line);
  for (;;) {
    char* key;
    if (strfind(line.text, "[Pin]")) {
      warnnonascii(linetext(line));
      ibisheader(out, out_name, h, linetext(line));
      decksettings.tech = technologycode(tech_letter);
      return;
    }
    if (strfind(line.text, "[Spice]")) {
      decksettings.spice_line = line.text;
      decksettings.spice_line_at = deckplace.line;
      if (!readsimulator(line.text)) {
        std::fprintf(stderr, "tarsel (addheader) Illegal SPICE version specified.\n");
        showplace();
        fatal();
      }
    } else if ((key = strfind(line.text, "[File Rev]"))) {
      char* rev = key + std::strlen("[File Rev]");
      strwrem(rev);
      warnnonascii(rev, line.text);
      cutline(rev, kRevisionLine);
      h.revision = rev;
      h.has_revision = true;
    } else if (strfind(line.text, "[Iterate]")) {
      decksettings.iterate = true;
    } else if ((key = strfind(line.text, "[Clamp_Tolerance]"))) {
      // No number: the tolerance keeps its value. A nan or an infinite
      // tolerance would silently keep or drop every clamp table.
      double tolerance;
      if (std::sscanf(key + std::strlen("[Clamp_Tolerance]"), "%le", &tolerance) == 1) {
        if (!std::isfinite(tolerance)) {
          static constexpr char kNotFiniteFmt[] =
              "tarsel: (addheader) Number is nan, inf or out of range in the "
              "[Clamp_Tolerance] line. Problem line follows:\n%s";
          std::fprintf(stderr, kNotFiniteFmt, line.text);
          showplace();
          fatal();
        }
        decksettings.clamp_tolerance = tolerance;
      }
    } else if ((key = strfind(line.text, "[Source]"))) {
      // Blanked so the lines continue the writer's own [Source] entry.
      std::memset(key, ' ', std::strlen("[Source]"));
      readsection(in, line, h.source);
      continue;
    } else if (strfind(line.text, "[Disclaimer]")) {
      readsection(in, line, h.disclaimer);
      continue;
    } else if (strfind(line.text, "[Notes]")) {
      readsection(in, line, h.notes);
      continue;
    } else if (strfind(line.text, "[Package]")) {
      readsection(in, line, h.package);
      continue;
    } else if ((key = strfind(line.text, "[Corner"))) {
      readcorner(in, line, key);
      continue;
    } else if ((key = strfind(line.text, "[IBIS Ver]"))) {
      // Last: a line that also holds an older keyword means what it did.
      readversion(line.text, key);
    } else if ((key = strfind(line.text, "[C_comp]"))) {
      readccomp(line.text, key);
    } else if ((key = strfind(line.text, "[Receiver_output]"))) {
      readreceiver(line.text, key);
    } else if (railline(line.text)) {
    } else {
      warnnearmiss(line.text);
    }
    headerline(in, line);
  }
}

}  // namespace tarsel

// The pin list reader. Between "[Pin]" and "[Endpin]" the deck holds one
// entry per package pin: an NC line, or a pin line (pin, signal, model and
// optional R/L/C) followed by a type line (buffer type, node and the type's
// settings) and any "**" keyword lines with the model's options. Each entry
// becomes a pin record; each pin line that builds a model or is NC is also
// the pin's row of the IBIS pin table, written as it stands.
#include "pins/pin_list.h"

#include <strings.h>

#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <initializer_list>
#include <new>
#include <string>
#include <vector>

#include "base/fatal.h"
#include "base/settings.h"
#include "base/text.h"
#include "pins/pin_queries.h"
#include "pins/pin_rails.h"
#include "pins/pin_settings.h"

namespace tarsel {

namespace {

// Pin list lines are read whole up to 255 characters, newline included.
constexpr int kLineBuf = 256;

/* ============================ Messages ============================ */

constexpr char kMissingEndpin[] =
    "tarsel: (addpinlist) [Endpin] statement missing in input file\n";
constexpr char kCantFigure[] =
    "tarsel: (addpinlist) Error in pin list. Can't figure it out.\n";
constexpr char kOddPins[] =
    "tarsel: (addpinlist) Error in pin list. Probably missing second line on "
    "an odd number of pins.\n";
constexpr char kProblemLine[] =
    "tarsel: (addpinlist) Error in pin list. Problem line follows:\n";
constexpr char kSyntax[] =
    "tarsel: Apparent syntax error in input file. Pin type was %s.\n";
constexpr char kUnknownType[] =
    "tarsel: (addpin)  unknown model type specified\n"
    "tarsel: offending input lines follow:\n";
constexpr char kNoMemory[] = "tarsel: Unable to allocate memory.  Exiting.\n";
constexpr char kLineAndNewline[] = "%s\n";

constexpr char kLongLine[] =
    "tarsel: (addpinlist) Pin list line longer than 255 characters. "
    "It begins:\n";
constexpr char kNulLine[] =
    "tarsel: (addpinlist) Pin list line holds a NUL character. It begins:\n";
constexpr char kShortPinLine[] =
    "tarsel: (addpin) Pin line needs a pin name, a signal name and a model "
    "name. Problem line follows:\n";
constexpr char kTooLong[] =
    "tarsel: (%s) %s longer than %zu characters:\n";
constexpr char kUnsafeName[] =
    "tarsel: (addpin) pin name holds a '/' or a control character, which no "
    "job file name may hold:\n";
constexpr char kRanIntoNetlist[] =
    "tarsel: (addpinlist) The pin list runs into the netlist: this line has no * "
    "marker:\n";
constexpr char kNearKeywordFmt[] =
    "tarsel: warning: (addpinlist) %s is no per-pin keyword; did you mean %s? The line is "
    "ignored:\n";
constexpr char kNoEqualsFmt[] =
    "tarsel: warning: (addpinlist) pin %s: %s has no '=' after it; tarsel will write this "
    "line, which IBIS does not accept (write **%s= value):\n";
constexpr char kFewCcompFmt[] =
    "tarsel: warning: (addpinlist) pin %s: C_comp needs three values (typ, min, max); "
    "tarsel will write this line, which IBIS does not accept:\n";
constexpr char kMixedTypesFmt[] =
    "tarsel: (addpinlist) Model %s is used by pin %s (%s) and by pin %s (%s); the pins of "
    "one model must have one buffer type.\n";
constexpr char kMixedNoModelFmt[] =
    "tarsel: (addpinlist) Model %s is used by pin %s, which has NoModel, and by pin %s, "
    "which has not; give them different model names.\n";
constexpr char kSpiceMark[] =
    "tarsel: (addpin) pin name %s holds '%c', which SPICE reads as a separator "
    "or an expression mark. Problem line follows:\n";
constexpr char kOwnSource[] =
    "tarsel: (addpin) pin name %s clashes with tarsel's own source V%sTSL: the "
    "pin's held source would have its name (SPICE names ignore case). Problem "
    "line follows:\n";
constexpr char kSamePin[] =
    "tarsel: (addpin) pin name %s clashes with pin %s of an earlier line: their "
    "held sources would have one name (SPICE names ignore case). Problem line "
    "follows:\n";
constexpr char kNoReceiverNode[] =
    "tarsel: (addpinlist) pin %s: %s names no node. Problem line follows:\n";
constexpr char kNoReceiverFmt[] =
    "tarsel: warning: (addpinlist) pin %s is no Input or I/O buffer: it has no receiver whose "
    "thresholds its Receiver_output line could measure; the line is ignored.\n";
constexpr char kNoRailPinFmt[] =
    "tarsel: (addpinlist) pin %s: %s names no pin. Problem line follows:\n";
constexpr char kNoTableFmt[] =
    "tarsel: warning: (addpinlist) pin %s is no %s buffer: it has no %s table to put on another "
    "rail; the %s line is ignored.\n";
constexpr char kRailNotPowerFmt[] =
    "tarsel: (addpinlist) model %s: %s names pin %s, which is no POWER pin; name the POWER "
    "pin of the rail the %s goes to.\n";
constexpr char kRailNotLowFmt[] =
    "tarsel: (addpinlist) model %s: %s names pin %s, which is no GND or POWER pin; name the "
    "pin of the rail the %s goes to.\n";
constexpr char kRailNeeds21Fmt[] =
    "tarsel: (addpinlist) model %s: its %s goes to rail %s, not to %s, and needs a %s line, "
    "which IBIS 1.1 does not have; ask for IBIS 2.1 with a \"[IBIS Ver] 2.1\" header line.\n";
constexpr char kRailCornersFmt[] =
    "tarsel: (addpinlist) model %s: its pullup goes to rail %s, whose POWER line gives no "
    "minimum and maximum supply; the model's [Voltage range] needs all three "
    "(\"*POWER node typ min max\").\n";
constexpr char kNotFinite[] =
    "tarsel: (%s) Number is nan, inf or out of range for pin %s. Problem line "
    "follows:\n";

/* ============================ Helpers ============================ */

// The places of the entry being read: a message about its pin line or its
// type line gives that line's place, any other the place of the line last
// read. The lines are told apart by the texts handed to addpin.
struct entry_places {
  const char* pin_text = nullptr;
  long pin = 0;
  const char* type_text = nullptr;
  long type = 0;
};
entry_places places;

// Shows a deck line under a message, ending it with one newline, and then
// its place.
void showline(const char* line) {
  showdeckline(line);
  long at = 0;
  if (line == places.pin_text) at = places.pin;
  else if (line == places.type_text) at = places.type;
  showplace(at);
}

// A control character (a tab aside) in a text that reaches the IBIS file,
// a deck or the terminal is refused; bytes outside ASCII in a text bound
// for the IBIS file are warned of (IBIS files are ASCII).
void checkbytes(const char* text, const char* func, const char* what, const char* line,
                bool to_ibis) {
  static constexpr char kControlFmt[] =
      "tarsel: (%s) %s holds a control character, which neither the IBIS file nor a deck "
      "may hold. Problem line follows:\n";
  static constexpr char kNonAsciiFmt[] =
      "tarsel: warning: (%s) %s holds characters that are not ASCII, which an IBIS file may "
      "not hold; tarsel writes it as it stands:\n";
  if (findcontrol(text)) {
    std::fprintf(stderr, kControlFmt, func, what);
    showline(line);
    fatal();
  }
  if (to_ibis && hasnonascii(text)) {
    std::fprintf(stderr, kNonAsciiFmt, func, what);
    showline(line);
  }
}

// A netlist card: a line that is not blank and lacks the marker character
// every line of the pin list begins with.
bool isnetlistcard(const char* line) {
  if (line[0] == '*') return false;
  for (const char* c = line; *c; ++c)
    if (!std::isspace(static_cast<unsigned char>(*c))) return true;
  return false;
}

// The pin list as it is read. A deck without "[Endpin]" runs on into its
// netlist, whose cards then fail as pin lines or type lines; the first card
// met tells the user why.
struct pin_input {
  FILE* in;
  std::string card;      // first line read that has no marker, or ""
  long card_line = 0;    // its place in the deck
  bool endpin = false;   // a line holding "[Endpin]" was read
  bool ended = false;    // the input ended inside the pin list
  bool partial = false;  // the last line read was refused before its end
  bool failed = false;   // reading the deck failed (a message of its own)
};

// Reads one line of the pin list into buf; false at end of input. A line
// that does not fit the buffer would come as two lines, and one holding a
// NUL byte would lose its tail without a trace: both are refused.
bool readline(pin_input& src, char (&buf)[kLineBuf]) {
  std::memset(buf, 'x', sizeof buf);  // so fgets's terminator is the last NUL
  FILE* in = src.in;
  if (!std::fgets(buf, kLineBuf, in)) {
    src.ended = true;
    src.failed = std::ferror(in) != 0;
    checkdeckread(in, "addpinlist");
    return false;
  }
  countdeckline();
  if (strfind(buf, "[Endpin]")) src.endpin = true;
  else if (src.card.empty() && isnetlistcard(buf)) {
    src.card = buf;
    src.card_line = deckplace.line;
  }
  std::size_t got = sizeof buf - 1;
  while (buf[got] != '\0') --got;
  if (std::strlen(buf) != got) {
    src.partial = got == 0 || buf[got - 1] != '\n';
    std::fputs(kNulLine, stderr);
    showline(buf);
    fatal();
  }
  if (got > 0 && buf[got - 1] == '\n') {
    dropcr(buf);
    return true;
  }
  int c = std::fgetc(in);
  if (c == EOF) {
    src.failed = std::ferror(in) != 0;
    checkdeckread(in, "addpinlist");
    return true;  // last line of the deck, without its newline
  }
  std::ungetc(c, in);
  src.partial = true;
  std::fputs(kLongLine, stderr);
  showline(buf);
  fatal();
}

// Reads the next pin list line where the entry is not complete yet. The
// end of the input there means the deck has no "[Endpin]", which
// addpinlist says after this message.
void readmore(pin_input& src, char (&buf)[kLineBuf]) {
  if (readline(src, buf)) return;
  printpinlist();
  std::fputs(kCantFigure, stderr);
  fatal();
}

// Copies a deck text into its record field, refusing one that does not fit.
void storetext(std::string& field, const char* text, std::size_t max,
               const char* func, const char* what, const char* line, bool to_ibis = false) {
  if (std::strlen(text) > max) {
    std::fprintf(stderr, kTooLong, func, what, max);
    showline(line);
    fatal();
  }
  checkbytes(text, func, what, line, to_ibis);
  field = text;
}

// Refuses a number the scan made into nan or inf: "nan", "inf" or a value
// beyond the type's range (1e400, or 1e39 into a float).
void checkfinite(const pin_entry& p, const char* func, const char* line,
                 std::initializer_list<double> values) {
  for (double v : values) {
    if (std::isfinite(v)) continue;
    std::fprintf(stderr, kNotFinite, func, p.pin.c_str());
    showline(line);
    fatal();
  }
}

// A pin name is part of its model's job file names ("gct" + pin + ".spi"),
// so it must not hold a directory separator or a control character.
bool safename(const char* name) {
  for (const unsigned char* c = reinterpret_cast<const unsigned char*>(name); *c; ++c)
    if (*c == '/' || *c < 0x20 || *c == 0x7f) return false;
  return true;
}

// A pin name also names the source that holds the pin in every deck
// (V<pin>TSL), so it must not be a name SPICE reads otherwise: none of the
// marks that split a card or open an expression, not the name of one of
// tarsel's own sources (VPWRTSL, VOUTTSL, VENATSL, VINATSL; RLTSL is a
// resistor), not the name of another pin in another case.
void checkspicename(const pin_entry& p, const char* line) {
  static constexpr char kMarks[] = ";,=(){}'\"";
  static constexpr const char* kOwnSources[] = {"PWR", "OUT", "ENA", "INA"};
  const char* name = p.pin.c_str();
  if (const char* mark = std::strpbrk(name, kMarks)) {
    std::fprintf(stderr, kSpiceMark, name, *mark);
    showline(line);
    fatal();
  }
  for (const char* own : kOwnSources) {
    if (strcasecmp(name, own) != 0) continue;
    std::fprintf(stderr, kOwnSource, name, own);
    showline(line);
    fatal();
  }
  // the first pin of the name in any case, looked up by its lower case
  const auto [at, added] = pinstate.by_lower.try_emplace(asciilower(name), &p);
  if (added || at->second == &p) return;
  std::fprintf(stderr, kSamePin, name, at->second->pin.c_str());
  showline(line);
  fatal();
}

// A scan buffer that holds any word of the line it scans.
struct word {
  std::vector<char> buf;
  explicit word(const char* line) : buf(std::strlen(line) + 1, '\0') {}
  char* data() { return buf.data(); }
};

/* ============================ Pin line ============================ */

void readpinline(pin_entry& p, const char* pin_line) {
  static constexpr char kPinFmt[] = "%s %s %s %s %s %s";
  word name(pin_line), signal(pin_line), model(pin_line);
  word r(pin_line), l(pin_line), c(pin_line);
  int n = std::sscanf(pin_line, kPinFmt, name.data(), signal.data(), model.data(),
                      r.data(), l.data(), c.data());
  if (n < 3) {
    std::fputs(kShortPinLine, stderr);
    showline(pin_line);
    fatal();
  }
  if (!safename(name.data())) {
    std::fputs(kUnsafeName, stderr);
    showline(pin_line);
    fatal();
  }
  storetext(p.pin, name.data(), kPinNameMax, "addpin", "pin name", pin_line);
  checkspicename(p, pin_line);
  storetext(p.signal_name, signal.data(), kNameMax, "addpin", "signal name", pin_line);
  storetext(p.model_name, model.data(), kNameMax, "addpin", "model name", pin_line);
  if (n >= 4) storetext(p.R_pin, r.data(), kNameMax, "addpin", "R_pin", pin_line);
  if (n >= 5) storetext(p.L_pin, l.data(), kNameMax, "addpin", "L_pin", pin_line);
  if (n >= 6) storetext(p.C_pin, c.data(), kNameMax, "addpin", "C_pin", pin_line);
}

/* ============================ Type line ============================ */

// Buffer type by the first one or two characters of the type word, tested
// in this order; none when none matches.
buffer_type typecode(const char* w) {
  static constexpr struct {
    const char* prefix;
    buffer_type type;
  } kTests[] = {{"In", buffer_type::input},      {"Ou", buffer_type::output},
                {"I/", buffer_type::io},         {"3", buffer_type::three_state},
                {"Op", buffer_type::open_drain}, {"P", buffer_type::power},
                {"G", buffer_type::gnd},         {"N", buffer_type::nc}};
  for (const auto& t : kTests)
    if (std::strncmp(w, t.prefix, std::strlen(t.prefix)) == 0) return t.type;
  return buffer_type::none;
}

// A POWER, GND or NC pin has no model of its own: its row in the pin table
// names one of the reserved models, and any other name would name a model
// the file never defines.
void checkreserved(const pin_entry& p, const char* pin_line) {
  static constexpr char kReservedFmt[] =
      "tarsel: (addpin) pin %s (%s) names the model %s, which the IBIS file never defines: "
      "a POWER, GND or NC pin names the model POWER, GND or NC. Problem line follows:\n";
  const char* kind = p.model_type == buffer_type::power ? "POWER"
                     : p.model_type == buffer_type::gnd ? "GND"
                                                        : "NC";
  for (const char* reserved : {"POWER", "GND", "NC"})
    if (strcasecmp(p.model_name.c_str(), reserved) == 0) return;
  std::fprintf(stderr, kReservedFmt, p.pin.c_str(), kind, p.model_name.c_str());
  showline(pin_line);
  fatal();
}

[[noreturn]] void syntaxerror(const char* type_name) {
  std::fprintf(stderr, kSyntax, type_name);
  showplace(places.type);
  fatal();
}

void readtypeline(pin_entry& p, const char* pin_line, const char* type_line) {
  static constexpr char kInputFmt[] = "%s %s %d %f %f";
  static constexpr char kOutputFmt[] = "%s %s %le %s";
  static constexpr char kIOFmt[] = "%s %s %le %s %s %d %f %f";
  static constexpr char kThreeStateFmt[] = "%s %s %le %s %s";
  static constexpr char kOpenDrainFmt[] = "%s %s %le %s";
  static constexpr char kPowerFmt[] = "%s %s %f %f %f";
  static constexpr char kGndFmt[] = "%s %s %f";
  const char* tl = type_line;
  word type(tl), node(tl), in(tl), en(tl);
  std::sscanf(tl, "%s", type.data());
  p.model_type = typecode(type.data());
  int n = 0;
  switch (p.model_type) {
    case buffer_type::input:
      n = std::sscanf(tl, kInputFmt, type.data(), node.data(), &p.polarity, &p.vil, &p.vih);
      if (n != 5) syntaxerror("Input");
      checkfinite(p, "addpin", tl, {p.vil, p.vih});
      break;
    case buffer_type::output:
      n = std::sscanf(tl, kOutputFmt, type.data(), node.data(), &p.ramp_sim_time, in.data());
      if (n != 4) syntaxerror("Output");
      checkfinite(p, "addpin", tl, {p.ramp_sim_time});
      break;
    case buffer_type::io:
      n = std::sscanf(tl, kIOFmt, type.data(), node.data(), &p.ramp_sim_time, in.data(),
                      en.data(), &p.polarity, &p.vil, &p.vih);
      if (n != 8) syntaxerror("I/O");
      checkfinite(p, "addpin", tl, {p.ramp_sim_time, p.vil, p.vih});
      break;
    case buffer_type::three_state:
      n = std::sscanf(tl, kThreeStateFmt, type.data(), node.data(), &p.ramp_sim_time,
                      in.data(), en.data());
      if (n != 5) syntaxerror("3-state");
      checkfinite(p, "addpin", tl, {p.ramp_sim_time});
      break;
    case buffer_type::open_drain:
      n = std::sscanf(tl, kOpenDrainFmt, type.data(), node.data(), &p.ramp_sim_time,
                      in.data());
      if (n != 4) syntaxerror("Open_drain");
      checkfinite(p, "addpin", tl, {p.ramp_sim_time});
      break;
    case buffer_type::power:
      n = std::sscanf(tl, kPowerFmt, type.data(), node.data(), &p.vpwr_typ, &p.vpwr_min,
                      &p.vpwr_max);
      if (n < 3) syntaxerror("POWER");
      p.vpwr_given = n - 2;
      checkfinite(p, "addpin", tl, {p.vpwr_typ, p.vpwr_min, p.vpwr_max});
      break;
    case buffer_type::gnd:
      n = std::sscanf(tl, kGndFmt, type.data(), node.data(), &p.vil);
      if (n < 2) syntaxerror("GND");
      checkfinite(p, "addpin", tl, {p.vil});
      break;
    case buffer_type::nc:
      checkreserved(p, pin_line);
      return;
    default:
      printpinlist();
      std::fputs(kUnknownType, stderr);
      std::fprintf(stderr, kLineAndNewline, visible(pin_line).c_str());
      std::fprintf(stderr, kLineAndNewline, visible(type_line).c_str());
      showplace(places.type);
      fatal();
  }
  if (p.model_type == buffer_type::power || p.model_type == buffer_type::gnd)
    checkreserved(p, pin_line);
  storetext(p.spice_node, node.data(), kNodeMax, "addpin", "SPICE node", tl);
  storetext(p.inpin, in.data(), kPinNameMax, "addpin", "inpin name", tl);
  storetext(p.enable, en.data(), kPinNameMax, "addpin", "enable pin name", tl);
}

/* ======================== Per-pin keyword lines ======================== */

// Input_ramp_typ/min/max: low level, high level, rise time, fall time.
void readramp(pin_entry& p, const char* from, const char* line, float& vil, float& vih,
              double& tr, double& tf) {
  static constexpr char kRampFmt[] = "%s %f %f %le %le";
  word keyword(from);
  float lo = 0, hi = 0;
  double rise = 0, fall = 0;
  if (std::sscanf(from, kRampFmt, keyword.data(), &lo, &hi, &rise, &fall) != 5) {
    printpinlist();
    std::fputs(kProblemLine, stderr);
    std::fprintf(stderr, kLineAndNewline, visible(line).c_str());
    showplace();
    fatal();
  }
  checkfinite(p, "addpinlist", line, {lo, hi, rise, fall});
  vil = lo;
  vih = hi;
  tr = rise;
  tf = fall;
}

// The per-pin keywords, each found anywhere in a "**" line.
const std::vector<const char*> kPinKeywords = {
    "C_comp", "Vinh", "Vinl", "NoEnable", "Enable", "NoPolarity", "Polarity", "NoModel",
    "Input_ramp_typ", "Input_ramp_min", "Input_ramp_max", "PrintPinList", "Receiver_output",
    "Setting", "Setting_drive", "Setting_slew", "Setting_option", "Pullup_rail", "Pulldown_rail",
    "GND_clamp_rail", "POWER_clamp_rail"};

// A "**" line with no keyword is a remark, unless its first word is close
// to a keyword: "**C_cmop 3pF" is a mistyped C_comp, not a remark.
void warnnearmiss(const char* line) {
  const char* w = line + 2;
  while (*w == ' ' || *w == '\t') ++w;
  const char* e = w;
  while (std::isalnum(static_cast<unsigned char>(*e)) || *e == '_' || *e == '-') ++e;
  const std::string word(w, e);
  if (const char* k = nearkeyword(word, kPinKeywords)) {
    std::fprintf(stderr, kNearKeywordFmt, word.c_str(), k);
    showline(line);
  }
}

// The first word after the keyword at k ("**Receiver_output Y" gives "Y"),
// stored into field (at most max characters, named what); a line with no
// word is refused with message, formatted with the pin's name.
void readword(std::string& field, const pin_entry& p, const char* k, const char* keyword,
              std::size_t max, const char* what, const char* message, const char* line) {
  const char* w = k + std::strlen(keyword);
  while (*w == ' ' || *w == '\t') ++w;
  const char* e = w;
  while (*e && *e != ' ' && *e != '\t' && *e != '\n' && *e != '\r') ++e;
  if (e == w) {
    std::fprintf(stderr, message, p.pin.c_str(), keyword);
    showline(line);
    fatal();
  }
  storetext(field, std::string(w, e).c_str(), max, "addpinlist", what, line);
}

// "**Receiver_output NODE": the node of the receiver's output.
void readreceiver(pin_entry& p, const char* k, const char* line) {
  readword(p.receiver_output, p, k, "Receiver_output", kNodeMax, "Receiver_output node",
           kNoReceiverNode, line);
  if (p.model_type != buffer_type::input && p.model_type != buffer_type::io) {
    std::fprintf(stderr, kNoReceiverFmt, p.pin.c_str());
    showline(line);
    p.receiver_output.clear();
  }
}

// "**Pullup_rail PIN" and the other rail lines: the pin whose rail the
// model's table goes to; checked against the whole list (the pin may come
// later) by checkrail. A buffer type without that table is warned of.
void readrail(pin_entry& p, table_rail t, const char* k, const char* line) {
  const rail_facts& r = railfacts(t);
  std::string& field = p.rails[static_cast<std::size_t>(t)];
  readword(field, p, k, r.keyword, kPinNameMax, (std::string(r.keyword) + " pin").c_str(),
           kNoRailPinFmt, line);
  p.rail_at[static_cast<std::size_t>(t)] = deckplace.line;
  if (!hastable(p.model_type, t)) {
    std::fprintf(stderr, kNoTableFmt, p.pin.c_str(), r.types, r.table, r.keyword);
    showline(line);
    field.clear();
  }
}

// The rail line a "**" line holds, if any.
bool railkeyword(pin_entry& p, const char* line) {
  for (const table_rail t : kTableRails)
    if (const char* k = strfind(line, railfacts(t).keyword)) {
      readrail(p, t, k, line);
      return true;
    }
  return false;
}

// Applies one "**" line to the pin just read: the first keyword found
// decides, and a line with none is a remark. Receiver_output is looked for
// first, so that a node name holding another keyword ("Enable_n") stays a
// node.
void pinkeyword(pin_entry& p, const char* line) {
  const char* k;
  if ((k = strfind(line, "Receiver_output"))) {
    readreceiver(p, k, line);
  } else if ((k = strfind(line, "Setting_drive"))) {
    readfactor(p, factor_kind::drive, k, line);
  } else if ((k = strfind(line, "Setting_slew"))) {
    readfactor(p, factor_kind::slew, k, line);
  } else if ((k = strfind(line, "Setting_option"))) {
    readfactor(p, factor_kind::option, k, line);
  } else if ((k = strfind(line, "Setting "))) {
    readsetting(p, k, line);
  } else if (railkeyword(p, line)) {
  } else if ((k = strfind(line, "C_comp"))) {
    p.c_comp_at = deckplace.line;
    // "**C_comp extract": the model's C_comp is measured.
    if (saysonly(k + 6, "extract")) {
      p.c_comp_extract = true;
    } else if (std::strlen(k) >= 8) {
      storetext(p.c_comp, k + 6, kCcompMax, "addpinlist", "C_comp text", line, true);
      p.c_comp_given = true;
    }
  } else if ((k = strfind(line, "Vinh"))) {
    p.vinh_at = deckplace.line;
    if (std::strlen(k) >= 6)
      storetext(p.Vinh, k + 4, kNameMax, "addpinlist", "Vinh text", line, true);
  } else if ((k = strfind(line, "Vinl"))) {
    p.vinl_at = deckplace.line;
    if (std::strlen(k) >= 6)
      storetext(p.Vinl, k + 4, kNameMax, "addpinlist", "Vinl text", line, true);
  } else if (strfind(line, "NoEnable")) {
    p.show_enable = header_line::none;
  } else if ((k = strfind(line, "Enable"))) {
    storetext(p.enabletext, k, kLineTextMax, "addpinlist", "Enable text", line, true);
    p.show_enable = header_line::deck_text;
  } else if (strfind(line, "NoPolarity")) {
    p.show_polarity = header_line::none;
  } else if ((k = strfind(line, "Polarity"))) {
    storetext(p.polartext, k, kLineTextMax, "addpinlist", "Polarity text", line, true);
    p.show_polarity = header_line::deck_text;
  } else if (strfind(line, "NoModel")) {
    p.no_model = true;
  } else if ((k = strfind(line, "Input_ramp_typ"))) {
    readramp(p, k, line, p.vilrt, p.vihrt, p.trt, p.tft);
  } else if ((k = strfind(line, "Input_ramp_min"))) {
    readramp(p, k, line, p.vilrn, p.vihrn, p.trn, p.tfn);
  } else if ((k = strfind(line, "Input_ramp_max"))) {
    readramp(p, k, line, p.vilrx, p.vihrx, p.trx, p.tfx);
  } else if (strfind(line, "PrintPinList")) {
    printpinlist();
  } else {
    warnnearmiss(line);
  }
}

/* ======================== Checks of the whole list ======================== */

const char* typename_of(buffer_type type) {
  static const char* const kNames[] = {"Input", "Output", "I/O", "3-state", "Open_drain"};
  return buildsmodel(type) ? kNames[static_cast<int>(type) - 1] : "?";
}

// Vinh and Vinl lines of IBIS read "Vinh = 2.0V": the deck's text after the
// keyword goes out as it stands, so it must bring the "=".
void checkthreshold(const pin_entry& p, const char* name, const std::string& text) {
  if (text.empty()) return;
  const std::size_t at = text.find_first_not_of(" \t");
  if (at != std::string::npos && text[at] == '=') return;
  std::fprintf(stderr, kNoEqualsFmt, p.pin.c_str(), name, name);
  if (std::strcmp(name, "Vinh") == 0) {
    std::fprintf(stderr, kVinhLineFmt, text.c_str());
    showplace(p.vinh_at);
  } else {
    std::fprintf(stderr, kVinlLineFmt, text.c_str());
    showplace(p.vinl_at);
  }
}

// A model's rail lines (its own, else the header's) name a POWER pin for
// the pullup and the POWER clamp, a GND or POWER pin for the pulldown and
// the GND clamp. A table on a rail other than the default gets its IBIS 2.1
// reference line, and a pullup rail (the model's [Voltage range]) must give
// all three supplies.
void checkrail(const pin_entry& p) {
  for (const table_rail t : kTableRails) {
    const std::size_t k = static_cast<std::size_t>(t);
    const rail_facts& r = railfacts(t);
    const std::string& name = railpin(p, t);
    if (name.empty() || !hastable(p.model_type, t)) continue;
    const bool own = !p.rails[k].empty();
    const long at = own ? p.rail_at[k] : decksettings.table_rails_at[k];
    char said[64];  // which line names the pin: "its Pullup_rail line"
    std::snprintf(said, sizeof said, own ? "its %s line" : "the header's %s line",
                  own ? r.keyword : kRailHeaderKeys[k]);
    const pin_entry* named = pinnamed(name);
    const bool power = named && named->model_type == buffer_type::power;
    const bool low = power || (named && named->model_type == buffer_type::gnd);
    if (r.high ? !power : !low) {
      std::fprintf(stderr, r.high ? kRailNotPowerFmt : kRailNotLowFmt, p.model_name.c_str(), said,
                   name.c_str(), r.goes);
      showplace(at);
      fatal();
    }
  }
  for (const table_rail t : kTableRails) {
    const pin_entry* rail = tablerail(p, t);
    if (!rail) continue;
    // The GND clamp that follows the pulldown's rail is named by its line.
    const table_rail by = railpin(p, t).empty() ? table_rail::pulldown : t;
    const std::size_t b = static_cast<std::size_t>(by);
    const long at = !p.rails[b].empty() ? p.rail_at[b] : decksettings.table_rails_at[b];
    const rail_facts& r = railfacts(t);
    if (decksettings.ibis < ibis_version::v2_1 && hasreference(p, t)) {
      const char* from = !r.high ? "the first GND pin's"
                         : t == table_rail::power_clamp && tablerail(p, table_rail::pullup)
                             ? "the pullup's"
                             : "the first POWER pin's";
      std::fprintf(stderr, kRailNeeds21Fmt, p.model_name.c_str(), r.table, railpin(p, by).c_str(),
                   from, r.reference);
      showplace(at);
      fatal();
    }
    if (t == table_rail::pullup && rail->vpwr_given < 3) {
      std::fprintf(stderr, kRailCornersFmt, p.model_name.c_str(), railpin(p, t).c_str());
      showplace(at);
      fatal();
    }
  }
}

// C_comp of IBIS has a typ, a min and a max column.
void checkccomp(const pin_entry& p) {
  int words = 0;
  bool in_word = false;
  for (char c : p.c_comp) {
    const bool blank = c == ' ' || c == '\t' || c == '\n' || c == '\r';
    if (!blank && !in_word) ++words;
    in_word = !blank;
  }
  if (words >= 3) return;
  std::fprintf(stderr, kFewCcompFmt, p.pin.c_str());
  std::fprintf(stderr, kCcompLineFmt, p.c_comp.c_str());
  showplace(p.c_comp_at);
}

// One model name, one model: each [Model] section is built from the first
// pin that names it, and a later pin of that name only adds its row to the
// pin table. So a later pin with a row but another buffer type would get a
// model of the wrong kind, and a later pin with a row after a first pin
// with NoModel would name a model that is never written: both are refused,
// naming the two pins. A later NoModel pin has no row and changes nothing.
// The header lines of each model's first pin are checked for what IBIS
// accepts.
void checkmodels() {
  std::vector<const pin_entry*> firsts;
  std::unordered_map<std::string, const pin_entry*> first_of;  // model name -> its first pin
  for (const auto& p : pinstate.pins) {
    if (!buildsmodel(p.model_type)) continue;
    const auto [at, added] = first_of.try_emplace(p.model_name, &p);
    const pin_entry* first = at->second;
    if (added) {
      firsts.push_back(&p);
      continue;
    }
    if (p.no_model) continue;  // left out of the table: its model is not looked at
    if (first->no_model) {
      std::fprintf(stderr, kMixedNoModelFmt, p.model_name.c_str(), first->pin.c_str(),
                   p.pin.c_str());
      fatal();
    }
    if (first->model_type != p.model_type) {
      std::fprintf(stderr, kMixedTypesFmt, p.model_name.c_str(), first->pin.c_str(),
                   typename_of(first->model_type), p.pin.c_str(), typename_of(p.model_type));
      fatal();
    }
  }
  for (const pin_entry* f : firsts) {
    if (f->no_model) continue;
    checkthreshold(*f, "Vinh", f->Vinh);
    checkthreshold(*f, "Vinl", f->Vinl);
    checkccomp(*f);
    checkrail(*f);
  }
}

}  // namespace

/* ============================ Reader ============================ */

namespace {

// The entries from the line in hand to the "[Endpin]" line.
void readentries(pin_input& src, FILE* out, char (&line)[kLineBuf]) {
  char pin_line[kLineBuf];
  while (!strfind(line, "[Endpin]")) {
    // Every line before the netlist opens with the marker character.
    std::strcpy(pin_line, line[0] ? line + 1 : line);
    places = entry_places{pin_line, deckplace.line};
    if (strfind(line, " NC ")) {
      places.type = places.pin;
      addpin(pin_line, "NC");
      checkbytes(pin_line, "addpin", "pin line", pin_line, true);
      std::fputs(pin_line, out);
      readmore(src, line);
      continue;
    }
    readmore(src, line);
    if (strfind(line, "[Endpin]")) {
      printpinlist();
      std::fputs(kOddPins, stderr);
      showplace();
      fatal();
    }
    places.type_text = line[0] ? line + 1 : line;
    places.type = deckplace.line;
    pin_entry& p = addpin(pin_line, line[0] ? line + 1 : line);
    p.type_at = places.type;
    readmore(src, line);
    while (line[0] == '*' && line[1] == '*') {
      pinkeyword(p, line);
      readmore(src, line);
    }
    if (p.no_model == 0) {  // the pin's row of the IBIS pin table
      checkbytes(pin_line, "addpin", "pin line", pin_line, true);
      std::fputs(pin_line, out);
    }
  }
}

// After a failure in the pin list that came before any "[Endpin]" line and
// before any netlist card: a netlist's comment lines begin with the marker
// too, so a deck without "[Endpin]" may fail on one of them. The rest of
// the input tells: an "[Endpin]" line first means the failure was the pin
// list's own; else the first netlist card becomes src.card.
void lookahead(pin_input& src) {
  char* buf = nullptr;
  std::size_t size = 0;
  bool skip = src.partial;  // the tail of the refused line
  while (getline(&buf, &size, src.in) > 0) {
    if (skip) {
      skip = false;
      continue;
    }
    countdeckline();
    if (strfind(buf, "[Endpin]")) {
      src.endpin = true;
      break;
    }
    if (isnetlistcard(buf)) {
      src.card = buf;
      src.card_line = deckplace.line;
      break;
    }
  }
  std::free(buf);
}

// Says after a failure in the pin list whether the cause is a missing
// "[Endpin]": the input ended inside the list, or a netlist card came in it.
void tellmissingendpin(pin_input& src) {
  if (src.endpin || src.failed) return;
  if (src.card.empty() && !src.ended) lookahead(src);
  if (src.endpin && src.card.empty()) return;
  std::fputs(kMissingEndpin, stderr);
  if (src.card.empty()) return;
  std::fputs(kRanIntoNetlist, stderr);
  showdeckline(src.card.c_str());
  showplace(src.card_line);
}

}  // namespace

int addpinlist(FILE* in, FILE* out) {
  char line[kLineBuf];
  pin_input src{in, {}};
  places = entry_places{};
  try {
    if (!readline(src, line)) {
      printpinlist();
      fatal();
    }
    readentries(src, out, line);
  } catch (const fatal_error&) {
    tellmissingendpin(src);  // the failure's own message came first; then the cause
    throw;
  }
  checkmodels();
  checksettings();
  return 1;
}

pin_entry& addpin(const char* pin_line, const char* type_line) {
  pin_entry* p = nullptr;
  try {
    p = &pinstate.pins.emplace_back();  // the defaults of a new pin
  } catch (const std::bad_alloc&) {
    std::fputs(kNoMemory, stderr);
    fatal();
  }
  readpinline(*p, pin_line);
  readtypeline(*p, pin_line, type_line);
  return *p;
}

}  // namespace tarsel

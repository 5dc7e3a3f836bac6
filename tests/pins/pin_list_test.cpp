// The pin list reader: type line formats, NC entries, per-pin keyword lines,
// the pin table rows, the failure messages with their dumps, and the
// refusals of texts and numbers the records cannot hold.
#include <array>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "base/settings.h"
#include "pin_fixture.h"
#include "pins/pin_queries.h"
#include "pins/pin_rails.h"

namespace {

// Feeds pin list text to the reader and compares the pin records, the pin table rows and standard
// error with exact expectations. Two-line cases call addpin directly with a pin line and a type
// line; whole decks go through readpins, which turns the exception that ends a run into a flag. In
// a deck the first character of a line is its marker, so a per-pin keyword line begins with two
// stars and belongs to the pin read before it. The reader appends to the global pin list, so a
// test that reads more than one list calls resetstate before each new one, or the pins of the last
// list would still be there.
const std::string kBar(60, '*');

/* ============================ Type lines ============================ */

struct type_case {
  const char* name;
  const char* type_line;
  buffer_type model_type;
  const char* node;
  int polarity;
  // Rows are filled by position: the two thresholds, then the supplies in the order of the POWER
  // line, typical, minimum, maximum. A GND row has its ground level in vil. Values a type does not
  // set are expected to stay 0.
  float vil, vih, typ, min, max;
  double ramp_sim_time;
  // The pin that drives the buffer and the pin that enables it are kept as text, because they are
  // pin names; "" stands for a type line that gives none.
  const char* inpin;
  const char* enable;
};

// Calls addpin once per type line format and checks the whole record, so a number landing in a
// neighbouring field shows. The odd row is "Input in3 1.5 2.0": the integer conversion for the
// polarity takes 1 and stops at the point, the next float conversion takes .5, and the 2.0 becomes
// vih. The line therefore passes with vil 0.5 although it has one word too few.
TEST_F(PinTest, TypeLinesSetTheirFields) {
  const type_case cases[] = {
      {"Input", "Input in3 0 0.8 2.0\n", buffer_type::input, "in3", 0, 0.8f, 2.0f, 0, 0, 0, 0, "", ""},
      {"%d stops at the point, %f takes the rest", "Input in3 1.5 2.0\n", buffer_type::input, "in3", 1,
       0.5f, 2.0f, 0, 0, 0, 0, "", ""},
      {"any word beginning In, extra words ignored", "Inv n 1 0.8 2.0 x y\n", buffer_type::input, "n", 1,
       0.8f, 2.0f, 0, 0, 0, 0, "", ""},
      {"Output", "Output out4 1e-8 3\n", buffer_type::output, "out4", 0, 0, 0, 0, 0, 0, 1e-8, "3", ""},
      {"I/O", "I/O io 2e-8 3 4 1 0.8 2.0\n", buffer_type::io, "io", 1, 0.8f, 2.0f, 0, 0, 0, 2e-8, "3",
       "4"},
      {"3-state", "3-state t 1e-8 3 4\n", buffer_type::three_state, "t", 0, 0, 0, 0, 0, 0, 1e-8, "3", "4"},
      {"Open_drain", "Open_drain od 5e-9 3\n", buffer_type::open_drain, "od", 0, 0, 0, 0, 0, 0, 5e-9, "3",
       ""},
      {"POWER with all three", "POWER vdd 5.0 4.5 5.5\n", buffer_type::power, "vdd", 0, 0, 0, 5.0f, 4.5f,
       5.5f, 0, "", ""},
      {"POWER with its typical only", "PWR vdd 3.3\n", buffer_type::power, "vdd", 0, 0, 0, 3.3f, 0, 0, 0,
       "", ""},
      {"GND with a level", "GND gnd -0.5\n", buffer_type::gnd, "gnd", 0, -0.5f, 0, 0, 0, 0, 0, "", ""},
      {"GND with its node only", "Ground 0\n", buffer_type::gnd, "0", 0, 0, 0, 0, 0, 0, 0, "", ""},
      {"any word beginning N is NC", "Nothing here\n", buffer_type::nc, "", 0, 0, 0, 0, 0, 0, 0, "", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Each row reuses pin name 1. With the last row's pin still in the list, addpin would refuse
    // the second one as a name already taken.
    resetstate();
    // POWER, GND and NC pins name their reserved model.
    const char* model = c.model_type == buffer_type::power ? "POWER" : c.model_type == buffer_type::gnd ? "GND"
                        : c.model_type == buffer_type::nc  ? "NC"    : "mod";
    // The three words after the model name go to R_pin, L_pin and C_pin in that order, so 3p must
    // turn up in C_pin below.
    pin_entry& p = addpin(("1 SIG " + std::string(model) + " 1m 2n 3p\n").c_str(), c.type_line);
    EXPECT_EQ(p.model_type, c.model_type);
    EXPECT_EQ(p.spice_node, c.node);
    EXPECT_EQ(p.polarity, c.polarity);
    // Exact comparison works since the expected values are floats as well: 0.8f is the same
    // rounded value as the text 0.8 read into a float, while the double 0.8 would differ.
    EXPECT_EQ(p.vil, c.vil);
    EXPECT_EQ(p.vih, c.vih);
    EXPECT_EQ(p.vpwr_typ, c.typ);
    EXPECT_EQ(p.vpwr_min, c.min);
    EXPECT_EQ(p.vpwr_max, c.max);
    // how many supplies the line gave: a further rail keeps typ at the others
    if (c.model_type == buffer_type::power) EXPECT_EQ(p.vpwr_given, c.min != 0 ? 3 : 1);
    EXPECT_EQ(p.ramp_sim_time, c.ramp_sim_time);
    EXPECT_EQ(p.inpin, c.inpin);
    EXPECT_EQ(p.enable, c.enable);
    EXPECT_EQ(p.pin, "1");
    EXPECT_EQ(p.C_pin, "3p");
    // addpin returns a reference to the record inside the list, not to a copy, so a change made
    // through it changes the list.
    EXPECT_EQ(&pinstate.pins.back(), &p);
  }
}

// With one optional word on the pin line, that word is R_pin and the other two stay empty. The
// type line is a bare NC without a newline, so the rest of the record shows its defaults.
TEST_F(PinTest, PinLineOptionalWordsAndDefaults) {
  pin_entry& p = addpin("7 SIG NC 0.1\n", "NC");
  EXPECT_EQ(p.R_pin, "0.1");
  EXPECT_EQ(p.L_pin, "");
  EXPECT_EQ(p.C_pin, "");
  EXPECT_EQ(p.show_polarity, header_line::derived);
  EXPECT_EQ(p.show_enable, header_line::derived);
  // The default is a finished piece of header text, blanks and newline included, so its column
  // spacing counts as much as its values.
  EXPECT_EQ(p.c_comp, "           5.0pF         5.0pF         5.0pF\n");
  // The six ramp times, rise and fall for typ, min and max, share the default of 1e-10 until an
  // Input_ramp line replaces a pair of them.
  for (double t : {p.trt, p.trn, p.trx, p.tft, p.tfn, p.tfx}) EXPECT_EQ(t, 1e-10);
}

TEST_F(PinTest, TypeLinesWithTooFewConversions) {
  // The lines run out of words or hold a word where a number is due. In "Input in3 x 0.8 2.0" the
  // conversions stop at x, so the good numbers after it do not help. The second column is the
  // buffer type the message must name.
  const std::pair<const char*, const char*> cases[] = {
      {"Input in3 0 0.8\n", "Input"},
      {"Input in3 x 0.8 2.0\n", "Input"},
      {"Output out 1e-8\n", "Output"},
      {"I/O io 1e-8 3 4 1 0.8\n", "I/O"},
      {"3-state t 1e-8 3\n", "3-state"},
      {"Open_drain od x 3\n", "Open_drain"},
      {"POWER vdd\n", "POWER"},
      {"GND\n", "GND"},
  };
  for (const auto& [line, type] : cases) {
    SCOPED_TRACE(line);
    resetstate();
    bool ended = false;
    // addpin is called without the reader around it, and stderr_of catches the fatal_error, so the
    // text can be compared as a whole.
    std::string err = stderr_of([&] { addpin("1 S m\n", line); }, &ended);
    EXPECT_TRUE(ended);
    EXPECT_EQ(err, std::string("tarsel: Apparent syntax error in input file. Pin type was ") +
                       type + ".\n");  // and no dump
  }
}

/* ============================ The walk ============================ */

TEST_F(PinTest, PinListWritesRowsAndStopsAfterEndpin) {
  // One deck takes the reader through its states: pin line, type line, then keyword lines or the
  // next pin. An NC entry has no type line, so the line after it is read as a pin line even when
  // it begins with two stars; one star is the marker and the other becomes part of the name *x.
  // After a finished pin the same two stars start a keyword line or a remark.
  const std::string deck =
      "*1 VDD POWER\n"
      "*POWER vdd 5.0 4.5 5.5\n"
      "*8 NC NC\n"              // NC entry: " NC " anywhere, row written at once
      "**x y z\n"               // after an NC entry: the next pin line
      "*Input a 0 0.8 2.0\n"
      "*5 SIG NC\n"             // NC last with no blank after it: a pin line
      "*GND 0\n"
      "** a remark\n"
      "*6 HID hidden\n"
      "*Output o6 1e-8 5\n"
      "**NoModel\n"
      "*[Endpin] rest of the line\n"
      "netlist\n";
  pin_run r = readpins(deck);
  ASSERT_FALSE(r.fatal) << r.err;
  // Pin 6 has no row because of its NoModel line. That line comes after the type line, so the row
  // of an ordinary pin has to wait until its keyword lines are over.
  EXPECT_EQ(r.out, "1 VDD POWER\n8 NC NC\n*x y z\n5 SIG NC\n");
  EXPECT_EQ(r.err, "");
  // The reader uses up the whole [Endpin] line, trailing words included, and leaves the stream at
  // the line after it, where the netlist begins.
  EXPECT_EQ(r.rest, "netlist\n");
  ASSERT_EQ(pinstate.pins.size(), 5u);
  // The records are walked in deck order; the iterator moves on with the last check of a pin. A
  // missing record would shift the checks that follow, hence the ASSERT on the count before.
  auto it = pinstate.pins.begin();
  EXPECT_EQ((it++)->model_type, buffer_type::power);
  EXPECT_EQ(it->model_type, buffer_type::nc);
  EXPECT_EQ((it++)->spice_node, "");
  EXPECT_EQ(it->pin, "*x");
  EXPECT_EQ((it++)->model_type, buffer_type::input);
  // NC is an ordinary model name here: the pin line ends right after it, so the GND type line
  // below it was read and decided the type.
  EXPECT_EQ(it->model_name, "NC");
  EXPECT_EQ((it++)->model_type, buffer_type::gnd);
  EXPECT_EQ(it->no_model, 1);
}

/* ======================== Per-pin keyword lines ======================== */

struct keyword_case {
  const char* line;
  // A std::function rather than a plain function pointer, because some of the checks capture the
  // default C_comp text.
  std::function<void(const pin_entry&)> check;
};

TEST_F(PinTest, KeywordLinesInTheirOrderOfTests) {
  // Taken from a fresh record, so that "unchanged" means equal to whatever the default text is.
  const std::string def = pin_entry{}.c_comp;
  const keyword_case cases[] = {
      {"**C_comp 3.0pF 2.5pF 3.5pF\n",
       [](const pin_entry& p) {
         // The text kept starts right after the keyword, with the blank, and runs to the newline;
         // the spacing the deck gives is not trimmed.
         EXPECT_EQ(p.c_comp, " 3.0pF 2.5pF 3.5pF\n");
         EXPECT_EQ(p.c_comp_given, 1);
         EXPECT_EQ(p.c_comp_extract, 0);
       }},
      // extract alone asks for a measured C_comp and leaves the text as it is.
      {"**C_comp extract\n",
       [&](const pin_entry& p) {
         EXPECT_EQ(p.c_comp, def);
         EXPECT_EQ(p.c_comp_given, 0);
         EXPECT_EQ(p.c_comp_extract, 1);
       }},
      {"**C_comp \textract\t\r\n", [](const pin_entry& p) { EXPECT_EQ(p.c_comp_extract, 1); }},
      {"**C_comp extract 4pF\n",
       [](const pin_entry& p) {
         // The word extract asks for a measurement when it stands alone. With a value after it the
         // line is ordinary C_comp text, the word included.
         EXPECT_EQ(p.c_comp, " extract 4pF\n");
         EXPECT_EQ(p.c_comp_extract, 0);
       }},
      {"**C_comp\t\n", [](const pin_entry& p) { EXPECT_EQ(p.c_comp, "\t\n"); }},  // 8: enough
      {"**C_comp\n",
       [&](const pin_entry& p) {
         // The length counts the six letters of the keyword and what follows them: with the
         // newline alone it is 7, with a tab and the newline 8.
         EXPECT_EQ(p.c_comp, def);  // 7: no change
         EXPECT_EQ(p.c_comp_given, 0);
       }},
      {"**C_comp 1pF Vinh NoModel\n",  // the first keyword decides
       [](const pin_entry& p) {
         // The rest of the line is the value, so the words Vinh and NoModel inside it must not set
         // their own fields.
         EXPECT_EQ(p.c_comp, " 1pF Vinh NoModel\n");
         EXPECT_EQ(p.Vinh, "");
         EXPECT_EQ(p.no_model, 0);
       }},
      {"**Vinh 2.0V\n", [](const pin_entry& p) { EXPECT_EQ(p.Vinh, " 2.0V\n"); }},
      {"**Vinh\n", [](const pin_entry& p) { EXPECT_EQ(p.Vinh, ""); }},
      {"**Vinl 0.8V\n", [](const pin_entry& p) { EXPECT_EQ(p.Vinl, " 0.8V\n"); }},
      {"**NoEnable\n",
       [](const pin_entry& p) {
         // NoEnable contains the word Enable, so it has to be recognised first; taken for an
         // Enable line it would leave deck_text and a header text behind. NoPolarity and Polarity
         // are related in the same way.
         EXPECT_EQ(p.show_enable, header_line::none);
         EXPECT_EQ(p.enabletext, "");
       }},
      {"**Enable Active-Low\n",
       [](const pin_entry& p) {
         EXPECT_EQ(p.show_enable, header_line::deck_text);
         // Unlike C_comp, the text kept here includes the keyword itself, because it is a complete
         // header line.
         EXPECT_EQ(p.enabletext, "Enable Active-Low\n");
       }},
      {"**NoPolarity\n",
       [](const pin_entry& p) {
         EXPECT_EQ(p.show_polarity, header_line::none);
         EXPECT_EQ(p.polartext, "");
       }},
      {"** Polarity Inverting\n",
       [](const pin_entry& p) {
         // The blank between the marker and the keyword is dropped, so the header text starts at
         // the P.
         EXPECT_EQ(p.show_polarity, header_line::deck_text);
         EXPECT_EQ(p.polartext, "Polarity Inverting\n");
       }},
      {"**NoModel\n", [](const pin_entry& p) { EXPECT_EQ(p.no_model, 1); }},
      {"**Input_ramp_typ 0.1 3.2 1e-9 2e-9\n",
       [](const pin_entry& p) {
         // The four numbers go to the low level, the high level, the rise time and the fall time.
         // Checking trn as well shows that a typ line leaves the min corner at its default.
         EXPECT_EQ(p.vilrt, 0.1f);
         EXPECT_EQ(p.vihrt, 3.2f);
         EXPECT_EQ(p.trt, 1e-9);
         EXPECT_EQ(p.tft, 2e-9);
         EXPECT_EQ(p.trn, 1e-10);
       }},
      {"**Input_ramp_min 0.2 3.0 3e-9 4e-9\n",
       [](const pin_entry& p) {
         EXPECT_EQ(p.vilrn, 0.2f);
         EXPECT_EQ(p.vihrn, 3.0f);
         EXPECT_EQ(p.trn, 3e-9);
         EXPECT_EQ(p.tfn, 4e-9);
       }},
      {"**Input_ramp_max 0 3.6 5e-10 6e-10\n",
       [](const pin_entry& p) {
         EXPECT_EQ(p.vihrx, 3.6f);
         EXPECT_EQ(p.trx, 5e-10);
         EXPECT_EQ(p.tfx, 6e-10);
       }},
      // The receiver output node, looked for first: a node holding another
      // keyword stays a node.
      {"**Receiver_output Y\t\r\n", [](const pin_entry& p) { EXPECT_EQ(p.receiver_output, "Y"); }},
      {"**Receiver_output Enable_n extra\n",
       [](const pin_entry& p) {
         EXPECT_EQ(p.receiver_output, "Enable_n");
         EXPECT_EQ(p.show_enable, header_line::derived);
       }},
      {"**no keyword here\n",
       [&](const pin_entry& p) {
         // A line without a keyword counts as a remark: no field changes and the run goes on.
         EXPECT_EQ(p.c_comp, def);
         EXPECT_EQ(p.show_enable, header_line::derived);
         EXPECT_EQ(p.show_polarity, header_line::derived);
       }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.line);
    resetstate();
    // The line under test follows a complete pin, since a keyword line acts on the pin read last,
    // and [Endpin] closes the list so that the run ends without an error of its own.
    pin_run r = readpins(std::string("*1 S m\n*Input i 0 0.8 2.0\n") + c.line + "*[Endpin]\n");
    ASSERT_FALSE(r.fatal) << r.err;
    ASSERT_EQ(pinstate.pins.size(), 1u);
    c.check(pinstate.pins.front());
  }
}

// A Receiver_output line must name a node; on a buffer with no receiver it
// is warned of and left unused.
TEST_F(PinTest, ReceiverOutputLines) {
  // A keyword without a node ends the run, since there is nothing to measure at. The message is
  // searched for instead of compared, so text before or after it does not matter.
  pin_run r = readpins("*1 S m\n*Input i 0 0.8 2.0\n**Receiver_output\n*[Endpin]\n");
  EXPECT_TRUE(r.fatal);
  EXPECT_NE(r.err.find("tarsel: (addpinlist) pin 1: Receiver_output names no node. Problem "
                       "line follows:\n**Receiver_output\n"),
            std::string::npos)
      << r.err;
  resetstate();
  // The same keyword on an Output pin draws a warning and the run goes on; the field must then
  // stay empty, as the last check shows.
  r = readpins("*1 S m\n*Output o 1e-8 2\n**Receiver_output y\n*[Endpin]\n");
  EXPECT_FALSE(r.fatal) << r.err;
  EXPECT_NE(r.err.find("tarsel: warning: (addpinlist) pin 1 is no Input or I/O buffer: it has "
                       "no receiver whose thresholds its Receiver_output line could measure; "
                       "the line is ignored.\n**Receiver_output y\n"),
            std::string::npos)
      << r.err;
  EXPECT_EQ(pinstate.pins.front().receiver_output, "");
}

TEST_F(PinTest, PrintPinListDumpsTheListReadSoFar) {
  // The dump is written when its line is read. Pin 2 comes later in the deck, so its absence from
  // the output proves the moment.
  pin_run r = readpins("*1 S m\n*Input i 0 0.8 2.0\n**PrintPinList\n*2 T GND\n*GND 0\n*[Endpin]\n");
  ASSERT_FALSE(r.fatal);
  EXPECT_NE(r.err.find("pin 1\n"), std::string::npos);
  EXPECT_EQ(r.err.find("pin 2\n"), std::string::npos);
  // The dump ends with a bar of 60 stars and a newline, 61 characters. Output shorter than that
  // would make substr throw, which fails the test as well.
  EXPECT_EQ(r.err.substr(r.err.size() - 61), kBar + "\n");
}

/* ========================= The failure rows ========================= */

struct failure_case {
  const char* name;
  std::string deck;
  std::string message;  // after the dump
};

TEST_F(PinTest, FailureRowsDumpThenReport) {
  // The end of the input inside the pin list: the deck has no [Endpin].
  const std::string cant =
      "tarsel: (addpinlist) Error in pin list. Can't figure it out.\n"
      "tarsel: (addpinlist) [Endpin] statement missing in input file\n";
  // One finished pin, pin line and type line, after which the cases below go wrong.
  const std::string pins = "*1 A b\n*Input i 0 1 2\n";
  // A deck that ends before its first line gets the [Endpin] message alone, while one that ends
  // after some line gets the general error first. In the last row the type word is input in small
  // letters: the type words are told apart by letter case, so it matches none of them.
  const failure_case cases[] = {
      {"end of input right after [Pin]", "",
       "tarsel: (addpinlist) [Endpin] statement missing in input file\n"},
      {"end of input after an NC line", "*8 NC NC\n", cant},
      {"end of input where a type line is due", "*1 A b\n", cant},
      {"end of input after a type line", pins, cant},
      {"end of input after a keyword line", pins + "** remark\n", cant},
      {"[Endpin] in place of a type line", "*1 A b\n*[Endpin]\n",
       "tarsel: (addpinlist) Error in pin list. Probably missing second line on an odd number "
       "of pins.\n"},
      {"Input_ramp line short of a number", pins + "**Input_ramp_typ 0 3.3 1e-9\n*[Endpin]\n",
       "tarsel: (addpinlist) Error in pin list. Problem line follows:\n"
       "**Input_ramp_typ 0 3.3 1e-9\n\n"},
      {"type word matching no test", "*1 A b\n*input i 0 1 2\n*[Endpin]\n",
       "tarsel: (addpin)  unknown model type specified\n"
       "tarsel: offending input lines follow:\n1 A b\n\ninput i 0 1 2\n\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    resetstate();
    pin_run r = readpins(c.deck);
    EXPECT_TRUE(r.fatal);
    // The expected dump is made after the run from the same global list, which still holds the
    // pins read before the failure. Calling resetstate between the run and this line would empty
    // it and break the comparison.
    EXPECT_EQ(r.err, dumptext() + c.message);
  }
}

TEST_F(PinTest, FailureDumpHoldsTheRecordJustAppended) {
  // The table above compares the dump with a second dump of the same list; this checks its text
  // against fixed words. The record is appended before its type is known, so the dump shows an
  // empty spice_node and model_type 0.
  pin_run r = readpins("*1 A b\n*input i 0 1 2\n*[Endpin]\n");
  ASSERT_TRUE(r.fatal);
  // Comparing the position, not just finding the text, proves that pin 1 is the first record:
  // exactly 183 characters of heading come before it.
  EXPECT_EQ(r.err.find("pin 1\nspice_node \nsignal_name A\nmodel_name b\n"), 183u);
  EXPECT_NE(r.err.find("model_type 0\n"), std::string::npos);
}

/* ============================ Refusals ============================ */

struct refusal_case {
  const char* name;
  std::string deck;
  std::string message;  // "" when the deck is accepted
};

// Tries lengths on both sides of a limit, then numbers and characters a record cannot take.
// Standard error must equal the message exactly, so these refusals come without a pin dump.
// Messages from addpin quote the line without its marker star, those from addpinlist quote it with
// the star.
TEST_F(PinTest, TextsNumbersAndLinesTheRecordsCannotHold) {
  // The longest text accepted and the shortest refused for the signal name, model name, R_pin and
  // C_pin, whose limit is 19 characters.
  const std::string s19(19, 's'), s20(20, 's');
  const std::string head = "*1 S m\n*Input i 0 0.8 2.0\n";
  // Puts one keyword line behind a complete Input pin and closes the list.
  auto kw = [&](const std::string& line) { return head + line + "*[Endpin]\n"; };
  // Three values, as a C_comp line needs: 80 characters and the newline.
  const std::string c81 = std::string(26, 'c') + " " + std::string(26, 'c') + " " +
                          std::string(26, 'c') + "\n";
  // "Enable " is 7 characters; with 41 letters and the newline the text is 49, the longest
  // accepted.
  const std::string e49 = "Enable " + std::string(41, 'e') + "\n";
  // "Polarity " is 9 characters; with 40 letters and the newline the text is 50, one more than the
  // limit.
  const std::string p50 = "Polarity " + std::string(40, 'p') + "\n";
  // 302 characters with its marker and newline. The message repeats the first 255 of them, so an
  // overlong line cannot flood the output.
  const std::string longline = "*" + std::string(300, 'x') + "\n";
  const std::string fits = "**" + std::string(252, 'r') + "\n";  // 255 with the newline
  // The escape byte 0x1b is echoed in caret form as ^[, so that no control character reaches the
  // terminal. 1e400 is beyond a double, while 1e39 fits a double but not the float a supply is
  // kept in, whose largest value is about 3.4e38. The row with a NUL byte gives its length, 11,
  // because a string built from the literal alone would end at the NUL.
  const refusal_case cases[] = {
      {"pin name of 5", "*12345 S GND\n*GND 0\n*[Endpin]\n", ""},
      {"pin name of 6", "*123456 S m\n*GND 0\n*[Endpin]\n",
       "tarsel: (addpin) pin name longer than 5 characters:\n123456 S m\n"},
      {"signal name of 19", "*1 " + s19 + " GND\n*GND 0\n*[Endpin]\n", ""},
      {"signal name of 20", "*1 " + s20 + " m\n*GND 0\n*[Endpin]\n",
       "tarsel: (addpin) signal name longer than 19 characters:\n1 " + s20 + " m\n"},
      {"model name of 20", "*1 S " + s20 + "\n*GND 0\n*[Endpin]\n",
       "tarsel: (addpin) model name longer than 19 characters:\n1 S " + s20 + "\n"},
      {"R_pin of 20", "*1 S m " + s20 + "\n*GND 0\n*[Endpin]\n",
       "tarsel: (addpin) R_pin longer than 19 characters:\n1 S m " + s20 + "\n"},
      {"C_pin of 20", "*1 S m 1 2 " + s20 + "\n*GND 0\n*[Endpin]\n",
       "tarsel: (addpin) C_pin longer than 19 characters:\n1 S m 1 2 " + s20 + "\n"},
      {"inpin of 6", "*1 S m\n*Output o 1e-8 123456\n*[Endpin]\n",
       "tarsel: (addpin) inpin name longer than 5 characters:\nOutput o 1e-8 123456\n"},
      {"enable of 6", "*1 S m\n*3-state o 1e-8 1 123456\n*[Endpin]\n",
       "tarsel: (addpin) enable pin name longer than 5 characters:\n3-state o 1e-8 1 123456\n"},
      {"C_comp text of 81", kw("**C_comp" + c81), ""},
      {"C_comp text of 82", kw("**C_comp " + c81),
       "tarsel: (addpinlist) C_comp text longer than 81 characters:\n**C_comp " + c81},
      {"Vinh text of 20", kw("**Vinh " + s19 + "\n"),
       "tarsel: (addpinlist) Vinh text longer than 19 characters:\n**Vinh " + s19 + "\n"},
      {"Vinl text of 19", kw("**Vinl=" + s19.substr(2) + "\n"), ""},
      {"Enable text of 49", kw("**" + e49), ""},
      {"Polarity text of 50", kw("**" + p50),
       "tarsel: (addpinlist) Polarity text longer than 49 characters:\n**" + p50},
      {"pin line of two words", "*1 S\n*GND 0\n*[Endpin]\n",
       "tarsel: (addpin) Pin line needs a pin name, a signal name and a model name. Problem "
       "line follows:\n1 S\n"},
      {"blank line", head + "\n*GND 0\n*[Endpin]\n",
       "tarsel: (addpin) Pin line needs a pin name, a signal name and a model name. Problem "
       "line follows:\n\n"},
      {"pin name with a slash", "*../x S m\n*GND 0\n*[Endpin]\n",
       "tarsel: (addpin) pin name holds a '/' or a control character, which no job file name "
       "may hold:\n../x S m\n"},
      {"pin name with a control character", "*a\x1b S m\n*GND 0\n*[Endpin]\n",
       "tarsel: (addpin) pin name holds a '/' or a control character, which no job file name "
       "may hold:\na^[ S m\n"},
      {"shell characters and dots are harmless in a file name",
       "*$x S GND\n*GND 0\n*a|b&c S GND\n*GND 0\n*.. S GND\n*GND 0\n*[Endpin]\n", ""},
      {"nan level", "*1 S m\n*Input i 0 nan 2.0\n*[Endpin]\n",
       "tarsel: (addpin) Number is nan, inf or out of range for pin 1. Problem line "
       "follows:\nInput i 0 nan 2.0\n"},
      {"inf level", "*1 S m\n*I/O i 1e-8 1 1 0 0.8 inf\n*[Endpin]\n",
       "tarsel: (addpin) Number is nan, inf or out of range for pin 1. Problem line "
       "follows:\nI/O i 1e-8 1 1 0 0.8 inf\n"},
      {"run length beyond a double", "*1 S m\n*Output o 1e400 1\n*[Endpin]\n",
       "tarsel: (addpin) Number is nan, inf or out of range for pin 1. Problem line "
       "follows:\nOutput o 1e400 1\n"},
      {"supply beyond a float", "*1 S m\n*POWER v 5 4.5 1e39\n*[Endpin]\n",
       "tarsel: (addpin) Number is nan, inf or out of range for pin 1. Problem line "
       "follows:\nPOWER v 5 4.5 1e39\n"},
      {"ground at minus infinity", "*1 S m\n*GND g -inf\n*[Endpin]\n",
       "tarsel: (addpin) Number is nan, inf or out of range for pin 1. Problem line "
       "follows:\nGND g -inf\n"},
      {"nan input ramp", kw("**Input_ramp_max 0 3 nan 1e-9\n"),
       "tarsel: (addpinlist) Number is nan, inf or out of range for pin 1. Problem line "
       "follows:\n**Input_ramp_max 0 3 nan 1e-9\n"},
      {"minus zero is a number", "*1 S GND\n*GND g -0\n*[Endpin]\n", ""},
      {"line of 255 characters", kw(fits), ""},
      {"line over 255 characters", head + longline + "*[Endpin]\n",
       "tarsel: (addpinlist) Pin list line longer than 255 characters. It begins:\n" +
           longline.substr(0, 255) + "\n"},
      {"line with a NUL byte", head + std::string("**Vinh 2\0V\n", 11) + "*[Endpin]\n",
       "tarsel: (addpinlist) Pin list line holds a NUL character. It begins:\n**Vinh 2\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    resetstate();
    pin_run r = readpins(c.deck);
    // The rows hold refusals and accepted decks but no warnings, so an empty message also means
    // that the run was not ended.
    EXPECT_EQ(r.fatal, !c.message.empty());
    EXPECT_EQ(r.err, c.message);
  }
}

/* ===================== Deck mistakes told plainly ===================== */

TEST_F(PinTest, DeckMistakesAreRefusedOrWarnedAbout) {
  const std::string in = "*1 A in_buf\n*Input a1 0 0.8 2.0\n";
  // An I/O pin named 5, which the Output pin in one of the rows gives as its input pin.
  const std::string io = "*5 PAD io_buf\n*I/O pad5 1e-8 1 1 0 0.8 2.0\n";
  // The two netlist rows leave this out, so the reader runs on into the cards. It drops the first
  // character of a line without checking that it is a star: .MODEL is quoted as MODEL and R1 as
  // the pin name 1. The message that follows shows the first unmarked line in full.
  const std::string end = "*[Endpin]\n";
  struct row {
    const char* name;
    std::string deck;
    bool fatal;
    std::string err;  // the whole of standard error, or its end after a pin dump
  };
  // The later pins of a model are compared with its first pin. A later pin with NoModel is left
  // out of the comparison, so in the row with pins 1, 2 and 3 the clash is reported between 1 and
  // 3. NoModel on the first pin is different: a later pin without it is refused. Header lines draw
  // a warning just where they would be written, so those of a later pin or a NoModel pin pass
  // silently.
  const row cases[] = {
      {"pins of one model and one type", in + "*2 B in_buf\n*Input b2 0 0.8 2.0\n" + end, false,
       ""},
      {"one model name for an Input and an I/O pin",
       in + "*5 PAD in_buf\n*I/O pad5 1e-8 1 1 0 0.8 2.0\n" + end, true,
       "tarsel: (addpinlist) Model in_buf is used by pin 1 (Input) and by pin 5 (I/O); the pins "
       "of one model must have one buffer type.\n"},
      {"an I/O pin using the model name of a NoModel pin",
       in + "**NoModel\n*5 PAD in_buf\n*Input pad5 0 0.8 2.0\n" + end, true,
       "tarsel: (addpinlist) Model in_buf is used by pin 1, which has NoModel, and by pin 5, "
       "which has not; give them different model names.\n"},
      // The model is built from pin 1; pin 2 only loses its row.
      {"NoModel on a later pin of a model", in + "*2 B in_buf\n*Input b2 0 0.8 2.0\n**NoModel\n" + end,
       false, ""},
      {"a later NoModel pin of another buffer type", in + io + "*6 Q in_buf\n*Output q6 1e-8 5\n**NoModel\n" + end,
       false, ""},
      {"a later pin with a row after a later NoModel pin",
       in + "*2 B in_buf\n*Input b2 0 0.8 2.0\n**NoModel\n*3 C in_buf\n*I/O c3 1e-8 1 1 0 0.8 2.0\n" + end, true,
       "tarsel: (addpinlist) Model in_buf is used by pin 1 (Input) and by pin 3 (I/O); the pins "
       "of one model must have one buffer type.\n"},
      {"POWER and GND pins share no model", "*1 V POWER\n*POWER v 5\n*2 W POWER\n*GND 0\n" + end,
       false, ""},
      {"reserved model names in any letter case", "*1 V power\n*POWER v 5\n*2 W Gnd\n*GND 0\n" + end,
       false, ""},
      {"a GND pin naming a model the file never defines", "*2 W GDN\n*GND 0\n" + end, true,
       "tarsel: (addpin) pin 2 (GND) names the model GDN, which the IBIS file never "
       "defines: a POWER, GND or NC pin names the model POWER, GND or NC. Problem line "
       "follows:\n2 W GDN\n"},
      {"an NC pin naming a model", "*8 NC spare\n" + end, true,
       "tarsel: (addpin) pin 8 (NC) names the model spare, which the IBIS file never "
       "defines: a POWER, GND or NC pin names the model POWER, GND or NC. Problem line "
       "follows:\n8 NC spare\n"},
      {"a mistyped per-pin keyword", in + "**C_cmop 3pF 2pF 4pF\n" + end, false,
       "tarsel: warning: (addpinlist) C_cmop is no per-pin keyword; did you mean C_comp? The "
       "line is ignored:\n**C_cmop 3pF 2pF 4pF\n"},
      {"a keyword in the wrong letter case", in + "**nomodel\n" + end, false,
       "tarsel: warning: (addpinlist) nomodel is no per-pin keyword; did you mean NoModel? The "
       "line is ignored:\n**nomodel\n"},
      {"a remark stays a remark", in + "** A is a receiver; its model is used twice.\n" + end,
       false, ""},
      {"Vinh without =", in + "**Vinh 2.0V\n" + end, false,
       "tarsel: warning: (addpinlist) pin 1: Vinh has no '=' after it; tarsel will write this "
       "line, which IBIS does not accept (write **Vinh= value):\nVinh  2.0V\n"},
      {"Vinl with =", in + "**Vinl= 0.8V\n**Vinh =2.0V\n" + end, false, ""},
      {"C_comp with one value", in + "**C_comp 3pF\n" + end, false,
       "tarsel: warning: (addpinlist) pin 1: C_comp needs three values (typ, min, max); tarsel "
       "will write this line, which IBIS does not accept:\nC_comp  3pF\n"},
      {"C_comp extract is no C_comp text", in + "**C_comp extract\n" + end, false, ""},
      {"the header lines of a model's later pin are never written",
       in + "*2 B in_buf\n*Input b2 0 0.8 2.0\n**Vinh 2.0V\n**C_comp 1pF\n" + end, false, ""},
      {"nor those of a NoModel pin", in + "**NoModel\n**Vinh 2.0V\n" + end, false, ""},
      {"a netlist card where a pin line is due", in + ".MODEL nch NMOS (LEVEL=1)\nR1 a1 0 1k\n",
       true,
       "tarsel: (addpin)  unknown model type specified\n"
       "tarsel: offending input lines follow:\nMODEL nch NMOS (LEVEL=1)\n\n1 a1 0 1k\n\n"
       "tarsel: (addpinlist) [Endpin] statement missing in input file\n"
       "tarsel: (addpinlist) The pin list runs into the netlist: this line has no * "
       "marker:\n.MODEL nch NMOS (LEVEL=1)\n"},
      {"the netlist's end where a type line is due", in + "X1 a1 y vdd 0 inv\n", true,
       "tarsel: (addpinlist) Error in pin list. Can't figure it out.\n"
       "tarsel: (addpinlist) [Endpin] statement missing in input file\n"
       "tarsel: (addpinlist) The pin list runs into the netlist: this line has no * "
       "marker:\nX1 a1 y vdd 0 inv\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    resetstate();
    pin_run r = readpins(c.deck);
    EXPECT_EQ(r.fatal, c.fatal);
    // Where the expected text starts if it is the end of the output. The 0 for shorter output
    // keeps the subtraction from wrapping round, which would make substr throw.
    const std::size_t at = r.err.size() >= c.err.size() ? r.err.size() - c.err.size() : 0;
    EXPECT_EQ(r.err.substr(at), c.err);
    // Text before the expected end must be a pin dump, which begins with stars. This also covers
    // rows that expect nothing: the empty tail matches any output, but an unexpected warning
    // begins with "tarsel", so it fails here.
    if (at > 0) {
      EXPECT_EQ(r.err.rfind("*****", 0), 0u) << r.err;  // only a pin dump before
    }
  }
}

// A pin name also names the source holding the pin in every deck
// (V<pin>TSL). A name holding a mark SPICE reads inside a card, naming one
// of tarsel's own sources, or naming an earlier pin in another case would
// break or silently change every deck: refused where it is read, with the
// pin, the clash and the line. Names that only look alike pass.
TEST_F(PinTest, PinNamesThatWouldBreakTheDecksAreRefused) {
  const std::string input = "*Input i 0 0.8 2.0\n";
  const std::string follows = ". Problem line follows:\n";
  // The refusal for a clash with one of tarsel's own sources; the pin lines in these rows have the
  // form "pin S m", which is rebuilt at the end.
  auto own = [&](const std::string& pin, const char* source) {
    return "tarsel: (addpin) pin name " + pin + " clashes with tarsel's own source " + source +
           ": the pin's held source would have its name (SPICE names ignore case)" + follows +
           pin + " S m\n";
  };
  // The refusal for a clash with an earlier pin. The quoted line is passed in whole because it
  // differs between rows; the NC row ends in a blank, which makes it an NC entry, and its name is
  // checked too.
  auto same = [&](const std::string& pin, const std::string& earlier, const std::string& line) {
    return "tarsel: (addpin) pin name " + pin + " clashes with pin " + earlier +
           " of an earlier line: their held sources would have one name (SPICE names ignore "
           "case)" + follows + line;
  };
  struct row {
    std::string name, deck, err;
  };
  // A pin's source is V, the pin name and TSL, so pwr gives VpwrTSL, which SPICE takes for
  // VPWRTSL. OU passes: it gives VOUTSL, one T short of VOUTTSL. The list is not const because the
  // loop below adds a row for each mark.
  std::vector<row> rows = {
      {"the supply source", "*pwr S m\n" + input + "*[Endpin]\n", own("pwr", "VPWRTSL")},
      {"the swept source", "*OUT S m\n" + input + "*[Endpin]\n", own("OUT", "VOUTTSL")},
      {"the enable source", "*Ena S m\n" + input + "*[Endpin]\n", own("Ena", "VENATSL")},
      {"the input source", "*iNA S m\n" + input + "*[Endpin]\n", own("iNA", "VINATSL")},
      {"two pins in two cases", "*a1 S m\n" + input + "*A1 S m\n" + input + "*[Endpin]\n",
       same("A1", "a1", "A1 S m\n")},
      {"one name twice", "*7 S m\n" + input + "*7 T n\n" + input + "*[Endpin]\n",
       same("7", "7", "7 T n\n")},
      {"an NC pin of that name", "*Q S m\n" + input + "*q NC NC \n*[Endpin]\n",
       same("q", "Q", "q NC NC \n")},
      {"names that only look alike", "*PWR1 S m\n" + input + "*OU S m\n" + input + "*INAB S m\n" +
       input + "*a+b.c S m\n" + input + "*[Endpin]\n", ""},
  };
  // The mark stands in the middle of the name, between a and b, so it is refused wherever it
  // occurs and not just as a first character.
  for (char mark : std::string(";,=(){}'\"")) {
    const std::string pin = std::string("a") + mark + "b";
    rows.push_back({std::string("mark ") + mark, "*" + pin + " S m\n" + input + "*[Endpin]\n",
                    "tarsel: (addpin) pin name " + pin + " holds '" + mark +
                        "', which SPICE reads as a separator or an expression mark" + follows +
                        pin + " S m\n"});
  }
  for (const auto& r : rows) {
    SCOPED_TRACE(r.name);
    resetstate();
    pin_run run = readpins(r.deck);
    EXPECT_EQ(run.fatal, !r.err.empty());
    EXPECT_EQ(run.err, r.err);
  }
}

TEST_F(PinTest, NodeNamesFitUpTo255Characters) {
  // Tested through addpin, because the reader could not pass such a line: "GND ", 255 letters and
  // the newline make 260 characters, more than the 255 a pin list line may have.
  const std::string node(255, 'n');
  EXPECT_EQ(addpin("1 S GND\n", ("GND " + node + "\n").c_str()).spice_node, node);
  bool ended = false;
  // One letter more, 256, is refused. The pin is named 2 because a second pin 1 would be refused
  // for its name before the node mattered.
  std::string err = stderr_of([&] { addpin("2 S GND\n", ("GND " + node + "n\n").c_str()); },
                              &ended);
  EXPECT_TRUE(ended);
  EXPECT_EQ(err.rfind("tarsel: (addpin) SPICE node longer than 255 characters:\n", 0), 0u);
}

}  // namespace

// The rail lines of a model (its own, else the header's): the pullup and
// POWER clamp name a POWER pin, the pulldown and GND clamp a GND or POWER
// pin, each may come later in the list; a table off its default rail
// needs IBIS 2.1 (its reference line). The POWER clamp follows the pullup's
// rail and the GND clamp the pulldown's unless named.
TEST_F(PinTest, RailLines) {
  // Pin 3 is the model's pin, and the lines of a case are put right behind its type line. Pins 1
  // and 2 are the first POWER and the first GND pin, which the default rails stand on.
  const std::string head = "*1 VDD POWER\n*POWER vdd 3.3 3.0 3.6\n*2 G GND\n*GND 0\n*3 S m\n"
                           "*I/O i 1e-8 4 5 0 0.8 2.0\n";
  // The rails come after the lines that name them, so the names can be resolved only once the list
  // is complete. Pin 5 is on VDD, which is vdd in another case and so the first rail; pin 9 is on
  // the ground node 0. Pins 4, 6 and 7 have nodes of their own, and pin 8 gives its typical supply
  // alone, too little for a pullup.
  const std::string rails = "*4 VESD POWER\n*POWER vesd 5.0 4.5 5.5\n*5 V2 POWER\n*POWER VDD 3.3\n"
                            "*6 V18 POWER\n*POWER v18 1.8 1.6 2.0\n*7 VSSIO GND\n*GND vssio 0\n"
                            "*8 VT POWER\n*POWER vt 1.2\n*9 G2 GND\n*GND 0 0\n*[Endpin]\n";
  const std::string needs21 =
      "tarsel: (addpinlist) model m: its POWER clamp goes to rail 4, not to the first POWER "
      "pin's, and needs a [POWER Clamp Reference] line, which IBIS 1.1 does not have; ask for "
      "IBIS 2.1 with a \"[IBIS Ver] 2.1\" header line.\n";
  const auto v21 = ibis_version::v2_1, v11 = ibis_version::v1_1;
  // A message here may be just a piece of the full text, because it is searched for. The IBIS
  // version matters where a table leaves its default rail: 1.1 refuses POWER_clamp_rail 4 but
  // accepts 5, which is on the first rail's node.
  const struct {
    const char* lines;
    const char* header_pullup;  // "[Pullup_rail]" of the header; "" none
    ibis_version ibis;
    std::array<const char*, 4> rails;  // pullup, pulldown, GND clamp, POWER clamp; "" default
    std::string message;               // "" accepted
  } cases[] = {
      {"**POWER_clamp_rail 4\n", "", v21, {"", "", "", "4"}, ""},
      {"**POWER_clamp_rail 4\n", "", v11, {}, needs21},
      // a pin of the first rail (its node in another case): no reference, 1.1 is fine
      {"**POWER_clamp_rail 5\n", "", v11, {"", "", "", ""}, ""},
      {"**POWER_clamp_rail 1\n", "", v11, {"", "", "", ""}, ""},
      {"**POWER_clamp_rail 2\n", "", v21, {},
       "tarsel: (addpinlist) model m: its POWER_clamp_rail line names pin 2, which is no POWER "
       "pin; name the POWER pin of the rail the clamp goes to.\n"},
      {"**POWER_clamp_rail 9\n", "", v21, {}, "names pin 9, which is no POWER pin"},
      {"**POWER_clamp_rail\n", "", v21, {},
       "tarsel: (addpinlist) pin 3: POWER_clamp_rail names no pin. Problem line follows:\n"
       "**POWER_clamp_rail\n"},
      // a 1.8 V bank: its POWER clamp follows unless named
      {"**Pullup_rail 6\n", "", v21, {"6", "", "", ""}, ""},
      {"**Pullup_rail 6\n**POWER_clamp_rail 1\n", "", v21, {"6", "", "", "1"}, ""},
      {"**Pullup_rail 6\n", "", v11, {},
       "tarsel: (addpinlist) model m: its pullup goes to rail 6, not to the first POWER pin's, "
       "and needs a [Pullup Reference] line, which IBIS 1.1 does not have"},
      {"**Pullup_rail 6\n**POWER_clamp_rail 1\n", "6", v11, {}, "not to the first POWER pin's"},
      {"**Pullup_rail 8\n", "", v21, {},
       "tarsel: (addpinlist) model m: its pullup goes to rail 8, whose POWER line gives no "
       "minimum and maximum supply; the model's [Voltage range] needs all three"},
      {"**Pullup_rail 7\n", "", v21, {}, "its Pullup_rail line names pin 7, which is no POWER pin"},
      // the header's line for every model, the pin's own winning
      {"", "6", v21, {"6", "", "", ""}, ""},
      {"**Pullup_rail 1\n", "6", v21, {"", "", "", ""}, ""},
      {"", "7", v21, {}, "the header's [Pullup_rail] line names pin 7, which is no POWER pin"},
      // low rails: a GND pin of its own node, a POWER pin as the low rail
      {"**Pulldown_rail 7\n", "", v21, {"", "7", "7", ""}, ""},
      {"**Pulldown_rail 6\n**GND_clamp_rail 2\n", "", v21, {"", "6", "", ""}, ""},
      {"**Pulldown_rail 9\n", "", v11, {"", "", "", ""}, ""},  // on the ground node
      {"**GND_clamp_rail 7\n", "", v11, {},
       "its GND clamp goes to rail 7, not to the first GND pin's, and needs a [GND Clamp "
       "Reference] line"},
      {"**Pulldown_rail 3\n", "", v21, {},
       "its Pulldown_rail line names pin 3, which is no GND or POWER pin; name the pin of the "
       "rail the pulldown goes to.\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.lines) + "header " + c.header_pullup);
    resetstate();
    // The version and the header's rail are set after resetstate and before the run, because the
    // reader checks the rails against them before it returns.
    decksettings.ibis = c.ibis;
    // Index 0 is the pullup, the one table for which these cases give a header line.
    decksettings.table_rails[0] = c.header_pullup;
    const pin_run r = readpins(head + c.lines + rails);
    EXPECT_EQ(r.fatal, !c.message.empty()) << r.err;
    if (!c.message.empty()) {
      EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
      // A refused deck has no settled rails to compare.
      continue;
    }
    for (const table_rail t : kTableRails) {
      const pin_entry* rail = tablerail(getpin("3"), t);
      // No rail from tablerail is compared as "". In the POWER clamp's place that means the
      // pullup's rail, in the GND clamp's the first GND pin. So POWER_clamp_rail 1 gives "" on its
      // own, but "1" beside Pullup_rail 6, where the clamp has to be kept off rail 6; and
      // Pulldown_rail 7 shows 7 for the GND clamp too.
      EXPECT_EQ(rail ? rail->pin : std::string(), c.rails[static_cast<std::size_t>(t)])
          << railfacts(t).keyword;
    }
  }
  // An Input's pullup rail is its [Voltage range] alone: no reference line,
  // so IBIS 1.1 says it.
  resetstate();
  const pin_run in = readpins("*1 VDD POWER\n*POWER vdd 3.3 3.0 3.6\n*2 G GND\n*GND 0\n*3 S m\n"
                              "*Input i 0 0.8 2.0\n**Pullup_rail 6\n" + rails);
  EXPECT_FALSE(in.fatal) << in.err;
  // Compares addresses, so the rail must be the list's own record of pin 6.
  EXPECT_EQ(&pulluprail(getpin("3")), &getpin("6"));
  EXPECT_FALSE(hasreference(getpin("3"), table_rail::pullup));
  // A buffer without the table: warned of, the line left unused.
  for (const char* line : {"**POWER_clamp_rail 4\n", "**GND_clamp_rail 7\n"}) {
    SCOPED_TRACE(line);
    resetstate();
    decksettings.ibis = ibis_version::v2_1;
    const pin_run r =
        readpins(std::string("*1 VDD POWER\n*POWER vdd 3.3\n*3 S m\n*Output o 1e-8 2\n") + line +
                 rails);
    EXPECT_FALSE(r.fatal) << r.err;
    // Skips the two stars and stops at the first blank, which leaves POWER_clamp_rail or
    // GND_clamp_rail. The third character, P or G, picks the word for the table in the message.
    const std::string keyword(line + 2, std::strchr(line, ' '));
    EXPECT_NE(r.err.find("tarsel: warning: (addpinlist) pin 3 is no Input, I/O or 3-state buffer: "
                         "it has no " + std::string(line[2] == 'P' ? "POWER" : "GND") +
                         " clamp table to put on another rail; the " + keyword +
                         " line is ignored.\n" + line),
              std::string::npos)
        << r.err;
    // Places 3 and 2 are the POWER clamp and the GND clamp. Both must be empty, so that nothing of
    // the ignored line is left in the record.
    EXPECT_TRUE(getpin("3").rails[3].empty() && getpin("3").rails[2].empty());
  }
}

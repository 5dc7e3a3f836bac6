// The netlist copy into tarsel.tmp: where the deck's own .END card ends it.
#include <string>

#include "tarsel/run.h"
#include "test_support.h"

// Each row writes a deck to a temporary file, runs copynetlist on it, then checks both the copied
// text and what remains unread. Together they show that the stopping card is consumed but not
// copied. A row with empty unread text was read to its end.
TEST(CopyNetlist, StopsAtFirstUncommentedEndCard) {
  const std::string longline = "R1 a b 1k " + std::string(300, 'x') + "\n";
  // The .END lies past 300 characters, so judging the line in pieces could lose sight of the
  // leading * and stop here.
  const std::string longcomment = "*" + std::string(300, 'c') + " .END of it\n";
  struct row {
    const char* name;
    std::string deck, copied, unread;
  } rows[] = {
      {"comment and .ENDS pass, .END stops",
       "*.END in a comment\n.SUBCKT inv a y\n.ENDS inv\n.ends\n.END\nafter\n",
       "*.END in a comment\n.SUBCKT inv a y\n.ENDS inv\n.ends\n", "after\n"},
      {"lower-case .end does not stop", "R1 a 0 1k\n.end\nlast", "R1 a 0 1k\n.end\nlast", ""},
      {"only the first occurrence is judged", "X .ENDS .END\n.END\n", "X .ENDS .END\n", ""},
      {"no .END copies everything", "R1 a 0 1k\nC1 a 0 1p\n", "R1 a 0 1k\nC1 a 0 1p\n", ""},
      {".END anywhere in the line", "  x.END y\nz\n", "", "z\n"},
      {"other letters after .END stop", ".ENDL\nz\n", "", "z\n"},
      {".ENDs passes", ".ENDs\n.END\n", ".ENDs\n", ""},
      {"long lines copied whole", longline + longcomment + ".END\n", longline + longcomment, ""},
      {"empty netlist", "", "", ""},
  };
  for (const auto& r : rows) {
    SCOPED_TRACE(r.name);
    FILE* in = std::tmpfile();
    std::fputs(r.deck.c_str(), in);
    // Reading after writing on one stream needs a reposition, here to the deck's start.
    std::rewind(in);
    EXPECT_EQ(capture([&](FILE* tmp) { copynetlist(in, tmp); }), r.copied);
    std::string rest;
    // An int keeps EOF distinct from byte 0xFF.
    int c;
    while ((c = std::fgetc(in)) != EOF) rest.push_back(static_cast<char>(c));
    EXPECT_EQ(rest, r.unread);
    std::fclose(in);
  }
}

// The netlist copy into tarsel.tmp: where the deck's own .END card ends it;
// and from tarsel.tmp into the decks: only the netlist the run wrote.
#include <fcntl.h>
#include <unistd.h>

#include <string>
#include <thread>

#include "deck/netlist.h"
#include "test_support.h"

using namespace tarsel;

namespace {

// A pipe holding text, read end open as a stream: the netlist then comes
// through the line copy, as from a deck that is not a regular file.
FILE* pipeof(const std::string& text) {
  int fds[2];
  if (pipe(fds) != 0) return nullptr;
  std::thread writer([fd = fds[1], text] {
    for (std::size_t done = 0; done < text.size();) {
      ssize_t w = write(fd, text.data() + done, text.size() - done);
      if (w <= 0) break;
      done += static_cast<std::size_t>(w);
    }
    close(fd);
  });
  writer.detach();
  return fdopen(fds[0], "r");
}

// What copynetlisttotemp writes, and whether it reported success.
bool copyof(FILE* in, std::string& copied) {
  bool ok = false;
  copied = capture([&](FILE* tmp) { ok = copynetlisttotemp(in, tmp) == copy_result::copied; });
  return ok;
}

}  // namespace

TEST(CopyNetlist, StopsAtFirstUncommentedEndCard) {
  const std::string longline = "R1 a b 1k " + std::string(300, 'x') + "\n";
  // The card's line starts two bytes before the first megabyte ends.
  const std::string filler = std::string((1u << 20) - 3, 'f') + "\n";
  const std::string huge = "*" + std::string(3u << 20, 'h') + " .END\n";
  const std::string longcomment = "*" + std::string(300, 'c') + " .END of it\n";
  const std::string card3m = "R" + std::string(3u << 20, 'r');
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
      {"other letters after .END do not stop", ".ENDL\n.ENDC\n.endif\n.ENDIF x\n.END\nz\n",
       ".ENDL\n.ENDC\n.endif\n.ENDIF x\n", "z\n"},
      {"a non-letter after .END stops", ".END* the end\nz\n", "", "z\n"},
      {"CR LF after .END stops", "R1 a 0 1\r\n.END\r\nz\r\n", "R1 a 0 1\r\n", "z\r\n"},
      {".ENDs passes", ".ENDs\n.END\n", ".ENDs\n", ""},
      {"long lines copied whole", longline + longcomment + ".END\n", longline + longcomment, ""},
      {"empty netlist", "", "", ""},
      {"a NUL hides a later .END of its line", std::string("R1 a\0 .END\n.END\nz\n", 18),
       std::string("R1 a\0 .END\n", 11), "z\n"},
      {".END as the last bytes, no newline", "R1 a 0 1\n.END", "R1 a 0 1\n", ""},
      {"a card across the first megabyte", filler + ".END\nz\n", filler, "z\n"},
      {"a line longer than a megabyte", huge + ".END\nz\n", huge, "z\n"},
      // A card longer than the blocks it is read in: judged as it is read.
      {"a long card's .END past the first megabytes", card3m + " .END\nz\n", "", "z\n"},
      {"a long card's .ENDS passes", card3m + " .ENDS\n.END\n", card3m + " .ENDS\n", ""},
      {"a long card's NUL hides its .END", card3m + std::string("\0 .END\n.END\nz\n", 14),
       card3m + std::string("\0 .END\n", 7), "z\n"},
      {"a long card ending in .END, no newline", card3m + ".END", "", ""},
  };
  std::vector<row> edges;
  for (std::size_t at : {(1u << 16) - 6, (1u << 16) - 2, (1u << 20) - 7, (1u << 20) - 5, (1u << 20) - 2}) {
    const std::string head = "R" + std::string(at, 'e');
    edges.push_back({".END across a block's edge", head + ".END x\nz\n", "", "z\n"});
    edges.push_back({".ENDS across a block's edge", head + ".ENDS\nz\n", head + ".ENDS\nz\n", ""});
  }
  std::vector<row> all(std::begin(rows), std::end(rows));
  all.insert(all.end(), edges.begin(), edges.end());
  for (const auto& r : all) {
    SCOPED_TRACE(r.name);
    for (bool piped : {false, true}) {
      SCOPED_TRACE(piped ? "from a pipe" : "from a file");
      FILE* in = piped ? pipeof(r.deck) : std::tmpfile();
      if (!piped) {
        std::fwrite(r.deck.data(), 1, r.deck.size(), in);
        std::rewind(in);
      }
      std::string copied;
      EXPECT_TRUE(copyof(in, copied));
      EXPECT_EQ(copied, r.copied);
      std::string rest;
      int c;
      while ((c = std::fgetc(in)) != EOF) rest.push_back(static_cast<char>(c));
      EXPECT_EQ(rest, r.unread);
      std::fclose(in);
    }
  }
}

namespace {

// A netlist longer than a page, so that a staged copy must start right; of
// 30,000 lines, too long to be kept in memory.
std::string netlistof(const std::string& value, int lines = 300) {
  std::string n;
  for (int i = 0; i < lines; ++i) n += "R" + std::to_string(i) + " a b " + value + "\n";
  return n;
}

// A deck holding `at` bytes of banner, then the netlist that
// copynetlisttodeck gives it from the tarsel.tmp now in place.
std::string deckat(off_t at) {
  const std::string banner(static_cast<std::size_t>(at), '*');
  writefile("deck.spi", banner);
  const int tmp = open(kTempFile, O_RDONLY | O_CLOEXEC);
  const int deck = open("deck.spi", O_WRONLY | O_CLOEXEC);
  EXPECT_GE(tmp, 0);
  EXPECT_EQ(lseek(deck, at, SEEK_SET), at);
  EXPECT_EQ(copynetlisttodeck(tmp, deck, at), copy_result::copied);
  close(tmp);
  close(deck);
  return readfile("deck.spi").substr(banner.size());
}

}  // namespace

class NetlistIntoDecks : public TempDirTest {};

// The run keeps tarsel.tmp as it wrote it: a tarsel.tmp rewritten in place
// or replaced by another file afterwards (another run, a user) reaches none
// of its decks, at any offset of the netlist (the corners' decks start it at
// up to three, a fourth replaces the oldest copy). A job copied on its own,
// with nothing kept, takes tarsel.tmp as it is now.
TEST_F(NetlistIntoDecks, OnlyTheNetlistTheRunWrote) {
  const off_t offsets[] = {5, 300, 4100, 2000, 5, 300};
  // A small netlist is kept in memory, a large one in a private file.
  for (int lines : {300, 30000}) {
    SCOPED_TRACE(lines);
    const std::string own = netlistof("1k", lines);
    ASSERT_EQ(own.size() <= netlist_state::kInMemory, lines == 300);
    // The private copy kept at the first deck's offset, or at another: the
    // decks at its offset copy it directly, the others a copy staged from it.
    for (off_t first : {off_t{0}, off_t{300}, off_t{4396}}) {
      SCOPED_TRACE(first);
      writefile(kTempFile, own);
      {
        const int fd = open(kTempFile, O_RDWR | O_CLOEXEC);
        ASSERT_GE(fd, 0);
        keepnetlist(fd, first);
        close(fd);
      }
      EXPECT_EQ(netlistinmemory() != nullptr, lines == 300);
      struct change {
        const char* name;
        bool replace;
        const char* value;
      } changes[] = {{"rewritten in place", false, "2k"}, {"replaced by another file", true, "3k"}};
      for (const auto& c : changes) {
        SCOPED_TRACE(c.name);
        if (c.replace) {
          ASSERT_EQ(unlink(kTempFile), 0);
        }
        writefile(kTempFile, netlistof(c.value, lines));
        for (off_t at : offsets) {
          SCOPED_TRACE(at);
          EXPECT_TRUE(deckat(at) == own);  // (not printed: thousands of lines)
        }
      }
    }
  }
  netlist = netlist_state{};
  for (off_t at : offsets) EXPECT_TRUE(deckat(at) == netlistof("3k", 30000)) << at;
  writefile(kTempFile, netlistof("47k"));  // another length: seen as changed at once
  EXPECT_TRUE(deckat(5) == netlistof("47k"));
}

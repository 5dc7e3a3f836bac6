// The netlist: the deck's SPICE cards after "[Endpin]", up to the deck's own
// .END card. They are copied once into tarsel.tmp, and from there into every
// simulator deck of the run. A post-layout netlist runs to hundreds of
// megabytes and goes into eighteen decks per model, so both copies are left
// to the kernel where the files allow it.
#pragma once

#include <sys/stat.h>
#include <sys/types.h>

#include <array>
#include <cstddef>
#include <cstdio>
#include <string>

#include "base/filecopy.h"
#include "base/unique_fd.h"

namespace tarsel {

// The run's copy of the netlist, in the current directory.
constexpr char kTempFile[] = "tarsel.tmp";

// The deck's own .END card: not a comment, and its first ".END" is a word of
// its own (followed by a blank, the line's end or any other non-letter), not
// the start of ".ENDS", ".ENDL", ".ENDC" or ".ENDIF", which the decks need.
// The line is judged up to its first NUL byte, as a C string: len bytes at
// most.
bool isendcard(const char* line, std::size_t len);

// Copies the netlist from in to tmp up to the deck's own .END card, which is
// neither copied nor read past; in is left just past that line. Comment lines
// and .ENDS cards are copied; only a line's first ".END" is judged.
// "X1 a b sub\n.ENDS\n.END\nrest" copies the first two lines. Returns
// read_failed when reading the deck failed (a failed read is not its end),
// write_failed when a write to tmp failed.
copy_result copynetlisttotemp(FILE* in, FILE* tmp);

// The kernel copies file to file fastest when the bytes keep their place in
// the page: a netlist read from offset 0 and written after the deck's banner
// costs a third more than a plain copy. So the netlist is also kept in an
// unnamed file (no directory entry, gone when closed) where it starts at the
// banner's offset within a page, and each deck is copied from there.
//
// A run copies into its decks only the netlist it wrote itself: keepnetlist
// keeps a private copy of tarsel.tmp as written (an unnamed file too), and
// the decks' copies are made from that, never again from the file now named
// tarsel.tmp, which someone else may have replaced or changed. The private
// copy starts the netlist where the run's first deck does, so it is the
// staged copy of every deck at that offset: one copy of the netlist more
// than tarsel.tmp only for the other offsets. Without a kept netlist (a job
// run on its own) the decks copy the tarsel.tmp they are given, staged
// afresh whenever it is another file or has changed.
struct staged_netlist {
  unique_fd fd;          // the unnamed file, or none
  off_t at = 0;          // where the netlist starts in it
  off_t size = 0;        // the netlist's length in it
  struct stat from {};   // (nothing kept) tarsel.tmp as it was when staged
  struct stat self {};   // the unnamed file, to know fd still is it
};
// The decks of the three corners carry their own cards between the banner
// and the netlist, so the netlist of one model's decks starts at up to three
// offsets: a copy is kept for each, and a fourth offset replaces the oldest.
// A small netlist (the cards of a pad cell that load its models from a
// library) is kept in memory instead, and written into each deck with the
// deck's other lines: a component of thousands of pins writes thousands of
// decks, and a file copy costs each of them more system calls than it has
// bytes to move. Reset with `netlist = netlist_state{};` (closes every file).
struct netlist_state {
  static constexpr off_t kInMemory = 256 * 1024;  // largest netlist kept in memory (bytes)
  bool in_memory = false;
  std::string text;      // the netlist, when in_memory
  unique_fd kept;        // the private copy of tarsel.tmp as this run wrote it, or none
  off_t kept_at = 0;     // where the netlist starts in it (within a page)
  off_t kept_size = 0;   // the netlist's length in it
  std::array<staged_netlist, 3> staged;
  std::size_t next = 0;  // the copy a new offset replaces when all are taken
};
extern netlist_state netlist;

// Keeps a private copy of tarsel.tmp just written through tmp (open for
// reading too), the netlist at offset deck_at within a page as in the run's
// first deck: every later deck of the run copies this netlist.
void keepnetlist(int tmp, off_t deck_at);

// The run's netlist when it is kept in memory, else nullptr.
const std::string* netlistinmemory();

// Copies the netlist to the deck at its current offset deck_at, byte for
// byte, NULs and lines of any length included: the kept netlist when there
// is one, else all of tarsel.tmp (open as tmp); from the staged copy where
// one can be made, else straight from the file.
copy_result copynetlisttodeck(int tmp, int deck, off_t deck_at);

}  // namespace tarsel

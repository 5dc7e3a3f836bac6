// The run driver: see run.h. One straight sequence: the command line, the
// input deck and the output, the deck header and IBIS file header, the pin
// list and pin table, the netlist copy into tarsel.tmp, the models, [End].
#include "tarsel/run.h"

#include <sys/stat.h>
#include <sys/types.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <vector>

#include <cstdlib>
#include <cstring>

#include "models/jobs.h"
#include "models/model.h"
#include "pins/pin_list.h"
#include "pins/pin_queries.h"
#include "tarsel/deck_header.h"
#include "tarsel/filecopy.h"
#include "tarsel/ibis_header.h"
#include "tarsel/text.h"

namespace {

constexpr char kUsage[] = "Usage:   tarsel input_filename [output_filename]\n";
constexpr char kVersion[] = "tarsel: Version 1.0 Dunmere\n";
constexpr char kNoInputFmt[] = "tarsel: unable to open %s\n";
constexpr char kInputFmt[] = "tarsel: Using input file named %s\n";
constexpr char kToStdout[] = "tarsel: Output going to stdout.\n";
constexpr char kNoOutputFmt[] = "tarsel: Unable to open %s.\n";
constexpr char kOutputFmt[] = "tarsel: Using output file named %s\n";
constexpr char kLongOutput[] = "tarsel: Output file name cannot exceed 255 characters.\n";
constexpr char kTechnology[] = "tarsel: Error: technology must be CMOS or BIPOLAR. Exiting.\n";
constexpr char kNoTemp[] = "tarsel: unable to open temporary storage file tarsel.tmp. aborting.\n";
constexpr char kTempWrite[] =
    "tarsel: unable to write temporary storage file tarsel.tmp. aborting.\n";
constexpr char kOutputWriteFmt[] = "tarsel: unable to write %s\n";

constexpr std::size_t kOutputNameMax = 255;
constexpr char kTempFile[] = "tarsel.tmp";

// True when anything written to f was lost: an earlier write error, or the
// final flush failing (disk full, a closed pipe).
bool closefailed(FILE* f) {
  bool failed = std::ferror(f) != 0;
  if (std::fclose(f) != 0) failed = true;
  return failed;
}

// The deck's own .END card: not a comment, and its first ".END" is not the
// start of ".ENDS" (a subcircuit's end, which the decks need).
bool isendcard(const char* line) {
  const char* end = strfind(line, ".END");
  return end && line[0] != '*' && end[4] != 'S' && end[4] != 's';
}

}  // namespace

namespace {

// The copy line by line through the streams: for input that is not a
// regular file (a pipe), and the reference for the fast copy below.
void copylines(FILE* in, FILE* tmp) {
  // Whole lines, however long, so that the rule always sees a line's first
  // character and first ".END", and every other line is copied byte for byte.
  char* line = nullptr;
  std::size_t size = 0;
  ssize_t n;
  while ((n = getline(&line, &size, in)) > 0) {
    if (isendcard(line)) break;
    std::fwrite(line, 1, static_cast<std::size_t>(n), tmp);
  }
  std::free(line);
}

bool isregular(int fd) {
  struct stat st;
  return fstat(fd, &st) == 0 && S_ISREG(st.st_mode);
}

// Scans the regular file fd from offset start (the first byte of a line)
// for the deck's .END card, with isendcard's rule on each line. Returns the
// offset where that line begins, or -1 when there is none; `after` is the
// offset just past the line (or the end of the file). The scan jumps from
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
      if (n <= 0) eof = true;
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
      // The line as isendcard sees it: up to its first NUL byte.
      const void* nul = std::memchr(b + ls, '\0', le - ls);
      const std::size_t cend = nul ? static_cast<std::size_t>(static_cast<const char*>(nul) - b) : le;
      const void* first = memmem(b + ls, cend - ls, ".END", 4);
      if (first) {
        const std::size_t f = static_cast<std::size_t>(static_cast<const char*>(first) - b);
        const char after4 = f + 4 < cend ? b[f + 4] : '\0';
        if (b[ls] != '*' && after4 != 'S' && after4 != 's') {
          after = base + static_cast<off_t>(le);
          return base + static_cast<off_t>(ls);
        }
      }
      pos = le;  // only a line's first ".END" is judged
    }
    if (eof) {
      after = base + static_cast<off_t>(held);
      return -1;
    }
    if (usable == 0) {
      buf.resize(buf.size() * 2);  // one line longer than the buffer
      continue;
    }
    std::memmove(buf.data(), b + usable, held - usable);
    held -= usable;
    base += static_cast<off_t>(usable);
  }
}

}  // namespace

bool copynetlist(FILE* in, FILE* tmp) {
  const off_t start = ftello(in);
  if (start < 0 || !isregular(fileno(in)) || std::fflush(tmp) != 0) {
    copylines(in, tmp);
    return true;
  }
  // A regular file: find the end card, then copy the bytes before it in one
  // go, and leave the input just past the card as the line copy would.
  off_t after = start;
  const off_t end = findendcard(fileno(in), start, after);
  const bool ok = copyrange(fileno(in), start, end, fileno(tmp)) == copy_result::copied;
  fseeko(in, after, SEEK_SET);
  return ok;
}

int tarsel_main(int argc, char** argv) {
  settings.clamp_tolerance = 1e-6;
  if (argc < 2 || argc > 3) {
    std::fputs(kUsage, stderr);
    return -1;
  }
  std::fputs(kVersion, stderr);

  // Post-layout netlists run to hundreds of megabytes: large stream buffers
  // on the deck and on tarsel.tmp keep the copy to a few hundred system calls.
  static char inbuf[1 << 18], tmpbuf[1 << 18];
  FILE* in = std::fopen(argv[1], "r");
  if (!in) {
    std::fprintf(stderr, kNoInputFmt, argv[1]);
    return -1;
  }
  std::setvbuf(in, inbuf, _IOFBF, sizeof inbuf);
  std::fprintf(stderr, kInputFmt, argv[1]);

  FILE* out = stdout;
  const char* out_name = nullptr;
  if (argc == 2) {
    std::fputs(kToStdout, stderr);
  } else {
    out_name = argv[2];
    if (std::strlen(out_name) > kOutputNameMax) {
      std::fputs(kLongOutput, stderr);
      return -1;
    }
    out = std::fopen(out_name, "w");
    if (!out) {
      std::fprintf(stderr, kNoOutputFmt, out_name);
      return -1;
    }
    std::fprintf(stderr, kOutputFmt, out_name);
  }

  const int technology = addheader(in, out, out_name);
  if (technology == -2) std::fputs(kTechnology, stderr);
  if (technology < 0) {
    std::fflush(out);  // the header written so far stays
    return -1;
  }

  pinclean();
  modclean();
  nodeclean();
  addpinlist(in, out);
  std::fputs("|\n", out);

  FILE* tmp = std::fopen(kTempFile, "w");
  if (!tmp) {
    std::fputs(kNoTemp, stderr);
    return -1;
  }
  std::setvbuf(tmp, tmpbuf, _IOFBF, sizeof tmpbuf);
  const bool copied = copynetlist(in, tmp);
  std::fclose(in);
  if (closefailed(tmp) || !copied) {
    std::fputs(kTempWrite, stderr);
    return -1;
  }

  addmodels(out, technology);
  std::fputs("[End]\n", out);
  if (closefailed(out)) {
    std::fprintf(stderr, kOutputWriteFmt, out_name ? out_name : kStdoutName);
    return -1;
  }
  pinclean();
  modclean();
  return 0;
}

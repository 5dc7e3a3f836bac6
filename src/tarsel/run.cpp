// The run driver: see run.h. One straight sequence: the command line, the
// input deck and the output, the deck header and IBIS file header, the pin
// list and pin table, the netlist copy into tarsel.tmp, the models, [End].
#include "tarsel/run.h"

#include <sys/types.h>

#include <cstdlib>
#include <cstring>

#include "models/jobs.h"
#include "models/model.h"
#include "pins/pin_list.h"
#include "pins/pin_queries.h"
#include "tarsel/deck_header.h"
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

void copynetlist(FILE* in, FILE* tmp) {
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
  copynetlist(in, tmp);
  std::fclose(in);
  if (closefailed(tmp)) {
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

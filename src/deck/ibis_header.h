// The IBIS file header writer: everything from the first banner down to the
// "[Pin]" table header line, from the texts the deck header reader kept.
#pragma once

#include <cstdio>
#include <string>

#include "base/text.h"

namespace tarsel {

// The deck header texts, each as read (newline included) after the length
// rules of the reader: names at most 40 characters and the newline, the
// revision at most 68 and the newline, section lines at most 81.
struct header_texts {
  std::string manufacturer;
  std::string device;
  bool has_revision = false;  // a "[File Rev]" line was read
  std::string revision;       // text after the last "[File Rev]", blanks stripped
  text_list source, notes, disclaimer, package;
};

// What [File name] and the first banner show when the IBIS text goes to
// the standard output: there is no file name to show.
constexpr char kStdoutName[] = "stdout";

// Writes the IBIS file header to out, reports the simulator on standard
// error, and empties the four text lists. out_name is nullptr for stdout;
// the banner and [File name] show its last part, the file's own name.
// pin_line is the deck's "[Pin]" line from its second character.
void ibisheader(FILE* out, const char* out_name, header_texts& h,
                const char* pin_line);

// Blanks before a centred banner title of total length l: max(0, 39 - l/2).
int bannerpad(std::size_t l);

}  // namespace tarsel

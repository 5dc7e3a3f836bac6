// The IBIS file header writer: see ibis_header.h. Writes the file banner,
// the file-level keywords, the deck's free texts, the component banner,
// [Component], [Manufacturer], [Package] and the pin table header line.
#include "deck/ibis_header.h"

#include <cstring>
#include <ctime>

#include "base/settings.h"

namespace tarsel {

namespace {

// "|", 79 asterisks and the newline: the IBIS comment bar used all through
// the file.
constexpr char kBar[] =
    "|*******************************************************************************\n";

// The device name closes both banner titles with its own newline. The
// banner names the version the file is written in.
constexpr char kFileBannerFmt[] = "|%*s* %s * IBIS %s Model for %s";
constexpr std::size_t kFileBannerFixed = 24;  // "* ", " * IBIS 1.1 Model for "
constexpr char kComponentBannerFmt[] = "|%*sCOMPONENT: %s";
constexpr std::size_t kComponentBannerFixed = 11;  // "COMPONENT: "

constexpr char kIbisVerFmt[] = "[IBIS Ver]\t%s\n";
constexpr char kCommentChar[] = "[Comment char]\t|_char\n";
constexpr char kFileNameFmt[] = "[File name]\t%s\n";
constexpr char kDateFmt[] = "[Date]\t\t%s";
// IBIS 1.1 allows a [File Rev] entry of no more than 50 characters, newline
// counted: a longer revision keeps its first 49.
constexpr int kRevisionMax = 49;
constexpr char kFileRevFmt[] = "[File Rev]\t%.*s\n";
constexpr char kFileRevDefault[] = "[File Rev]\t0.0\n";
constexpr char kSource[] = "[Source] tarsel Version 1.0 SPICE to IBIS converter\n";
constexpr char kComponentFmt[] = "[Component]\t%s";
constexpr char kManufacturerFmt[] = "[Manufacturer]\t%s";
constexpr char kComment[] = "|\n";

// Written when the deck has no [Package] section.
constexpr char kDefaultPackage[] =
    "[Package]\n"
    "| These are default values which must be edited by the user for now....\n"
    "| variable            typ              min              max\n"
    "R_pkg                 0.0m             0.0m             0.0m\n"
    "L_pkg                 0.0nH            0.0nH            0.0nH\n"
    "C_pkg                 0.0pF            0.0pF            0.0pF\n";

void writetexts(FILE* out, text_list& list) {
  for (const auto& line : list) std::fputs(line.c_str(), out);
  textclean(list);
}

void writedate(FILE* out) {
  std::time_t now = std::time(nullptr);
  const char* text = std::ctime(&now);
  std::fprintf(out, kDateFmt, text ? text : "\n");
}

void writerevision(FILE* out, const header_texts& h) {
  if (!h.has_revision) {
    std::fputs(kFileRevDefault, out);
    return;
  }
  std::size_t n = h.revision.size();
  if (n && h.revision[n - 1] == '\n') --n;
  int shown = n > kRevisionMax ? kRevisionMax : static_cast<int>(n);
  std::fprintf(out, kFileRevFmt, shown, h.revision.c_str());
}

// "1.1", "2.1" or "3.2": the same length, so the banner's centring holds.
const char* versiontext() {
  switch (decksettings.ibis) {
    case ibis_version::v2_1: return "2.1";
    case ibis_version::v3_2: return "3.2";
    default: return "1.1";
  }
}

void reportsimulator() {
  const char* msg;
  switch (decksettings.spice) {
    case simulator::spice3: msg = "tarsel: Specified simulator: Berkeley SPICE 3.\n"; break;
    case simulator::pspice: msg = "tarsel: Specified simulator: PSPICE.\n"; break;
    case simulator::hspice: msg = "tarsel: Specified simulator: HSPICE.\n"; break;
    default: msg = "tarsel: Default simulator: Berkeley SPICE 2.\n"; break;
  }
  std::fputs(msg, stderr);
}

}  // namespace

int bannerpad(std::size_t l) {
  std::size_t half = l / 2;
  return half >= 39 ? 0 : static_cast<int>(39 - half);
}

void ibisheader(FILE* out, const char* out_name, header_texts& h,
                const char* pin_line) {
  // IBIS wants the file's own name: the part after the last '/'.
  const char* file = out_name ? out_name : kStdoutName;
  if (const char* slash = std::strrchr(file, '/')) file = slash + 1;
  const char* device = h.device.c_str();

  std::fputs(kBar, out);
  std::fprintf(out, kFileBannerFmt,
               bannerpad(h.device.size() + std::strlen(file) + kFileBannerFixed), "",
               file, versiontext(), device);
  std::fputs(kBar, out);
  std::fputs(kComment, out);

  std::fprintf(out, kIbisVerFmt, versiontext());
  std::fputs(kCommentChar, out);
  std::fprintf(out, kFileNameFmt, file);
  writedate(out);
  writerevision(out, h);
  std::fputs(kSource, out);
  // The Source lines carry blanks where the deck had "[Source]", so they
  // continue the entry above; Notes and Disclaimer bring their own keyword.
  writetexts(out, h.source);
  writetexts(out, h.notes);
  writetexts(out, h.disclaimer);
  reportsimulator();

  std::fputs(kComment, out);
  std::fputs(kBar, out);
  std::fprintf(out, kComponentBannerFmt,
               bannerpad(h.device.size() + kComponentBannerFixed), "", device);
  std::fputs(kBar, out);
  std::fputs(kComment, out);
  std::fprintf(out, kComponentFmt, device);
  std::fprintf(out, kManufacturerFmt, h.manufacturer.c_str());
  if (h.package.empty())
    std::fputs(kDefaultPackage, out);
  else
    writetexts(out, h.package);
  std::fputs(kComment, out);
  std::fputs(kBar, out);
  std::fputs(kComment, out);
  std::fputs(pin_line, out);
}

}  // namespace tarsel

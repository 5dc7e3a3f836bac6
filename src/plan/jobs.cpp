// The job frame: the file names of a job, the [Iterate] reuse rule, the
// frame every deck shares (banner, the corner's cards, netlist copy,
// temperature line, closing cards), and one job run on its own from its
// deck through the simulator (exec/simulator.cpp) to the files its reader
// is handed.
#include "plan/jobs.h"

#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "base/fatal.h"
#include "base/filecopy.h"
#include "base/newfile.h"
#include "base/settings.h"
#include "deck/corners.h"
#include "deck/netlist.h"
#include "exec/job_state.h"
#include "exec/progress.h"
#include "exec/scheduler.h"
#include "exec/simulator.h"
#include "plan/deck_cards.h"
#include "plan/deck_state.h"

namespace tarsel {

// ======================================================= names

// A pin name of any length just makes a longer name.
std::string jobbase(const std::string& prefix, const pin_entry& model_pin) {
  return prefix + model_pin.pin;
}

// ======================================================= the deck frame

static constexpr char kStars[] =
    "*****************************************************************\n";
static constexpr char kNameFmt[] = "*  tarsel generated SPICE input file:   %s\n";
static constexpr char kComment[] = "*\n";

void spiceheader(FILE* deck, const char* name) {
  std::fputs(kStars, deck);
  std::fputs(kComment, deck);
  std::fprintf(deck, kNameFmt, name);
  std::fputs(kComment, deck);
  std::fputs(kStars, deck);
}

off_t netlistoffset(const pin_entry& model_pin, corner c) {
  // The banner as spiceheader writes it for a job file name of a
  // three-letter prefix, the pin name and ".spi".
  const std::string name = "---" + model_pin.pin + ".spi";
  off_t at = 2 * static_cast<off_t>(std::strlen(kStars) + std::strlen(kComment)) +
             std::snprintf(nullptr, 0, kNameFmt, name.c_str());
  for (const auto& card : corners.cards[cornerindex(c)])
    at += static_cast<off_t>(card.size());
  return at;
}

// Corner temperatures in degrees C. CMOS is slowest hot (the minimum corner)
// and fastest cold; bipolar drive rises with temperature, so it is the
// other way round.
void writetemperature(FILE* deck, corner c) {
  static constexpr char kSpice3Fmt[] = ".OPTIONS TEMP=%.1f\n";
  static constexpr char kTempFmt[] = ".TEMP %.1f\n";
  double temp = 50.0;
  const bool cmos = decksettings.tech == technology::cmos;
  if (c == corner::min) temp = cmos ? 100.0 : 0.0;
  if (c == corner::max) temp = cmos ? 0.0 : 100.0;
  if (decksettings.spice == simulator::spice3)
    std::fprintf(deck, kSpice3Fmt, temp);
  else
    std::fprintf(deck, kTempFmt, temp);
}

static constexpr char kDeckWriteFmt[] =
    "tarsel: (runjob) error writing spice deck file %s: %s\n";

// A message with one or two strings put in.
static std::string message(const char* fmt, const char* a, const char* b = "") {
  const int n = std::snprintf(nullptr, 0, fmt, a, b);
  std::string text(static_cast<std::size_t>(n > 0 ? n : 0), '\0');
  std::snprintf(text.data(), text.size() + 1, fmt, a, b);
  return text;
}

static std::string writefailure(const std::string& name, int err) {
  return message(kDeckWriteFmt, name.c_str(), std::strerror(err != 0 ? err : EIO));
}

// Copies the netlist into the deck after its banner (see netlist.h); ""
// or why it could not.
static std::string pastenetlist(FILE* tmp, FILE* deck, const std::string& name) {
  static constexpr char kReadFmt[] =
      "tarsel: (runjob) error reading temporary spice deck file tarsel.tmp\n";
  if (const std::string* text = netlistinmemory()) {
    // With the deck's other lines; a failed write shows when the deck is closed.
    std::fwrite(text->data(), 1, text->size(), deck);
    return "";
  }
  if (std::fflush(deck) != 0) return writefailure(name, errno);  // the banner first
  const copy_result r = copynetlisttodeck(fileno(tmp), fileno(deck), ftello(deck));
  if (r == copy_result::write_failed) return writefailure(name, errno);
  if (r == copy_result::read_failed) return kReadFmt;
  return "";
}

// Closes the deck; "" or why its writes failed.
static std::string closedeck(FILE* deck, const std::string& name) {
  errno = 0;
  bool bad = std::fflush(deck) != 0 || std::ferror(deck) != 0;
  int err = errno;
  if (std::fclose(deck) != 0 && !bad) {
    bad = true;
    err = errno;
  }
  deckstate.spice_deck = nullptr;
  return bad ? writefailure(name, err) : "";
}

std::string trywritedeck(const job_plan& job, const std::string& name, FILE* into) {
  static constexpr char kTmpFmt[] =
      "tarsel: unable to open temporary spice deck file tarsel.tmp\n";
  FILE* tmp = openjobfile(kTempFile, "runjob");
  if (tmp == nullptr) return kTmpFmt;
  FILE* deck = into;
  if (into == nullptr) {
    const int deck_fd = createfile(name, "runjob");
    deck = deck_fd >= 0 ? fdopen(deck_fd, "wb") : nullptr;
    if (deck == nullptr) {
      if (deck_fd >= 0) close(deck_fd);
      std::fclose(tmp);
      return message(job.deck_fail_fmt, name.c_str());
    }
    // A deck holds a card for each other input of the component: thousands
    // of lines in a large one, so a large buffer keeps the writes few.
    static char deckbuf[1 << 16];
    std::setvbuf(deck, deckbuf, _IOFBF, sizeof deckbuf);
  }
  deckstate.spice_deck = deck;
  spiceheader(deck, name.c_str());
  writecornercards(deck, job.at);  // the corner's model libraries, if the deck gave any
  std::string failed = pastenetlist(tmp, deck, name);
  std::fclose(tmp);
  if (!failed.empty()) {
    if (into == nullptr) std::fclose(deck);
    deckstate.spice_deck = nullptr;
    return failed;
  }
  writetemperature(deck, job.at);
  nodeclean();  // every body starts with no node taken
  if (job.body) job.body(deck);
  if (decksettings.spice == simulator::hspice) std::fputs(".OPTIONS POST INGOLD=2\n", deck);
  std::fputs(".END\n", deck);
  if (into != nullptr) {
    deckstate.spice_deck = nullptr;
    return std::fflush(into) == 0 && !std::ferror(into) ? "" : writefailure(name, errno);
  }
  return closedeck(deck, name);
}

queued_job queuedjob(const job_plan& job, const std::string& base) {
  return namedjob(base, [job, name = base + ".spi"](FILE* into) {
    return trywritedeck(job, name, into);
  });
}

job_files runjob(const pin_entry& model_pin, const job_plan& job) {
  progressjob();
  return jobturn(queuedjob(job, jobbase(job.prefix, model_pin)));
}

job_files runfollowup(const pin_entry& model_pin, const job_plan& job) {
  // [Iterate] judges it as any job: its .out is reused only beside the very
  // deck this run writes, which follows from what the job before it printed.
  return followupturn(queuedjob(job, jobbase(job.prefix, model_pin)));
}

}  // namespace tarsel

// The job frame: the file names of a job, the [Iterate] reuse rule, the
// frame every deck shares (banner, the corner's cards, netlist copy,
// temperature line, closing cards), the simulator run (simulator.cpp, or
// the job list of a parallel run, job_queue.cpp) and the job's reader.
#include "models/jobs.h"

#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "base/fatal.h"
#include "base/filecopy.h"
#include "base/newfile.h"
#include "base/settings.h"
#include "deck/corners.h"
#include "deck/netlist.h"
#include "models/deck_cards.h"
#include "models/job_queue.h"
#include "models/model_state.h"
#include "models/progress.h"
#include "models/simulator.h"

// ======================================================= names and corners

int jobcorner(const char* prefix) {
  switch (prefix[2]) {
    case 'n': return kMin;
    case 'x': return kMax;
    default: return kTyp;
  }
}

// Prefix + pin name + extension; a pin name of any length just makes a
// longer name.
static void setjobnames(const char* prefix, const pin_entry& model_pin) {
  const std::string base = std::string(prefix) + model_pin.pin;
  jobstate.spice_in = base + ".spi";
  jobstate.spice_out = base + ".out";
  jobstate.spice_msg = base + ".msg";
  jobstate.timed_out = false;
}

static bool fileexists(const std::string& name) {
  FILE* f = openjobfile(name, "runjob");
  if (f == nullptr) return false;
  std::fclose(f);
  return true;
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

off_t netlistoffset(const pin_entry& model_pin, int corner) {
  // The banner as spiceheader writes it for a job file name of a
  // three-letter prefix, the pin name and ".spi".
  const std::string name = "---" + model_pin.pin + ".spi";
  off_t at = 2 * static_cast<off_t>(std::strlen(kStars) + std::strlen(kComment)) +
             std::snprintf(nullptr, 0, kNameFmt, name.c_str());
  for (const auto& card : corners.cards[static_cast<std::size_t>(corner - 1)])
    at += static_cast<off_t>(card.size());
  return at;
}

// Corner temperatures in degrees C. CMOS is slowest hot (the minimum corner)
// and fastest cold; bipolar drive rises with temperature, so it is the
// other way round.
void writetemperature(FILE* deck, int corner) {
  static constexpr char kSpice3Fmt[] = ".OPTIONS TEMP=%.1f\n";
  static constexpr char kTempFmt[] = ".TEMP %.1f\n";
  double temp = 50.0;
  const bool cmos = settings.tech == technology::cmos;
  if (corner == kMin) temp = cmos ? 100.0 : 0.0;
  if (corner == kMax) temp = cmos ? 0.0 : 100.0;
  if (settings.spice == simulator::spice3)
    std::fprintf(deck, kSpice3Fmt, temp);
  else
    std::fprintf(deck, kTempFmt, temp);
}

static constexpr char kDeckWriteFmt[] =
    "tarsel: (runjob) error writing spice deck file %s: %s\n";

// Ends the run after a failed write of the deck being made.
[[noreturn]] static void deckwritefailed(FILE* deck, int err) {
  std::fclose(deck);
  jobstate.spice_deck = nullptr;
  std::fprintf(stderr, kDeckWriteFmt, jobstate.spice_in.c_str(),
               std::strerror(err != 0 ? err : EIO));
  fatal();
}

// Copies the netlist into the deck after its banner (see netlist.h).
static void pastenetlist(FILE* tmp, FILE* deck) {
  static constexpr char kReadFmt[] =
      "tarsel: (runjob) error reading temporary spice deck file tarsel.tmp\n";
  if (const std::string* text = netlistinmemory()) {
    // With the deck's other lines; a failed write shows when the deck is closed.
    std::fwrite(text->data(), 1, text->size(), deck);
    std::fclose(tmp);
    return;
  }
  if (std::fflush(deck) != 0) deckwritefailed(deck, errno);  // the banner first
  const copy_result r = copynetlisttodeck(fileno(tmp), fileno(deck), ftello(deck));
  if (r == copy_result::write_failed) {
    const int err = errno;
    std::fclose(tmp);
    deckwritefailed(deck, err);
  }
  std::fclose(tmp);
  if (r == copy_result::read_failed) {
    std::fputs(kReadFmt, stderr);
    std::fclose(deck);
    jobstate.spice_deck = nullptr;
    fatal();
  }
}

static void closedeck(FILE* deck) {
  errno = 0;
  bool bad = std::fflush(deck) != 0 || std::ferror(deck) != 0;
  int err = errno;
  if (std::fclose(deck) != 0 && !bad) {
    bad = true;
    err = errno;
  }
  jobstate.spice_deck = nullptr;
  if (bad) {
    std::fprintf(stderr, kDeckWriteFmt, jobstate.spice_in.c_str(),
                 std::strerror(err != 0 ? err : EIO));
    fatal();
  }
}

bool reusedoutput() { return settings.iterate && fileexists(jobstate.spice_out); }

// The deck of the current job: banner, the corner's cards, netlist,
// temperature, body, closing cards.
static void writedeck(const job_plan& job) {
  static constexpr char kTmpFmt[] =
      "tarsel: unable to open temporary spice deck file tarsel.tmp\n";
  FILE* tmp = openjobfile(kTempFile, "runjob");
  if (tmp == nullptr) {
    std::fputs(kTmpFmt, stderr);
    fatal();
  }
  const int deck_fd = createfile(jobstate.spice_in, "runjob");
  FILE* deck = deck_fd >= 0 ? fdopen(deck_fd, "wb") : nullptr;
  if (deck == nullptr) {
    if (deck_fd >= 0) close(deck_fd);
    std::fclose(tmp);
    std::fprintf(stderr, job.deck_fail_fmt, jobstate.spice_in.c_str());
    fatal();
  }
  // A deck holds a card for each other input of the component: thousands
  // of lines in a large one, so a large buffer keeps the writes few.
  static char deckbuf[1 << 16];
  std::setvbuf(deck, deckbuf, _IOFBF, sizeof deckbuf);
  jobstate.spice_deck = deck;
  const int corner = jobcorner(job.prefix);
  spiceheader(deck, jobstate.spice_in.c_str());
  writecornercards(deck, corner - 1);  // the corner's model libraries, if the deck gave any
  pastenetlist(tmp, deck);
  writetemperature(deck, corner);
  nodeclean();  // every body starts with no node taken
  if (job.body) job.body(deck);
  if (settings.spice == simulator::hspice) std::fputs(".OPTIONS POST INGOLD=2\n", deck);
  std::fputs(".END\n", deck);
  closedeck(deck);
}

void runjob(const pin_entry& model_pin, const job_plan& job, int& aborted) {
  setjobnames(job.prefix, model_pin);
  progressjob();
  const auto deck = [&job] { writedeck(job); };
  switch (jobqueue.pass) {
    case job_pass::planning:
      // The deck only: the tables of this pass are thrown away, and see
      // every job as failed.
      planjob(deck);
      aborted = 1;
      return;
    case job_pass::consuming:
      if (consumejob(deck)) break;
      [[fallthrough]];  // a job past the list
    case job_pass::sequential:
      // [Iterate]: an existing printed output is read again instead of
      // rerun. Only the .out file counts; a stale .spi or .msg changes
      // nothing.
      if (!reusedoutput()) {
        writedeck(job);
        callspice();
      }
      break;
  }

  aborted = 0;
  if (job.read) job.read();
}

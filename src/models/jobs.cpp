// Simulator jobs: the file names of a job, the frame every deck shares
// (banner, netlist copy, temperature line, closing cards), the node list the
// deck bodies consult, and running the simulator as a child process.
//
// The simulator is started directly with posix_spawnp, never through a
// shell: job file names carry the user's pin name, and a name such as
// "a;b" or "$(x)" must stay a file name. Output redirections are opened here,
// as a shell would open them.
#include "models/jobs.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <new>

#include "models/model_state.h"
#include "tarsel/deck_header.h"
#include "tarsel/fatal.h"
#include "tarsel/filecopy.h"

extern char** environ;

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
  modelstate.spice_in = base + ".spi";
  modelstate.spice_out = base + ".out";
  modelstate.spice_msg = base + ".msg";
}

static bool fileexists(const std::string& name) {
  FILE* f = std::fopen(name.c_str(), "r");
  if (f == nullptr) return false;
  std::fclose(f);
  return true;
}

// ======================================================= the deck frame

void spiceheader(FILE* deck, const char* name) {
  static constexpr char kStars[] =
      "*****************************************************************\n";
  static constexpr char kNameFmt[] = "*  tarsel generated SPICE input file:   %s\n";
  std::fputs(kStars, deck);
  std::fputs("*\n", deck);
  std::fprintf(deck, kNameFmt, name);
  std::fputs("*\n", deck);
  std::fputs(kStars, deck);
}

// Corner temperatures in degrees C. CMOS is slowest hot (the minimum corner)
// and fastest cold; bipolar drive rises with temperature, so it is the
// other way round.
void writetemperature(FILE* deck, int corner, int technology) {
  static constexpr char kSpice3Fmt[] = ".OPTIONS TEMP=%.1f\n";
  static constexpr char kTempFmt[] = ".TEMP %.1f\n";
  double temp = 50.0;
  if (corner == kMin) temp = technology == 1 ? 100.0 : 0.0;
  if (corner == kMax) temp = technology == 1 ? 0.0 : 100.0;
  if (settings.spice_version == 3)
    std::fprintf(deck, kSpice3Fmt, temp);
  else
    std::fprintf(deck, kTempFmt, temp);
}

static constexpr char kDeckWriteFmt[] =
    "tarsel: (runjob) error writing spice deck file %s: %s\n";

// Ends the run after a failed write of the deck being made.
[[noreturn]] static void deckwritefailed(FILE* deck, int err) {
  std::fclose(deck);
  modelstate.spice_deck = nullptr;
  std::fprintf(stderr, kDeckWriteFmt, modelstate.spice_in.c_str(),
               std::strerror(err != 0 ? err : EIO));
  fatal();
}

// The kernel copies file to file fastest when the bytes keep their place in
// the page: a netlist read from offset 0 and written after the deck's banner
// costs a third more than a plain copy. So the netlist is also kept in an
// unnamed file (no directory entry, gone when closed) where it starts at the
// banner's offset within a page, and each deck is copied from there. The
// copy is made again whenever tarsel.tmp is another file or has changed.
struct netlist_stage {
  int fd = -1;           // the unnamed file, or -1
  off_t at = 0;          // where the netlist starts in it
  struct stat from {};   // tarsel.tmp as it was when staged
  struct stat self {};   // the unnamed file, to know fd still is it
};
static netlist_stage stage;

static bool samefile(const struct stat& a, const struct stat& b) {
  return a.st_dev == b.st_dev && a.st_ino == b.st_ino && a.st_size == b.st_size &&
         a.st_mtim.tv_sec == b.st_mtim.tv_sec && a.st_mtim.tv_nsec == b.st_mtim.tv_nsec;
}

// The staged netlist for a deck whose netlist starts at offset `deck_at`,
// or -1 when none can be made (the block copy is used then).
static int stagednetlist(int tmp, off_t deck_at) {
  struct stat st;
  if (fstat(tmp, &st) != 0 || !S_ISREG(st.st_mode)) return -1;
  const off_t at = deck_at % 4096;
  struct stat self;
  const bool valid = stage.fd >= 0 && fstat(stage.fd, &self) == 0 && samefile(stage.self, self);
  if (valid && stage.at == at && samefile(stage.from, st)) return stage.fd;
  if (valid) close(stage.fd);
  stage = netlist_stage{};
  int fd = open(".", O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
  if (fd < 0) return -1;
  if (ftruncate(fd, at) != 0 || lseek(fd, at, SEEK_SET) != at ||
      copyrange(tmp, 0, st.st_size, fd) != copy_result::copied) {
    close(fd);
    return -1;
  }
  if (fstat(fd, &stage.self) != 0) {
    close(fd);
    return -1;
  }
  stage.fd = fd;
  stage.at = at;
  stage.from = st;
  return fd;
}

// Copies the netlist into the deck byte for byte, NULs and lines of any
// length included; the readers' 89-character pieces matter only when a
// job's output is read back. A post-layout netlist can be hundreds of
// megabytes and goes into all eighteen decks of a model, so the copy is
// left to the kernel where the files allow it (from the staged netlist).
static void copynetlist(FILE* tmp, FILE* deck) {
  static constexpr char kReadFmt[] =
      "tarsel: (runjob) error reading temporary spice deck file tarsel.tmp\n";
  if (std::fflush(deck) != 0) deckwritefailed(deck, errno);  // the banner first
  const off_t deck_at = ftello(deck);
  const int staged = deck_at >= 0 ? stagednetlist(fileno(tmp), deck_at) : -1;
  const copy_result r =
      staged >= 0 ? copyrange(staged, stage.at, stage.at + stage.from.st_size, fileno(deck))
                  : copyrange(fileno(tmp), 0, -1, fileno(deck));
  if (r == copy_result::write_failed) {
    const int err = errno;
    std::fclose(tmp);
    deckwritefailed(deck, err);
  }
  std::fclose(tmp);
  if (r == copy_result::read_failed) {
    std::fputs(kReadFmt, stderr);
    std::fclose(deck);
    modelstate.spice_deck = nullptr;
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
  modelstate.spice_deck = nullptr;
  if (bad) {
    std::fprintf(stderr, kDeckWriteFmt, modelstate.spice_in.c_str(),
                 std::strerror(err != 0 ? err : EIO));
    fatal();
  }
}

void runjob(const pin_entry& model_pin, int technology, const job_plan& job,
            int& aborted) {
  static constexpr char kTmpFmt[] =
      "tarsel: unable to open temporary spice deck file tarsel.tmp\n";
  setjobnames(job.prefix, model_pin);

  // [Iterate]: an existing printed output is read again instead of rerun.
  // Only the .out file counts; a stale .spi or .msg changes nothing.
  if (!(settings.iterate && fileexists(modelstate.spice_out))) {
    FILE* tmp = std::fopen("tarsel.tmp", "rb");
    if (tmp == nullptr) {
      std::fputs(kTmpFmt, stderr);
      fatal();
    }
    FILE* deck = std::fopen(modelstate.spice_in.c_str(), "wb");
    if (deck == nullptr) {
      std::fclose(tmp);
      std::fprintf(stderr, job.deck_fail_fmt, modelstate.spice_in.c_str());
      fatal();
    }
    modelstate.spice_deck = deck;
    spiceheader(deck, modelstate.spice_in.c_str());
    copynetlist(tmp, deck);
    writetemperature(deck, jobcorner(job.prefix), technology);
    nodeclean();  // every body starts with no node taken
    if (job.body) job.body(deck);
    if (settings.spice_version == 5) std::fputs(".OPTIONS POST INGOLD=2\n", deck);
    std::fputs(".END\n", deck);
    closedeck(deck);
    callspice();
  }

  aborted = 0;
  if (job.read) job.read();
}

// ======================================================= the simulator

spice_command spicecommand() {
  const std::string& in = modelstate.spice_in;
  const std::string& out = modelstate.spice_out;
  const std::string& msg = modelstate.spice_msg;
  switch (settings.spice_version) {
    case 2: return {{"spice", in, out}, "", ""};
    case 3: return {{"spice3", "-b", in}, out, msg};
    case 4: return {{"pspice", in, out, "/D0"}, "", ""};
    case 5: return {{"hspice", in}, out, msg};
    default: return {};
  }
}

// Opens a redirection target the way "cmd >file" does: created or
// truncated, close-on-exec in tarsel itself (the child gets it by dup2).
static int openredirect(const std::string& name) {
  return open(name.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
}

// Starts argv with the redirections and waits for it. Returns "" when the
// program ran, else why it could not be started.
static std::string spawnandwait(const spice_command& cmd) {
  int out_fd = -1, err_fd = -1;
  if (!cmd.stdout_file.empty() && (out_fd = openredirect(cmd.stdout_file)) < 0)
    return "cannot create " + cmd.stdout_file + ": " + std::strerror(errno);
  if (!cmd.stderr_file.empty() && (err_fd = openredirect(cmd.stderr_file)) < 0) {
    std::string why = "cannot create " + cmd.stderr_file + ": " + std::strerror(errno);
    if (out_fd >= 0) close(out_fd);
    return why;
  }

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  if (out_fd >= 0) posix_spawn_file_actions_adddup2(&actions, out_fd, STDOUT_FILENO);
  if (err_fd >= 0) posix_spawn_file_actions_adddup2(&actions, err_fd, STDERR_FILENO);

  std::vector<char*> argv;
  for (const auto& a : cmd.argv) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);

  // Whatever tarsel has buffered goes out before the child can write to
  // the same streams.
  std::fflush(stdout);
  std::fflush(stderr);
  pid_t pid = -1;
  int rc = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  if (out_fd >= 0) close(out_fd);
  if (err_fd >= 0) close(err_fd);
  if (rc != 0) return std::strerror(rc);

  int status = 0;
  while (waitpid(pid, &status, 0) < 0) {
    if (errno != EINTR) return "";  // the child is gone either way
  }
  // The simulator's own status says nothing the reader cannot see in its
  // output; only the "not found" status 127 is worth a word.
  if (WIFEXITED(status) && WEXITSTATUS(status) == 127)
    return "command not found (exit status 127)";
  return "";
}

// Start messages, one per simulator, with the deck's name.
static void startmessage() {
  static constexpr char kSpice2Fmt[] = "tarsel: Starting SPICE2 job, input file %s.\n";
  static constexpr char kSpice3Fmt[] = "tarsel: Starting SPICE3 job, input file %s.\n";
  static constexpr char kPspiceFmt[] = "tarsel: Starting PSPICE job, input file %s.\n";
  static constexpr char kHspiceFmt[] = "tarsel: Starting HSPICE job, input file %s.\n";
  const char* in = modelstate.spice_in.c_str();
  switch (settings.spice_version) {
    case 2: std::fprintf(stderr, kSpice2Fmt, in); break;
    case 3: std::fprintf(stderr, kSpice3Fmt, in); break;
    case 4: std::fprintf(stderr, kPspiceFmt, in); break;
    case 5: std::fprintf(stderr, kHspiceFmt, in); break;
    default: break;
  }
}

void callspice() {
  static constexpr char kNoStartFmt[] = "tarsel: (callspice) cannot start %s: %s\n";
  spice_command cmd = spicecommand();
  if (cmd.argv.empty()) return;
  startmessage();
  std::string why = spawnandwait(cmd);
  if (why.empty()) {
    ++modelstate.jobs_run;
    return;
  }
  // The job's reader then finds no output and reports the job aborted.
  std::fprintf(stderr, kNoStartFmt, cmd.argv[0].c_str(), why.c_str());
}

// ======================================================= the node list

void nodepush(const std::string& name) {
  try {
    modelstate.node_list.push_back(name);
  } catch (const std::bad_alloc&) {
    std::fputs("tarsel: Unable to allocate memory.  Exiting.\n", stderr);
    fatal();
  }
}

int nodecheck(const std::string& name) {
  for (const auto& n : modelstate.node_list)
    if (n == name) return 1;
  return 0;
}

void nodeclean() { modelstate.node_list.clear(); }

// Pieces of at most 89 characters: fgets stops one short of the buffer.
bool readpiece(FILE* f) {
  return std::fgets(modelstate.linebuf, sizeof modelstate.linebuf, f) != nullptr;
}

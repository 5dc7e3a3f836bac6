// The files of one run: see run_files.h.
#include "run/run_files.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string>
#include <unordered_set>

#include "base/newfile.h"
#include "base/signal_block.h"
#include "base/text.h"
#include "check/check_run.h"
#include "deck/ibis_header.h"
#include "deck/netlist.h"
#include "ibis/job_files.h"
#include "run/interrupt.h"

run_files runfiles;

namespace {

constexpr char kNoInputFmt[] = "tarsel: unable to open %s\n";
constexpr char kInputFmt[] = "tarsel: Using input file named %s\n";
constexpr char kToStdout[] = "tarsel: Output going to stdout.\n";
constexpr char kNoOutputFmt[] = "tarsel: Unable to open %s.\n";
constexpr char kOutputFmt[] = "tarsel: Using output file named %s\n";
constexpr char kLongOutput[] = "tarsel: Output file name cannot exceed 255 characters.\n";
constexpr char kOutputWriteFmt[] = "tarsel: unable to write %s\n";
constexpr char kOutputIsDeckFmt[] =
    "tarsel: (checkoutput) the output file %s is the input deck %s; name another "
    "output file.\n";
constexpr char kStdoutIsDeckFmt[] =
    "tarsel: (checkoutput) the standard output is the input deck %s; send it "
    "elsewhere (or name an output file and leave the standard output alone).\n";
constexpr char kTempIsDeckFmt[] =
    "tarsel: (checkoutput) tarsel.tmp, which every run rewrites, is the input deck "
    "%s; rename the deck.\n";
constexpr char kOwnFileFmt[] =
    "tarsel: (checkoutput) the output file %s would be tarsel's own %s; name "
    "another output file.\n";
constexpr char kJobIsOutputFmt[] =
    "tarsel: (checkjobfiles) the output file %s would be the job file %s of this "
    "run; name another output file.\n";
constexpr char kJobIsDeckFmt[] =
    "tarsel: (checkjobfiles) the job file %s of this run is the input deck %s; "
    "rename the deck.\n";
constexpr char kLockedFmt[] =
    "tarsel: (lockdirectory) another tarsel run is using this directory (it holds "
    "tarsel.lock); run tarsel in a directory of its own.\n";
constexpr char kNoLockFmt[] = "tarsel: (lockdirectory) cannot create tarsel.lock: %s\n";
constexpr char kNoFlockFmt[] =
    "tarsel: warning: this file system cannot lock tarsel.lock (%s): nothing keeps "
    "a second run out of this directory.\n";

constexpr std::size_t kOutputNameMax = 255;

// Post-layout netlists run to hundreds of megabytes: a large stream buffer
// on the deck keeps its copy to a few hundred system calls.
char inbuf[1 << 18];

bool samefile(const struct stat& a, const struct stat& b) {
  return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

// The folder part of a path: "." for a bare name, "/" for a name in /.
std::string folderof(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : path.substr(0, slash);
}

bool isworkingdirectory(const std::string& folder) {
  struct stat a, b;
  return stat(folder.c_str(), &a) == 0 && stat(".", &b) == 0 && samefile(a, b);
}

// Finds where the output goes. A regular file is replaced, through a link
// when out_name is one (as writing through it would change that file); a
// new name is taken as given; a device or a pipe is written in place.
// False after the message for a folder or the input deck.
bool findtarget(const char* in_name, const char* out_name) {
  run_files& f = runfiles;
  f.target = out_name;
  struct stat st;
  if (stat(out_name, &st) == 0) {
    if (S_ISDIR(st.st_mode)) {
      std::fprintf(stderr, kNoOutputFmt, out_name);
      return false;
    }
    if (samefile(st, f.deck)) {
      std::fprintf(stderr, kOutputIsDeckFmt, out_name, in_name);
      return false;
    }
    if (S_ISREG(st.st_mode)) {
      f.existed = true;
      f.mode = st.st_mode & 07777;
      if (char* real = realpath(out_name, nullptr)) {
        f.target = real;
        std::free(real);
      }
    } else {
      f.in_place = true;
    }
  }
  f.target_base = f.target.substr(f.target.rfind('/') + 1);  // npos + 1 is 0
  f.in_cwd = isworkingdirectory(folderof(f.target));
  return true;
}

// Creates the temporary output beside the target: a new name of its own
// (never an existing file, never through a link), recorded for the signal
// handler in the same step. -1 when none can be made.
int opentemporary() {
  run_files& f = runfiles;
  const std::string stem = folderof(f.target) + "/.tarsel-" + std::to_string(getpid()) + "-";
  for (int n = 0; n < 100; ++n) {
    const std::string name = stem + std::to_string(n) + ".ibs";
    signal_block held;
    const int fd = open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
    if (fd >= 0) {
      removeoninterrupt(name);
      f.temp = name;
      if (f.existed) fchmod(fd, f.mode);  // the file it replaces keeps its permissions
      return fd;
    }
    if (errno != EEXIST) return -1;
  }
  return -1;
}

}  // namespace

bool openinput(const char* name) {
  FILE* in = std::fopen(name, "re");
  if (!in) {
    std::fprintf(stderr, kNoInputFmt, name);
    return false;
  }
  std::setvbuf(in, inbuf, _IOFBF, sizeof inbuf);
  fstat(fileno(in), &runfiles.deck);
  runfiles.in = in;
  deckplace.name = name;
  std::fprintf(stderr, kInputFmt, name);
  return true;
}

bool checkoutput(const char* in_name, const char* out_name) {
  if (out_name && std::strlen(out_name) > kOutputNameMax) {
    std::fputs(kLongOutput, stderr);
    return false;
  }
  struct stat st;
  // "tarsel d.deck >> d.deck": whatever tarsel or a simulator printed would
  // be appended to the deck, and read back by the run as its netlist.
  if (fstat(STDOUT_FILENO, &st) == 0 && samefile(st, runfiles.deck)) {
    std::fprintf(stderr, kStdoutIsDeckFmt, in_name);
    return false;
  }
  if (stat(kTempFile, &st) == 0 && samefile(st, runfiles.deck)) {
    std::fprintf(stderr, kTempIsDeckFmt, in_name);
    return false;
  }
  if (!out_name) return true;
  if (!findtarget(in_name, out_name)) return false;
  for (const char* own : {kTempFile, kLockFile}) {
    if (runfiles.in_cwd && runfiles.target_base == own) {
      std::fprintf(stderr, kOwnFileFmt, out_name, own);
      return false;
    }
  }
  return true;
}

bool lockdirectory() {
  int fd = open(kLockFile, O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0666);
  if (fd < 0 && errno == EACCES) fd = open(kLockFile, O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) {
    const int err = errno;
    if (err == ELOOP) refuselink(kLockFile, "lockdirectory");
    std::fprintf(stderr, kNoLockFmt, std::strerror(err));
    return false;
  }
  runfiles.lock.reset(fd);
  int rc;
  while ((rc = flock(fd, LOCK_EX | LOCK_NB)) != 0 && errno == EINTR) {
  }
  if (rc == 0) return true;
  if (errno == EWOULDBLOCK) {
    std::fputs(kLockedFmt, stderr);
    return false;
  }
  std::fprintf(stderr, kNoFlockFmt, std::strerror(errno));
  return true;
}

bool openoutput(const char* out_name) {
  if (!out_name) {
    std::fputs(kToStdout, stderr);
    runfiles.out = stdout;
    return true;
  }
  const int fd = runfiles.in_place ? open(runfiles.target.c_str(), O_WRONLY | O_TRUNC | O_CLOEXEC)
                                   : opentemporary();
  FILE* out = fd >= 0 ? fdopen(fd, "w") : nullptr;
  if (!out) {
    if (fd >= 0) close(fd);
    std::fprintf(stderr, kNoOutputFmt, out_name);
    return false;
  }
  runfiles.out = out;
  std::fprintf(stderr, kOutputFmt, out_name);
  return true;
}

bool checkjobfiles(const char* in_name, const char* out_name) {
  // A run names six to ten job files per curve and model pin, and few of
  // them exist before it starts: only the names the working directory
  // lists (compared without case, for file systems that ignore it) are
  // looked at, unless the directory cannot be read.
  std::unordered_set<std::string> listed;
  bool all = true;
  try {
    if (DIR* dir = opendir(".")) {
      all = false;
      while (const dirent* e = readdir(dir)) listed.insert(asciilower(e->d_name));
      closedir(dir);
    }
  } catch (const std::bad_alloc&) {
    listed.clear();
    all = true;
  }
  std::vector<std::string> jobs = runjobfiles();
  for (std::string& name : checkjobfiles()) jobs.push_back(std::move(name));
  for (const std::string& job : jobs) {
    if (out_name && runfiles.in_cwd && runfiles.target_base == job) {
      std::fprintf(stderr, kJobIsOutputFmt, out_name, job.c_str());
      return false;
    }
    if (!all && job.find('/') == std::string::npos && !listed.count(asciilower(job))) continue;
    struct stat st;
    if (stat(job.c_str(), &st) == 0 && samefile(st, runfiles.deck)) {
      std::fprintf(stderr, kJobIsDeckFmt, job.c_str(), in_name);
      return false;
    }
  }
  return true;
}

bool commitoutput(const char* out_name) {
  run_files& f = runfiles;
  FILE* out = f.out;
  f.out = nullptr;
  // Anything written and lost (an earlier write error, the final flush on
  // a full disk or a closed pipe) fails the run; a file is also on the disk
  // before it takes the output's name.
  bool failed = std::ferror(out) != 0;
  if (std::fflush(out) != 0) failed = true;
  if (!f.temp.empty() && fsync(fileno(out)) != 0) failed = true;
  if (std::fclose(out) != 0) failed = true;
  if (!failed && !f.temp.empty()) {
    signal_block held;
    if (std::rename(f.temp.c_str(), f.target.c_str()) == 0) {
      keeponinterrupt();
      f.temp.clear();
    } else {
      failed = true;
    }
  }
  if (failed) std::fprintf(stderr, kOutputWriteFmt, out_name ? out_name : kStdoutName);
  return !failed;
}

void closerunfiles() {
  run_files& f = runfiles;
  if (f.in) std::fclose(f.in);
  if (f.out && f.out != stdout) std::fclose(f.out);
  if (!f.temp.empty()) {
    signal_block held;
    unlink(f.temp.c_str());
    keeponinterrupt();
  }
  runfiles = run_files{};  // closes the lock file: the lock goes with it
}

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

#include "base/filecopy.h"
#include "base/newfile.h"
#include "base/signal_block.h"
#include "base/text.h"
#include "check/check_run.h"
#include "deck/ibis_header.h"
#include "deck/netlist.h"
#include "exec/simulator.h"
#include "ibis/job_files.h"
#include "run/interrupt.h"

namespace tarsel {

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
    std::fprintf(stderr, kNoInputFmt, visiblename(name).c_str());
    return false;
  }
  std::setvbuf(in, inbuf, _IOFBF, sizeof inbuf);
  fstat(fileno(in), &runfiles.deck);
  runfiles.in = in;
  namedeck(name);
  std::fprintf(stderr, kInputFmt, visiblename(name).c_str());
  return true;
}

bool checkoutput(const char* in_name, const char* out_name) {
  static constexpr char kControlFmt[] =
      "tarsel: (checkoutput) the output file name %s holds a control character (shown as "
      "^X), which the IBIS file's [File Name] line would carry; name another output file.\n";
  if (out_name && std::strlen(out_name) > kOutputNameMax) {
    std::fputs(kLongOutput, stderr);
    return false;
  }
  if (out_name && visiblename(out_name) != out_name) {
    std::fprintf(stderr, kControlFmt, visiblename(out_name).c_str());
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

namespace {

// The record a run keeps in the lock while it holds it: its process id, its
// unfinished output, then one line per simulator process group running
// (written by the process-group code, recordgroupsin).
std::string lockrecord() {
  std::string text = "pid " + std::to_string(getpid()) + "\n";
  if (!runfiles.temp.empty()) text += "temp " + runfiles.temp + "\n";
  return text;
}

// A lock taken with a record in it is the lock of a run that was killed
// (it never emptied it): the simulator groups it left running are ended
// and its unfinished output removed, each with a message.
void clearstale(int fd) {
  static constexpr char kGroupsFmt[] =
      "tarsel: warning: (lockdirectory) an earlier run in this directory (process %ld) was "
      "killed; ended the %zu simulator process group%s it left running.\n";
  static constexpr char kTempFmt[] =
      "tarsel: warning: (lockdirectory) removed %s, the unfinished output of an earlier run "
      "(process %ld) that was killed.\n";
  std::string text;
  char buf[4096];
  ssize_t n;
  while (text.size() < (1u << 20) &&
         (n = pread(fd, buf, sizeof buf, static_cast<off_t>(text.size()))) > 0)
    text.append(buf, static_cast<std::size_t>(n));
  long pid = 0;
  std::string temp;
  std::vector<pid_t> groups;
  std::size_t at = 0;
  while (at < text.size()) {
    std::size_t end = text.find('\n', at);
    if (end == std::string::npos) end = text.size();
    const std::string line = text.substr(at, end - at);
    at = end + 1;
    if (line.rfind("pid ", 0) == 0) pid = std::atol(line.c_str() + 4);
    else if (line.rfind("temp ", 0) == 0) temp = line.substr(5);
    else if (line.rfind("group ", 0) == 0) {
      const long g = std::atol(line.c_str() + 6);
      if (g > 1) groups.push_back(static_cast<pid_t>(g));
    }
  }
  if (pid <= 0 || pid == getpid()) return;
  const std::size_t ended = endstalegroups(groups);
  if (ended > 0) std::fprintf(stderr, kGroupsFmt, pid, ended, ended == 1 ? "" : "s");
  // only a name such a run makes: .tarsel-PID-N.ibs
  const std::string base = temp.substr(temp.rfind('/') + 1);
  const std::string stem = ".tarsel-" + std::to_string(pid) + "-";
  struct stat st;
  const bool ours = base.rfind(stem, 0) == 0 && base.size() > stem.size() + 4 &&
                    base.compare(base.size() - 4, 4, ".ibs") == 0;
  if (ours && lstat(temp.c_str(), &st) == 0 && S_ISREG(st.st_mode) && unlink(temp.c_str()) == 0)
    std::fprintf(stderr, kTempFmt, temp.c_str(), pid);
}

}  // namespace

bool lockdirectory() {
  static constexpr int kOpen = O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK;
  int fd = open(kLockFile, O_RDWR | O_CREAT | kOpen, 0666);
  int err = errno;
  bool writable = fd >= 0;
  if (fd < 0 && err == EACCES) {
    fd = open(kLockFile, O_RDONLY | kOpen);  // a lock file there already, not ours to write
    if (fd < 0 && errno != ENOENT) err = errno;
  }
  if (fd < 0) {
    if (err == ELOOP) refuselink(kLockFile, "lockdirectory");
    std::fprintf(stderr, kNoLockFmt, std::strerror(err));
    return false;
  }
  runfiles.lock.reset(fd);
  if (!isregularfile(fd, kLockFile, "lockdirectory")) return false;
  int rc;
  while ((rc = flock(fd, LOCK_EX | LOCK_NB)) != 0 && errno == EINTR) {
  }
  if (rc != 0 && errno == EWOULDBLOCK) {
    std::fputs(kLockedFmt, stderr);
    return false;
  }
  if (rc != 0) {
    std::fprintf(stderr, kNoFlockFmt, std::strerror(errno));
    return true;
  }
  clearstale(fd);
  if (writable) recordgroupsin(fd, lockrecord());
  return true;
}

bool openoutput(const char* out_name) {
  static constexpr char kWhyFmt[] = "tarsel: (openoutput) %s: %s\n";
  static constexpr char kLateFmt[] =
      "tarsel: warning: (openoutput) no temporary file can be made beside %s (%s): it is "
      "written in place once the run has all its data, which is not atomic.\n";
  run_files& f = runfiles;
  if (!out_name) {
    std::fputs(kToStdout, stderr);
    f.out = stdout;
    return true;
  }
  FILE* out = nullptr;
  int fd = f.in_place ? open(f.target.c_str(), O_WRONLY | O_TRUNC | O_CLOEXEC) : opentemporary();
  int err = errno;
  if (fd < 0 && !f.in_place && f.existed && (err == EACCES || err == EROFS || err == EPERM) &&
      access(f.target.c_str(), W_OK) == 0) {
    // A writable file in a folder tarsel cannot write, as a shell's
    // redirection would write it: the run's output is held in an unnamed
    // file meanwhile.
    out = std::tmpfile();
    if (out != nullptr) {
      fcntl(fileno(out), F_SETFD, FD_CLOEXEC);
      f.late = true;
      std::fprintf(stderr, kLateFmt, out_name, std::strerror(err));
    }
  } else if (fd >= 0) {
    out = fdopen(fd, "w");
    err = errno;
  }
  if (!out) {
    if (fd >= 0) close(fd);
    std::fprintf(stderr, kNoOutputFmt, out_name);
    const std::string where = f.in_place ? f.target : "a file in " + folderof(f.target);
    std::fprintf(stderr, kWhyFmt, ("cannot create " + where).c_str(), std::strerror(err));
    return false;
  }
  f.out = out;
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

namespace {

// The name an incomplete run's file takes beside an older file it must not
// replace: chip.ibs -> chip.incomplete.ibs (any other name: NAME.incomplete.ibs).
std::string incompletename(const std::string& target) {
  const std::size_t n = target.size();
  const bool ibs = n > 4 && target.compare(n - 4, 4, ".ibs") == 0 && target[n - 5] != '/';
  return (ibs ? target.substr(0, n - 4) : target) + ".incomplete.ibs";
}

// The held output of a late write into the file name (emptied first).
bool writelate(FILE* held, const std::string& name, int flags) {
  const unique_fd to(
      open(name.c_str(), O_WRONLY | O_TRUNC | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK | flags, 0666));
  if (!to || !isregularfile(to.get(), name, "commitoutput")) return false;
  return copyrange(fileno(held), 0, -1, to.get()) == copy_result::copied && fsync(to.get()) == 0;
}

}  // namespace

bool commitoutput(const char* out_name, bool incomplete) {
  run_files& f = runfiles;
  FILE* out = f.out;
  f.out = nullptr;
  // A file that lacks typical data never replaces an older one: it goes
  // beside it under a name that says so.
  const bool aside = incomplete && f.existed;
  if (aside) {
    f.committed = incompletename(f.target);
    // named as the output was, unless that name is a link to another place
    struct stat ln;
    if (out_name && lstat(out_name, &ln) == 0 && !S_ISLNK(ln.st_mode))
      f.committed_shown = incompletename(out_name);
    else
      f.committed_shown = f.committed;
  }
  struct stat st;
  if (aside && stat(f.committed.c_str(), &st) == 0 && samefile(st, f.deck)) {
    std::fprintf(stderr, kOutputIsDeckFmt, f.committed.c_str(), f.committed.c_str());
    std::fclose(out);
    return false;
  }
  // Anything written and lost (an earlier write error, the final flush on
  // a full disk or a closed pipe) fails the run; a file is also on the disk
  // before it takes the output's name.
  bool failed = std::ferror(out) != 0;
  if (std::fflush(out) != 0) failed = true;
  if (!f.temp.empty() && fsync(fileno(out)) != 0) failed = true;
  if (!failed && f.late)
    failed = !writelate(out, aside ? f.committed : f.target, aside ? O_CREAT : 0);
  if (std::fclose(out) != 0) failed = true;
  if (!failed && !f.temp.empty()) {
    signal_block held;
    if (std::rename(f.temp.c_str(), aside ? f.committed.c_str() : f.target.c_str()) == 0) {
      keeponinterrupt();
      f.temp.clear();
    } else {
      failed = true;
    }
  }
  if (!aside) {
    f.committed.clear();
    f.committed_shown.clear();
  }
  if (failed) {
    const std::string name = aside ? f.committed : out_name ? out_name : kStdoutName;
    std::fprintf(stderr, kOutputWriteFmt, name.c_str());
  }
  return !failed;
}

void closerunfiles() {
  run_files& f = runfiles;
  if (f.lock) {
    // The run ended as it should: nothing of it is left for a later one.
    recordgroupsin(-1, "");
    (void)!ftruncate(f.lock.get(), 0);
  }
  if (f.in) std::fclose(f.in);
  if (f.out && f.out != stdout) std::fclose(f.out);
  if (!f.temp.empty()) {
    signal_block held;
    unlink(f.temp.c_str());
    keeponinterrupt();
  }
  runfiles = run_files{};  // closes the lock file: the lock goes with it
}

}  // namespace tarsel

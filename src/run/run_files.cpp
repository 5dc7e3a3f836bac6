// The files of one run: see run_files.h.
#include "run/run_files.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string>
#include <unordered_set>
#include <vector>

#include "base/filecopy.h"
#include "base/newfile.h"
#include "base/signal_block.h"
#include "base/text.h"
#include "self_check/check_run.h"
#include "deck/ibis_header.h"
#include "deck/netlist.h"
#include "exec/simulator.h"
#include "exec/stale_run.h"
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

// Finds where the IBIS output goes. A regular file is replaced, through a
// link when out_name is one (as writing through it would change that
// file); a new name is taken as given; a device or a pipe is written in
// place. False after the message for a folder.
bool findtarget(const char* out_name, run_output& o) {
  o.name = out_name;
  o.target = out_name;
  struct stat st;
  if (stat(out_name, &st) == 0) {
    if (S_ISDIR(st.st_mode)) {
      std::fprintf(stderr, kNoOutputFmt, out_name);
      return false;
    }
    if (S_ISREG(st.st_mode)) {
      o.existed = true;
      o.mode = st.st_mode & 07777;
      if (char* real = realpath(out_name, nullptr)) {
        o.target = real;
        std::free(real);
      }
    } else {
      o.in_place = true;
    }
  }
  return true;
}

// The last name of a path.
std::string lastname(const std::string& path) { return path.substr(path.rfind('/') + 1); }

// The ending of a temporary output's name: the IBIS file's is .ibs, each
// other output keeps the ending of its own name (.csv, .html).
std::string tempending(std::size_t which) {
  if (which == kIbisOutput) return ".ibs";
  const std::string base = lastname(runfiles.outputs[which].target);
  const std::size_t dot = base.rfind('.');
  return dot == std::string::npos || dot == 0 ? ".tmp" : base.substr(dot);
}

// Creates the temporary file of an output beside its target: a new name of
// its own (.tarsel-PID-N.ibs; never an existing file, never through a
// link), recorded for the signal handler in the same step. -1 when none
// can be made.
int opentemporary(std::size_t which) {
  run_output& o = runfiles.outputs[which];
  const std::string stem = folderof(o.target) + "/.tarsel-" + std::to_string(getpid()) + "-";
  const std::string ending = tempending(which);
  for (int n = 0; n < 100; ++n) {
    const std::string name = stem + std::to_string(n) + ending;
    signal_block held;
    const int fd = open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
    if (fd >= 0) {
      if (!removeoninterrupt(name)) {
        close(fd);
        unlink(name.c_str());
        errno = EMFILE;  // more outputs than the signal handler keeps: none of this run's
        return -1;
      }
      o.temp = name;
      if (o.existed) fchmod(fd, o.mode);  // the file it replaces keeps its permissions
      return fd;
    }
    if (errno != EEXIST) return -1;
  }
  return -1;
}

// Opens an output: its temporary file, or, when none can be made beside an
// existing file the run may write, an unnamed file that holds the output
// until the end (a device or a pipe is opened as it stands). False after
// the message.
bool openone(std::size_t which) {
  static constexpr char kWhyFmt[] = "tarsel: (openoutput) %s: %s\n";
  static constexpr char kLateFmt[] =
      "tarsel: warning: (openoutput) no temporary file can be made beside %s (%s): it is "
      "written in place once the run has all its data, which is not atomic.\n";
  run_output& o = runfiles.outputs[which];
  FILE* out = nullptr;
  int fd = o.in_place ? open(o.target.c_str(), O_WRONLY | O_TRUNC | O_CLOEXEC)
                      : opentemporary(which);
  int err = errno;
  if (fd < 0 && !o.in_place && o.existed && (err == EACCES || err == EROFS || err == EPERM) &&
      access(o.target.c_str(), W_OK) == 0) {
    // A writable file in a folder tarsel cannot write, as a shell's
    // redirection would write it: the run's output is held in an unnamed
    // file meanwhile.
    out = std::tmpfile();
    if (out != nullptr) {
      fcntl(fileno(out), F_SETFD, FD_CLOEXEC);
      o.late = true;
      std::fprintf(stderr, kLateFmt, visiblename(o.name).c_str(), std::strerror(err));
    }
  } else if (fd >= 0) {
    out = fdopen(fd, "w");
    err = errno;
  }
  if (!out) {
    if (fd >= 0) close(fd);
    std::fprintf(stderr, kNoOutputFmt, visiblename(o.name).c_str());
    const std::string where = o.in_place ? o.target : "a file in " + folderof(o.target);
    std::fprintf(stderr, kWhyFmt, visiblename("cannot create " + where).c_str(),
                 std::strerror(err));
    return false;
  }
  o.out = out;
  return true;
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
  runfiles.outputs.assign(1, run_output{});
  return !out_name || findtarget(out_name, runfiles.outputs[kIbisOutput]);
}

namespace {

// The record a run keeps in the lock while it holds it: its process id
// with its start time, the machine's boot and its session (stale_run.h),
// its unfinished outputs, then one line per simulator process group running
// (written by the process-group code, recordgroupsin):
//   pid 4711 99258
//   boot f59b66ff-c81d-4115-9433-ca122e06c69c
//   session 4100
//   temp /home/me/chip/.tarsel-4711-0.ibs
//   group 4790 99301
std::string lockrecord() {
  const pid_t self = getpid();
  std::string text = "pid " + std::to_string(self) + " " + std::to_string(processstart(self)) +
                     "\nboot " + bootid() + "\nsession " + std::to_string(getsid(0)) + "\n";
  for (const run_output& o : runfiles.outputs)
    if (!o.temp.empty()) text += "temp " + o.temp + "\n";
  return text;
}

// A lock taken with a record in it is the lock of a run that was killed
// (it never emptied it): the simulator processes it left running are ended
// (only those the record shows to be its own: endstalerun) and its
// unfinished output removed, each with a message.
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
  stale_run run;
  std::vector<std::string> temps;
  std::size_t at = 0;
  while (at < text.size()) {
    std::size_t end = text.find('\n', at);
    if (end == std::string::npos) end = text.size();
    const std::string line = text.substr(at, end - at);
    at = end + 1;
    char* rest = nullptr;
    if (line.rfind("pid ", 0) == 0) {
      run.pid = std::strtol(line.c_str() + 4, &rest, 10);
      run.start = std::strtoull(rest, nullptr, 10);
    } else if (line.rfind("boot ", 0) == 0) {
      run.boot = line.substr(5);
    } else if (line.rfind("session ", 0) == 0) {
      run.session = static_cast<pid_t>(std::atol(line.c_str() + 8));
    } else if (line.rfind("temp ", 0) == 0) {
      temps.push_back(line.substr(5));
    } else if (line.rfind("group ", 0) == 0) {
      const long g = std::strtol(line.c_str() + 6, &rest, 10);
      const unsigned long long start = std::strtoull(rest, nullptr, 10);
      if (g > 1 && g <= INT_MAX) run.groups.push_back({static_cast<pid_t>(g), start});
    }
  }
  const long pid = run.pid;
  if (pid <= 0 || pid == getpid()) return;
  const std::size_t ended = endstalerun(run);
  if (ended > 0) std::fprintf(stderr, kGroupsFmt, pid, ended, ended == 1 ? "" : "s");
  // only a name such a run makes: .tarsel-PID-N.ibs (or .csv, .html: N
  // digits, then a dot and letters)
  const std::string stem = ".tarsel-" + std::to_string(pid) + "-";
  for (const std::string& temp : temps) {
    const std::string base = lastname(temp);
    std::size_t at = stem.size();
    const bool named = base.rfind(stem, 0) == 0;
    while (named && at < base.size() && std::isdigit(static_cast<unsigned char>(base[at]))) ++at;
    bool ours = named && at > stem.size() && at + 1 < base.size() && base[at] == '.';
    for (std::size_t i = at + 1; ours && i < base.size(); ++i)
      ours = std::isalpha(static_cast<unsigned char>(base[i])) != 0;
    struct stat st;
    if (ours && lstat(temp.c_str(), &st) == 0 && S_ISREG(st.st_mode) && unlink(temp.c_str()) == 0)
      std::fprintf(stderr, kTempFmt, temp.c_str(), pid);
  }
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
  if (!out_name) {
    std::fputs(kToStdout, stderr);
    runfiles.outputs[kIbisOutput].out = stdout;
    return true;
  }
  if (!openone(kIbisOutput)) return false;
  std::fprintf(stderr, kOutputFmt, out_name);
  return true;
}

std::size_t addoutput(const std::string& name) {
  run_output o;
  o.name = name;
  o.target = name;
  o.made_up = true;
  runfiles.outputs.push_back(std::move(o));
  return runfiles.outputs.size() - 1;
}

namespace {

// The name an incomplete run's file takes beside an older file it must not
// replace: chip.ibs -> chip.incomplete.ibs (any other name: NAME.incomplete.ibs).
std::string incompletename(const std::string& target) {
  const std::size_t n = target.size();
  const bool ibs = n > 4 && target.compare(n - 4, 4, ".ibs") == 0 && target[n - 5] != '/';
  return (ibs ? target.substr(0, n - 4) : target) + ".incomplete.ibs";
}

// Where a file is or would be: its folder and last name, and the file
// itself when one stands there (a link followed).
struct place {
  struct stat dir {};
  bool dir_known = false;
  std::string base;
  struct stat file {};
  bool exists = false;
};

place placeof(const std::string& path) {
  place p;
  p.dir_known = stat(folderof(path).c_str(), &p.dir) == 0;
  p.base = lastname(path);
  p.exists = stat(path.c_str(), &p.file) == 0;
  return p;
}

// One file under two names: the same inode, or the same name in the same
// folder.
bool sameplace(const place& a, const place& b) {
  if (a.exists && b.exists && samefile(a.file, b.file)) return true;
  return a.dir_known && b.dir_known && samefile(a.dir, b.dir) && a.base == b.base;
}

// A name tarsel made up for an output (a report, the incomplete IBIS
// file) holds a regular file or nothing: a link there is refused, as
// neither replacing it nor writing through it is what its owner meant, and
// so is a folder, a FIFO or a device. Records an older file in o (when
// given); false after the message.
bool checkmadeup(const std::string& name, run_output* o) {
  static constexpr char kFolderFmt[] = "tarsel: (checkoutput) %s is a directory.\n";
  struct stat st;
  if (lstat(name.c_str(), &st) != 0) return true;
  refuselink(name, "checkoutput");
  refuseunlessregular(name, "checkoutput");
  if (S_ISDIR(st.st_mode)) {
    std::fprintf(stderr, kNoOutputFmt, visiblename(name).c_str());
    std::fprintf(stderr, kFolderFmt, visiblename(name).c_str());
    return false;
  }
  if (o) {
    o->existed = true;
    o->mode = st.st_mode & 07777;
  }
  return true;
}

// A file the run writes for the user, as the messages name it.
struct written_file {
  std::string name;
  place at;
};

// Every name the run's outputs may take: each output's, and the IBIS
// file's incomplete name beside an older file.
std::vector<written_file> writtenfiles() {
  std::vector<written_file> files;
  for (const run_output& o : runfiles.outputs)
    if (!o.name.empty()) files.push_back({o.name, placeof(o.target)});  // "": the standard output
  if (!runfiles.aside.empty()) files.push_back({runfiles.aside_shown, placeof(runfiles.aside)});
  return files;
}

constexpr char kStdoutIsFmt[] =
    "tarsel: (%s) the standard output is %s, which this run writes itself; send the standard "
    "output elsewhere.\n";

// The standard output when it is a regular file: that file, else none.
struct stdout_file {
  struct stat st {};
  bool file = false;
  stdout_file() { file = fstat(STDOUT_FILENO, &st) == 0 && S_ISREG(st.st_mode); }
  bool is(const struct stat& other) const { return file && samefile(st, other); }
};

}  // namespace

bool checkoutputs(const char* in_name) {
  static constexpr char kTwoOutputsFmt[] =
      "tarsel: (checkoutput) the output files %s and %s of this run are one file; name another "
      "output file.\n";
  run_files& f = runfiles;
  for (run_output& o : f.outputs)
    if (o.made_up && !checkmadeup(o.target, &o)) return false;
  const run_output& ibis = f.outputs[kIbisOutput];
  if (ibis.existed) {
    f.aside = incompletename(ibis.target);
    // named as the output was, unless that name is a link to another place
    struct stat ln;
    if (lstat(ibis.name.c_str(), &ln) == 0 && !S_ISLNK(ln.st_mode))
      f.aside_shown = incompletename(ibis.name);
    else
      f.aside_shown = f.aside;
    if (!checkmadeup(f.aside, nullptr)) return false;
  }
  const std::vector<written_file> files = writtenfiles();
  const stdout_file out;
  for (std::size_t i = 0; i < files.size(); ++i) {
    const written_file& w = files[i];
    if (w.at.exists && samefile(w.at.file, f.deck)) {
      std::fprintf(stderr, kOutputIsDeckFmt, visiblename(w.name).c_str(), in_name);
      return false;
    }
    if (w.at.exists && out.is(w.at.file)) {
      std::fprintf(stderr, kStdoutIsFmt, "checkoutput", visiblename(w.name).c_str());
      return false;
    }
    for (std::size_t j = 0; j < i; ++j)
      if (sameplace(files[j].at, w.at)) {
        std::fprintf(stderr, kTwoOutputsFmt, visiblename(files[j].name).c_str(),
                     visiblename(w.name).c_str());
        return false;
      }
  }
  // tarsel.tmp and tarsel.lock, rewritten in place by every run
  for (const char* own : {kTempFile, kLockFile}) {
    const place p = placeof(own);
    for (const written_file& w : files)
      if (sameplace(p, w.at)) {
        std::fprintf(stderr, kOwnFileFmt, visiblename(w.name).c_str(), own);
        return false;
      }
    if (p.exists && out.is(p.file)) {
      std::fprintf(stderr, kStdoutIsFmt, "checkoutput", own);
      return false;
    }
  }
  return true;
}

bool checkjobfiles(const char* in_name) {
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
  const std::vector<written_file> files = writtenfiles();
  const stdout_file out;
  std::vector<const written_file*> in_cwd;
  struct stat cwd;
  if (stat(".", &cwd) == 0)
    for (const written_file& w : files)
      if (w.at.dir_known && samefile(w.at.dir, cwd)) in_cwd.push_back(&w);
  std::vector<std::string> jobs = runjobfiles();
  for (std::string& name : checkjobfiles()) jobs.push_back(std::move(name));
  for (const std::string& job : jobs) {
    const bool bare = job.find('/') == std::string::npos;
    for (const written_file* w : in_cwd)
      if (bare && w->at.base == job) {
        std::fprintf(stderr, kJobIsOutputFmt, visiblename(w->name).c_str(), job.c_str());
        return false;
      }
    if (!all && bare && !listed.count(asciilower(job))) continue;
    struct stat st;
    if (stat(job.c_str(), &st) != 0) continue;
    if (samefile(st, runfiles.deck)) {
      std::fprintf(stderr, kJobIsDeckFmt, job.c_str(), in_name);
      return false;
    }
    for (const written_file& w : files)
      if (w.at.exists && samefile(st, w.at.file)) {
        std::fprintf(stderr, kJobIsOutputFmt, visiblename(w.name).c_str(), job.c_str());
        return false;
      }
    if (out.is(st)) {
      std::fprintf(stderr, kStdoutIsFmt, "checkjobfiles", job.c_str());
      return false;
    }
  }
  return true;
}

bool openoutputs() {
  for (std::size_t i = kIbisOutput + 1; i < runfiles.outputs.size(); ++i)
    if (!openone(i)) return false;
  return true;
}

void skipoutput(std::size_t which) { runfiles.outputs[which].keep = false; }

namespace {

// The held output of a late write into the file name (emptied first).
bool writelate(FILE* held, const std::string& name, int flags) {
  const unique_fd to(
      open(name.c_str(), O_WRONLY | O_TRUNC | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK | flags, 0666));
  if (!to || !isregularfile(to.get(), name, "commitoutput")) return false;
  return copyrange(fileno(held), 0, -1, to.get()) == copy_result::copied && fsync(to.get()) == 0;
}

}  // namespace

bool commitoutputs(bool incomplete, bool ibis_whole) {
  run_files& f = runfiles;
  // A file that lacks typical data never replaces an older one: it goes
  // beside it under a name that says so.
  const bool aside = incomplete && !f.aside.empty();
  if (aside) {
    f.committed = f.aside;
    f.committed_shown = f.aside_shown;
  }
  auto destination = [&](std::size_t i) {
    return i == kIbisOutput && aside ? f.committed : f.outputs[i].target;
  };
  auto shown = [&](std::size_t i) -> std::string {
    const std::string& name = f.outputs[i].name;
    return i == kIbisOutput && aside ? f.committed : name.empty() ? kStdoutName : name;
  };
  // Anything written and lost (an earlier write error, the final flush on
  // a full disk or a closed pipe) fails the run, and then no output takes
  // its name; a file is also on the disk before it does.
  std::string lost;
  for (std::size_t i = 0; i < f.outputs.size(); ++i) {
    run_output& o = f.outputs[i];
    if (!o.out || !o.keep) continue;
    bool bad = std::ferror(o.out) != 0 || (i == kIbisOutput && !ibis_whole);
    if (std::fflush(o.out) != 0) bad = true;
    if (!o.temp.empty() && fsync(fileno(o.out)) != 0) bad = true;
    if (!bad && o.late)
      bad = !writelate(o.out, destination(i), i == kIbisOutput && aside ? O_CREAT : 0);
    if (std::fclose(o.out) != 0) bad = true;
    o.out = nullptr;
    if (bad && lost.empty()) lost = shown(i);
  }
  if (lost.empty()) {
    // Every output into place at once, the IBIS file last; the temporary
    // file of one this run did not write (skipoutput) is removed, and its
    // older file stays.
    signal_block held;
    auto putinplace = [&](std::size_t i) {
      run_output& o = f.outputs[i];
      if (o.temp.empty()) return;
      if (o.keep && std::rename(o.temp.c_str(), destination(i).c_str()) != 0) {
        lost = shown(i);
        return;
      }
      if (!o.keep) unlink(o.temp.c_str());
      o.temp.clear();
    };
    for (std::size_t i = kIbisOutput + 1; i < f.outputs.size() && lost.empty(); ++i) putinplace(i);
    if (lost.empty()) putinplace(kIbisOutput);
    keeponinterrupt();
    for (const run_output& o : f.outputs)
      if (!o.temp.empty()) removeoninterrupt(o.temp);
  }
  if (lost.empty()) return true;
  std::fprintf(stderr, kOutputWriteFmt, visiblename(lost).c_str());
  return false;
}

void closerunfiles() {
  run_files& f = runfiles;
  if (f.lock) {
    // The run ended as it should: nothing of it is left for a later one.
    recordgroupsin(-1, "");
    (void)!ftruncate(f.lock.get(), 0);
  }
  if (f.in) std::fclose(f.in);
  {
    signal_block held;
    for (run_output& o : f.outputs) {
      if (o.out && o.out != stdout) std::fclose(o.out);
      if (!o.temp.empty()) unlink(o.temp.c_str());
    }
    keeponinterrupt();
  }
  runfiles = run_files{};  // closes the lock file: the lock goes with it
}

}  // namespace tarsel

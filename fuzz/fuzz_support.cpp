// Shared pieces of the libFuzzer harnesses: see fuzz_support.h.
#include "fuzz_support.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <set>
#include <sstream>
#include <vector>

#include "exec/job_state.h"
#include "base/settings.h"
#include "results/model_state.h"
#include "pins/pin_entry.h"
#include "run/run.h"

using namespace tarsel;

namespace {

std::string work_dir;            // the harness's own directory
std::set<int> fds_at_start;      // descriptors open before the first input
std::set<FILE*> files_at_start;  // stdio streams open before the first input
int real_stderr = -1;            // a copy of standard error as the harness found it
int null_fd = -1;                // /dev/null, standard error while an input runs
int home_fd = -1;                // the current directory libFuzzer started in

std::set<int> open_fds() {
  std::set<int> fds;
  if (DIR* d = opendir("/proc/self/fd")) {
    int self = dirfd(d);
    while (dirent* e = readdir(d)) {
      if (e->d_name[0] == '.') continue;
      int fd = std::atoi(e->d_name);
      if (fd != self) fds.insert(fd);
    }
    closedir(d);
  }
  return fds;
}

}  // namespace

// glibc's chain of every open stdio stream (stdin, stdout, stderr first).
extern "C" FILE* _IO_list_all;

namespace {

std::set<FILE*> open_files() {
  std::set<FILE*> files;
  for (FILE* f = _IO_list_all; f; f = f->_chain) files.insert(f);
  return files;
}

void remove_work_dir() {
  if (work_dir.empty()) return;
  std::error_code ec;
  std::filesystem::remove_all(work_dir, ec);
}

}  // namespace

// Where sanitizer reports go; libFuzzer's own output stays on fd 2.
extern "C" void __sanitizer_set_report_fd(void* fd) __attribute__((weak));

void fuzz_sandbox() {
  if (!work_dir.empty()) return;
  const char* base = access("/dev/shm", W_OK) == 0 ? "/dev/shm" : nullptr;
  if (!base) base = std::getenv("TMPDIR");
  if (!base || !*base) base = "/tmp";
  std::string tmpl = std::string(base) + "/tarsel-fuzz-XXXXXX";
  if (!mkdtemp(tmpl.data())) {
    std::perror("tarsel fuzz: mkdtemp");
    std::abort();
  }
  work_dir = tmpl;
  home_fd = open(".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (home_fd < 0 || mkdir((work_dir + "/nobin").c_str(), 0755) != 0) {
    std::perror("tarsel fuzz: work directory");
    std::abort();
  }
  // An empty search path: a job's simulator is never found, so the job
  // aborts at once, as with a simulator that is not installed.
  setenv("PATH", (work_dir + "/nobin").c_str(), 1);
  std::atexit(remove_work_dir);
  real_stderr = fcntl(2, F_DUPFD_CLOEXEC, 10);
  const char* verbose = std::getenv("TARSEL_FUZZ_VERBOSE");
  if (!verbose || std::strcmp(verbose, "1") != 0) null_fd = open("/dev/null", O_WRONLY | O_CLOEXEC);
  if (real_stderr >= 0 && __sanitizer_set_report_fd)
    __sanitizer_set_report_fd(reinterpret_cast<void*>(static_cast<intptr_t>(real_stderr)));
  fds_at_start = open_fds();
  files_at_start = open_files();
}

void fuzz_quiet_begin() {
  std::fflush(stderr);
  if (null_fd >= 0) dup2(null_fd, 2);
}

void fuzz_quiet_end() {
  std::fflush(stderr);
  if (null_fd >= 0 && real_stderr >= 0) dup2(real_stderr, 2);
}

namespace {

void clear_work_dir() {
  DIR* d = opendir(".");
  if (!d) return;
  std::vector<std::string> names;
  while (dirent* e = readdir(d)) {
    std::string n = e->d_name;
    if (n != "." && n != ".." && n != "nobin") names.push_back(n);
  }
  closedir(d);
  for (auto& n : names) {
    std::error_code ec;
    std::filesystem::remove_all(n, ec);
  }
}

}  // namespace

void fuzz_enter() {
  if (chdir(work_dir.c_str()) != 0) {
    std::perror("tarsel fuzz: work directory");
    std::abort();
  }
  clear_work_dir();
  fuzz_reset();
}

void fuzz_leave() {
  fuzz_reset();
  if (fchdir(home_fd) != 0) std::perror("tarsel fuzz: back to the start directory");
}

void fuzz_reset() { resetrun(); }

void fuzz_close_leaked_fds() {
  for (FILE* f : open_files())
    if (!files_at_start.count(f)) std::fclose(f);
  for (int fd : open_fds())
    if (!fds_at_start.count(fd)) close(fd);
}

void fuzz_writefile(const char* name, const uint8_t* data, std::size_t size) {
  FILE* f = std::fopen(name, "wb");
  if (!f) {
    std::perror("tarsel fuzz: write input");
    std::abort();
  }
  if (size) std::fwrite(data, 1, size, f);
  std::fclose(f);
}

std::string fuzz_readfile(const char* name) {
  std::string s;
  FILE* f = std::fopen(name, "rb");
  if (!f) return s;
  char buf[4096];
  std::size_t n;
  while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) s.append(buf, n);
  std::fclose(f);
  return s;
}

namespace {

bool starts(const std::string& s, const char* p) { return s.rfind(p, 0) == 0; }

// A word that printf made from a value that is not finite: nan, -nan, inf,
// -inf, in any case, maybe followed by a unit letter or the "n" of dV/dt.
bool nonfinite_word(const std::string& w) {
  std::size_t i = 0;
  if (i < w.size() && (w[i] == '-' || w[i] == '+')) ++i;
  std::string rest;
  for (; i < w.size(); ++i) rest.push_back(static_cast<char>(std::tolower(static_cast<unsigned char>(w[i]))));
  return starts(rest, "nan") || starts(rest, "inf");
}

}  // namespace

std::string fuzz_ibis_fault(const std::string& ibis) {
  std::vector<std::string> lines;
  std::istringstream in(ibis);
  for (std::string l; std::getline(in, l);) {
    if (!l.empty() && l.back() == '\r') l.pop_back();  // a deck's CRLF in a copied name
    lines.push_back(l);
  }
  const std::string bar = "|" + std::string(79, '*');
  const std::size_t n = lines.size(), none = static_cast<std::size_t>(-1);

  // Landmarks that no copied text can imitate: the [Source] line follows
  // the head; the deck's [Pin] line (no header text holds "[Pin]") follows
  // "|", the bar line and "|"; the pin table ends at a "|" line (a pin row
  // has at least three words).
  std::size_t source = none, pinline = none, models = none;
  for (std::size_t i = 0; i < n && source == none; ++i)
    if (lines[i] == "[Source] tarsel Version 1.0 SPICE to IBIS converter") source = i;
  for (std::size_t i = source == none ? n : source + 4; i < n && pinline == none; ++i)
    if (lines[i].find("[Pin]") != std::string::npos && lines[i - 1] == "|" &&
        lines[i - 2] == bar && lines[i - 3] == "|")
      pinline = i;
  for (std::size_t i = pinline == none ? n : pinline + 1; i < n && models == none; ++i)
    if (lines[i] == "|") models = i + 1;

  auto nonfinite = [](const std::string& line) {
    std::string word;
    for (char c : line + " ") {
      if (c == ' ' || c == '\t' || c == '/') {
        if (nonfinite_word(word)) return true;
        word.clear();
      } else {
        word.push_back(c);
      }
    }
    return false;
  };
  const std::size_t head_end = source == none ? n : source + 1;
  // The head's banner and [File name] line hold the output file name,
  // which is the user's; its length is not held against them.
  for (std::size_t i = 0; i < head_end; ++i) {
    std::size_t len = lines[i].size();
    if (lines[i].find("out.ibs") != std::string::npos) len -= 7;
    if (len > 80) return "line " + std::to_string(i + 1) + " longer than 80 characters: " + lines[i];
  }
  for (std::size_t i = models == none ? n : models; i < n; ++i) {
    const std::string& l = lines[i];
    if (starts(l, "C_comp ") || starts(l, "Vinh ") || starts(l, "Vinl ")) continue;
    if (starts(l, "Polarity") && l != "Polarity\tInverting" && l != "Polarity\tNon-Inverting") continue;
    if (starts(l, "Enable") && l != "Enable\t\tActive-Low" && l != "Enable\t\tActive-High") continue;
    if (l.size() > 80) return "line " + std::to_string(i + 1) + " longer than 80 characters: " + l;
    if (starts(l, "[Model]") || (starts(l, "|") && l.find("MODEL ") != std::string::npos)) continue;
    if (nonfinite(l)) return "line " + std::to_string(i + 1) + " shows a number that is not finite: " + l;
  }
  return "";
}

void fuzz_fail(const char* what, const std::string& detail) {
  fuzz_quiet_end();
  std::string text = std::string("tarsel fuzz: ") + what + ": " + detail;
  std::fprintf(stderr, "\n%s\n", text.c_str());
  std::fflush(stderr);
  std::abort();
}

tarsel::model_state fuzz_reads;

bool fuzz_readerjob(const uint8_t* data, std::size_t size, const char* job,
                    uint8_t& mode, uint8_t& args) {
  static pin_entry power;  // the supply of the warnings and relative sweeps
  if (size < 3) return false;
  mode = data[0];
  args = data[1];
  std::size_t msg_len = data[2];
  data += 3;
  size -= 3;
  if (msg_len > size) msg_len = size;

  decksettings.spice = static_cast<simulator>(2 + (mode & 3));
  power = pin_entry{};
  power.model_type = buffer_type::power;
  power.vpwr_typ = 5.0f;
  power.vpwr_min = 4.5f;
  power.vpwr_max = 5.5f;
  fuzz_reads = model_state{};
  fuzz_reads.power_pin = &power;
  const job_files files = jobfiles(job);
  if (msg_len) fuzz_writefile(files.spice_msg.c_str(), data, msg_len);
  if (!(mode & 4)) fuzz_writefile(files.spice_out.c_str(), data + msg_len, size - msg_len);
  return true;
}

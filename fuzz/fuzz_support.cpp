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

#include "models/model_state.h"
#include "pins/pin_entry.h"
#include "tarsel/deck_header.h"

namespace {

std::string work_dir;            // the harness's own directory
std::set<int> fds_at_start;      // descriptors open before the first input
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

void fuzz_reset() {
  settings = run_settings{};
  pinstate = pin_state{};
  modelstate = model_state{};
}

void fuzz_close_leaked_fds() {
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

std::string fuzz_nonfinite_line(const std::string& ibis) {
  // Numbers tarsel prints itself all stand in the [Model] sections, in the
  // [Voltage range] line, the table rows and the dV/dt lines. The lines in
  // a section that carry the deck's texts are skipped.
  std::istringstream in(ibis);
  std::string line;
  bool in_models = false;
  while (std::getline(in, line)) {
    if (starts(line, "[Model]")) in_models = true;
    if (!in_models) continue;
    if (starts(line, "C_comp ") || starts(line, "Vinh ") || starts(line, "Vinl ") ||
        starts(line, "Polarity") || starts(line, "Enable") || starts(line, "[Model]") ||
        starts(line, "|"))
      continue;
    std::string word;
    for (char c : line + " ") {
      if (c == ' ' || c == '\t' || c == '/' || c == '\r') {
        if (nonfinite_word(word)) return line;
        word.clear();
      } else {
        word.push_back(c);
      }
    }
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

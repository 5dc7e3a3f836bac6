// tarsel_bench: figures of tarsel's own cost.
//
//   1. overhead against the simulator: one real I/O buffer (all eighteen
//      jobs) converted by tarsel, against the same eighteen decks run one
//      after another with the same spice3 command;
//   2. netlist throughput: a generated 100 MB netlist through a whole run
//      with a simulator that prints nothing (every job aborted), against cat
//      writing the same bytes as many times;
//   3. peak resident set size of tarsel for that netlist and for the small
//      bundled example;
//   4. scaling: run time for 1, 4 and 16 models of one netlist;
//   5. parallel jobs: wall time of -j 1 over -j N (N = 2, 4, 8, at most the
//      cores) for a deck of five real buffers (the shared cmos33 cells as
//      I/O, 3-state, Output, Open_drain and Input models), with the
//      ratio of each to the ideal (the sum of the job times over N), and a
//      check that every run wrote the same IBIS file and decks;
//   6. tarsel's own processor time (its own, not its simulators') for
//      2,000 Input pins of distinct models with a simulator that exits at
//      once: 12,000 decks, each holding the other 1,999 inputs;
//   7. tarsel's own time for 100,000 pins (and 25,000, to show it grows
//      with the pins, not their square);
//   8. peak resident set size of tarsel for a netlist of one 2 GB line.
//
// Every figure is the median of several runs, each run a whole process
// timed from outside (wall clock and the kernel's rusage of the child).
//
// Usage: tarsel_bench TARSEL SOURCE_DIR SHARED_DIR WORK_DIR RESULTS_MD [RUNS]
#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/time.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

extern char** environ;
namespace fs = std::filesystem;

namespace {

struct run_figures {
  double wall = 0;     // seconds
  long maxrss = 0;     // KiB, largest single process of the run
  double own_cpu = 0;  // seconds of user and system time of the process itself
};

// User plus system time of the exited, not yet reaped child pid, without
// its own children's: fields 14 and 15 of /proc/PID/stat, after the
// parenthesised command name.
double owncpu(pid_t pid) {
  std::ifstream f("/proc/" + std::to_string(pid) + "/stat");
  std::string stat((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
  const std::size_t close = stat.rfind(')');
  if (close == std::string::npos) return 0;
  std::istringstream rest(stat.substr(close + 2));
  std::string field;
  double ticks = 0;
  for (int i = 3; i <= 15 && rest >> field; ++i)
    if (i >= 14) ticks += std::atof(field.c_str());
  return ticks / static_cast<double>(sysconf(_SC_CLK_TCK));
}

std::string g_path;  // PATH given to every command

// Runs argv in dir with stdout/stderr to the named files ("" = /dev/null).
run_figures spawn(const std::vector<std::string>& args, const std::string& dir,
                  const std::string& out = "", const std::string& err = "") {
  std::vector<char*> argv;
  for (auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  // posix_spawnp looks the program up in this process's PATH, and the
  // child inherits it: the PATH of the figure being measured.
  setenv("PATH", g_path.c_str(), 1);

  posix_spawn_file_actions_t fa;
  posix_spawn_file_actions_init(&fa);
  posix_spawn_file_actions_addchdir_np(&fa, dir.c_str());
  posix_spawn_file_actions_addopen(&fa, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&fa, 1, out.empty() ? "/dev/null" : out.c_str(),
                                   O_WRONLY | O_CREAT | O_TRUNC, 0666);
  posix_spawn_file_actions_addopen(&fa, 2, err.empty() ? "/dev/null" : err.c_str(),
                                   O_WRONLY | O_CREAT | O_TRUNC, 0666);
  auto t0 = std::chrono::steady_clock::now();
  pid_t pid;
  if (posix_spawnp(&pid, argv[0], &fa, nullptr, argv.data(), environ) != 0) {
    std::fprintf(stderr, "tarsel_bench: cannot start %s\n", argv[0]);
    std::exit(1);
  }
  posix_spawn_file_actions_destroy(&fa);
  siginfo_t info{};
  while (waitid(P_PID, static_cast<id_t>(pid), &info, WEXITED | WNOWAIT) < 0 && errno == EINTR) {
  }
  auto t1 = std::chrono::steady_clock::now();
  const double own = owncpu(pid);
  int status = 0;
  struct rusage ru {};
  while (wait4(pid, &status, 0, &ru) < 0 && errno == EINTR) {
  }
  return {std::chrono::duration<double>(t1 - t0).count(), ru.ru_maxrss, own};
}

double median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

void writetext(const fs::path& p, const std::string& s) {
  std::ofstream f(p, std::ios::binary);
  f << s;
}

std::string readtext(const fs::path& p) {
  std::ifstream f(p, std::ios::binary);
  std::stringstream ss;
  ss << f.rdbuf();
  return ss.str();
}

// The deck header and pin list of the benchmark component: pins 3 and 4 are
// the data and enable inputs (no models of their own) of I/O buffer 5, or of
// `outputs` Output buffers.
std::string deckhead(int outputs) {
  std::string s =
      "*tarsel benchmark\n*IOBUF33\n*benchmark deck\n*CMOS\n*[Spice] 3\n"
      "*[Pin] signal_name model_name R_pin L_pin C_pin\n"
      "*1 VDD POWER\n*POWER VDD 3.3 3.0 3.6\n*2 GND GND\n*GND 0\n"
      "*3 A in_a\n*Input A 0 0.8 2.0\n**NoModel\n*4 OE in_oe\n*Input OE 0 0.8 2.0\n**NoModel\n";
  if (outputs == 0) {
    s += "*5 PAD iobuf\n*I/O PAD 10e-9 3 4 0 0.8 2.0\n";
  } else {
    for (int k = 0; k < outputs; ++k) {
      char line[128];
      std::snprintf(line, sizeof line, "*%d OUT%d out%d\n*Output PAD%d 10e-9 3\n",
                    10 + k, k, k, k);
      s += line;
    }
  }
  return s + "*[Endpin]\n";
}

// The shared iobuf33 netlist with its own supply source dropped (tarsel
// puts its own on the POWER node) and the include made absolute.
std::string iobufnetlist(const fs::path& shared) {
  fs::path dir = shared / "circuits" / "cmos33";
  std::istringstream in(readtext(dir / "iobuf33.cir"));
  std::string out, line;
  while (std::getline(in, line)) {
    if (line.rfind("VVDD", 0) == 0) continue;
    if (line.rfind(".include", 0) == 0 || line.rfind(".INCLUDE", 0) == 0) {
      out += ".include " + (dir / "iobuf33.lib").string() + "\n";
      continue;
    }
    if (line.rfind(".end", 0) == 0 || line.rfind(".END", 0) == 0) continue;
    out += line + "\n";
  }
  return out;
}

// The deck of figure 5: five models of the shared cmos33 cells in one
// netlist on one 3.3 V supply, A and OE shared by the drivers: iobuf33 as
// I/O, as 3-state and (enable tied high) as Output, od33, in33. Every deck
// simulates all five cells.
std::string fivemodels(const fs::path& shared) {
  std::string s =
      "*tarsel benchmark\n*FIVE33\n*five buffers of the cmos33 cells\n*CMOS\n*[Spice] 3\n"
      "*[Pin] signal_name model_name R_pin L_pin C_pin\n"
      "*1 VDD POWER\n*POWER VDD 3.3 3.0 3.6\n*2 GND GND\n*GND 0\n"
      "*3 A in_a\n*Input A 0 0.8 2.0\n**NoModel\n*4 OE in_oe\n*Input OE 0 0.8 2.0\n**NoModel\n"
      "*5 PAD1 io33_io\n*I/O PAD1 10e-9 3 4 0 0.8 2.0\n"
      "*6 PAD2 io33_3state\n*3-state PAD2 10e-9 3 4\n"
      "*7 PAD3 io33_out\n*Output PAD3 10e-9 3\n"
      "*8 PAD4 od33\n*Open_drain PAD4 10e-9 3\n"
      "*9 PAD5 in33\n*Input PAD5 0 0.8 2.0\n*[Endpin]\n";
  s += ".include " + (shared / "circuits" / "cmos33" / "iobuf33.lib").string() + "\n";
  s += "XIO A OE PAD1 Y1 VDD 0 iobuf33\n"
       "X3S A OE PAD2 Y2 VDD 0 iobuf33\n"
       "XOUT A VDD PAD3 Y3 VDD 0 iobuf33\n"
       "XOD A PAD4 Y4 VDD 0 od33\n"
       "XIN PAD5 Y5 VDD 0 in33\n.END\n";
  return s;
}

// What a run leaves that must not depend on -j: the IBIS file without its
// [Date] line and every deck, by name.
std::string runoutputs(const fs::path& dir, const std::string& ibis) {
  std::string all, line;
  std::istringstream in(readtext(dir / ibis));
  while (std::getline(in, line))
    if (line.rfind("[Date]", 0) != 0) all += line + "\n";
  std::vector<fs::path> decks;
  for (auto& e : fs::directory_iterator(dir))
    if (e.path().extension() == ".spi") decks.push_back(e.path());
  std::sort(decks.begin(), decks.end());
  for (auto& d : decks) all += "== " + d.filename().string() + "\n" + readtext(d);
  return all;
}

// Writes a synthetic netlist of about `bytes` bytes to f: short and long
// element lines, comments, subcircuit cards and lines over 255 characters.
// Written as it is made, so this process stays small: a child started from
// it inherits its peak resident size, which would spoil figure 3.
void bignetlist(std::FILE* f, std::size_t bytes) {
  std::string longtail(300, 'x');
  std::size_t written = 0;
  for (long i = 0; written < bytes; ++i) {
    int n = 0;
    switch (i % 8) {
      case 0: n = std::fprintf(f, ".SUBCKT par%ld a b\n", i); break;
      case 1: n = std::fprintf(f, "R%ld a n%ld 1.5\n", i, i); break;
      case 2: n = std::fprintf(f, "C%ld n%ld b 1.25e-15\n", i, i); break;
      case 3: n = std::fprintf(f, "* parasitic %ld of the pad ring, .END not here\n", i); break;
      case 4: n = std::fprintf(f, "R%ldb n%ld b %s\n", i, i, longtail.c_str()); break;
      case 5: n = std::fprintf(f, ".ENDS par%ld\n", i); break;
      case 6: n = std::fprintf(f, "Xp%ld pad n%ld par%ld\n", i, i, i - 6); break;
      default: n = std::fprintf(f, "+ 1\n"); break;
    }
    written += static_cast<std::size_t>(n);
  }
}

// A deck file: head, the generated netlist, the .END card; and the netlist
// alone beside it when net_only is given.
void writebigdeck(const fs::path& deck, const std::string& head, std::size_t bytes,
                  const fs::path& net_only = {}) {
  std::FILE* f = std::fopen(deck.c_str(), "w");
  std::fputs(head.c_str(), f);
  bignetlist(f, bytes);
  std::fputs(".END\n", f);
  std::fclose(f);
  if (!net_only.empty()) {
    std::FILE* n = std::fopen(net_only.c_str(), "w");
    bignetlist(n, bytes);
    std::fclose(n);
  }
}

void cleanjobs(const fs::path& dir) {
  for (auto& e : fs::directory_iterator(dir)) {
    auto ext = e.path().extension();
    if (ext == ".spi" || ext == ".out" || ext == ".msg" || e.path().filename() == "tarsel.tmp" ||
        e.path().filename().string().rfind("copy", 0) == 0)
      fs::remove(e.path());
  }
}

struct row {
  std::string figure, value, goal;
};

// Times a and b in pairs after one warm-up of each, taking turns at going
// first (a b, b a, a b, ...) so that neither gains from a warmer cache.
template <class A, class B>
void pairs(int runs, A a, B b, std::vector<double>& ta, std::vector<double>& tb) {
  a();
  b();
  for (int r = 0; r < runs; ++r) {
    if (r % 2 == 0) {
      ta.push_back(a());
      tb.push_back(b());
    } else {
      tb.push_back(b());
      ta.push_back(a());
    }
  }
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 6) {
    std::fprintf(stderr,
                 "usage: tarsel_bench TARSEL SOURCE_DIR SHARED_DIR WORK_DIR RESULTS_MD [RUNS]\n");
    return 2;
  }
  fs::path tarsel = fs::absolute(argv[1]);
  fs::path source = fs::absolute(argv[2]);
  fs::path shared = fs::absolute(argv[3]);
  fs::path work = fs::absolute(argv[4]);
  fs::path results = fs::absolute(argv[5]);
  int runs = argc > 6 ? std::max(5, std::atoi(argv[6])) : 9;
  // Without the real netlists every simulator job would fail at once, and
  // the figures would time nothing.
  if (!fs::exists(shared / "circuits" / "cmos33" / "iobuf33.cir")) {
    std::fprintf(stderr, "tarsel_bench: no circuits/cmos33/iobuf33.cir in %s (make bench SHARED=...)\n",
                 shared.c_str());
    return 1;
  }
  fs::create_directories(work);
  const char* envpath = std::getenv("PATH");
  std::string syspath = envpath ? envpath : "/usr/bin:/bin";
  std::vector<row> rows;

  // ---- 1. overhead against the simulator, real ngspice through tools/spice3
  {
    fs::path d = work / "overhead";
    fs::create_directories(d);
    writetext(d / "iobuf.deck", deckhead(0) + iobufnetlist(shared) + ".END\n");
    g_path = (source / "tools").string() + ":" + syspath;
    std::vector<double> t_tarsel, t_direct;
    std::vector<std::string> decks;
    for (const char* p : {"gct", "gcn", "gcx", "pdt", "pdn", "pdx", "pct", "pcn", "pcx",
                          "put", "pun", "pux", "rut", "run", "rux", "rdt", "rdn", "rdx"})
      decks.push_back(std::string(p) + "5");
    auto run_tarsel = [&] {
      cleanjobs(d);
      return spawn({tarsel.string(), "iobuf.deck", "iobuf.ibs"}, d.string(), "",
                   (d / "log").string())
          .wall;
    };
    auto run_direct = [&] {  // the decks of the last tarsel run, one by one
      double t = 0;
      for (auto& j : decks)
        t += spawn({"spice3", "-b", j + ".spi"}, d.string(), (d / (j + ".out")).string(),
                   (d / (j + ".msg")).string())
                 .wall;
      return t;
    };
    pairs(runs, run_tarsel, run_direct, t_tarsel, t_direct);
    std::vector<double> ratio;
    for (int r = 0; r < runs; ++r) ratio.push_back(t_tarsel[r] / t_direct[r]);
    char v[160];
    std::snprintf(v, sizeof v, "%.3f (tarsel %.2f s, direct %.2f s)", median(ratio),
                  median(t_tarsel), median(t_direct));
    rows.push_back({"1. wall time tarsel / direct simulator runs, 18 jobs", v, "<= 1.02"});
    cleanjobs(d);
  }

  // ---- 2 and 3. netlist throughput and memory, simulator that prints nothing
  fs::path quiet = work / "quietbin";
  fs::create_directories(quiet);
  writetext(quiet / "spice3", "#!/bin/sh\n# prints nothing: every job aborted\nexit 0\n");
  fs::permissions(quiet / "spice3", fs::perms::owner_all | fs::perms::group_read |
                                        fs::perms::group_exec | fs::perms::others_read |
                                        fs::perms::others_exec);
  g_path = quiet.string() + ":" + syspath;
  {
    fs::path d = work / "throughput";
    fs::create_directories(d);
    writebigdeck(d / "big.deck", deckhead(0), 100u << 20, d / "big.net");
    std::vector<double> t_tarsel, t_cat, ratio;
    long rss = 0;
    auto run_tarsel = [&] {
      cleanjobs(d);
      auto f = spawn({tarsel.string(), "big.deck", "big.ibs"}, d.string(), "", (d / "log").string());
      rss = std::max(rss, f.maxrss);
      return f.wall;
    };
    auto run_cat = [&] {
      cleanjobs(d);
      double c = 0;
      for (int k = 0; k < 19; ++k)  // tarsel.tmp and the eighteen decks
        c += spawn({"cat", "big.net"}, d.string(), (d / ("copy" + std::to_string(k))).string()).wall;
      return c;
    };
    pairs(runs, run_tarsel, run_cat, t_tarsel, t_cat);
    for (int r = 0; r < runs; ++r) ratio.push_back(t_tarsel[r] / t_cat[r]);
    cleanjobs(d);
    char v[160];
    std::snprintf(v, sizeof v, "%.3f (tarsel %.2f s, cat x19 %.2f s)", median(ratio),
                  median(t_tarsel), median(t_cat));
    rows.push_back({"2. wall time tarsel / cat, 100 MB netlist, 18 decks", v, "<= 1.25"});
    std::snprintf(v, sizeof v, "%.1f MB", rss / 1024.0);
    rows.push_back({"3a. peak RSS of tarsel, 100 MB netlist", v, "< 16 MB"});
    fs::remove(d / "big.deck");
    fs::remove(d / "big.net");
  }
  {
    fs::path d = work / "example";
    fs::create_directories(d);
    long rss = 0;
    for (int r = 0; r < runs; ++r) {
      cleanjobs(d);
      rss = std::max(rss, spawn({tarsel.string(), (source / "examples" / "demo.deck").string(),
                                 "demo.ibs"},
                                d.string(), "", (d / "log").string())
                              .maxrss);
    }
    cleanjobs(d);
    char v[64];
    std::snprintf(v, sizeof v, "%.1f MB", rss / 1024.0);
    rows.push_back({"3b. peak RSS of tarsel, bundled example", v, "< 16 MB"});
  }

  // ---- 4. scaling with the number of models
  {
    fs::path d = work / "scaling";
    fs::create_directories(d);
    char v[200];
    std::string per;
    for (int k : {1, 4, 16}) {
      writebigdeck(d / "scale.deck", deckhead(k), 8u << 20);
      std::vector<double> t;
      for (int r = 0; r < runs; ++r) {
        cleanjobs(d);
        t.push_back(spawn({tarsel.string(), "scale.deck", "scale.ibs"}, d.string(), "",
                          (d / "log").string())
                        .wall);
      }
      std::snprintf(v, sizeof v, "%s%d: %.3f s/model", per.empty() ? "" : ", ", k,
                    median(t) / k);
      per += v;
    }
    cleanjobs(d);
    rows.push_back({"4. time per model for 1, 4, 16 models, 8 MB netlist", per, "about constant"});
  }

  // ---- 5. parallel jobs, five real buffers through ngspice
  {
    fs::path d = work / "parallel";
    fs::create_directories(d);
    writetext(d / "five.deck", fivemodels(shared));
    g_path = (source / "tools").string() + ":" + syspath;
    const int heavy = 5;
    const long cores = sysconf(_SC_NPROCESSORS_ONLN);
    std::vector<int> widths{1};
    for (int n : {2, 4, 8})
      if (n <= cores) widths.push_back(n);
    auto run_j = [&](int n) {
      cleanjobs(d);
      return spawn({tarsel.string(), "-j", std::to_string(n), "five.deck", "five.ibs"}, d.string(),
                   "", (d / "log").string())
          .wall;
    };
    run_j(1);  // warm-up, and the decks and outputs every run must match
    const std::string expected = runoutputs(d, "five.ibs");
    std::vector<std::string> decks;
    for (auto& e : fs::directory_iterator(d))
      if (e.path().extension() == ".spi") decks.push_back(e.path().stem().string());
    double jobs_sum = 0;  // the decks run directly, one after another
    for (auto& j : decks)
      jobs_sum += spawn({"spice3", "-b", j + ".spi"}, d.string(), (d / (j + ".out")).string(),
                        (d / (j + ".msg")).string())
                      .wall;
    std::vector<std::vector<double>> t(widths.size());
    bool same = true;
    for (int r = 0; r < heavy; ++r)
      for (std::size_t i = 0; i < widths.size(); ++i) {
        t[i].push_back(run_j(widths[i]));
        if (runoutputs(d, "five.ibs") != expected) same = false;
      }
    const double one = median(t[0]);
    char v[400];
    std::string per;
    for (std::size_t i = 1; i < widths.size(); ++i) {
      const double tn = median(t[i]);
      std::snprintf(v, sizeof v, "%s-j %d: %.2f x (%.2f s, %.2f of ideal)", per.empty() ? "" : "; ",
                    widths[i], one / tn, tn, jobs_sum / widths[i] / tn);
      per += v;
    }
    std::snprintf(v, sizeof v, "; -j 1 %.2f s, %zu jobs summing %.2f s; outputs %s", one,
                  decks.size(), jobs_sum, same ? "identical" : "DIFFER");
    per += v;
    rows.push_back({"5. speed-up of -j N over -j 1, five real models (median of " +
                        std::to_string(heavy) + ")",
                    per, "-j 8 >= 5 x, outputs identical"});
    cleanjobs(d);
  }

  // ---- 6. 2,000 distinct models, a simulator that exits at once
  {
    fs::path d = work / "manymodels";
    fs::path bin = work / "truebin";
    fs::create_directories(d);
    fs::create_directories(bin);
    fs::remove(bin / "spice3");
    fs::create_symlink("/bin/true", bin / "spice3");
    std::string s =
        "*tarsel benchmark\n*MANY\n*2,000 inputs\n*CMOS\n*[Spice] 3\n"
        "*[Pin] signal_name model_name R_pin L_pin C_pin\n"
        "*1 VDD POWER\n*POWER VDD 3.3 3.0 3.6\n*2 GND GND\n*GND 0\n";
    for (int k = 3; k < 2003; ++k) {
      char line[128];
      std::snprintf(line, sizeof line, "*%d P%d m%d\n*Input p%d 0 0.8 2.0\n", k, k, k, k);
      s += line;
    }
    writetext(d / "many.deck", s + "*[Endpin]\nR1 VDD 0 1k\n.END\n");
    g_path = bin.string() + ":" + syspath;
    // Each run in a folder of its own, all removed at the end: 36,000 job
    // files deleted just before a run would make the file system's search
    // for free inodes, which passes over recently deleted ones, part of the
    // figure. Creating and writing the 12,000 decks is most of tarsel's own
    // time here (each job's .out and .msg are opened in the process that
    // runs it), and on a disk file system it varies with what the disk saw
    // just before, so
    // the runs are also made in a memory file system (/dev/shm), when there
    // is one, which shows tarsel's own work alone.
    auto manyruns = [&](const fs::path& where, double& own_median, double& wall_median) {
      const int heavy = 3;
      std::vector<double> own, wall;
      for (int r = 0; r < heavy; ++r) {
        const fs::path run = where / ("run" + std::to_string(r));
        fs::remove_all(run);
        fs::create_directories(run);
        fs::copy_file(d / "many.deck", run / "many.deck");
        const run_figures f = spawn({tarsel.string(), "many.deck", "many.ibs"}, run.string(), "",
                                    (run / "log").string());
        own.push_back(f.own_cpu);
        wall.push_back(f.wall);
      }
      for (int r = 0; r < heavy; ++r) fs::remove_all(where / ("run" + std::to_string(r)));
      own_median = median(own);
      wall_median = median(wall);
    };
    double own_disk = 0, wall_disk = 0, own_mem = 0, wall_mem = 0;
    manyruns(d, own_disk, wall_disk);
    const fs::path shm = "/dev/shm";
    const fs::path mem = shm / ("tarsel-bench-" + std::to_string(getpid()));
    std::error_code ec;
    const bool have_mem = fs::is_directory(shm) && fs::create_directories(mem, ec);
    if (have_mem) {
      manyruns(mem, own_mem, wall_mem);
      fs::remove_all(mem, ec);
    }
    char v[300];
    if (have_mem)
      std::snprintf(v, sizeof v,
                    "%.2f s in /dev/shm (wall %.2f s with its 12,000 simulator runs); %.2f s in the "
                    "work folder (wall %.2f s)",
                    own_mem, wall_mem, own_disk, wall_disk);
    else
      std::snprintf(v, sizeof v, "%.2f s (wall %.2f s with its 12,000 simulator runs)", own_disk,
                    wall_disk);
    rows.push_back({"6. tarsel's own time, 2,000 Input pins of distinct models (median of 3)", v,
                    "< 5 s"});
  }

  // ---- 7. tarsel's own time for 25,000 and 100,000 pins of four models
  // (each model's decks carry a card for every other input), a simulator
  // that exits at once: the pin list's and the netlist check's lookups.
  {
    fs::path d = work / "manypins";
    fs::path bin = work / "truebin";
    fs::create_directories(d);
    fs::create_directories(bin);
    if (!fs::exists(bin / "spice3")) fs::create_symlink("/bin/true", bin / "spice3");
    g_path = bin.string() + ":" + syspath;
    auto pinsdeck = [&](int pins) {
      std::FILE* f = std::fopen((d / "pins.deck").c_str(), "w");
      std::fputs("*tarsel benchmark\n*PINS\n*many pins\n*CMOS\n*[Spice] 3\n"
                 "*[Pin] signal_name model_name R_pin L_pin C_pin\n"
                 "*1 VDD POWER\n*POWER VDD 3.3 3.0 3.6\n*2 GND GND\n*GND 0\n",
                 f);
      for (int k = 3; k < pins + 3; ++k)
        std::fprintf(f, "*%d P%d m%d\n*Input n%d 0 0.8 2.0\n", k, k, k % 4, k);
      std::fputs("*[Endpin]\nR1 VDD 0 1k\n.END\n", f);
      std::fclose(f);
    };
    auto owntime = [&](int pins) {
      pinsdeck(pins);
      std::vector<double> own;
      for (int r = 0; r < 3; ++r) {
        cleanjobs(d);
        own.push_back(spawn({tarsel.string(), "pins.deck", "pins.ibs"}, d.string(), "",
                            (d / "log").string())
                          .own_cpu);
      }
      cleanjobs(d);
      return median(own);
    };
    const double quarter = owntime(25000), full = owntime(99997);
    char v[200];
    std::snprintf(v, sizeof v, "%.2f s (25,000 pins %.2f s: %.1f times for 4 times the pins)", full,
                  quarter, quarter > 0 ? full / quarter : 0.0);
    rows.push_back({"7. tarsel's own time, 100,000 pins of four models (median of 3)", v,
                    "< 10 s, linear in pins (about 4 times)"});
    fs::remove_all(d);
  }

  // ---- 8. peak memory for a netlist of one 2 GB line (no newline at all)
  {
    fs::path d = work / "oneline";
    fs::create_directories(d);
    g_path = quiet.string() + ":" + syspath;
    {
      std::FILE* f = std::fopen((d / "line.deck").c_str(), "w");
      std::fputs("*tarsel benchmark\n*LINE\n*one line\n*CMOS\n*[Spice] 3\n"
                 "*[Pin] signal_name model_name R_pin L_pin C_pin\n"
                 "*1 VDD POWER\n*POWER VDD 3.3 3.0 3.6\n*2 GND GND\n*GND 0\n*[Endpin]\n"
                 "R1 VDD 0 1k ",
                 f);
      std::string block(1u << 20, 'x');
      for (int i = 0; i < 2048; ++i) std::fwrite(block.data(), 1, block.size(), f);
      std::fclose(f);
    }
    const run_figures fig =
        spawn({tarsel.string(), "line.deck", "line.ibs"}, d.string(), "", (d / "log").string());
    char v[160];
    std::snprintf(v, sizeof v, "%.1f MB (%.1f s)", fig.maxrss / 1024.0, fig.wall);
    rows.push_back({"8. peak RSS of tarsel, a netlist of one 2 GB line", v, "< 64 MB"});
    fs::remove_all(d);
  }

  // ---- report
  char date[64];
  std::time_t now = std::time(nullptr);
  std::strftime(date, sizeof date, "%Y-%m-%d %H:%M UTC", std::gmtime(&now));
  long cores = sysconf(_SC_NPROCESSORS_ONLN);
  std::string table = "| figure | median of " + std::to_string(runs) + " runs | goal |\n|---|---|---|\n";
  for (auto& r : rows) table += "| " + r.figure + " | " + r.value + " | " + r.goal + " |\n";
  std::printf("%s", table.c_str());
  std::ofstream md(results);
  md << "# tarsel benchmark results\n\nMachine: " << cores << " cores. Date: " << date
     << ".\nWhole-process figures; wall time is the median of " << runs << " runs.\n\n"
     << table;
  std::printf("results written to %s\n", results.string().c_str());
  return 0;
}

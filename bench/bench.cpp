// tarsel_bench: figures of tarsel's own cost.
//
//   1. sequential runs against the simulator alone: tarsel -j 1 against the
//      decks of the same run given to ngspice directly, one after another
//      (no adapter, no shell), for six models of the shared cmos33 cells and
//      for the GF180 pad with IBIS 2.1 waveform tables;
//   2. netlist throughput: a generated 100 MB netlist through a whole run
//      with a simulator that prints nothing (every job aborted), against cat
//      writing the same bytes as many times;
//   3. peak resident set size of tarsel for that netlist and for the small
//      bundled example;
//   4. scaling: run time for 1, 4 and 16 models of one netlist;
//   5. parallel jobs, on the same two decks: -j N for N = 1, 2, 4, 8 and one
//      per core, each against `xargs -P N` running ngspice directly on the
//      run's decks in the run's order (each ngspice held to one thread as
//      tarsel holds it when jobs run side by side), with the speed-up over
//      -j 1, and a check that every run wrote the same IBIS file, decks and
//      messages;
//   6. tarsel's own processor time (its own, not its simulators') for
//      2,000 Input pins of distinct models with a simulator that exits at
//      once: 12,000 decks, each holding the other 1,999 inputs;
//   7. Slurm, on the cluster that SLURM_CONF names (bench/run.sh brings up
//      the tests' one-node cluster; not measured without one): the six
//      cmos33 models (a) and the GF180 pad with IBIS 2.1 and --check (b) at
//      -j 8, locally, in slot steps (--slurm) and a step per job (a srun
//      launcher), each in an allocation taken for the run; beside (a),
//      Slurm's own cost on the same decks: xargs -P 8 running each as a step
//      of one allocation against xargs -P 8 running them here; and (c) a
//      library, one I/O cell under 40 model names, at one job per core,
//      locally and in slot steps.
//   8. tarsel's own time for 100,000 pins (and 25,000, to show it grows
//      with the pins, not their square);
//   9. peak resident set size of tarsel for a netlist of one 2 GB line;
//  10. a configurable pad in one run: the GF180 pad's 8 settings
//      (tests/real/bi_t_5v_settings.deck, 4 drive x 2 slew values) in one
//      run at one job per core, against 8 runs one after another, each of
//      the same deck cut to one setting, at one job per core too.
//
// TARSEL_BENCH_ONLY="1 5 7" measures only the figures named (for a quick
// look, or for an older tarsel that lacks what a figure needs).
//
// Every figure is the median of several runs, each run a whole process
// timed from outside (wall clock and the kernel's rusage of the child).
// The simulator is the spice3 adapter in tools/ beside TARSEL.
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

std::string g_path;     // PATH given to every command
std::string g_threads;  // OMP_THREAD_LIMIT given to every command; "" for none

// Runs argv in dir with stdout/stderr to the named files ("" = /dev/null).
run_figures spawn(const std::vector<std::string>& args, const std::string& dir,
                  const std::string& out = "", const std::string& err = "") {
  std::vector<char*> argv;
  for (auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  // posix_spawnp looks the program up in this process's PATH, and the
  // child inherits it: the PATH of the figure being measured.
  setenv("PATH", g_path.c_str(), 1);
  if (g_threads.empty())
    unsetenv("OMP_THREAD_LIMIT");
  else
    setenv("OMP_THREAD_LIMIT", g_threads.c_str(), 1);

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

// ngspice alone on the decks of dir's jobs.list, n at a time through xargs,
// each held to one thread as tarsel holds it when jobs run side by side:
// `before` in front of xargs (an allocation's salloc) and `launcher` in
// front of each ngspice (a step's srun). The wall time.
double xargsngspice(int n, const fs::path& dir, std::vector<std::string> before = {},
                    const std::string& launcher = "") {
  std::vector<std::string> args = std::move(before);
  args.insert(args.end(), {"xargs", "-P", std::to_string(n), "-n", "1", "-a", "jobs.list", "sh",
                           "-c",
                           "exec " + launcher +
                               "ngspice -b \"$1\" >\"${1%.spi}.out\" 2>\"${1%.spi}.msg\"",
                           "sh"});
  g_threads = "1";
  const double t = spawn(args, dir.string()).wall;
  g_threads = "";
  return t;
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

// The cmos33 deck of figures 1, 5 and 7: six models of the shared cmos33
// cells in one netlist on one 3.3 V supply, A and OE shared by the drivers:
// iobuf33 as I/O, as 3-state, (enable tied high) as Output and (enable tied
// low) as Input, od33, in33. Every deck simulates all six cells.
std::string sixmodels(const fs::path& shared) {
  std::string s =
      "*tarsel benchmark\n*SIX33\n*six buffers of the cmos33 cells\n*CMOS\n*[Spice] 3\n"
      "*[Pin] signal_name model_name R_pin L_pin C_pin\n"
      "*1 VDD POWER\n*POWER VDD 3.3 3.0 3.6\n*2 GND GND\n*GND 0\n"
      "*3 A in_a\n*Input A 0 0.8 2.0\n**NoModel\n*4 OE in_oe\n*Input OE 0 0.8 2.0\n**NoModel\n"
      "*5 PAD1 io33_io\n*I/O PAD1 10e-9 3 4 0 0.8 2.0\n"
      "*6 PAD2 io33_3state\n*3-state PAD2 10e-9 3 4\n"
      "*7 PAD3 io33_out\n*Output PAD3 10e-9 3\n"
      "*8 PAD4 od33\n*Open_drain PAD4 10e-9 3\n"
      "*9 PAD5 in33\n*Input PAD5 0 0.8 2.0\n"
      "*10 PAD6 io33_rx\n*Input PAD6 0 0.8 2.0\n*[Endpin]\n";
  s += ".include " + (shared / "circuits" / "cmos33" / "iobuf33.lib").string() + "\n";
  s += "XIO A OE PAD1 Y1 VDD 0 iobuf33\n"
       "X3S A OE PAD2 Y2 VDD 0 iobuf33\n"
       "XOUT A VDD PAD3 Y3 VDD 0 iobuf33\n"
       "XOD A PAD4 Y4 VDD 0 od33\n"
       "XIN PAD5 Y5 VDD 0 in33\n"
       "XRX A 0 PAD6 Y6 VDD 0 iobuf33\n.END\n";
  return s;
}

// The library deck of figure 7c: the cmos33 iobuf33 cell as I/O under
// `models` model names, one pad each, A and OE shared, with IBIS 2.1
// waveform tables.
std::string librarydeck(const fs::path& shared, int models) {
  std::string s =
      "*tarsel benchmark\n*LIB33\n*a library of cmos33 I/O models\n*CMOS\n*[Spice] 3\n"
      "*[IBIS Ver] 2.1\n"
      "*[Pin] signal_name model_name R_pin L_pin C_pin\n"
      "*1 VDD POWER\n*POWER VDD 3.3 3.0 3.6\n*2 GND GND\n*GND 0\n"
      "*3 A in_a\n*Input A 0 0.8 2.0\n**NoModel\n*4 OE in_oe\n*Input OE 0 0.8 2.0\n**NoModel\n";
  std::string cells;
  for (int k = 0; k < models; ++k) {
    const std::string n = std::to_string(k + 5);
    s += "*" + n + " PAD" + n + " io33_m" + n + "\n*I/O PAD" + n + " 10e-9 3 4 0 0.8 2.0\n";
    cells += "X" + n + " A OE PAD" + n + " Y" + n + " VDD 0 iobuf33\n";
  }
  s += "*[Endpin]\n.include " + (shared / "circuits" / "cmos33" / "iobuf33.lib").string() + "\n";
  return s + cells + ".END\n";
}

// The runnable text of a deck of tests/real (made by its mkdeck.sh, which
// puts the shared netlist in); false when it cannot be made.
bool realdeck(const fs::path& source, const fs::path& shared, const char* deck,
              const fs::path& out, std::string& text) {
  const fs::path made = out.string() + ".base";
  const std::string cmd = "bash '" + (source / "tests" / "real" / "mkdeck.sh").string() + "' '" +
                          (source / "tests" / "real" / deck).string() + "' '" + shared.string() +
                          "' '" + made.string() + "'";
  if (std::system(cmd.c_str()) != 0) return false;
  text = readtext(made);
  fs::remove(made);
  return true;
}

// The GF180 deck of figures 1 and 5: the pad cell bi_t at 5 V as I/O with
// IBIS 2.1 waveform tables, made from the deck the tests use.
bool gf180deck(const fs::path& source, const fs::path& shared, const fs::path& out) {
  std::string text;
  if (!realdeck(source, shared, "bi_t_5v.deck", out, text)) return false;
  std::istringstream in(text);
  std::string deck, line;
  while (std::getline(in, line)) {
    deck += line + "\n";
    if (line.rfind("*[Spice]", 0) == 0) deck += "*[IBIS Ver] 2.1\n";
  }
  writetext(out, deck);
  return true;
}

// The GF180 settings deck of figure 10; with drive and slew >= 0, cut to
// that drive value and that slew value (one setting).
bool settingsdeck(const fs::path& source, const fs::path& shared, const fs::path& out,
                  int drive = -1, int slew = -1) {
  std::string text;
  if (!realdeck(source, shared, "bi_t_5v_settings.deck", out, text)) return false;
  std::istringstream in(text);
  std::string deck, line;
  int d = 0, l = 0;
  while (std::getline(in, line)) {
    if (line.rfind("**Setting_drive ", 0) == 0 && d++ != drive && drive >= 0) continue;
    if (line.rfind("**Setting_slew ", 0) == 0 && l++ != slew && slew >= 0) continue;
    deck += line + "\n";
  }
  writetext(out, deck);
  return d == 4 && l == 2;
}

// The decks a run started, in its order, from its "Starting" messages.
std::vector<std::string> startedjobs(const fs::path& log) {
  static constexpr char kStart[] = ", input file ";
  std::vector<std::string> jobs;
  std::istringstream in(readtext(log));
  std::string line;
  while (std::getline(in, line)) {
    const std::size_t at = line.find(kStart);
    if (line.rfind("tarsel: Starting ", 0) != 0 || at == std::string::npos) continue;
    std::string deck = line.substr(at + sizeof kStart - 1);
    if (!deck.empty() && deck.back() == '.') deck.pop_back();
    jobs.push_back(deck);
  }
  return jobs;
}

// The decks of the run in `from` (its log's order) copied into a fresh
// folder `to`, with jobs.list naming them in that order for xargs; the list.
std::vector<std::string> directdecks(const fs::path& from, const fs::path& to) {
  const std::vector<std::string> jobs = startedjobs(from / "log");
  fs::remove_all(to);
  fs::create_directories(to);
  std::string list;
  for (auto& j : jobs) {
    fs::copy_file(from / j, to / j);
    list += j + "\n";
  }
  writetext(to / "jobs.list", list);
  return jobs;
}

// What a run leaves that must not depend on -j or on where the jobs ran:
// every file tarsel wrote (the IBIS file, or the incomplete one it set
// aside, the check's reports, every deck), by name, without the IBIS
// file's [Date] line, and the messages without the elapsed time of the
// summary and without the line that says the cluster kept the run waiting
// for its allocation (the cluster's doing: a run just before may still be
// giving its CPUs back). The simulators' own .out and .msg files are left
// out: they may carry their times.
std::string runoutputs(const fs::path& dir, const std::string& deck) {
  static constexpr char kWaiting[] = "tarsel: waiting for a Slurm allocation ";
  std::string all, line;
  std::istringstream log(readtext(dir / "log"));
  while (std::getline(log, line)) {
    if (line.rfind(kWaiting, 0) == 0) continue;
    all += line.rfind("tarsel: Summary: ", 0) == 0 ? line.substr(0, line.rfind(", ")) + "\n"
                                                    : line + "\n";
  }
  std::vector<fs::path> files;
  for (auto& e : fs::directory_iterator(dir)) {
    const std::string name = e.path().filename().string();
    const auto ext = e.path().extension();
    if (e.is_regular_file() && name != deck && name != "log" && name != "tarsel.lock" &&
        ext != ".out" && ext != ".msg")
      files.push_back(e.path());
  }
  std::sort(files.begin(), files.end());
  for (auto& f : files) {
    all += "== " + f.filename().string() + "\n";
    std::istringstream in(readtext(f));
    while (std::getline(in, line))
      if (line.rfind("[Date]", 0) != 0) all += line + "\n";
  }
  return all;
}

// Before a run whose outputs are compared: every file of the folder but
// the deck, so that no run finds the one before's IBIS file (an incomplete
// run sets its own aside beside an older one, and says so).
void cleanrun(const fs::path& dir, const std::string& deck) {
  for (auto& e : fs::directory_iterator(dir))
    if (e.is_regular_file() && e.path().filename() != deck) fs::remove(e.path());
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
  // The figures that name no -j time one job after another, as they always
  // have (tarsel's default is one job per core).
  setenv("TARSEL_JOBS", "1", 1);
  const char* envpath = std::getenv("PATH");
  std::string syspath = envpath ? envpath : "/usr/bin:/bin";
  std::vector<row> rows;

  // TARSEL_BENCH_ONLY: the figures to measure, all when unset.
  const char* only = std::getenv("TARSEL_BENCH_ONLY");
  auto want = [&](int figure) {
    if (!only) return true;
    std::istringstream in(only);
    int f;
    while (in >> f)
      if (f == figure) return true;
    return false;
  };
  const fs::path adapter = tarsel.parent_path() / "tools";
  const long cores = sysconf(_SC_NPROCESSORS_ONLN);

  // ---- 1 and 5. sequential and parallel runs of two real decks through
  // ngspice, against ngspice run directly on the same decks
  std::vector<row> parallel_rows;
  if (want(1) || want(5)) {
    struct real_deck {
      const char* label;  // for the figures
      std::string name;   // the deck's file name and folder
      int heavy;          // runs of each figure
    };
    std::vector<real_deck> real = {{"six cmos33 models", "six", 5}};
    fs::create_directories(work / "six");
    writetext(work / "six" / "six.deck", sixmodels(shared));
    fs::create_directories(work / "gf180");
    if (gf180deck(source, shared, work / "gf180" / "gf180.deck"))
      real.push_back({"GF180 pad, IBIS 2.1", "gf180", 3});
    else
      std::fprintf(stderr, "tarsel_bench: no GF180 deck: its figures are left out\n");
    std::vector<int> widths;
    for (long n : {2L, 4L, 8L, cores})
      if (n <= cores && (widths.empty() || widths.back() < n)) widths.push_back(static_cast<int>(n));

    for (const real_deck& rd : real) {
      const fs::path d = work / rd.name;
      const fs::path direct = d / "direct";  // the run's decks, for ngspice alone
      const std::string deck = rd.name + ".deck", ibis = rd.name + ".ibs";
      g_path = adapter.string() + ":" + syspath;
      g_threads = "";
      auto run_j = [&](int n, const std::vector<std::string>& more = {}) {
        cleanrun(d, deck);
        std::vector<std::string> args = {tarsel.string(), "-j", std::to_string(n)};
        args.insert(args.end(), more.begin(), more.end());
        args.insert(args.end(), {deck, ibis});
        return spawn(args, d.string(), "", (d / "log").string()).wall;
      };
      run_j(1);  // warm-up, and the decks, outputs and messages every run must match
      const std::string expected = runoutputs(d, deck);
      const std::vector<std::string> jobs = directdecks(d, direct);
      auto run_direct = [&] {  // ngspice alone, one deck after another
        g_threads = "";
        double t = 0;
        for (auto& j : jobs) {
          const std::string stem = j.substr(0, j.size() - 4);
          t += spawn({"ngspice", "-b", j}, direct.string(), (direct / (stem + ".out")).string(),
                     (direct / (stem + ".msg")).string())
                   .wall;
        }
        return t;
      };
      auto run_xargs = [&](int n) { return xargsngspice(n, direct); };
      bool same = true;
      auto run_checked = [&](int n, const std::vector<std::string>& more = {}) {
        const double t = run_j(n, more);
        if (runoutputs(d, deck) != expected) same = false;
        return t;
      };

      // Figure 1: -j 1 against ngspice alone, in pairs.
      std::vector<double> t_one, t_direct, ratio;
      pairs(rd.heavy, [&] { return run_checked(1); }, run_direct, t_one, t_direct);
      for (std::size_t r = 0; r < t_one.size(); ++r) ratio.push_back(t_one[r] / t_direct[r]);
      char v[600];
      std::snprintf(v, sizeof v, "%.3f (tarsel %.2f s, ngspice %.2f s)", median(ratio),
                    median(t_one), median(t_direct));
      rows.push_back({"1. sequential: tarsel -j 1 / ngspice directly, one deck after another, " +
                          std::string(rd.label) + ", " + std::to_string(jobs.size()) +
                          " jobs (median of " + std::to_string(rd.heavy) + ")",
                      v, "<= 1.03"});
      if (!want(5)) continue;

      // Figure 5: -j N against xargs -P N, each pair in turn.
      const double one = median(t_one);
      std::string per;
      for (int n : widths) {
        std::vector<double> t_n, t_x, r_n;
        pairs(rd.heavy, [&] { return run_checked(n); }, [&] { return run_xargs(n); }, t_n, t_x);
        for (std::size_t r = 0; r < t_n.size(); ++r) r_n.push_back(t_n[r] / t_x[r]);
        std::snprintf(v, sizeof v, "%s-j %d: %.3f (%.2f s / %.2f s, %.2f x -j 1)",
                      per.empty() ? "" : "; ", n, median(r_n), median(t_n), median(t_x),
                      one / median(t_n));
        per += v;
      }
      std::snprintf(v, sizeof v, "; -j 1 %.2f s; outputs %s", one, same ? "identical" : "DIFFER");
      per += v;
      parallel_rows.push_back(
          {"5. parallel: tarsel -j N / xargs -P N ngspice directly (speed-up of -j N over -j 1), " +
               std::string(rd.label) + " (median of " + std::to_string(rd.heavy) + ")",
           per,
           rd.name == "gf180" ? "<= 1.05 for every N; one per core >= 6 x -j 1"
                              : "<= 1.05 for every N; outputs identical"});
      cleanjobs(d);
    }
  }

  // ---- 2 and 3. netlist throughput and memory, simulator that prints nothing
  fs::path quiet = work / "quietbin";
  fs::create_directories(quiet);
  writetext(quiet / "spice3", "#!/bin/sh\n# prints nothing: every job aborted\nexit 0\n");
  fs::permissions(quiet / "spice3", fs::perms::owner_all | fs::perms::group_read |
                                        fs::perms::group_exec | fs::perms::others_read |
                                        fs::perms::others_exec);
  g_path = quiet.string() + ":" + syspath;
  if (want(2) || want(3)) {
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
  if (want(3)) {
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
  if (want(4)) {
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

  rows.insert(rows.end(), parallel_rows.begin(), parallel_rows.end());

  // ---- 6. 2,000 distinct models, a simulator that exits at once
  if (want(6)) {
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

  // ---- 7. Slurm: slot steps and a step per job against local runs
  if (want(7)) {
    const bool cluster = std::getenv("SLURM_CONF") != nullptr &&
                         std::system("command -v srun >/dev/null 2>&1") == 0;
    if (!cluster) {
      rows.push_back({"7. Slurm / local, six cmos33 models, GF180 pad, a library",
                      "not measured: no cluster", "<= 1.5, <= 1.1; slots / step per job <= 0.6"});
    } else {
      g_path = adapter.string() + ":" + syspath;
      g_threads = "";
      const std::vector<std::string> slots = {"--slurm"};
      const std::vector<std::string> per_job = {"--launcher", "srun -n1 --exact --quiet"};
      // A deck's folder, its runs' outputs checked against its local run.
      struct subject {
        fs::path dir;
        std::string deck, ibis;
        std::vector<std::string> common;  // options of every run of it
        std::string expected;
        bool same = true;
        std::size_t jobs = 0;
      };
      auto runit = [&](subject& sj, const std::vector<std::string>& how) {
        cleanrun(sj.dir, sj.deck);
        std::vector<std::string> args = {tarsel.string()};
        args.insert(args.end(), sj.common.begin(), sj.common.end());
        args.insert(args.end(), how.begin(), how.end());
        args.insert(args.end(), {sj.deck, sj.ibis});
        const double t = spawn(args, sj.dir.string(), "", (sj.dir / "log").string()).wall;
        const std::string got = runoutputs(sj.dir, sj.deck);
        if (sj.expected.empty()) {
          sj.expected = got;
          sj.jobs = startedjobs(sj.dir / "log").size();
        } else if (got != sj.expected && sj.same) {
          sj.same = false;
          // The first run that differs, kept beside the reference for a look.
          writetext(sj.dir.parent_path() / (sj.dir.filename().string() + ".expected"), sj.expected);
          writetext(sj.dir.parent_path() / (sj.dir.filename().string() + ".differs"), got);
        }
        return t;
      };
      // The runs of each way in turn, each round starting with the next way.
      auto rounds = [&](int n, subject& sj, const std::vector<std::vector<std::string>>& ways) {
        std::vector<std::vector<double>> t(ways.size());
        for (auto& w : ways) runit(sj, w);  // warm-up; the first is the reference
        for (int r = 0; r < n; ++r)
          for (std::size_t k = 0; k < ways.size(); ++k) {
            const std::size_t w = (k + static_cast<std::size_t>(r)) % ways.size();
            t[w].push_back(runit(sj, ways[w]));
          }
        return t;
      };
      auto ratios = [](const std::vector<double>& a, const std::vector<double>& b) {
        std::vector<double> r;
        for (std::size_t i = 0; i < a.size() && i < b.size(); ++i) r.push_back(a[i] / b[i]);
        return median(r);
      };

      // 7a. the six cmos33 models at -j 8: local, slots, a step per job.
      subject six{work / "six", "six.deck", "six.ibs", {"-j", "8"}, "", true, 0};
      if (!fs::exists(six.dir / "six.deck")) {
        fs::create_directories(six.dir);
        writetext(six.dir / "six.deck", sixmodels(shared));
      }
      auto t6 = rounds(5, six, {{}, slots, per_job});
      // Slurm's own cost on the same decks, without tarsel: xargs -P 8
      // running each as a step of one allocation, against xargs -P 8
      // running them here; one ngspice thread each, as tarsel holds them.
      const fs::path direct = six.dir / "direct";
      runit(six, {});
      directdecks(six.dir, direct);
      auto run_xargs = [&](bool slurm) {
        return slurm ? xargsngspice(8, direct, {"salloc", "-n", "8", "-c", "1", "--quiet", "--"},
                                    "srun -n1 --exact --quiet ")
                     : xargsngspice(8, direct);
      };
      std::vector<double> x_slurm, x_local;
      pairs(5, [&] { return run_xargs(true); }, [&] { return run_xargs(false); }, x_slurm,
            x_local);
      fs::remove_all(direct);
      char v[700];
      std::snprintf(v, sizeof v,
                    "slots / local %.2f (%.2f s / %.2f s); slots / step per job %.2f (step per job "
                    "%.2f s, %.2f x local); outputs %s. Without tarsel, xargs -P 8 steps / xargs -P "
                    "8 here: %.2f (%.2f s / %.2f s)",
                    ratios(t6[1], t6[0]), median(t6[1]), median(t6[0]), ratios(t6[1], t6[2]),
                    median(t6[2]), ratios(t6[2], t6[0]), six.same ? "identical" : "DIFFER",
                    ratios(x_slurm, x_local), median(x_slurm), median(x_local));
      rows.push_back({"7a. Slurm -j 8 (one-node cluster): slot steps (--slurm), a step per job "
                      "(--launcher 'srun -n1 --exact --quiet') and local, six cmos33 models, " +
                          std::to_string(six.jobs) + " jobs (median of 5)",
                      v, "slots / local <= 1.5; slots / step per job <= 0.6; outputs identical"});
      cleanjobs(six.dir);

      // 7b. the GF180 pad, IBIS 2.1, with --check, at -j 8.
      subject pad{work / "gf180", "gf180.deck", "gf180.ibs", {"-j", "8", "--check"}, "", true, 0};
      fs::create_directories(pad.dir);
      if (fs::exists(pad.dir / "gf180.deck") ||
          gf180deck(source, shared, pad.dir / "gf180.deck")) {
        auto tp = rounds(3, pad, {{}, slots, per_job});
        std::snprintf(v, sizeof v,
                      "slots / local %.2f (%.2f s / %.2f s); slots / step per job %.2f (step per "
                      "job %.2f s); outputs %s",
                      ratios(tp[1], tp[0]), median(tp[1]), median(tp[0]), ratios(tp[1], tp[2]),
                      median(tp[2]), pad.same ? "identical" : "DIFFER");
        rows.push_back({"7b. Slurm -j 8: slot steps, a step per job and local, GF180 pad, IBIS "
                        "2.1, --check, " + std::to_string(pad.jobs) + " jobs (median of 3)",
                        v, "slots / local <= 1.1; outputs identical"});
        cleanjobs(pad.dir);
      }

      // 7c. a library: one cmos33 I/O cell under 40 model names, at one job
      // per core, locally and in slot steps (an allocation of as many CPUs).
      subject lib{work / "library", "lib.deck", "lib.ibs", {"-j", "0"}, "", true, 0};
      fs::create_directories(lib.dir);
      writetext(lib.dir / "lib.deck", librarydeck(shared, 40));
      auto tl = rounds(3, lib, {{}, slots});
      std::snprintf(v, sizeof v, "slots / local %.2f (%.2f s / %.2f s); outputs %s",
                    ratios(tl[1], tl[0]), median(tl[1]), median(tl[0]),
                    lib.same ? "identical" : "DIFFER");
      rows.push_back({"7c. Slurm at one job per core (" + std::to_string(cores) +
                          "): slot steps and local, a library of 40 models of one cmos33 I/O "
                          "cell, " + std::to_string(lib.jobs) + " jobs (median of 3)",
                      v, "outputs identical"});
      fs::remove_all(lib.dir);
    }
  }

  // ---- 8. tarsel's own time for 25,000 and 100,000 pins of four models
  // (each model's decks carry a card for every other input), a simulator
  // that exits at once: the pin list's and the netlist check's lookups.
  if (want(8)) {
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
    rows.push_back({"8. tarsel's own time, 100,000 pins of four models (median of 3)", v,
                    "< 10 s, linear in pins (about 4 times)"});
    fs::remove_all(d);
  }

  // ---- 9. peak memory for a netlist of one 2 GB line (no newline at all)
  if (want(9)) {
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
    rows.push_back({"9. peak RSS of tarsel, a netlist of one 2 GB line", v, "< 64 MB"});
    fs::remove_all(d);
  }

  // ---- 10. the GF180 pad's 8 settings in one run against 8 runs of one
  if (want(10)) {
    const fs::path d = work / "settings";
    fs::create_directories(d);
    bool made = settingsdeck(source, shared, d / "all.deck");
    std::vector<std::string> singles;
    for (int k = 0; k < 8 && made; ++k) {
      singles.push_back("one" + std::to_string(k + 1));
      made = settingsdeck(source, shared, d / (singles.back() + ".deck"), k / 2, k % 2);
    }
    if (!made) {
      std::fprintf(stderr, "tarsel_bench: no GF180 settings deck: figure 10 is left out\n");
    } else {
      g_path = adapter.string() + ":" + syspath;
      g_threads = "";
      auto run = [&](const std::string& name) {
        cleanjobs(d);
        return spawn({tarsel.string(), "-j", "0", name + ".deck", name + ".ibs"}, d.string(), "",
                     (d / (name + ".log")).string())
            .wall;
      };
      auto one_run = [&] { return run("all"); };
      auto eight_runs = [&] {
        double t = 0;
        for (const std::string& name : singles) t += run(name);
        return t;
      };
      constexpr int kRuns = 3;
      std::vector<double> t_one, t_eight, ratio;
      pairs(kRuns, one_run, eight_runs, t_one, t_eight);
      for (std::size_t r = 0; r < t_one.size(); ++r) ratio.push_back(t_eight[r] / t_one[r]);
      // The one run must build what the eight do: 8 models, none aborted.
      const std::string log = readtext(d / "all.log");
      const bool whole = log.find("8 models written") != std::string::npos &&
                         log.find(" 0 jobs aborted") != std::string::npos;
      char v[300];
      std::snprintf(v, sizeof v, "%.2f x (one run %.1f s, 8 runs %.1f s, -j 0 on %ld cores)%s",
                    median(ratio), median(t_one), median(t_eight), cores,
                    whole ? "" : "; the one run did NOT write 8 whole models");
      rows.push_back({"10. GF180 pad, 8 settings (4 drive x 2 slew): 8 runs of one setting / one "
                      "run of all 8, each at one job per core (median of " +
                          std::to_string(kRuns) + ")",
                      v, "> 1 (the whole cell spread over the cores at once)"});
      fs::remove_all(d);
    }
  }

  // ---- report
  char date[64];
  std::time_t now = std::time(nullptr);
  std::strftime(date, sizeof date, "%Y-%m-%d %H:%M UTC", std::gmtime(&now));
  std::string table = "| figure | median of " + std::to_string(runs) + " runs | goal |\n|---|---|---|\n";
  for (auto& r : rows) table += "| " + r.figure + " | " + r.value + " | " + r.goal + " |\n";
  std::printf("%s", table.c_str());
  std::ofstream md(results);
  md << "# tarsel benchmark results\n\nMachine: " << cores << " cores. Date: " << date
     << ".\nWhole-process figures; wall time is the median of " << runs
     << " runs unless a figure says otherwise.\n\n"
     << table
     << "\nThe baselines of figures 1 and 5 run ngspice itself on the decks of a tarsel run, "
        "in that run's order, with each job's .out and .msg redirections: one after another "
        "(figure 1, ngspice's own thread count, as tarsel -j 1 leaves it), or through "
        "`xargs -P N` (figure 5, with OMP_THREAD_LIMIT=1, the one thread per simulator that "
        "tarsel sets when jobs run side by side). tarsel runs ngspice through the spice3 "
        "adapter built with it. A ratio of pairs is taken run by run, the two taking turns "
        "at going first.\n";
  std::printf("results written to %s\n", results.string().c_str());
  return 0;
}

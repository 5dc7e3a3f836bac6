// The command line and the environment: see options.h.
//
// Every option is also an environment variable, so a site can set its
// defaults once (TARSEL_JOBS=0 in a login script, TARSEL_SLURM_ARGS on a
// cluster); an option on the command line wins. A bad value, from either
// place, is refused with the usage text and exit status -1.
#include "run/options.h"

#include <getopt.h>
#include <sys/resource.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "base/settings.h"

namespace tarsel {

const char kVersionLine[] = "tarsel: Version 1.0 Dunmere\n";

namespace {

// The one-line usage of a wrong number of file names, as it always was.
constexpr char kUsage[] = "Usage:   tarsel input_filename [output_filename]\n";
constexpr char kHelp[] =
    "Usage:   tarsel [options] input_filename [output_filename]\n"
    "Converts a transistor-level SPICE deck of an IC's buffers into an IBIS\n"
    "model file (standard output when no output file is named).\n"
    "\n"
    "Options (each also read from the environment variable shown):\n"
    "  -j, --jobs N             run up to N simulator jobs at once; 0 means one\n"
    "                           per online core (TARSEL_JOBS; default 0); 1 runs\n"
    "                           one job after another\n"
    "      --launcher 'CMD ARGS'\n"
    "                           put these words before every simulator command,\n"
    "                           e.g. 'srun -n1 --exact --quiet': each job a Slurm\n"
    "                           step of its own (TARSEL_LAUNCHER)\n"
    "      --slurm              run the jobs in Slurm job steps, one long-lived\n"
    "                           step per slot fed job after job, in one\n"
    "                           allocation: the one tarsel runs in, or one of -j\n"
    "                           tasks taken for the run (TARSEL_SLURM=1; the\n"
    "                           allocation also with a launcher that is srun)\n"
    "      --slurm-args 'ARGS'  words added to salloc's when tarsel takes the\n"
    "                           allocation, e.g. '-p short -t 30'\n"
    "                           (TARSEL_SLURM_ARGS)\n"
    "      --job-timeout SECONDS\n"
    "                           end a simulator job still running after SECONDS\n"
    "                           and count it failed (TARSEL_JOB_TIMEOUT; default\n"
    "                           no limit)\n"
    "      --check[=all]        after the IBIS file, re-simulate each driving\n"
    "                           model's IBIS data beside its transistor circuit\n"
    "                           on three check loads, at the typical corner (all\n"
    "                           three with =all); writes NAME.check.html and\n"
    "                           NAME.check.csv (TARSEL_CHECK=1 or all)\n"
    "      --check-limit PCT    with the check: exit 1 when a model's worst error\n"
    "                           exceeds PCT percent (TARSEL_CHECK_LIMIT)\n"
    "      --rules=warn         an IBIS rule's error-grade finding only warns: the\n"
    "                           file is written as complete, exit status 0\n"
    "                           (TARSEL_RULES=warn; default --rules=error)\n"
    "  -v, --verbose            on a terminal, print a line as each simulator job\n"
    "                           starts (else the status line names the job)\n"
    "  -h, --help               show this text and exit\n"
    "  -V, --version            show the version and exit\n"
    "  --                       end of the options\n";
constexpr char kBadValueFmt[] = "tarsel: (readoptions) %s %s: %s\n";
constexpr char kSeeHelp[] = "tarsel: 'tarsel --help' lists the options.\n";
constexpr char kBadOptionFmt[] = "tarsel: (readoptions) unknown option, or one without its value: %s\n";

enum : int { kLauncher = 1000, kJobTimeout, kCheck, kCheckLimit, kSlurm, kSlurmArgs, kRules };

constexpr option kLongOptions[] = {
    {"jobs", required_argument, nullptr, 'j'},
    {"launcher", required_argument, nullptr, kLauncher},
    {"job-timeout", required_argument, nullptr, kJobTimeout},
    {"check", optional_argument, nullptr, kCheck},
    {"check-limit", required_argument, nullptr, kCheckLimit},
    {"rules", required_argument, nullptr, kRules},
    {"verbose", no_argument, nullptr, 'v'},
    {"slurm", no_argument, nullptr, kSlurm},
    {"slurm-args", required_argument, nullptr, kSlurmArgs},
    {"help", no_argument, nullptr, 'h'},
    {"version", no_argument, nullptr, 'V'},
    {nullptr, 0, nullptr, 0},
};

// Reports a bad value (`what` names the option or the variable) with the
// usage text.
bool badvalue(const char* what, const char* value, const char* why) {
  std::fprintf(stderr, kBadValueFmt, what, value, why);
  std::fputs(kUsage, stderr);
  std::fputs(kSeeHelp, stderr);
  return false;
}

// -j: a whole number, 0 or more; 0 means the number of online cores.
bool setjobs(const char* what, const char* text) {
  char* end = nullptr;
  errno = 0;
  const long n = std::strtol(text, &end, 10);
  if (end == text || *end != '\0' || errno != 0 || n < 0 || n > INT_MAX)
    return badvalue(what, text, "needs a whole number of jobs, 0 or more");
  settings.jobs_per_core = n == 0;
  if (n == 0) {
    const long cores = sysconf(_SC_NPROCESSORS_ONLN);
    settings.jobs = cores > 0 ? static_cast<int>(cores) : 1;
  } else {
    settings.jobs = static_cast<int>(n);
  }
  return true;
}

// Words split on blanks and tabs, no shell.
std::vector<std::string> words(const char* text) {
  std::vector<std::string> w;
  const std::string s = text;
  std::size_t at = 0;
  while ((at = s.find_first_not_of(" \t", at)) != std::string::npos) {
    const std::size_t end = s.find_first_of(" \t", at);
    w.push_back(s.substr(at, end == std::string::npos ? end : end - at));
    at = end;
  }
  return w;
}

// --launcher: at least one word.
bool setlauncher(const char* what, const char* text) {
  settings.launcher = words(text);
  if (settings.launcher.empty()) return badvalue(what, "''", "needs a command");
  return true;
}

// --slurm-args: any words, none included.
bool setslurmargs(const char*, const char* text) {
  settings.slurm_args = words(text);
  return true;
}

// TARSEL_SLURM: 1 turns the allocation on, 0 leaves it off.
bool setslurm(const char* what, const char* text) {
  if (std::strcmp(text, "1") != 0 && std::strcmp(text, "0") != 0)
    return badvalue(what, text, "needs 1 (on) or 0 (off)");
  settings.slurm = text[0] == '1';
  return true;
}

// The longest job time limit taken, in seconds (about 31 years).
constexpr double kMaxJobTimeout = 1e9;

// --job-timeout: a number of seconds above 0, up to kMaxJobTimeout (the
// monotonic clock counts nanoseconds in 64 bits, about 292 years from its
// start; a limit must fit beside the clock's reading).
bool settimeout(const char* what, const char* text) {
  char* end = nullptr;
  errno = 0;
  const double t = std::strtod(text, &end);
  if (end == text || *end != '\0' || errno != 0 || !std::isfinite(t) || t <= 0)
    return badvalue(what, text, "needs a number of seconds above 0");
  if (t > kMaxJobTimeout)
    return badvalue(what, text,
                    "is beyond the longest limit taken, 1e9 s (about 31 years); leave it out "
                    "for no limit");
  settings.job_timeout = t;
  return true;
}

// --check (no value: the typical corner), --check=all; TARSEL_CHECK=1,
// all or 0 (off).
bool setcheck(const char* what, const char* text) {
  if (!text || std::strcmp(text, "1") == 0 || std::strcmp(text, "typ") == 0)
    settings.check = check_mode::typ;
  else if (std::strcmp(text, "all") == 0)
    settings.check = check_mode::all;
  else if (std::strcmp(text, "0") == 0)
    settings.check = check_mode::off;
  else
    return badvalue(what, text, "is typ (1), all or 0");
  return true;
}

// --check-limit: a percentage, 0 or more.
bool setchecklimit(const char* what, const char* text) {
  char* end = nullptr;
  errno = 0;
  const double pct = std::strtod(text, &end);
  if (end == text || *end != '\0' || errno != 0 || !std::isfinite(pct) || pct < 0)
    return badvalue(what, text, "needs a percentage, 0 or more");
  settings.check_limit = pct;
  return true;
}

// --rules=error (the default: an error-grade finding of the IBIS rules
// makes the file incomplete, exit status 1) or --rules=warn (it is told
// only).
bool setrules(const char* what, const char* text) {
  if (std::strcmp(text, "error") == 0) settings.rules_warn = false;
  else if (std::strcmp(text, "warn") == 0) settings.rules_warn = true;
  else return badvalue(what, text, "is error or warn");
  return true;
}

// Each simulator running in the background holds three of tarsel's file
// descriptors (the unnamed copies of its standard output and error, and
// the descriptor that tells when it exits); the run itself needs a few
// dozen more (the deck, the output, the lock, tarsel.tmp, the deck being
// written, a reader's file). -j is lowered, with one message, to what the
// descriptor limit allows, once that limit is raised as far as it goes.
void fitjobs() {
  static constexpr char kLoweredFmt[] =
      "tarsel: warning: -j %d lowered to %d: each simulator running at once needs %d file "
      "descriptors and the limit of this process is %llu (ulimit -n).\n";
  constexpr int kPerJob = 3;
  constexpr rlim_t kOwn = 32;
  rlimit lim{};
  if (getrlimit(RLIMIT_NOFILE, &lim) != 0) return;
  if (lim.rlim_cur < lim.rlim_max) {
    rlimit raised = lim;
    raised.rlim_cur = lim.rlim_max;
    if (setrlimit(RLIMIT_NOFILE, &raised) == 0) lim = raised;
  }
  if (lim.rlim_cur == RLIM_INFINITY) return;
  // Room for one job at least: a single job never lowers -j.
  const rlim_t room = lim.rlim_cur > kOwn + kPerJob ? (lim.rlim_cur - kOwn) / kPerJob : 1;
  if (static_cast<rlim_t>(settings.jobs) <= room) return;
  const int fit = static_cast<int>(room);
  std::fprintf(stderr, kLoweredFmt, settings.jobs, fit, kPerJob,
               static_cast<unsigned long long>(lim.rlim_cur));
  settings.jobs = fit;
}

// The environment's defaults, before the options that override them.
bool readenvironment() {
  static constexpr struct {
    const char* name;
    bool (*set)(const char*, const char*);
  } kVariables[] = {
      {"TARSEL_JOBS", setjobs},
      {"TARSEL_LAUNCHER", setlauncher},
      {"TARSEL_JOB_TIMEOUT", settimeout},
      {"TARSEL_CHECK", setcheck},
      {"TARSEL_CHECK_LIMIT", setchecklimit},
      {"TARSEL_RULES", setrules},
      {"TARSEL_SLURM", setslurm},
      {"TARSEL_SLURM_ARGS", setslurmargs},
  };
  for (const auto& v : kVariables) {
    const char* value = std::getenv(v.name);
    if (value && !v.set(v.name, value)) return false;
  }
  return true;
}

}  // namespace

options_result readoptions(int argc, char** argv, command_line& files) {
  // One job per core unless TARSEL_JOBS or -j says otherwise: the IBIS
  // file, the decks and the messages are the same at every -j.
  setjobs("-j", "0");
  if (!readenvironment()) return options_result::error;
  optind = 0;  // a fresh scan, also for a second run in one process
  opterr = 0;  // the messages are tarsel's own
  const char* limit = nullptr;  // --check-limit's value, when given on the command line
  int c;
  while ((c = getopt_long(argc, argv, "+j:vhV", kLongOptions, nullptr)) != -1) {
    bool ok = true;
    // "--check all", the mode as a word of its own, as --check=all
    if (c == kCheck && !optarg && optind < argc &&
        (std::strcmp(argv[optind], "all") == 0 || std::strcmp(argv[optind], "typ") == 0))
      optarg = argv[optind++];
    switch (c) {
      case 'j': ok = setjobs("-j", optarg); break;
      case kLauncher: ok = setlauncher("--launcher", optarg); break;
      case kJobTimeout: ok = settimeout("--job-timeout", optarg); break;
      case kCheck: ok = setcheck("--check", optarg); break;
      case kCheckLimit:
        ok = setchecklimit("--check-limit", optarg);
        limit = optarg;
        break;
      case kRules: ok = setrules("--rules", optarg); break;
      case 'v': settings.verbose = true; break;
      case kSlurm: settings.slurm = true; break;
      case kSlurmArgs: ok = setslurmargs("--slurm-args", optarg); break;
      case 'h': std::fputs(kHelp, stdout); return options_result::done;
      case 'V': std::fputs(kVersionLine, stdout); return options_result::done;
      default:
        std::fprintf(stderr, kBadOptionFmt, argv[optind - 1]);
        std::fputs(kUsage, stderr);
        std::fputs(kSeeHelp, stderr);
        return options_result::error;
    }
    if (!ok) return options_result::error;
  }
  // A limit asked for on the command line with the check off would pass
  // every run unchecked (TARSEL_CHECK_LIMIT alone is a site's default for
  // when the check is on).
  if (limit && settings.check == check_mode::off) {
    badvalue("--check-limit", limit, "needs --check: the limit is on the check's figures");
    return options_result::error;
  }
  const int names = argc - optind;
  if (names < 1 || names > 2) {
    std::fputs(kUsage, stderr);
    return options_result::error;
  }
  files.input = argv[optind];
  files.output = names == 2 ? argv[optind + 1] : nullptr;
  fitjobs();
  return options_result::run;
}

}  // namespace tarsel

// The run driver: see run.h. One straight sequence: the command line, the
// input deck and the run's outputs (run_files.cpp: checked, written under
// temporary names), the deck header and IBIS file header, the pin list and
// pin table, the simulator program looked up, the lock on the working
// directory, the netlist copy into tarsel.tmp, where the jobs run
// (job_host.cpp), the models, [End], the check, and the outputs (the IBIS
// file, the reports) renamed into place together. However the run ends,
// nothing of it is left running or half-written (run_end).
#include "run/run.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstdio>
#include <cstring>

#include "base/newfile.h"
#include "base/settings.h"
#include "base/text.h"
#include "self_check/check_run.h"
#include "self_check/ibis_reader.h"
#include "self_check/settings_order.h"
#include "netlist_checks/netlist_checks.h"
#include "deck/corners.h"
#include "deck/deck_header.h"
#include "deck/ibis_header.h"
#include "deck/netlist.h"
#include "exec/job_state.h"
#include "exec/progress.h"
#include "exec/scheduler.h"
#include "exec/simulator.h"
#include "ibis/model.h"
#include "pins/pin_entry.h"
#include "pins/pin_list.h"
#include "pins/pin_queries.h"
#include "pins/pin_settings.h"
#include "plan/deck_state.h"
#include "results/model_state.h"
#include "run/interrupt.h"
#include "run/job_host.h"
#include "run/options.h"
#include "run/run_files.h"
#include "rules/ibis_rules.h"

namespace tarsel {

namespace {

constexpr char kTechnology[] = "tarsel: Error: technology must be CMOS or BIPOLAR. Exiting.\n";
constexpr char kNoTemp[] = "tarsel: unable to open temporary storage file tarsel.tmp. aborting.\n";
constexpr char kTempWrite[] =
    "tarsel: unable to write temporary storage file tarsel.tmp. aborting.\n";
constexpr char kTempReadFmt[] = "tarsel: (savenetlist) error reading the input deck: %s\n";

// A large stream buffer on tarsel.tmp keeps the netlist copy to a few
// hundred system calls.
char tmpbuf[1 << 18];

// The netlist after "[Endpin]" into tarsel.tmp, which every deck copies;
// closes the input. False (after the message) when tarsel.tmp cannot be
// made whole.
bool savenetlist() {
  const int fd = createfile(kTempFile, "savenetlist", O_RDWR);
  FILE* tmp = fd >= 0 ? fdopen(fd, "w") : nullptr;
  if (!tmp) {
    if (fd >= 0) close(fd);
    std::fputs(kNoTemp, stderr);
    return false;
  }
  std::setvbuf(tmp, tmpbuf, _IOFBF, sizeof tmpbuf);
  const copy_result copied = copynetlisttotemp(runfiles.in, tmp);
  const int err = errno;
  std::fclose(runfiles.in);
  runfiles.in = nullptr;
  bool failed = std::ferror(tmp) != 0 || std::fflush(tmp) != 0;
  if (!failed && copied == copy_result::copied) keepnetlist(fileno(tmp), firstnetlistoffset());
  if (std::fclose(tmp) != 0) failed = true;
  if (copied == copy_result::read_failed) {
    std::fprintf(stderr, kTempReadFmt, std::strerror(err != 0 ? err : EIO));
    return false;
  }
  if (failed || copied != copy_result::copied) {
    std::fputs(kTempWrite, stderr);
    return false;
  }
  return true;
}

// [File name] shows the output file's own name (the part after the last
// '/'); IBIS wants it in lower case, ending in .ibs.
void checkoutputname(const char* out_name) {
  static constexpr char kNoFileName[] =
      "tarsel: warning: [File name] will be stdout, which is not the name of an IBIS file; "
      "name the output file (lower case, ending in .ibs) on the command line.\n";
  static constexpr char kBadNameFmt[] =
      "tarsel: warning: [File name] will be %s, which IBIS does not accept: an IBIS file "
      "name is lower case, ends in .ibs and names no directory.\n";
  if (!out_name) {
    std::fputs(kNoFileName, stderr);
    return;
  }
  const char* slash = std::strrchr(out_name, '/');
  const char* file = slash ? slash + 1 : out_name;
  const std::size_t n = std::strlen(file);
  bool ok = n > 4 && std::strcmp(file + n - 4, ".ibs") == 0;
  for (const char* c = file; *c; ++c)
    if (*c >= 'A' && *c <= 'Z') ok = false;
  if (!ok) std::fprintf(stderr, kBadNameFmt, file);
}

// A program on the search path: a file name without '/' is looked up in
// each folder of PATH as posix_spawnp would, an empty entry being the
// current folder.
bool onsearchpath(const std::string& program) {
  if (program.find('/') != std::string::npos) return access(program.c_str(), X_OK) == 0;
  const char* path = std::getenv("PATH");
  std::string folders = path ? path : "/bin:/usr/bin";
  std::size_t from = 0;
  for (;;) {
    const std::size_t colon = folders.find(':', from);
    std::string folder = folders.substr(from, colon == std::string::npos ? colon : colon - from);
    if (folder.empty()) folder = ".";
    const std::string file = folder + "/" + program;
    struct stat st;
    if (stat(file.c_str(), &st) == 0 && S_ISREG(st.st_mode) && access(file.c_str(), X_OK) == 0)
      return true;
    if (colon == std::string::npos) return false;
    from = colon + 1;
  }
}

// Before the first job: the simulator program the deck chose must be there,
// or every job of the run fails alike. A launcher runs the simulator
// elsewhere, and with [Iterate] the jobs may all reuse earlier outputs:
// their failures speak for themselves then. A component without a model
// runs no job.
bool checksimulator() {
  static constexpr char kMissingFmt[] =
      "tarsel: (checksimulator) the simulator program %s is not on the search path (PATH).\n";
  static constexpr char kChosenBy[] = "tarsel: (checksimulator) The [Spice] line chose it:\n";
  static constexpr char kDefault[] =
      "tarsel: (checksimulator) No [Spice] line chose a simulator: SPICE 2 (spice) runs by "
      "default.\n";
  static constexpr char kFixSpice3[] =
      "tarsel: (checksimulator) the spice3 adapter built with tarsel runs ngspice: put its "
      "tools/ folder first on PATH (PATH=/path/to/tarsel/build/tools:$PATH), or run make "
      "install; ngspice itself: apt-get install ngspice.\n";
  static constexpr char kFixOther[] =
      "tarsel: (checksimulator) To run ngspice, write [Spice] 3 in the deck header and put "
      "the build's tools/ folder first on PATH (PATH=/path/to/tarsel/build/tools:$PATH, "
      "where the spice3 adapter is built), or run make install; ngspice itself: "
      "apt-get install ngspice.\n";
  if (!settings.launcher.empty() || decksettings.iterate) return true;
  bool jobs = false;
  for (const pin_entry& p : pinstate.pins)
    if (buildsmodel(p.model_type) && !p.no_model) jobs = true;
  if (!jobs) return true;
  const spice_command cmd = spicecommand(job_files{});
  if (cmd.argv.empty() || onsearchpath(cmd.argv[0])) return true;
  std::fprintf(stderr, kMissingFmt, cmd.argv[0].c_str());
  if (decksettings.spice_line.empty()) {
    std::fputs(kDefault, stderr);
  } else {
    std::fputs(kChosenBy, stderr);
    showdeckline(decksettings.spice_line.c_str());
    showplace(decksettings.spice_line_at);
  }
  std::fputs(decksettings.spice == simulator::spice3 ? kFixSpice3 : kFixOther, stderr);
  return false;
}

// A file without its typical data is no usable model: true when the run
// ends with status 1.
bool lackstypical() {
  return totals.typ_aborted > 0 || totals.typ_na > 0 || totals.typ_empty > 0 ||
         totals.typ_ccomp > 0;
}

// The end of a completed run: the verdict on the file, then one summary
// line. A file without its typical data is no usable model: status 1. NA
// in a minimum or maximum column is allowed by IBIS: a warning, status 0.
// A standard error that took none of it fails the run.
int closerun(const char* out_name, int rule_errors) {
  static constexpr char kAsideFmt[] =
      "tarsel: %s was left as it was; this run's file is %s.\n";
  static constexpr char kTypicalFmt[] =
      "tarsel: %d typical simulator job%s failed: the IBIS file lacks typical data. See the "
      "messages above.\n";
  static constexpr char kTypicalNaFmt[] =
      "tarsel: %d typical value%s could not be computed and show NA: the IBIS file lacks "
      "typical data.\n";
  static constexpr char kTypicalEmptyFmt[] =
      "tarsel: %d typical driver table%s hold%s no current at any point: the IBIS file lacks "
      "typical data. See the warnings above.\n";
  static constexpr char kTypicalCcompFmt[] =
      "tarsel: %d typical C_comp value%s could not be measured: the IBIS file lacks typical "
      "data. See the warnings above.\n";
  static constexpr char kRulesFmt[] =
      "tarsel: %d finding%s of error grade: the IBIS file fails the IBIS rules. See the "
      "warnings above.\n";
  static constexpr char kRulesWarnFmt[] =
      "tarsel: warning: %d finding%s of error grade; the IBIS file is written as complete "
      "(--rules=warn).\n";
  static constexpr char kCornersFmt[] =
      "tarsel: warning: %d minimum or maximum simulator job%s failed; their columns show "
      "NA.\n";
  static constexpr char kSummaryFmt[] =
      "tarsel: Summary: %d model%s written, %d simulator job%s run, %d job%s aborted, "
      "%.1f s elapsed.\n";
  auto plural = [](int n) { return n == 1 ? "" : "s"; };
  const run_totals& t = totals;
  const int corner_aborts = t.jobs_aborted - t.typ_aborted;
  int status = 0;
  if (t.typ_aborted > 0) {
    std::fprintf(stderr, kTypicalFmt, t.typ_aborted, plural(t.typ_aborted));
    status = 1;
  } else if (t.typ_na > 0) {
    std::fprintf(stderr, kTypicalNaFmt, t.typ_na, plural(t.typ_na));
    status = 1;
  }
  if (t.typ_aborted == 0 && t.typ_empty > 0) {
    std::fprintf(stderr, kTypicalEmptyFmt, t.typ_empty, plural(t.typ_empty),
                 t.typ_empty == 1 ? "s" : "");
    status = 1;
  }
  if (t.typ_aborted == 0 && t.typ_ccomp > 0) {
    std::fprintf(stderr, kTypicalCcompFmt, t.typ_ccomp, plural(t.typ_ccomp));
    status = 1;
  }
  if (rule_errors > 0) {
    std::fprintf(stderr, settings.rules_warn ? kRulesWarnFmt : kRulesFmt, rule_errors,
                 plural(rule_errors));
    if (!settings.rules_warn) status = 1;
  }
  if (!runfiles.committed.empty())
    std::fprintf(stderr, kAsideFmt, out_name, runfiles.committed_shown.c_str());
  if (corner_aborts > 0) std::fprintf(stderr, kCornersFmt, corner_aborts, plural(corner_aborts));
  const int run = jobstate.jobs_run;
  const int aborted = t.jobs_aborted + t.check_aborted + t.refine_aborted;
  std::fprintf(stderr, kSummaryFmt, t.models_written, plural(t.models_written), run, plural(run),
               aborted, plural(aborted), elapsedseconds());
  if (std::fflush(stderr) != 0 || std::ferror(stderr)) return -1;
  return status;
}

// The end of every run, by any way out (a return, a fatal error's
// exception): the simulators still running are ended, the run's Slurm
// allocation given back, the unfinished output is removed, the lock
// released and the run's lists emptied.
struct run_end {
  ~run_end() {
    endallgroups();
    endjobhost();
    closerunfiles();
    pinstate = pin_state{};
    netlist = netlist_state{};
  }
};

// The IBIS text is written through a stream that keeps a copy for the
// rules (and the check); the copy stream is closed (flushed into the
// output) before the output is committed, and on any way out.
struct ibis_copy {
  std::string text;
  FILE* stream = nullptr;
  void closestream() {
    if (stream) std::fclose(stream);
    stream = nullptr;
  }
  ~ibis_copy() { closestream(); }
};

// The report files' name without ".check.html": the IBIS file's name
// without ".ibs", beside it; with the IBIS file on the standard output,
// the input deck's last name without its extension, in the working
// directory.
std::string reportbase(const char* in_name, const char* out_name) {
  std::string base = out_name ? out_name : in_name;
  if (!out_name) {
    const std::size_t slash = base.rfind('/');
    if (slash != std::string::npos) base.erase(0, slash + 1);
    const std::size_t dot = base.rfind('.');
    if (dot != std::string::npos && dot > 0) base.erase(dot);
    return base;
  }
  if (base.size() > 4 && asciilower(base.substr(base.size() - 4)) == ".ibs")
    base.erase(base.size() - 4);
  return base;
}

int convert(const char* in_name, const char* out_name) {
  // The deck's name as the messages show it (a control character shown as ^X).
  const std::string shown_in = visiblename(in_name);
  if (!openinput(in_name)) return -1;
  if (!checkoutput(shown_in.c_str(), out_name)) return -1;
  // The files the run writes beside the IBIS file, each one of its outputs.
  std::size_t csv = 0, html = 0, rules_csv = 0;
  if (settings.check != check_mode::off) {
    const std::string base = reportbase(in_name, out_name);
    csv = addoutput(base + ".check.csv");
    html = addoutput(base + ".check.html");
    rules_csv = addoutput(base + ".check.rules.csv");
  }
  if (!checkoutputs(shown_in.c_str())) return -1;  // nothing created before these
  if (!openoutput(out_name)) return -1;
  checkoutputname(out_name);
  settings.ibis_on_stdout = out_name == nullptr;
  FILE* in = runfiles.in;
  FILE* out = runfiles.outputs[kIbisOutput].out;
  ibis_copy copy;
  copy.stream = copyingstream(out, copy.text);
  if (!copy.stream) {
    std::fputs("tarsel: (convert) no memory for the copy of the IBIS file the rules read.\n",
               stderr);
    return -1;
  }
  out = copy.stream;

  addheader(in, out, out_name);  // the deck header and the IBIS file header
  if (decksettings.tech == technology::unknown) {
    std::fputs(kTechnology, stderr);
    showplace(4);  // the fourth line of the deck names the technology
    std::fflush(out);  // on the standard output the header written so far stays
    return -1;
  }
  addpinlist(in, out);  // the pin list and the IBIS pin table
  std::fputs("|\n", out);
  // The settings tables of a deck with settings: one more report, known
  // once the pin list is read, checked as the others were.
  std::size_t settings_csv = 0;  // 0: none (the IBIS file's own place)
  if (settings.check != check_mode::off && hassettings()) {
    settings_csv = addoutput(reportbase(in_name, out_name) + ".check.settings.csv");
    if (!checkoutputs(shown_in.c_str())) return -1;
  }
  if (!checkjobfiles(shown_in.c_str())) return -1;
  if (!checksimulator()) return -1;
  if (!openoutputs()) return -1;
  // From here on the run writes the working directory's shared files.
  if (!lockdirectory()) return -1;
  if (!savenetlist()) return -1;

  checknetlist();  // mistakes that would fail or void every job, before any runs
  if (!startjobhost()) return -1;  // the Slurm allocation, the simulators' threads
  addmodels(out);  // every [Model] section, its simulator jobs and tables
  std::fputs("[End]\n", out);
  const bool copied = std::fflush(copy.stream) == 0;
  copy.closestream();
  // The IBIS rules on the file as written, before it takes its name; a
  // file without its typical data is set aside as incomplete already, and
  // its aborted tables are not tables the rules could judge.
  const char* ibis_name = out_name ? out_name : "standard output";
  const std::vector<rule_finding> findings =
      lackstypical() ? std::vector<rule_finding>{} : runrules(copy.text, ibis_name);
  writefindings(stderr, findings);
  // A product's settings held to the order of their factors' values.
  if (hasfactors() && !lackstypical()) warnsettingorder(stderr, readibis(copy.text, ibis_name));
  const int rule_errors = errorcount(findings);
  const bool fails_rules = rule_errors > 0 && !settings.rules_warn;
  static constexpr char kNoCheck[] =
      "tarsel: warning: check: not run, the IBIS file lacks typical data.\n";
  static constexpr char kNoCheckRules[] =
      "tarsel: warning: check: not run, the IBIS file fails the IBIS rules (--rules=warn runs "
      "it).\n";
  int checked = 0;
  // A file set aside as incomplete gets no reports: the older set stays
  // whole.
  if (settings.check != check_mode::off && (lackstypical() || fails_rules)) {
    std::fputs(lackstypical() ? kNoCheck : kNoCheckRules, stderr);
    skipoutput(csv);
    skipoutput(html);
    skipoutput(rules_csv);
    if (settings_csv) skipoutput(settings_csv);
  } else if (settings.check != check_mode::off) {
    checked = runchecks(copy.text, ibis_name, runfiles.outputs[csv].out,
                        runfiles.outputs[html].out, runfiles.outputs[rules_csv].out,
                        settings.check_limit, ruleresults(copy.text, ibis_name, findings),
                        settings_csv ? runfiles.outputs[settings_csv].out : nullptr);
  }
  // The IBIS file and its reports take their names together, after the
  // check: an interrupted or failed run leaves the older set as it was.
  if (!commitoutputs(lackstypical() || fails_rules, copied)) return -1;
  const int status = closerun(out_name, rule_errors);
  return status != 0 ? status : checked;
}

}  // namespace

void resetrun() {
  settings = run_settings{};
  decksettings = deck_settings{};
  deckplace = deck_place{};
  corners = corner_cards{};
  pinstate = pin_state{};
  netlist = netlist_state{};
  jobstate = job_state{};
  deckstate = deck_state{};
  totals = run_totals{};
  jobqueue = job_queue_state{};
  progress = progress_state{};
  closerunfiles();
}

int tarsel_main(int argc, char** argv) {
  resetrun();
  command_line files;
  switch (readoptions(argc, argv, files)) {
    case options_result::done: return 0;
    case options_result::error: return -1;
    case options_result::run: break;
  }
  std::fputs(kVersionLine, stderr);
  interrupt_guard interrupts;
  run_end ending;
  return convert(files.input, files.output);
}

}  // namespace tarsel

// The self-check of a run: see check_run.h. The jobs are planned from the
// file's models and the pin list, handed to the scheduler as one list (the
// transistor job and the behavioural job of each case side by side), and
// read back at their turns; a job that fails leaves its case without
// figures, told on standard error, and the rest of the check goes on.
#include "self_check/check_run.h"

#include "self_check/settings_table.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdint>
#include <cstring>

#include "base/newfile.h"
#include "base/settings.h"
#include "self_check/behaviour_deck.h"
#include "self_check/compare.h"
#include "self_check/ibis_reader.h"
#include "self_check/report.h"
#include "self_check/rules_page.h"
#include "self_check/transistor_deck.h"
#include "exec/job_state.h"
#include "exec/progress.h"
#include "exec/scheduler.h"
#include "ibis/job_kinds.h"
#include "ibis/model.h"
#include "pins/pin_queries.h"
#include "pins/pin_settings.h"
#include "plan/deck_cards.h"
#include "plan/jobs.h"
#include "results/output_reader.h"

namespace tarsel {

// ======================================================= the copy of the IBIS text

namespace {

struct copying {
  FILE* out;
  std::string* text;
};

ssize_t copywrite(void* cookie, const char* buf, size_t n) {
  auto* c = static_cast<copying*>(cookie);
  c->text->append(buf, n);
  return std::fwrite(buf, 1, n, c->out) == n ? static_cast<ssize_t>(n) : -1;
}

int copyclose(void* cookie) {
  delete static_cast<copying*>(cookie);
  return 0;
}

}  // namespace

FILE* copyingstream(FILE* out, std::string& text) {
  auto* c = new copying{out, &text};
  FILE* f = fopencookie(c, "w", cookie_io_functions_t{nullptr, copywrite, nullptr, copyclose});
  if (!f) delete c;
  return f;
}

// ======================================================= the plan

namespace {

constexpr chk_load kLoads[] = {chk_load::ground, chk_load::supply, chk_load::line};
constexpr char kLoadLetters[] = "gsl";

// The model pin of a model of the file: the first pin of the name, as the
// model driver built it, or the model pin of a setting's model.
const pin_entry* modelpin(const std::string& name) {
  for (const pin_entry& p : pinstate.pins)
    if (buildsmodel(p.model_type) && p.model_name == name)
      return p.no_model || !p.settings.empty() ? nullptr : &p;
  return settingpin(name);
}

// The name of a case's jobs after the side's prefix ("c" or "chk"): edge,
// load, corner, model pin.
std::string casename(bool rising, chk_load load, corner c, const std::string& pin) {
  std::string s(1, rising ? 'u' : 'd');
  s += kLoadLetters[static_cast<int>(load)];
  s += cornerletter(c);
  return s + pin;
}

std::vector<corner> checkedcorners() {
  if (settings.check == check_mode::all) return {kCorners.begin(), kCorners.end()};
  return {corner::typ};
}

// What a job of the second round is for.
enum class rerun { none, other_line, longer_run, half_step, coarse_step };

// A case that did not settle runs once more, kChkLongerRun times as long.
inline constexpr double kChkLongerRun = 4;

// One case of the check: a model on one load, edge and corner, its two jobs.
struct planned_case {
  const chk_model* model;
  const pin_entry* pin;
  model_frame frame;
  corner at;
  bool rising;
  chk_load load;
  chk_line line;
  double max_step;                    // the transistor reference's time step (s)
  double run_time;                    // the transient run's length (s)
  std::string transistor, behaviour;  // the jobs' base names
  rerun purpose = rerun::none;
  double reltol = kChkRefReltol;  // the transistor circuit's tolerance (0: the simulator's)
};

// The job prefixes: the transistor circuit and the behavioural circuit;
// the same on the other line model (a retry); the transistor circuit at
// half the reference step (the convergence self-test); the same on a run
// kChkLongerRun times as long; the transistor circuit at the print step
// (the try of one that stopped at the reference step), with its
// behavioural circuit when that try is a longer run; the transistor
// circuit of that try at twice its step with the simulator's own
// tolerances (the last try).
constexpr const char* kTransistorSide = "c";
constexpr const char* kBehaviourSide = "chk";
constexpr const char* kRetryTransistorSide = "cr";
constexpr const char* kRetryBehaviourSide = "chkr";
constexpr const char* kHalfStepSide = "ch";
constexpr const char* kLongerTransistorSide = "cw";
constexpr const char* kLongerBehaviourSide = "chkw";
constexpr const char* kCoarseSide = "cs";
constexpr const char* kCoarseBehaviourSide = "chks";
constexpr const char* kCoarserSide = "ct";

std::vector<planned_case> plancases(const std::vector<chk_model>& models) {
  std::vector<planned_case> cases;
  for (const chk_model& m : models) {
    if (!chkdrives(m)) continue;
    const pin_entry* pin = modelpin(m.name);
    if (!pin || !isdriver(pin->model_type)) continue;
    model_frame f;
    f.ground_pin = &findground();
    framerails(f, *pin);
    f.input_pin = &getpin(pin->inpin.c_str());
    if (pin->model_type == buffer_type::io || pin->model_type == buffer_type::three_state)
      f.enable_pin = &getpin(pin->enable.c_str());
    const bool open_drain = pin->model_type == buffer_type::open_drain;
    for (const corner c : checkedcorners()) {
      const chk_corner at = static_cast<chk_corner>(c);
      const double step =
          refstep(atcorner(m.ramp.dt_r, at), atcorner(m.ramp.dt_f, at), pin->ramp_sim_time);
      for (const bool rising : {true, false})
        for (const chk_load load : kLoads) {
          if (!loadsuits(load, open_drain)) continue;
          const std::string name = casename(rising, load, c, pin->pin);
          cases.push_back({&m, pin, f, c, rising, load, chk_line::tline, step,
                           pin->ramp_sim_time, kTransistorSide + name, kBehaviourSide + name});
        }
    }
  }
  return cases;
}

constexpr char kDeckFail[] = "tarsel: unable to open spice deck file %s\n";

// The transistor job's deck: the run's deck frame around the check body.
std::string writetransistor(const planned_case& k, const std::string& name, FILE* into) {
  job_plan job{k.transistor, k.at, kDeckFail,
               [&k](FILE* deck) {
                 pin_entry run = *k.pin;  // the model pin, run for the case's length
                 run.ramp_sim_time = k.run_time;
                 checkbody(deck, k.frame, run, k.at, k.rising, k.load, k.line, k.max_step,
                           k.reltol);
               }};
  return trywritedeck(job, name, into);
}

// Writes one file of the check whole (created as the job files are, never
// through a link); "" when written, else fail_fmt with the name and why.
template <class F>
std::string writewhole(const std::string& name, const char* fail_fmt, F fill) {
  const int fd = createfile(name, "runchecks");
  FILE* f = fd >= 0 ? fdopen(fd, "w") : nullptr;
  int err = errno;
  if (f) {
    fill(f);
    errno = 0;
    bool bad = std::fflush(f) != 0 || std::ferror(f) != 0;
    err = errno;
    if (std::fclose(f) != 0 && !bad) bad = true, err = errno;
    if (!bad) return "";
  } else if (fd >= 0) {
    close(fd);
  }
  char text[1024];
  std::snprintf(text, sizeof text, fail_fmt, name.c_str(), std::strerror(err ? err : EIO));
  return text;
}

// The behavioural job's deck, written as it is: it needs no netlist. With
// into, its bytes go there (see deck_writer).
std::string writebehaviour(const planned_case& k, const std::string& name, FILE* into) {
  static constexpr char kFailFmt[] = "tarsel: (runchecks) error writing check deck file %s: %s\n";
  const auto fill = [&k](FILE* deck) {
    behaviourdeck(deck, *k.model, static_cast<chk_corner>(k.at), k.rising, k.load, k.run_time,
                  k.line, k.max_step);
  };
  if (into == nullptr) return writewhole(name, kFailFmt, fill);
  fill(into);
  return "";
}

// ======================================================= the run

// A job of a round: a case's transistor or behavioural job.
struct round_job {
  const planned_case* k;
  bool transistor;
  const std::string& base() const { return transistor ? k->transistor : k->behaviour; }
};

// The deck writer of a job.
deck_writer deckwriter(const round_job& j) {
  return [j, name = j.base() + ".spi"](FILE* into) {
    return j.transistor ? writetransistor(*j.k, name, into) : writebehaviour(*j.k, name, into);
  };
}

// The scheduler's job of a case's side: a deck that cannot be written is
// told and the job runs on, failing alone.
queued_job checkjob(const round_job& j) {
  queued_job q = namedjob(j.base(), deckwriter(j));
  q.deck_fatal = false;
  return q;
}

// What a check job gave: its printed waveform, or the failure and why, in
// the simulator's words.
struct check_job {
  chk_wave wave;  // empty when it failed
  bool failed = false;
  std::string cause;  // when failed: "Timestep too small at 5.15 ns, pad ..."
};

// The most time points a check job's waveform may have: ten for each time
// step its deck asks for, the thousand print steps of its run or its
// maximum step where that is shorter (transistor_deck.h, behaviour_deck.h).
// Simulators print at their own time steps, a few more than those around
// the edges and the breakpoints of the pwl() sources; a job that prints many
// more is broken, and its waveform would fill the memory and the report page.
std::size_t checkpointsmax(const planned_case& k) {
  const double print = k.run_time / 1000;
  const double step = k.max_step > 0 && k.max_step < print ? k.max_step : print;
  const double steps = std::min(std::ceil(k.run_time / step), 1e7);
  return 10 * (static_cast<std::size_t>(steps) + 1);
}

// The turn of one job: its simulator run or report, then its printed
// waveform; a failure is told, with the simulator's words not yet in shown.
check_job runcheckjob(const round_job& j, std::vector<std::string>& shown) {
  static constexpr char kFailedFmt[] =
      "tarsel: warning: check job %s failed: the check of model %s is incomplete.\n";
  static constexpr char kTimedOut[] = "still running after the job time limit";
  progressjob();
  const job_files job = jobturn(checkjob(j));
  chk_wave w;
  const int aborted = readjoboutput(job, table_kind::waveform, [&w](double t, double v) {
    if (!w.t.empty() && t <= w.t.back()) return;  // a repeated time point
    w.t.push_back(t);
    w.v.push_back(v);
  }, checkpointsmax(*j.k));
  check_job r;
  if (!aborted && w.t.size() >= 2) {
    r.wave = std::move(w);
    return r;
  }
  r.failed = true;
  // Where it had got to: the rows it printed before it stopped, as many as
  // a waveform may hold. Of a job ended at the time limit only the tail of
  // its output is read (for its words): it may have printed gigabytes.
  w = chk_wave{};
  const std::size_t most = checkpointsmax(*j.k);
  if (!job.timed_out)
    readrowsprinted(job, table_kind::waveform, [&w, most](double t, double v) {
      if (w.t.size() < most && (w.t.empty() || t > w.t.back()))
        w.t.push_back(t), w.v.push_back(v);
    });
  const simulator_words words = simulatorwords(job);
  if (aborted) showsimulatorlines(job, shown);
  if (job.timed_out) r.cause = kTimedOut;
  else if (!words.lines.empty())
    r.cause = stopcause(words.lines.front(), w, atcorner(j.k->model->vrange,
                                                         static_cast<chk_corner>(j.k->at)));
  std::fprintf(stderr, kFailedFmt, job.spice_in.c_str(), j.k->model->name.c_str());
  ++totals.check_aborted;
  return r;
}

// Runs a round of jobs (the scheduler's list, N at once) and reads each at
// its turn, in order.
std::vector<check_job> runround(const std::vector<round_job>& round,
                                std::vector<std::string>& shown) {
  std::vector<queued_job> jobs;
  for (const round_job& j : round) jobs.push_back(checkjob(j));
  queuejobs(std::move(jobs));
  std::vector<check_job> done;
  try {
    for (std::size_t i = 0; i < round.size(); ++i) {
      const planned_case* k = round[i].k;
      if (i == 0 || k->model != round[i - 1].k->model) {
        int n = 0;
        for (const round_job& o : round) n += o.k->model == k->model ? 1 : 0;
        progressmodel(k->model->name, n);
      }
      done.push_back(runcheckjob(round[i], shown));
    }
  } catch (...) {
    endjobqueue();
    throw;
  }
  endjobqueue();
  return done;
}

// Why a job of a case failed, as the case's note says it.
std::string failnote(const check_job& j, bool transistor) {
  static constexpr char kRailHint[] =
      " (a junction model past the rail: see Troubleshooting in the README)";
  std::string note = transistor ? "the transistor circuit stopped" : "the behavioural circuit stopped";
  if (!j.cause.empty()) note += ": " + j.cause;
  if (transistor && (j.cause.find("above the supply") != std::string::npos ||
                     j.cause.find("below ground") != std::string::npos))
    note += kRailHint;
  return note;
}

// The figures of a case once its waveforms are in, and what is to be said
// about them.
void judgecase(chk_case& c, const chk_model& m) {
  static constexpr char kUnsettledFmt[] =
      "not settled by the end of the %.3g ns run (within %g %% of the swing over its last "
      "tenth; there the transistor circuit moves %.2g %%, the behavioural %.2g %%): figures not "
      "scored; a longer transient run on the pin's type line";
  c.figures = comparewaves(c.transistor, c.ibis, c.t_edge);
  if (!c.figures.ok) {
    c.note = c.figures.why;
    return;
  }
  static constexpr char kClampedFmt[] =
      "the switching solved from the tables left its range (%g to %g) and was kept in it: the "
      "I-V and V-T tables of this corner disagree";
  const std::string left = lefttables(c.ibis.t, c.ibis.v, tablerange(m, c.corner));
  char text[256];
  if (!left.empty()) {
    c.left_tables = true;
    c.note = left + ": figures not scored";
  } else if (!c.figures.settled) {
    std::snprintf(text, sizeof text, kUnsettledFmt, c.run_time * 1e9, kChkSettleBand * 100,
                  c.figures.tail_move[0], c.figures.tail_move[1]);
    c.note = text;
  }
  if (switching(m, c.corner, c.rising).clamped) {
    std::snprintf(text, sizeof text, kClampedFmt, kChkKLow, kChkKHigh);
    c.note += (c.note.empty() ? "" : "; ") + std::string(text);
  }
}

// The convergence self-test of a model's transistor reference: its first
// case's transistor circuit again at half the step.
planned_case halfstep(const planned_case& k) {
  planned_case h = k;
  h.purpose = rerun::half_step;
  h.max_step = k.max_step / 2;
  h.transistor = kHalfStepSide + k.transistor.substr(std::strlen(kTransistorSide));
  return h;
}

// The retry of a line case whose transistor job stopped: both circuits on
// the other line model.
planned_case retry(const planned_case& k) {
  planned_case r = k;
  r.purpose = rerun::other_line;
  r.line = chk_line::ltra;
  r.transistor = kRetryTransistorSide + k.transistor.substr(std::strlen(kTransistorSide));
  r.behaviour = kRetryBehaviourSide + k.behaviour.substr(std::strlen(kBehaviourSide));
  return r;
}

// The longer run of a case that did not settle.
planned_case longer(const planned_case& k) {
  planned_case r = k;
  r.purpose = rerun::longer_run;
  r.run_time = k.run_time * kChkLongerRun;
  r.transistor = kLongerTransistorSide + k.transistor.substr(std::strlen(kTransistorSide));
  r.behaviour = kLongerBehaviourSide + k.behaviour.substr(std::strlen(kBehaviourSide));
  return r;
}

// The last try of a case whose transistor circuit stopped at the reference
// step (and on the other line, when it was retried there): the transistor
// circuit on the case's own line at the print step, the step of the run's
// own transient jobs, where the simulator takes steps of its own choosing
// and may pass what it could not at the finer one. Its behavioural
// waveform is the first round's; when that had not settled by the end of
// its run, both circuits run kChkLongerRun times as long (at the same
// step). Only where the print step is the longer.
inline constexpr double kChkPrintSteps = 1000;  // a run's print step: its length over this
bool coarsens(const planned_case& k) { return k.max_step < k.run_time / kChkPrintSteps; }
planned_case coarse(const planned_case& k, bool longer) {
  planned_case r = k;
  r.purpose = rerun::coarse_step;
  r.max_step = k.run_time / kChkPrintSteps;
  r.transistor = kCoarseSide + k.transistor.substr(std::strlen(kTransistorSide));
  if (longer) {
    r.run_time = k.run_time * kChkLongerRun;
    r.behaviour = kCoarseBehaviourSide + k.behaviour.substr(std::strlen(kBehaviourSide));
  }
  return r;
}

// The last try of a case whose transistor circuit stopped at the print
// step too: its transistor circuit at twice that step and with the
// simulator's own tolerances (a looser RELTOL lets it take the steps over a
// junction's charge step that the tighter one refuses), beside the print-
// step try's behavioural waveform.
planned_case coarser(const planned_case& q) {
  planned_case r = q;
  r.max_step = 2 * q.max_step;
  r.reltol = 0;
  r.transistor = kCoarserSide + q.transistor.substr(std::strlen(kCoarseSide));
  return r;
}

bool longercoarse(const planned_case& k) {
  return k.behaviour.rfind(kCoarseBehaviourSide, 0) == 0;
}

// Whether a waveform that completed had not settled by the end of its run.
bool stillmoving(const chk_wave& w) {
  const chk_measure m = measurewave(w, 0);
  return m.ok && !settledwave(w, m.swing);
}

// Whether the two waveforms of a case, measurable, have not both settled.
bool unsettled(const chk_wave& transistor, const chk_wave& ibis) {
  const chk_figures f = comparewaves(transistor, ibis, 0);
  return f.ok && !f.settled;
}

// The reference's self-test figure: how far the edge time and the delay of
// the transistor waveform move at half the step, % of their values.
chk_convergence convergence(const planned_case& k, const chk_wave& full, const chk_wave& half) {
  chk_convergence v;
  v.model = k.model->name;
  v.step = k.max_step;
  v.reltol = kChkRefReltol;
  v.load = k.load;
  v.rising = k.rising;
  v.corner = static_cast<chk_corner>(k.at);
  const chk_measure a = measurewave(full, 0), b = measurewave(half, 0);
  if (!a.ok || !b.ok) return v;
  v.tested = true;
  v.edge_move = 100 * std::fabs(b.edge - a.edge) / a.edge;
  v.delay_move = 100 * std::fabs(b.delay - a.delay) / std::max(a.delay, 0.1 * a.edge);
  return v;
}

}  // namespace

std::vector<std::string> checkjobfiles() {
  static constexpr const char* kExtensions[] = {".spi", ".out", ".msg"};
  std::vector<std::string> names;
  if (settings.check == check_mode::off) return names;
  for (const pin_entry& pin : pinstate.pins) {
    if (!isdriver(pin.model_type)) continue;
    for (const pin_entry* p : standins(pin))  // a pin with settings: each setting's
      for (const corner c : kCorners)
        for (const bool rising : {true, false})
          for (const chk_load load : kLoads)
            for (const char* side : {kTransistorSide, kBehaviourSide, kRetryTransistorSide,
                                     kRetryBehaviourSide, kHalfStepSide, kLongerTransistorSide,
                                     kLongerBehaviourSide, kCoarseSide, kCoarseBehaviourSide,
                                     kCoarserSide})
              for (const char* ext : kExtensions)
                names.push_back(side + casename(rising, load, c, p->pin) + ext);
  }
  return names;
}

double checkjoblimit(double user, double before_check) {
  if (user > 0) return user;
  return std::max(kChkShortestTimeout, kChkTimeoutFactor * before_check);
}

namespace {

// The time limit of the check's jobs while they run (checkjoblimit), the
// run's own again after them.
struct check_timeout {
  double before = settings.job_timeout;
  explicit check_timeout(double tables_took) {
    settings.job_timeout = checkjoblimit(before, tables_took);
  }
  ~check_timeout() { settings.job_timeout = before; }
  check_timeout(const check_timeout&) = delete;
  check_timeout& operator=(const check_timeout&) = delete;
};

}  // namespace

int runchecks(const std::string& ibis_text, const std::string& ibis_name, FILE* csv, FILE* html,
              FILE* rules_csv, double limit, const chk_rule_results& rules,
              FILE* settings_csv) {
  const check_timeout timeout(elapsedseconds());
  chk_report report;
  report.ibis_name = ibis_name;
  report.limit = limit;
  report.models = readibis(ibis_text, ibis_name);
  report.rules = rules;
  const std::vector<planned_case> cases = plancases(report.models);

  // The status line counts the checked models and each one's jobs.
  int models = 0;
  for (std::size_t i = 0; i < cases.size(); ++i)
    if (i == 0 || cases[i].model != cases[i - 1].model) ++models;
  progressmodels(models);

  // The first round: both jobs of every case.
  std::vector<round_job> first;
  for (const planned_case& k : cases)
    for (const bool transistor : {true, false}) first.push_back({&k, transistor});
  std::vector<std::string> shown;  // the simulators' words told in the check
  const std::vector<check_job> got = runround(first, shown);

  // The second round: the retries of line cases whose transistor circuit
  // stopped, the longer runs of cases that did not settle, and each
  // model's convergence self-test. again[a] is the rerun of case of[a].
  std::vector<planned_case> again;
  std::vector<std::size_t> of;
  again.reserve(3 * cases.size());
  for (std::size_t i = 0; i < cases.size(); ++i) {
    const check_job &tr = got[2 * i], &be = got[2 * i + 1];
    if (cases[i].load == chk_load::line && tr.failed)
      again.push_back(retry(cases[i])), of.push_back(i);
    else if (!tr.failed && !be.failed && unsettled(tr.wave, be.wave))
      again.push_back(longer(cases[i])), of.push_back(i);
    if ((i == 0 || cases[i].model != cases[i - 1].model) && !tr.failed)
      again.push_back(halfstep(cases[i])), of.push_back(i);
  }
  std::vector<round_job> second;
  std::vector<std::size_t> first_job(again.size());
  for (std::size_t a = 0; a < again.size(); ++a) {
    first_job[a] = second.size();
    second.push_back({&again[a], true});
    if (again[a].purpose != rerun::half_step) second.push_back({&again[a], false});
  }
  const std::vector<check_job> got2 = second.empty() ? std::vector<check_job>{} : runround(second, shown);

  // The third round: the transistor circuit at the print step of each case
  // whose transistor circuit stopped at the reference step, on every line
  // it was tried on, and whose behavioural circuit completed.
  std::vector<std::size_t> rerun_of(cases.size(), SIZE_MAX);
  for (std::size_t a = 0; a < again.size(); ++a)
    if (again[a].purpose != rerun::half_step) rerun_of[of[a]] = a;
  std::vector<planned_case> last;
  std::vector<std::size_t> coarse_of(cases.size(), SIZE_MAX), last_of;
  last.reserve(cases.size());
  for (std::size_t i = 0; i < cases.size(); ++i) {
    const std::size_t a = rerun_of[i];
    const bool stopped = got[2 * i].failed && !got[2 * i + 1].failed &&
                         (a == SIZE_MAX || again[a].purpose != rerun::other_line ||
                          got2[first_job[a]].failed);
    if (stopped && coarsens(cases[i])) {
      coarse_of[i] = last.size(), last_of.push_back(i);
      last.push_back(coarse(cases[i], stillmoving(got[2 * i + 1].wave)));
    }
  }
  std::vector<round_job> third;
  std::vector<std::size_t> third_job(last.size());
  for (std::size_t q = 0; q < last.size(); ++q) {
    third_job[q] = third.size();
    third.push_back({&last[q], true});
    if (longercoarse(last[q])) third.push_back({&last[q], false});
  }
  const std::vector<check_job> got3 = third.empty() ? std::vector<check_job>{} : runround(third, shown);
  // The behavioural waveform beside print-step try q: its own, when it is a
  // longer run, else its case's first.
  const auto coarsebehaviour = [&](std::size_t q) -> const check_job& {
    return longercoarse(last[q]) ? got3[third_job[q] + 1] : got[2 * last_of[q] + 1];
  };

  // The fourth round: the transistor circuit at twice the print step of
  // each print-step try whose transistor circuit stopped too, beside a
  // behavioural waveform that completed.
  std::vector<planned_case> final_tries;
  std::vector<std::size_t> coarser_of(last.size(), SIZE_MAX);
  final_tries.reserve(last.size());
  for (std::size_t q = 0; q < last.size(); ++q)
    if (got3[third_job[q]].failed && !coarsebehaviour(q).failed)
      coarser_of[q] = final_tries.size(), final_tries.push_back(coarser(last[q]));
  std::vector<round_job> fourth;
  for (const planned_case& t : final_tries) fourth.push_back({&t, true});
  const std::vector<check_job> got4 =
      fourth.empty() ? std::vector<check_job>{} : runround(fourth, shown);

  // The case's jobs: the first round's, or its rerun's where that is the
  // one to take.
  for (std::size_t i = 0; i < cases.size(); ++i) {
    const planned_case* k = &cases[i];
    const check_job *tr = &got[2 * i], *be = &got[2 * i + 1];
    std::string before;
    const std::size_t a = rerun_of[i];
    if (a != SIZE_MAX) {
      const check_job &tr2 = got2[first_job[a]], &be2 = got2[first_job[a] + 1];
      // A retry is measured on its line when it completed; else the first
      // failure is the case's. A longer run is taken when it completed.
      if (again[a].purpose == rerun::other_line) before = failnote(*tr, true);
      if (!tr2.failed && !be2.failed) tr = &tr2, be = &be2, k = &again[a];
    }
    // The print step's transistor waveform, beside the first round's
    // behavioural one, when it completed.
    std::string coarse_note;
    if (coarse_of[i] != SIZE_MAX) {
      static constexpr char kCoarseFmt[] =
          "measured with the transistor circuit at the print step, %.3g ps (not tested at half "
          "that step)%s; at the reference step, %.3g ps: %s";
      static constexpr char kCoarseLongerFmt[] = ", on a run %g times as long (%.3g ns)";
      static constexpr char kCoarserFmt[] =
          "measured with the transistor circuit at twice the print step, %.3g ps, and the "
          "simulator's default tolerances (not tested at half that step)%s; at the reference "
          "step, %.3g ps: %s; at the print step, %.3g ps, it also stopped";
      static constexpr char kCoarseStopFmt[] = "; at the print step, %.3g ps, it also stopped";
      static constexpr char kCoarserStopFmt[] =
          "; at the print step, %.3g ps, and at twice it with the simulator's default "
          "tolerances it also stopped";
      const std::size_t n = coarse_of[i];
      const planned_case& q = last[n];
      const check_job& tr3 = got3[third_job[n]];
      const check_job& be3 = coarsebehaviour(n);
      const std::size_t t = coarser_of[n];
      const bool last_measured = t != SIZE_MAX && !got4[t].failed;
      char text[1024], run[128] = "";
      if (longercoarse(q)) std::snprintf(run, sizeof run, kCoarseLongerFmt, kChkLongerRun, q.run_time * 1e9);
      if ((!tr3.failed && !be3.failed) || last_measured) {
        const std::string first_stop =
            before.empty() ? failnote(*tr, true)
                           : before + "; on the " + linename(chk_line::ltra) + " it stopped too";
        if (!tr3.failed) {
          std::snprintf(text, sizeof text, kCoarseFmt, q.max_step * 1e12, run,
                        cases[i].max_step * 1e12, first_stop.c_str());
          tr = &tr3, k = &q;
        } else {
          std::snprintf(text, sizeof text, kCoarserFmt, final_tries[t].max_step * 1e12, run,
                        cases[i].max_step * 1e12, first_stop.c_str(), q.max_step * 1e12);
          tr = &got4[t], k = &final_tries[t];
        }
        be = &be3;
        before.clear();
      } else {
        std::snprintf(text, sizeof text, t != SIZE_MAX ? kCoarserStopFmt : kCoarseStopFmt,
                      q.max_step * 1e12);
      }
      coarse_note = text;
    }
    chk_case c;
    c.model = k->model->name;
    c.load = k->load;
    c.rising = k->rising;
    c.corner = static_cast<chk_corner>(k->at);
    c.run_time = k->run_time;
    c.ref_step = k->max_step;
    c.ref_reltol = k->reltol;
    c.line = k->line;
    c.transistor = tr->wave;
    c.ibis = be->wave;
    if (tr->failed) c.note = failnote(*tr, true);
    else if (be->failed) c.note = failnote(*be, false);
    else judgecase(c, *k->model);
    if (k->purpose == rerun::coarse_step) {
      c.note = c.note.empty() ? coarse_note : coarse_note + "; " + c.note;
    } else if (!before.empty()) {
      static constexpr char kRetryFmt[] = "%s on the %s; on the %s: %s";
      const std::string how = c.line == chk_line::ltra ? "measured" : "also stopped";
      char text[1024];
      std::snprintf(text, sizeof text, kRetryFmt, how.c_str(), linename(chk_line::ltra),
                    linename(chk_line::tline), before.c_str());
      c.note = c.note.empty() || c.line == chk_line::tline ? text : std::string(text) + "; " + c.note;
    } else if (k->purpose == rerun::longer_run && c.note.empty()) {
      static constexpr char kLongerFmt[] =
          "measured on a run %g times as long (%.3g ns): it had not settled by the end of the "
          "pin's %.3g ns run";
      char text[256];
      std::snprintf(text, sizeof text, kLongerFmt, kChkLongerRun, c.run_time * 1e9,
                    cases[i].run_time * 1e9);
      c.note = text;
    }
    if (k->purpose != rerun::coarse_step) c.note += coarse_note;  // it stopped there too
    report.cases.push_back(std::move(c));
  }
  for (std::size_t a = 0; a < again.size(); ++a)
    if (again[a].purpose == rerun::half_step)
      report.convergence.push_back(
          convergence(cases[of[a]], got[2 * of[a]].wave, got2[first_job[a]].wave));

  writesummary(stderr, report);
  writecsv(csv, report);
  writehtml(html, report);
  writerulescsv(rules_csv, report.rules);
  if (settings_csv) writesettingscsv(settings_csv, report);
  const bool over = limit >= 0 && overlimit(stderr, report, limit);
  return over ? 1 : 0;
}

}  // namespace tarsel

// The self-check of a run: see check_run.h. The jobs are planned from the
// file's models and the pin list, handed to the scheduler as one list (the
// transistor job and the behavioural job of each case side by side), and
// read back at their turns; a job that fails leaves its case without
// figures, told on standard error, and the rest of the check goes on.
#include "check/check_run.h"

#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "base/newfile.h"
#include "base/settings.h"
#include "check/behaviour_deck.h"
#include "check/compare.h"
#include "check/ibis_reader.h"
#include "check/report.h"
#include "check/transistor_deck.h"
#include "exec/job_state.h"
#include "exec/progress.h"
#include "exec/scheduler.h"
#include "ibis/job_kinds.h"
#include "pins/pin_queries.h"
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
// model driver built it.
const pin_entry* modelpin(const std::string& name) {
  for (const pin_entry& p : pinstate.pins)
    if (buildsmodel(p.model_type) && p.model_name == name) return p.no_model ? nullptr : &p;
  return nullptr;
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

// One case of the check: a model on one load, edge and corner, its two jobs.
struct planned_case {
  const chk_model* model;
  const pin_entry* pin;
  model_frame frame;
  corner at;
  bool rising;
  chk_load load;
  std::string transistor, behaviour;  // the jobs' base names
};

std::vector<planned_case> plancases(const std::vector<chk_model>& models) {
  std::vector<planned_case> cases;
  for (const chk_model& m : models) {
    if (!chkdrives(m)) continue;
    const pin_entry* pin = modelpin(m.name);
    if (!pin || !isdriver(pin->model_type)) continue;
    model_frame f;
    f.ground_pin = &findground();
    f.power_pin = &findpower();
    f.input_pin = &getpin(pin->inpin.c_str());
    if (pin->model_type == kIO || pin->model_type == kThreeState)
      f.enable_pin = &getpin(pin->enable.c_str());
    const bool open_drain = pin->model_type == kOpenDrain;
    for (const corner c : checkedcorners())
      for (const bool rising : {true, false})
        for (const chk_load load : kLoads) {
          if (!loadsuits(load, open_drain)) continue;
          const std::string name = casename(rising, load, c, pin->pin);
          cases.push_back({&m, pin, f, c, rising, load, "c" + name, "chk" + name});
        }
  }
  return cases;
}

constexpr char kDeckFail[] = "tarsel: unable to open spice deck file %s\n";

// The transistor job's deck: the run's deck frame around the check body.
std::string writetransistor(const planned_case& k, const std::string& name, FILE* into) {
  job_plan job{k.transistor, k.at, kDeckFail,
               [&k](FILE* deck) { checkbody(deck, k.frame, *k.pin, k.at, k.rising, k.load); },
               nullptr};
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
    behaviourdeck(deck, *k.model, static_cast<chk_corner>(k.at), k.rising, k.load,
                  k.pin->ramp_sim_time);
  };
  if (into == nullptr) return writewhole(name, kFailFmt, fill);
  fill(into);
  return "";
}

// The deck writer of a job of a case.
deck_writer deckwriter(const planned_case& k, bool transistor) {
  const std::string base = transistor ? k.transistor : k.behaviour;
  return [&k, transistor, name = base + ".spi"](FILE* into) {
    return transistor ? writetransistor(k, name, into) : writebehaviour(k, name, into);
  };
}

// ======================================================= the run

// The most time points a check job's waveform may have: ten for each of
// the thousand print steps of its run (transistor_deck.h, behaviour_deck.h).
// Simulators print at their own time steps, a few more than the print steps
// around the edges and the breakpoints of the pwl() sources; a job that
// prints many more is broken, and its waveform would fill the memory and the
// report page.
constexpr std::size_t kCheckPointsMax = 10 * 1001;

// The turn of one job: its simulator run or report, then its printed
// waveform; empty when the job failed (told).
chk_wave runcheckjob(const std::string& base, const deck_writer& writer,
                     const std::string& model) {
  static constexpr char kFailedFmt[] =
      "tarsel: warning: check job %s failed: the check of model %s is incomplete.\n";
  setjobfiles(base);
  progressjob();
  jobturn(writer, false);
  chk_wave w;
  const int aborted = readjoboutput(table_kind::waveform, [&w](double t, double v) {
    if (!w.t.empty() && t <= w.t.back()) return;  // a repeated time point
    w.t.push_back(t);
    w.v.push_back(v);
  }, kCheckPointsMax);
  if (aborted || w.t.size() < 2) {
    if (aborted) showsimulatorlines();
    std::fprintf(stderr, kFailedFmt, jobstate.spice_in.c_str(), model.c_str());
    return chk_wave{};
  }
  return w;
}

}  // namespace

std::vector<std::string> checkjobfiles() {
  static constexpr const char* kExtensions[] = {".spi", ".out", ".msg"};
  std::vector<std::string> names;
  if (settings.check == check_mode::off) return names;
  for (const pin_entry& p : pinstate.pins) {
    if (!isdriver(p.model_type)) continue;
    for (const corner c : kCorners)
      for (const bool rising : {true, false})
        for (const chk_load load : kLoads)
          for (const char* side : {"c", "chk"})
            for (const char* ext : kExtensions)
              names.push_back(side + casename(rising, load, c, p.pin) + ext);
  }
  return names;
}

int runchecks(const std::string& ibis_text, const std::string& ibis_name, FILE* csv, FILE* html,
              double limit) {
  chk_report report;
  report.ibis_name = ibis_name;
  report.models = readibis(ibis_text, ibis_name);
  const std::vector<planned_case> cases = plancases(report.models);

  std::vector<queued_job> jobs;
  if (settings.jobs > 1) {
    for (const planned_case& k : cases)
      for (const bool transistor : {true, false}) {
        const std::string& base = transistor ? k.transistor : k.behaviour;
        queued_job q;
        q.spice_in = base + ".spi";
        q.spice_out = base + ".out";
        q.spice_msg = base + ".msg";
        q.trywrite = deckwriter(k, transistor);
        jobs.push_back(std::move(q));
      }
  }
  // The status line counts the checked models and each one's jobs.
  int models = 0;
  for (std::size_t i = 0; i < cases.size(); ++i)
    if (i == 0 || cases[i].model != cases[i - 1].model) ++models;
  progressmodels(models);
  queuejobs(std::move(jobs));
  try {
    for (std::size_t i = 0; i < cases.size(); ++i) {
      const planned_case& k = cases[i];
      if (i == 0 || k.model != cases[i - 1].model) {
        int n = 0;
        for (const planned_case& o : cases) n += o.model == k.model ? 2 : 0;
        progressmodel(k.model->name, n);
      }
      chk_case c;
      c.model = k.model->name;
      c.load = k.load;
      c.rising = k.rising;
      c.corner = static_cast<chk_corner>(k.at);
      c.transistor = runcheckjob(k.transistor, deckwriter(k, true), c.model);
      c.ibis = runcheckjob(k.behaviour, deckwriter(k, false), c.model);
      if (!c.transistor.t.empty() && !c.ibis.t.empty())
        c.figures = comparewaves(c.transistor, c.ibis, c.t_edge);
      report.cases.push_back(std::move(c));
    }
  } catch (...) {
    endjobqueue();
    throw;
  }
  endjobqueue();

  writesummary(stderr, report);
  writecsv(csv, report);
  writehtml(html, report);
  static constexpr char kOverFmt[] =
      "tarsel: check: a model's worst error exceeds the limit of %g %% (--check-limit), or it "
      "could not be measured.\n";
  const bool over = limit >= 0 && overlimit(report, limit);
  if (over) std::fprintf(stderr, kOverFmt, limit);
  return over ? 1 : 0;
}

}  // namespace tarsel

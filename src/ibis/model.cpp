// The model driver: one [Model] section per model name, on the first pin
// that uses the name, in four steps.
//   plan   every job of the run, from the pin list, the header and the
//          netlist alone: each model's frame (reference pins, sweep step,
//          input and enable pins) and, row by row of the table of curves
//          (job_kinds.h), its jobs with their deck writers and file names;
//   run    the plan handed to the scheduler (exec/scheduler.h), which writes
//          the decks and runs the simulators, N at once;
//   read   at each job's turn, the row's reader;
//   write  makemodel: the section's header down to [Voltage range] (and the
//          corners' models, when the deck chose them), then each row's
//          parts of the section before and after its three jobs.
#include "ibis/model.h"

#include <algorithm>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "base/fatal.h"
#include "base/settings.h"
#include "deck/corners.h"
#include "exec/progress.h"
#include "exec/scheduler.h"
#include "ibis/c_comp.h"
#include "ibis/edge_refine.h"
#include "ibis/model_selector.h"
#include "ibis/job_kinds.h"
#include "ibis/thresholds.h"
#include "plan/threshold_decks.h"
#include "pins/pin_queries.h"
#include "pins/pin_rails.h"
#include "pins/pin_settings.h"
#include "plan/ac_decks.h"
#include "plan/deck_cards.h"
#include "plan/jobs.h"
#include "results/model_state.h"

namespace tarsel {

run_totals totals;

static constexpr char kBar[] =
    "|*******************************************************************************\n";

std::vector<const pin_entry*> modelpins() {
  std::vector<const pin_entry*> pins;
  std::unordered_set<std::string_view> names;  // a component may have thousands
  for (const auto& p : pinstate.pins) {
    if (!buildsmodel(p.model_type)) continue;
    if (!names.insert(p.model_name).second) continue;
    if (p.no_model) continue;
    for (const pin_entry* m : standins(p)) pins.push_back(m);  // each setting's
  }
  return pins;
}

// Calls f with the pin of each model the run builds, in the run's order.
// Stops when f returns false.
template <class F>
static void eachmodelpin(F f) {
  for (const pin_entry* p : modelpins())
    if (!f(*p)) return;
}

static int modelcount() {
  int n = 0;
  eachmodelpin([&n](const pin_entry&) {
    ++n;
    return true;
  });
  return n;
}

off_t firstnetlistoffset() {
  off_t at = 0;
  eachmodelpin([&at](const pin_entry& p) {
    at = netlistoffset(p, corner::typ);  // every model's first job is a typical one
    return false;
  });
  return at;
}

// Jobs of a model: three corners of each row of the table of curves it has.
static int jobcount(const pin_entry& model_pin) {
  return static_cast<int>(modelrows(model_pin).size() * kCorners.size());
}

// Step of every DC sweep of the model. The widest sweep spans three times
// the supply above ground; 150 steps of it (151 points) fill a sweep row.
// 0 when even 0.5 V steps would need more.
static float sweepstep(const pin_entry& power, const pin_entry& ground) {
  const double span = static_cast<double>(power.vpwr_typ) - static_cast<double>(ground.vil);
  if (3.0 * span / 0.1 <= 150.0) return 0.1f;
  if (3.0 * span / 0.2 <= 150.0) return 0.2f;
  if (3.0 * span / 0.5 <= 150.0) return 0.5f;
  return 0.0f;
}

// The job of a kind at a corner, its deck written from the model's frame.
static job_plan plannedjob(const pin_entry& model_pin, const model_frame& f, job_kind kind,
                           corner c) {
  const job_kind_row& row = jobkindrow(kind);
  return {jobprefix(kind, c), c, row.deck_fail_fmt,
          [&model_pin, f, &row, c](FILE* deck) { row.body(deck, f, model_pin, row, c); }};
}

// ======================================================= references

// After [Voltage range] (the pullup's rail): each table that goes to
// another rail than the default (the first POWER pin, the first GND pin)
// names it, at the three corners, as its decks drive it. The pullup's line
// repeats [Voltage range], saying that it is not the first POWER pin's.
static void referencelines(FILE* out, const model_frame& f, const pin_entry& pin) {
  static constexpr char kReferenceFmt[] = "%s %7.3f       %7.3f       %7.3f\n";
  for (const table_rail t : kTableRails) {
    if (!hasreference(pin, t)) continue;
    const pin_entry* rail = t == table_rail::pullup ? f.power_pin : tablerail(pin, t);
    std::fprintf(out, kReferenceFmt, railfacts(t).reference,
                 static_cast<double>(raillevel(f, *rail, corner::typ)),
                 static_cast<double>(raillevel(f, *rail, corner::min)),
                 static_cast<double>(raillevel(f, *rail, corner::max)));
  }
}

// ======================================================= the plan

namespace {

// The first pin of each name, as getpin finds it.
using pin_names = std::unordered_map<std::string_view, pin_entry*>;

pin_entry* firstoftype(buffer_type type) {
  for (auto& p : pinstate.pins)
    if (p.model_type == type) return &p;
  return nullptr;
}

pin_entry* named(const pin_names& names, const std::string& name) {
  const auto it = names.find(name);
  return it == names.end() ? nullptr : it->second;
}

// planframe, its pins found by names.
planned_frame planframe(const pin_entry& pin, const pin_names& names) {
  planned_frame r;
  model_frame& f = r.frame;
  f.ground_pin = firstoftype(buffer_type::gnd);
  if (f.ground_pin == nullptr) return r.gap = frame_gap::ground, r;
  if (firstoftype(buffer_type::power) == nullptr) return r.gap = frame_gap::power, r;
  framerails(f, pin);
  f.sweep_step = sweepstep(*f.power_pin, *f.ground_pin);
  if (f.sweep_step == 0.0f) return r.gap = frame_gap::sweep_range, r;
  if (isdriver(pin.model_type) && (f.input_pin = named(names, pin.inpin)) == nullptr)
    return r.gap = frame_gap::input, r;
  const bool enabled =
      pin.model_type == buffer_type::io || pin.model_type == buffer_type::three_state;
  if (enabled && (f.enable_pin = named(names, pin.enable)) == nullptr)
    return r.gap = frame_gap::enable, r;
  return r;
}

pin_names pinnames() {
  pin_names names;
  for (auto& p : pinstate.pins) names.emplace(p.pin, &p);
  return names;
}

}  // namespace

planned_frame planframe(const pin_entry& model_pin) { return planframe(model_pin, pinnames()); }

namespace {

// Every job of the run, in the order the model driver meets them, from
// the pin list, the header and the netlist alone: no deck depends on a
// job's output. The list ends before the first model whose start ends the
// run; it is empty when a driving buffer names a pin that is not there
// (the clamp decks look its pins up, and that error is told at the turn of
// the job whose deck meets it: each job then joins the list at its turn).
std::vector<queued_job> planrun() {
  std::vector<queued_job> jobs;
  const pin_names names = pinnames();
  for (const auto& p : pinstate.pins)
    if (isdriver(p.model_type) && ((has_enable(p) && !named(names, p.enable)) ||
                                   (has_inpin(p) && !named(names, p.inpin))))
      return jobs;
  eachmodelpin([&](const pin_entry& p) {
    const planned_frame pf = planframe(p, names);
    if (pf.gap != frame_gap::none) return false;
    const model_frame& f = pf.frame;
    // In the order makemodel runs them.
    for (const job_kind_row* row : modelrows(p))
      for (const corner c : kCorners) {
        const job_plan job = plannedjob(p, f, row->kind, c);
        jobs.push_back(queuedjob(job, jobbase(job.prefix, p)));
      }
    return true;
  });
  return jobs;
}

// Builds the model of one pin, unless its name was built already or the
// pin says NoModel; names finds its input and enable pins.
void makemodel(const pin_entry& pin, const pin_names& names, FILE* out);

}  // namespace

void addmodels(FILE* out) {
  progressmodels(modelcount());
  queuejobs(planrun());
  const pin_names names = pinnames();
  try {
    for (auto& p : pinstate.pins) {
      if (!buildsmodel(p.model_type)) continue;
      if (p.settings.empty()) {
        makemodel(p, names, out);
        continue;
      }
      if (addmod(p.model_name.c_str())) continue;  // the selector's name, once
      modelselector(out, p);
      for (const pin_entry* m : standins(p)) makemodel(*m, names, out);
    }
  } catch (...) {
    endjobqueue();
    throw;
  }
  endjobqueue();
}

// The MODEL banner, the name centred under the bar: "|", 39 - (L + 6) / 2
// blanks, "MODEL name". A 4-character name gets 34 blanks.
static void modelbanner(FILE* out, const std::string& name) {
  static constexpr char kModelFmt[] = "|%*sMODEL %s\n";
  const int len = static_cast<int>(name.size());
  const int blanks = std::max(0, 39 - (len + 6) / 2);
  std::fputs(kBar, out);
  std::fprintf(out, kModelFmt, blanks, "", name.c_str());
  std::fputs(kBar, out);
  std::fputs("|\n", out);
}

static void modeltype(FILE* out, buffer_type type) {
  static const char* const kTypes[] = {"Input\n", "Output\n", "I/O\n", "3-state\n",
                                       "Open_drain\n"};
  std::fputs("Model_type\t", out);
  std::fputs(kTypes[static_cast<int>(type) - 1], out);
}

// A Polarity or Enable line: none, the one the pin's polarity gives, or
// the deck's own line.
static void headerline(FILE* out, header_line source, const char* derived,
                       const std::string& text) {
  if (source == header_line::none) return;
  std::fputs(source == header_line::derived ? derived : text.c_str(), out);
}

// Polarity comes from the input pin, Enable sense from the enable pin.
static void polarityline(FILE* out, const pin_entry& pin, const pin_entry& input) {
  headerline(out, pin.show_polarity,
             input.polarity ? "Polarity\tInverting\n" : "Polarity\tNon-Inverting\n",
             pin.polartext);
}

static void enableline(FILE* out, const pin_entry& pin, const pin_entry& enable) {
  headerline(out, pin.show_enable,
             enable.polarity ? "Enable\t\tActive-Low\n" : "Enable\t\tActive-High\n",
             pin.enabletext);
}

// The refinement of a transient job whose printed edge is under-resolved
// (edge_refine.h): the job again at the fine step, as the next turn, its
// reader taking the rows. A refinement that fails counts as an aborted job
// and leaves the coarse rows, with a warning that names both jobs.
static void refineedge(const pin_entry& model_pin, const job_kind_row& row, corner c,
                       model_build& m) {
  static constexpr char kKeptFmt[] =
      "tarsel: warning: edge refinement job %s%s.spi failed: model %s keeps the rows of %s%s.spi, "
      "whose edge %s.\n";
  static constexpr char kStillFmt[] =
      "tarsel: warning: edge refinement job %s%s.spi of model %s has only %d printed points "
      "between 20 %% and 80 %% of its edge.\n";
  static constexpr char kStillMovesFmt[] =
      "tarsel: warning: edge refinement job %s%s.spi of model %s: its 20 %%-80 %% time moves by "
      "%.1f %% at twice its printed step.\n";
  const printed_edge coarse = printededge(m.reads, row.rising);
  const double step = finestep(coarse);
  if (step <= 0) return;
  const model_build kept = m;  // the coarse rows, should the refinement fail
  // The row as its refinement sees it: its deck and its reader are told
  // the fine step.
  job_kind_row fine = row;
  fine.fine_step = step;
  job_plan job{refineprefix(row.kind, c), c, row.deck_fail_fmt,
               [&model_pin, f = model_frame(m), fine, c](FILE* deck) {
                 fine.body(deck, f, model_pin, fine, c);
               }};
  progressaddjob();
  progressjob();
  const job_files files = runfollowup(model_pin, job);
  int aborted = 0;
  fine.reader(files, fine, c, aborted, m);
  const char* pin = model_pin.pin.c_str();
  if (aborted) {
    ++totals.refine_aborted;
    model_state reads = std::move(m.reads);  // the words shown stay shown
    m = kept;
    m.reads = std::move(reads);
    std::fprintf(stderr, kKeptFmt, job.prefix.c_str(), pin, model_pin.model_name.c_str(),
                 jobprefix(row.kind, c).c_str(), pin, edgefault(coarse).c_str());
    return;
  }
  const printed_edge e = printededge(m.reads, row.rising);
  if (e.found && e.inside < kEdgeMinPoints)
    std::fprintf(stderr, kStillFmt, job.prefix.c_str(), pin, model_pin.model_name.c_str(), e.inside);
  else if (twicemove(e) > kEdgeTwiceMove)
    std::fprintf(stderr, kStillMovesFmt, job.prefix.c_str(), pin, model_pin.model_name.c_str(),
                 100 * twicemove(e));
}

void runkind(const pin_entry& model_pin, job_kind kind, model_build& m) {
  const job_kind_row& row = jobkindrow(kind);
  for (const corner c : kCorners) {
    const job_files files = runjob(model_pin, plannedjob(model_pin, m, kind, c));
    int& aborted = abortflag(m, kind, c);
    aborted = 0;
    row.reader(files, row, c, aborted, m);
    if (aborted) {
      ++totals.jobs_aborted;
      if (c == corner::typ) ++totals.typ_aborted;
    } else if (row.refined) {
      refineedge(model_pin, row, c, m);
    }
  }
}

void runrow(const pin_entry& model_pin, FILE* out, const job_kind_row& row, model_build& m) {
  if (row.before) row.before(out, model_pin, row, m);
  runkind(model_pin, row.kind, m);
  if (row.after) row.after(out, model_pin, row, m);
}

void runrows(const pin_entry& model_pin, FILE* out, job_stage stage, model_build& m) {
  for (const job_kind_row* row : modelrows(model_pin))
    if (row->stage == stage) runrow(model_pin, out, *row, m);
}

namespace {

// Tells the part of a model's frame that is missing (planframe), with the
// message of the lookup that owns it, and ends the run.
[[noreturn]] void tellgap(const pin_entry& pin, frame_gap gap) {
  static constexpr char kRangeFmt[] = "Voltage range (75 Volts) exceeded. Exiting.\n";
  switch (gap) {
    case frame_gap::ground: findground(); break;
    case frame_gap::power: findpower(); break;
    case frame_gap::sweep_range: std::fputs(kRangeFmt, stderr); break;
    case frame_gap::input: getpin(pin.inpin.c_str(), pin.type_at); break;
    case frame_gap::enable: getpin(pin.enable.c_str(), pin.type_at); break;
    case frame_gap::none: break;
  }
  fatal();
}

void makemodel(const pin_entry& pin, const pin_names& names, FILE* out) {
  static constexpr char kModelFmt[] = "[Model]\t\t%s\n";
  static constexpr char kVoltageFmt[] = "[Voltage range] %7.3f       %7.3f       %7.3f\n";

  // The name is registered before no_model is looked at: a NoModel line on
  // the first pin of a model suppresses the model for every later pin too.
  const buffer_type type = pin.model_type;
  if (!buildsmodel(type)) return;  // POWER, GND, NC: no model
  if (addmod(pin.model_name.c_str())) return;
  if (pin.no_model) return;

  const bool driving = isdriver(type);
  const bool enabled = type == buffer_type::io || type == buffer_type::three_state;

  const planned_frame planned = planframe(pin, names);
  model_build m;  // the model being built
  m.model_name = pin.model_name;
  progressmodel(pin.model_name, jobcount(pin));
  // No GND or POWER pin, or a supply beyond the sweeps: told before the
  // model's section starts.
  if (planned.gap != frame_gap::none && planned.gap < frame_gap::input) tellgap(pin, planned.gap);
  static_cast<model_frame&>(m) = planned.frame;
  m.reads.power_pin = m.power_pin;

  modelbanner(out, pin.model_name);
  std::fprintf(out, kModelFmt, pin.model_name.c_str());
  modeltype(out, type);

  // An input or enable pin that is not there: told after Model_type.
  if (planned.gap != frame_gap::none) tellgap(pin, planned.gap);
  if (driving) polarityline(out, pin, *m.input_pin);
  if (enabled) enableline(out, pin, *m.enable_pin);

  // Measured Vinh and Vinl: the threshold jobs run first.
  m.receiver_node = receivernode(pin);
  runrows(pin, out, job_stage::thresholds, m);
  vinlines(out, pin, m);
  std::fputs("|\n", out);
  // A measured C_comp: its AC jobs run first.
  runrows(pin, out, job_stage::ac, m);
  ccompline(out, pin, m);
  std::fputs("|\n", out);
  std::fputs(kBar, out);
  std::fputs("|\n", out);

  const pin_entry& power = *m.power_pin;
  std::fprintf(out, kVoltageFmt, static_cast<double>(power.vpwr_typ),
               static_cast<double>(power.vpwr_min), static_cast<double>(power.vpwr_max));
  referencelines(out, m, pin);
  writecornercomments(out);  // what the min and max models were, when the deck chose them
  std::fputs("|\n", out);
  std::fputs(kBar, out);
  std::fputs("|\n", out);

  // The jobs, row by row of the table of curves, each row's three corners
  // in order, with what the row writes before and after them.
  runrows(pin, out, job_stage::tables, m);

  ++totals.models_written;
}

}  // namespace

}  // namespace tarsel

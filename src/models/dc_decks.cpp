// The DC sweep decks: the body of each of the twelve DC decks (supply, the
// swept source on the model pin, the input and enable sources, the other
// inputs held at fixed levels, the sweep and print lines), and the three
// jobs of each curve with the arguments their reader needs.
#include "models/dc_decks.h"

#include "models/deck_cards.h"
#include "models/jobs.h"
#include "models/model_state.h"
#include "models/readers.h"
#include "pins/pin_queries.h"

// ======================================================= deck body

static bool isclamp(dc_curve curve) { return curve == kGndClamp || curve == kPowerClamp; }

// Sets forceto of every buffer's control pins for the clamp decks: enable
// pins at their disabling level (drivers off), input pins at 0.0 V. A pin
// that is both keeps the value of the last buffer that names it.
void markinputs() {
  for (pin_entry* d : heldcards().drivers) {
    const pin_entry& p = *d;
    if (has_enable(p)) {
      pin_entry& en = getpin(p.enable.c_str());
      en.forceto = disablinglevel(en);
    }
    if (has_inpin(p)) getpin(p.inpin.c_str()).forceto = 0.0f;
  }
}

// Start and stop of a curve's sweep. The POWER clamp and pullup sweeps of
// the min and max corners move with the corner's supply by d, so that every
// corner yields the same points relative to its own supply. d comes from
// the single-precision supplies and is itself single precision.
static void sweeprange(dc_curve curve, int corner, double& start, double& stop) {
  const pin_entry& power = *modelstate.power_pin;
  const double t = power.vpwr_typ;
  const float d = power.vpwr_typ - cornersupply(power, corner);
  switch (curve) {
    case kGndClamp: start = -t; stop = t + 0.01; break;
    case kPulldown: start = -t; stop = 2.0 * t + 0.01; break;
    case kPowerClamp: start = t - d; stop = 2.0 * t - d + 0.01; break;
    case kPullup: start = -t - d; stop = 2.0 * t - d + 0.01; break;
  }
}

void dcbody(FILE* deck, const pin_entry& model_pin, dc_curve curve, int corner) {
  static constexpr char kSweptFmt[] = "VOUTTSL %s %s DC 0.0\n";
  static constexpr char kInputFmt[] = "VINATSL %s %s %f\n";
  static constexpr char kDcFmt[] = ".DC VOUTTSL %f %f %f\n";
  static constexpr char kPrintFmt[] = ".PRINT DC I(VOUTTSL)\n";

  const char* gnd = modelstate.ground_pin->spice_node.c_str();
  pin_entry* input = modelinput(model_pin);
  pin_entry* enable = modelenable(model_pin);
  const bool clamp = isclamp(curve);
  // The input drives the output low for the GND clamp and pulldown curves,
  // high for the others. An open-drain buffer has no enable to switch it
  // off, and driven low it would add its pulldown current to the clamp
  // curve; its GND clamp is measured released, with the input at the level
  // that would drive a push-pull output high.
  const bool released = curve == kGndClamp && model_pin.model_type == kOpenDrain;
  const bool lowside = (curve == kGndClamp || curve == kPulldown) && !released;

  // The fixed sources are written without looking at node_list: a model
  // whose input sits on the supply node still gets its input source.
  supplycard(deck, corner);
  std::fprintf(deck, kSweptFmt, model_pin.spice_node.c_str(), gnd);
  nodepush(model_pin.spice_node);
  // In the clamp decks the enable pin is held with the other inputs, at
  // its disabling level (markinputs), so the driver is off.
  if (!clamp && enable) enablecard(deck, *enable);
  if (input) {
    const float level = lowside ? pulldownlevel(*input) : pulluplevel(*input);
    std::fprintf(deck, kInputFmt, input->spice_node.c_str(), gnd, level);
    nodepush(input->spice_node);
  }

  if (clamp) markinputs();
  holdinputs(deck, model_pin, input, clamp ? nullptr : enable, clamp);
  nodeclean();

  double start = 0, stop = 0;
  sweeprange(curve, corner, start, stop);
  std::fprintf(deck, kDcFmt, start, stop, modelstate.sweep_step);
  std::fprintf(deck, kPrintFmt);
}

// ======================================================= the jobs

dc_job dcjob(dc_curve curve, int corner) {
  // The GND clamp and pullup decks word their message with a full stop.
  static constexpr char kFailStop[] = "tarsel: unable to open spice deck file %s.\n";
  static constexpr char kFail[] = "tarsel: unable to open spice deck file %s\n";
  static const char* const kPrefixes[4][3] = {
      {"gct", "gcn", "gcx"}, {"pdt", "pdn", "pdx"}, {"pct", "pcn", "pcx"}, {"put", "pun", "pux"}};
  const int i = corner - 1;
  dc_job job{kPrefixes[curve][i], kFail, corner, corner == kTyp ? 1 : 0, 0, 0, nullptr};
  switch (curve) {
    case kGndClamp:
      job.deck_fail_fmt = kFailStop;
      job.save_as = 2;
      job.aborted = &modelstate.gnd_clamp_aborted[i];
      break;
    case kPulldown:
      job.aborted = &modelstate.pulldown_aborted[i];
      break;
    case kPowerClamp:
      job.supply_relative = 1;
      job.save_as = 3;
      job.aborted = &modelstate.power_clamp_aborted[i];
      break;
    case kPullup:
      job.deck_fail_fmt = kFailStop;
      job.supply_relative = 1;
      job.save_as = 1;
      job.aborted = &modelstate.pullup_aborted[i];
      break;
  }
  return job;
}

void rundccurve(const pin_entry& model_pin, dc_curve curve) {
  for (int corner = kTyp; corner <= kMax; ++corner) {
    const dc_job job = dcjob(curve, corner);
    job_plan frame{job.prefix, job.deck_fail_fmt,
                  [&](FILE* deck) { dcbody(deck, model_pin, curve, corner); },
                  [&] {
                    getspicedata(*job.aborted, job.row, job.first_run, job.supply_relative,
                                 job.save_as);
                  }};
    runjob(model_pin, frame, *job.aborted);
  }
}

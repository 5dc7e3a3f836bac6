// The DC sweep decks: the body of each of the twelve DC decks (supply, the
// swept source on the model pin, the input and enable sources, the other
// inputs held at fixed levels, the sweep and print lines), and the reader's
// bound on the points each sweep can print.
#include "plan/dc_decks.h"

#include <algorithm>
#include <cmath>

#include "pins/pin_queries.h"
#include "plan/deck_cards.h"
#include "plan/deck_state.h"

namespace tarsel {

// ======================================================= deck body

static bool isclamp(job_kind kind) { return kind == job_kind::gnd_clamp || kind == job_kind::power_clamp; }

// Start and stop of a curve's sweep. The POWER clamp and pullup sweeps of
// the min and max corners move with the corner's supply by d, so that every
// corner yields the same points relative to its own supply. d comes from
// the single-precision supplies and is itself single precision. A POWER
// clamp on a rail of its own is swept the same way relative to that rail.
static void sweeprange(const model_frame& f, job_kind kind, corner c, double& start,
                       double& stop) {
  const pin_entry& power = *f.power_pin;
  const double t = power.vpwr_typ;
  const float d = power.vpwr_typ - cornersupply(power, c);
  // Its sweep reaches the pullup's highest pad voltage (its supply above
  // its own, at every corner) too, so that the pullup finds the clamp
  // current to take out on a rail below its own; the span is one for all
  // corners, so each gives the same points.
  if (kind == job_kind::power_clamp && f.clamp_rail) {
    const pin_entry& rail = *f.clamp_rail;
    const double r = rail.vpwr_typ;
    const float e = rail.vpwr_typ - raillevel(f, rail, c);
    double span = r;
    for (const corner k : kCorners)
      span = std::max(span, t + static_cast<double>(cornersupply(power, k)) -
                                static_cast<double>(raillevel(f, rail, k)));
    start = r - e;
    stop = start + span + 0.01;
    return;
  }
  // A pulldown or GND clamp on a low rail of its own is swept around that
  // rail's level at the corner, so its points lie as far from it as the
  // ground pin's from the ground. A GND clamp on a rail above the
  // pulldown's reaches down to the pulldown's lowest pad voltage too, at
  // every corner (one span for all, so each gives the same points), so that
  // the pulldown finds the clamp current to take out.
  const pin_entry* low = kind == job_kind::pulldown    ? f.pulldown_rail
                         : kind == job_kind::gnd_clamp ? f.gnd_clamp_rail
                                                       : nullptr;
  if (low || (kind == job_kind::gnd_clamp && f.pulldown_rail)) {
    const double r = low ? raillevel(f, *low, c) : 0.0;
    double below = t;
    if (kind == job_kind::gnd_clamp)
      for (const corner k : kCorners)
        below = std::max(below, t + tablereference(f, job_kind::gnd_clamp, k) -
                                    tablereference(f, job_kind::pulldown, k));
    start = r - below;
    stop = r + (kind == job_kind::pulldown ? 2.0 * t : t) + 0.01;
    return;
  }
  switch (kind) {
    case job_kind::gnd_clamp: start = -t; stop = t + 0.01; break;
    case job_kind::pulldown: start = -t; stop = 2.0 * t + 0.01; break;
    case job_kind::power_clamp: start = t - d; stop = 2.0 * t - d + 0.01; break;
    case job_kind::pullup: start = -t - d; stop = 2.0 * t - d + 0.01; break;
  }
}

void dcbody(FILE* deck, const model_frame& f, const pin_entry& model_pin, job_kind kind,
            corner c) {
  static constexpr char kSweptFmt[] = "VOUTTSL %s %s DC 0.0\n";
  static constexpr char kDcFmt[] = ".DC VOUTTSL %f %f %f\n";
  static constexpr char kPrintFmt[] = ".PRINT DC I(VOUTTSL)\n";

  const char* gnd = f.ground_pin->spice_node.c_str();
  pin_entry* input = modelinput(f, model_pin);
  pin_entry* enable = modelenable(f, model_pin);
  const bool clamp = isclamp(kind);
  // The input drives the output low for the GND clamp and pulldown curves,
  // high for the others. An open-drain buffer has no enable to switch it
  // off, and driven low it would add its pulldown current to the clamp
  // curve; its GND clamp is measured released, with the input at the level
  // that would drive a push-pull output high.
  const bool released =
      kind == job_kind::gnd_clamp && model_pin.model_type == buffer_type::open_drain;
  const bool lowside = (kind == job_kind::gnd_clamp || kind == job_kind::pulldown) && !released;

  // The fixed sources are written without looking at node_list: a model
  // whose input sits on the supply node still gets its input source.
  supplycard(deck, f, c);
  settingcards(deck, f, model_pin, c);
  std::fprintf(deck, kSweptFmt, model_pin.spice_node.c_str(), gnd);
  nodepush(model_pin.spice_node);
  // In the clamp decks the enable pin is held with the other inputs, at
  // its disabling level (held_cards), so the driver is off.
  const float level = !input ? 0.0f : lowside ? pulldownlevel(*input) : pulluplevel(*input);
  controlcards(deck, f, model_pin, input, level, clamp ? nullptr : enable, clamp);

  double start = 0, stop = 0;
  sweeprange(f, kind, c, start, stop);
  std::fprintf(deck, kDcFmt, start, stop, f.sweep_step);
  std::fprintf(deck, kPrintFmt);
}

std::size_t sweeppoints(const model_frame& f, job_kind kind, corner c) {
  double start = 0, stop = 0;
  sweeprange(f, kind, c, start, stop);
  const double steps = (stop - start) / static_cast<double>(f.sweep_step);
  if (!(steps >= 0) || !(steps < 1e6)) return 0;  // no bound a deck could need
  return static_cast<std::size_t>(std::floor(steps + 1e-6)) + 2;
}

// ======================================================= the jobs

void dcjobbody(FILE* deck, const model_frame& f, const pin_entry& model_pin,
               const deck_facts& kind, corner c) {
  dcbody(deck, f, model_pin, kind.kind, c);
}

}  // namespace tarsel

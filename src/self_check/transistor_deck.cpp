// The transistor-side check deck body: see transistor_deck.h.
#include "self_check/transistor_deck.h"

#include <algorithm>
#include <cmath>

#include "plan/edge_decks.h"

namespace tarsel {

// Works out the largest time step of a check run and writes the deck body: the edge's drive, the
// load, the tolerance, then the analysis. refstep's result can reach checkbody only as its
// max_step argument.
double refstep(double ramp_dt_rise, double ramp_dt_fall, double run_time) {
  const double print_step = run_time / 1000;
  // Stays infinite when neither ramp time is usable, so the print step wins below.
  double edge = HUGE_VAL;
  for (const double dt : {ramp_dt_rise, ramp_dt_fall})
    if (std::isfinite(dt) && dt > 0) edge = std::min(edge, dt);
  const double step = std::min(print_step, edge / kChkRefStepsPerEdge);
  // A 20 ps edge gives 0.1 ps, raised to 0.25 ps; runs under 0.25 ns keep their shorter print
  // step.
  return std::max(step, std::min(kChkRefShortestStep, print_step));
}

void checkbody(FILE* deck, const model_frame& f, const pin_entry& model_pin, corner c,
               bool rising, chk_load load, chk_line line, double max_step, double reltol) {
  static constexpr char kReltolFmt[] = ".OPTIONS RELTOL=%g\n";
  edgedrive(deck, f, model_pin, c, rising);
  loadcards(deck, load, model_pin.spice_node.c_str(), f.ground_pin->spice_node.c_str(),
            f.power_pin->spice_node.c_str(), line);
  if (reltol > 0) std::fprintf(deck, kReltolFmt, reltol);
  edgeanalysis(deck, model_pin, edge_steps::waveform, max_step);
}

}  // namespace tarsel

// The AC decks of a measured C_comp: see ac_decks.h. The cards follow the
// DC decks: the buffer measured off is held as in the clamp decks (every
// driving buffer's enable at its disabling level through the held inputs),
// a driven Output as in the pulldown and pullup decks.
#include "models/ac_decks.h"

#include "base/settings.h"
#include "models/dc_decks.h"
#include "models/deck_cards.h"
#include "models/model_state.h"

std::vector<ac_state> acstates(int model_type) {
  switch (model_type) {
    case kInput:
    case kIO:
    case kThreeState: return {ac_state::off};
    case kOpenDrain: return {ac_state::released};
    case kOutput: return {ac_state::driven_low, ac_state::driven_high};
    default: return {};
  }
}

static char stateletter(ac_state s) {
  switch (s) {
    case ac_state::off: return 'c';
    case ac_state::released: return 'o';
    case ac_state::driven_low: return 'l';
    case ac_state::driven_high: return 'h';
  }
  return 'c';
}

std::vector<ac_job> acjobs(int model_type) {
  static constexpr char kCornerLetters[] = "tnx";
  std::vector<ac_job> jobs;
  for (int corner = kTyp; corner <= kMax; ++corner)
    for (ac_state s : acstates(model_type))
      for (int level = 0; level < kAcLevels; ++level) {
        const char prefix[] = {stateletter(s), static_cast<char>('0' + level),
                               kCornerLetters[corner - 1], '\0'};
        jobs.push_back({prefix, s, level, corner});
      }
  return jobs;
}

double aclevel(const ac_job& job) {
  const double supply = cornersupply(*modelstate.power_pin, job.corner);
  return supply * job.level / (kAcLevels - 1);
}

void acbody(FILE* deck, const pin_entry& model_pin, const ac_job& job) {
  static constexpr char kPadFmt[] = "VOUTTSL %s %s DC %f AC 1.0\n";
  static constexpr char kInputFmt[] = "VINATSL %s %s %f\n";
  static constexpr char kAcFmt[] = ".AC DEC 1 10MEG 1G\n";
  // SPICE3 prints the complex current as "re, im"; the others print the
  // parts they are asked for.
  static constexpr char kPrintFmt[] = ".PRINT AC IR(VOUTTSL) II(VOUTTSL)\n";
  static constexpr char kPrintSpice3Fmt[] = ".PRINT AC I(VOUTTSL)\n";

  const char* gnd = modelstate.ground_pin->spice_node.c_str();
  pin_entry* input = modelinput(model_pin);
  pin_entry* enable = modelenable(model_pin);
  const bool driven = job.state == ac_state::driven_low || job.state == ac_state::driven_high;

  supplycard(deck, job.corner);
  std::fprintf(deck, kPadFmt, model_pin.spice_node.c_str(), gnd, aclevel(job));
  nodepush(model_pin.spice_node);
  if (driven && enable) enablecard(deck, *enable);
  if (input) {
    const bool high = job.state == ac_state::driven_high || job.state == ac_state::released;
    const float level = high ? pulluplevel(*input) : pulldownlevel(*input);
    std::fprintf(deck, kInputFmt, input->spice_node.c_str(), gnd, level);
    nodepush(input->spice_node);
  }
  // Off: the enable pins are held with the other inputs at their disabling
  // level, as in the clamp decks.
  if (!driven) markinputs();
  holdinputs(deck, model_pin, input, driven ? enable : nullptr, !driven);
  nodeclean();

  std::fputs(kAcFmt, deck);
  std::fputs(settings.spice == simulator::spice3 ? kPrintSpice3Fmt : kPrintFmt, deck);
}

// The AC decks of a measured C_comp: see ac_decks.h. The cards follow the
// DC decks: the buffer measured off is held as in the clamp decks (every
// driving buffer's enable at its disabling level through the held inputs),
// a driven Output as in the pulldown and pullup decks.
#include "plan/ac_decks.h"

#include "base/settings.h"
#include "plan/deck_cards.h"

namespace tarsel {

double aclevel(const model_frame& f, const ac_job& job, corner c) {
  const double supply = cornersupply(*f.power_pin, c);
  return supply * job.level / (kAcLevels - 1);
}

void acbody(FILE* deck, const model_frame& f, const pin_entry& model_pin, const ac_job& job,
            corner c) {
  static constexpr char kPadFmt[] = "VOUTTSL %s %s DC %f AC 1.0\n";
  static constexpr char kAcFmt[] = ".AC DEC 1 10MEG 1G\n";
  // SPICE3 prints the complex current as "re, im"; the others print the
  // parts they are asked for.
  static constexpr char kPrintFmt[] = ".PRINT AC IR(VOUTTSL) II(VOUTTSL)\n";
  static constexpr char kPrintSpice3Fmt[] = ".PRINT AC I(VOUTTSL)\n";

  const char* gnd = f.ground_pin->spice_node.c_str();
  pin_entry* input = modelinput(f, model_pin);
  pin_entry* enable = modelenable(f, model_pin);
  const bool driven = job.state == ac_state::driven_low || job.state == ac_state::driven_high;

  supplycard(deck, f, c);
  settingcards(deck, f, model_pin, c);
  std::fprintf(deck, kPadFmt, model_pin.spice_node.c_str(), gnd, aclevel(f, job, c));
  nodepush(model_pin.spice_node);
  // Off: the enable pins are held with the other inputs at their disabling
  // level, as in the clamp decks.
  const bool high = job.state == ac_state::driven_high || job.state == ac_state::released;
  const float level = !input ? 0.0f : high ? pulluplevel(*input) : pulldownlevel(*input);
  controlcards(deck, f, model_pin, input, level, driven ? enable : nullptr, !driven);

  std::fputs(kAcFmt, deck);
  std::fputs(decksettings.spice == simulator::spice3 ? kPrintSpice3Fmt : kPrintFmt, deck);
}

void acjobbody(FILE* deck, const model_frame& f, const pin_entry& model_pin,
               const deck_facts& kind, corner c) {
  acbody(deck, f, model_pin, acjob(kind.kind), c);
}

}  // namespace tarsel

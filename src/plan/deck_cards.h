// What the DC, transient and AC deck bodies share: the node list (which nodes
// already carry a source in the deck being written), the levels of the
// buffer's control pins, and the supply, enable, input and held-input cards.
#pragma once

#include <cstddef>
#include <cstdio>
#include <string>

#include "base/corner.h"
#include "pins/pin_entry.h"
#include "plan/job_kind.h"

namespace tarsel {

struct held_cards;
struct model_frame;

// ---- the node list of the deck being written (deckstate.nodes)

void nodepush(const std::string& name);
int nodecheck(const std::string& name);  // 1 when the node carries a source
void nodeclean();                        // a new deck: no node taken
std::size_t nodecount();                 // sources given since nodeclean

// ---- levels

// Supply of a corner from the POWER pin.
float cornersupply(const pin_entry& power, corner c);
// Supply of a corner on a further rail (a POWER pin on a node of its own):
// a corner its type line leaves out keeps the typical supply.
float railsupply(const pin_entry& rail, corner c);

// The rails of model_pin's tables into its frame, as its decks drive
// them: power_pin (the pullup's rail), clamp_rail, pulldown_rail and
// gnd_clamp_rail (pins/pin_rails.h).
void framerails(model_frame& f, const pin_entry& model_pin);
// The level of a rail at a corner, from the ground pin's node: a GND pin's
// ground level, the pullup rail's corner supply, another POWER pin's
// railsupply.
float raillevel(const model_frame& f, const pin_entry& rail, corner c);
// The level a table of the DC kind kind (pulldown, GND clamp, pullup,
// POWER clamp) is relative to at a corner: its rail's, 0 for a low table
// on the ground pin.
double tablereference(const model_frame& f, job_kind kind, corner c);

// The input edge of a driver's input pin at one corner: levels and times.
struct input_edge {
  float high, low;    // V
  double rise, fall;  // s
};
// The pin's ramp levels; when the deck gave no typical ones (or they lie
// less than 0.05 V apart), its input thresholds instead, the high one
// shifted with the corner's supply.
input_edge inputedge(const model_frame& f, const pin_entry& in, corner c);

// Driving levels of a buffer's control pins. A non-zero polarity means an
// inverting input pin or an active-low enable pin.
inline float pulldownlevel(const pin_entry& in) { return in.polarity ? in.vih : in.vil; }
inline float pulluplevel(const pin_entry& in) { return in.polarity ? in.vil : in.vih; }
inline float enablinglevel(const pin_entry& en) { return en.polarity ? en.vil : en.vih; }
inline float disablinglevel(const pin_entry& en) { return en.polarity ? en.vih : en.vil; }

// ---- the pins a deck drives

// The model's input pin (driving models) and enable pin (when the model pin
// names one), or nullptr.
pin_entry* modelinput(const model_frame& f, const pin_entry& model_pin);
pin_entry* modelenable(const model_frame& f, const pin_entry& model_pin);

// 1 when the pin sits on the ground pin's node: such an input is held by the
// ground itself, and a source from ground to ground would short the deck.
int ongroundnode(const model_frame& f, const pin_entry& pin);

// ---- cards

// The print line of a node's voltage for an analysis ("DC", "TRAN"):
// PSPICE wants a node name that is not a number in square brackets.
void printvoltage(FILE* deck, const char* analysis, const std::string& node);

// The supply sources of a corner: on the POWER pin's node (VPWRTSL), then
// on the node of every further rail not on the ground node (V + pin + TSL),
// and on a low rail of the model that is a GND pin off the ground pin's
// node (V + pin + TSL, at its ground level).
void supplycard(FILE* deck, const model_frame& f, corner c);
// The sources of a setting's model pin (pins/pin_setting.h): each
// configuration node at its rail's level of the corner plus its offset
// (VTSLCFG1, VTSLCFG2, ...: no pin's V + pin + TSL ends so); nothing for
// another pin. Written after supplycard, so a node on a rail keeps it.
void settingcards(FILE* deck, const model_frame& f, const pin_entry& model_pin, corner c);
// The level of a setting's node at a corner, from the ground pin's node.
float settinglevel(const model_frame& f, const held_level& level, corner c);
// The enable pin's source at its enabling level.
void enablecard(FILE* deck, const model_frame& f, const pin_entry& enable);

// The held-input cards of the component's Input and I/O pins and its
// driving buffers (deckstate.held), made again when the pin list has grown
// or the ground pin is another.
held_cards& heldcards(const model_frame& f);

// Holds every other Input and I/O pin of the component whose node has no
// source yet, so no gate is left floating: at 0.0 V, or at the pin's clamp
// level (held_cards) when at_clamp_level (the clamp decks). model_pin, input and
// driven_enable (the enable pin that already has its source, or nullptr)
// are passed over. Each pin's card is formatted once (kept in deckstate.held)
// and every deck writes its cards from there, a run of consecutive held pins
// at once: a component of thousands of inputs writes thousands of these
// cards into each of its decks.
void holdinputs(FILE* deck, const model_frame& f, const pin_entry& model_pin, const pin_entry* input,
                const pin_entry* driven_enable, bool at_clamp_level);

// The control cards of a DC or AC deck, after its supply and pad sources:
// the enable pin's source at its enabling level (driven_enable, when the
// buffer is driven), the input pin's source at input_level (VINATSL), then
// every other input held (holdinputs); the deck's node list is emptied.
void controlcards(FILE* deck, const model_frame& f, const pin_entry& model_pin, pin_entry* input,
                  float input_level, pin_entry* driven_enable, bool at_clamp_level);

}  // namespace tarsel

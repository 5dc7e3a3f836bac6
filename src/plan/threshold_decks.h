// The receiver threshold decks of a measured Vinh and Vinl: the pad of an
// Input or I/O buffer swept from ground to the corner's supply (and back,
// in a deck of its own) with the driver off, the receiver's output node on
// the core side printed at every point.
#pragma once

#include <cstddef>
#include <cstdio>
#include <string>

#include "base/corner.h"
#include "pins/pin_entry.h"
#include "plan/job_kind.h"

namespace tarsel {

struct model_frame;

constexpr bool isthresholdkind(job_kind kind) {
  return kind == job_kind::threshold_up || kind == job_kind::threshold_down;
}

// The receiver output node of an Input or I/O model: its pin's
// **Receiver_output line, else the header's [Receiver_output]; empty for
// none (and for every other buffer type): Vinh and Vinl as the deck says.
const std::string& receivernode(const pin_entry& model_pin);
bool measuresthresholds(const pin_entry& model_pin);

// The sweep step of the threshold decks (V): fine enough that a threshold
// is known to a few millivolts once the crossing is interpolated.
constexpr double kThresholdStep = 0.005;

// Points of a threshold deck's sweep at the corner: 0 V to the supply in
// kThresholdStep steps, both ends included (the last at or next to it).
std::size_t thresholdpoints(const model_frame& f, corner c);

// The deck body: supply, the swept pad source VOUTTSL, the inputs held as
// in the clamp decks (every driving buffer's enable at its disabling
// level), the sweep up (threshold_up) or down, and the receiver output's
// print line. node is the output the deck prints.
void thresholdbody(FILE* deck, const model_frame& f, const pin_entry& model_pin,
                   const std::string& node, bool up, corner c);
void thresholdjobbody(FILE* deck, const model_frame& f, const pin_entry& model_pin,
                      const deck_facts& kind, corner c);

}  // namespace tarsel

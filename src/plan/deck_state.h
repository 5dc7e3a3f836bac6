// Run-wide state of the deck writers: the frame of the model whose decks
// are written, the nodes that carry a source in the deck being written,
// the held-input cards made once per run, and the deck file open while a
// deck is written.
#pragma once

#include <cstddef>
#include <cstdio>
#include <string>
#include <unordered_map>
#include <vector>

#include "pins/pin_entry.h"

namespace tarsel {

// What every deck of a model is written from, fixed when the model is
// planned: the reference pins, the sweep step, the input and enable pins.
struct model_frame {
  pin_entry* ground_pin = nullptr;  // first GND pin: reference node, level G
  pin_entry* power_pin = nullptr;   // the pullup's rail (the first POWER pin unless the
                                    // model names another): the three supplies
  const pin_entry* clamp_rail = nullptr;  // the POWER clamp's own rail; nullptr: power_pin's
  const pin_entry* pulldown_rail = nullptr;   // the pulldown's low rail; nullptr: ground_pin
  const pin_entry* gnd_clamp_rail = nullptr;  // the GND clamp's low rail; nullptr: ground_pin
  float sweep_step = 0.1f;          // V: 0.1, 0.2 or 0.5
  pin_entry* input_pin = nullptr;   // pin named by inpin; none for Input models
  pin_entry* enable_pin = nullptr;  // pin named by enable (I/O, 3-state)
};

// The nodes that carry a source in the deck being written. Every deck holds
// each other input of the component, and each held pin asks whether its node
// is taken, so a node is a number (ids, kept for the run) and the deck's
// marks are one array: a node is taken when its mark is the deck's number,
// and a new deck starts by counting up. Reset with `node_list{}`.
struct node_list {
  std::unordered_map<std::string, std::size_t> ids;  // node name -> number, for the run
  std::vector<unsigned> mark;  // by number: the deck that gave the node a source
  unsigned deck = 1;           // number of the deck being written
  std::size_t pushes = 0;      // sources given in this deck, a node as often as given
};

// A pin holdinputs may hold, with its node number (node_list); its cards
// are the pin's entries in the texts of held_cards.
struct held_card {
  const pin_entry* pin = nullptr;
  std::size_t node = 0;
};

// The Input and I/O pins of the component that are not on the ground node,
// in deck order, and their cards. A deck holds nearly all of them, so each
// kind of card is kept as one text in pin order, card i at [at[i], at[i+1]),
// and a deck writes the runs of consecutive held pins straight from it.
// The clamp decks hold each pin at its clamp level: the pins that a driving
// buffer names as its enable at their disabling level, those it names as
// its input at 0.0 V (the last buffer naming a pin decides), every other pin
// at its forceto level; those cards are made at the first clamp deck. Made
// again whenever the pin list has grown or the ground pin is another.
struct held_cards {
  std::vector<held_card> pins;
  std::string at_zero;                    // every card at 0.0 V
  std::vector<std::size_t> zero_at;       // pins.size() + 1 offsets into at_zero
  std::string at_level;                   // every card at its pin's clamp level
  std::vector<std::size_t> level_at;      // pins.size() + 1 offsets into at_level
  bool levels_made = false;               // at_level and level_at are made
  std::size_t for_pins = 0;               // pins in the list when made
  const pin_entry* for_ground = nullptr;  // the ground pin they were made for
};

// The further supply rails of the component (POWER pins on nodes of their
// own after the first, none on the ground node), which every deck drives
// after the first rail; found again whenever the pin list has grown or the
// reference pins are others.
struct further_rails {
  std::vector<const pin_entry*> pins;
  std::size_t for_pins = 0;               // pins in the list when found
  const pin_entry* for_power = nullptr;   // the first rail they were found for
  const pin_entry* for_ground = nullptr;  // the ground pin they were found for
};

// The deck being written. Reset with `deckstate = deck_state{};`.
struct deck_state {
  FILE* spice_deck = nullptr;  // open while a deck is written
  node_list nodes;             // nodes that carry a source in this deck
  held_cards held;             // the held-input cards, made once per run
  further_rails rails;         // the rails after the first, found once per run
};
extern deck_state deckstate;

}  // namespace tarsel

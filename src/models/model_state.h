// Run-wide state of the model unit, in three structs: the simulator job
// under way, the model being built (sweep buffers, abort flags, the results
// the table writers read) and the run totals.
#pragma once

#include <array>
#include <cstddef>
#include <cstdio>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "base/corner.h"
#include "models/vt_table.h"
#include "pins/pin_entry.h"

// A DC sweep or a waveform: row 0 the swept voltage (or the time), rows 1-3
// the typ/min/max values at the same index (cornercolumn). The rows start with room for
// the 152 points the sweeps are sized for and grow when a simulator prints
// more, so no point is ever lost or written out of bounds.
struct sweep_buffer {
  static constexpr std::size_t kRowPoints = 152;
  std::array<std::vector<double>, 4> rows{
      std::vector<double>(kRowPoints), std::vector<double>(kRowPoints),
      std::vector<double>(kRowPoints), std::vector<double>(kRowPoints)};

  void set(int row, std::size_t i, double v) {
    auto& r = rows[static_cast<std::size_t>(row)];
    if (i >= r.size()) r.resize(i + 1, 0.0);
    r[i] = v;
  }
  // Value at i, or 0.0 past the end of the row.
  double get(int row, std::size_t i) const {
    const auto& r = rows[static_cast<std::size_t>(row)];
    return i < r.size() ? r[i] : 0.0;
  }
};

// The 20 % and 80 % levels and times of the last transient job of a corner.
struct ramp_result {
  double volt20 = 0;  // V
  double volt80 = 0;  // V
  double time20 = 0;  // s
  double time80 = 0;  // s
};

// The loads of the transient decks: 50 ohm to ground or to the supply.
enum : int { kGroundFixture = 0, kSupplyFixture = 1 };

// Longest piece read from a job file: 89 characters and the terminator.
constexpr std::size_t kLineBufSize = 90;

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

// The simulator job under way: its files and what its deck and reader use.
// Set by the job frame for each job (jobs.cpp).
struct job_state {
  std::string spice_in;   // deck file name: prefix + model pin name + ".spi"
  std::string spice_out;  // printed output: ".out"
  std::string spice_msg;  // error stream (SPICE3, HSPICE): ".msg"
  FILE* spice_deck = nullptr;           // open while a deck is written
  bool timed_out = false;               // the simulator was ended at the job time limit
  char linebuf[kLineBufSize] = {};      // every read from a job file
  node_list nodes;                      // nodes that carry a source in this deck
  held_cards held;                      // the held-input cards, made once per run
};
extern job_state jobstate;

// What every deck of a model is written from, fixed when the model is
// planned: the reference pins, the sweep step, the input and enable pins.
struct model_frame {
  pin_entry* ground_pin = nullptr;  // first GND pin: reference node, level G
  pin_entry* power_pin = nullptr;   // first POWER pin: the three supplies
  float sweep_step = 0.1f;          // V: 0.1, 0.2 or 0.5
  pin_entry* input_pin = nullptr;   // pin named by inpin; none for Input models
  pin_entry* enable_pin = nullptr;  // pin named by enable (I/O, 3-state)
};

// The model being built: its frame and its results. Reset by one assignment
// (`modelstate = model_state{};`) at the top of each model, so nothing of
// one model's sweeps or flags reaches the next.
struct model_state : model_frame {
  int gnd_clamp_present = 0;        // the [GND_clamp] table was written
  int power_clamp_present = 0;      // the [POWER_clamp] table was written

  // ---- sweep buffers (filled by the readers)
  sweep_buffer sweep_data;        // current sweep or waveform
  sweep_buffer gnd_clamp_data;    // copy of the GND clamp sweep
  sweep_buffer power_clamp_data;  // copy of the POWER clamp sweep
  int sweep_points = 0;
  int gnd_clamp_points = 0;
  int power_clamp_points = 0;

  // ---- abort flags of each curve's corners
  per_corner<int> gnd_clamp_aborted;
  per_corner<int> pulldown_aborted;
  per_corner<int> power_clamp_aborted;
  per_corner<int> pullup_aborted;
  // one per corner, shared by both edges: each falling job clears and
  // refills the flag its rising job left
  per_corner<int> ramp_aborted;
  per_corner<int> vt_aborted;  // of the V-T table being made

  // ---- ramp results of the edge being measured
  per_corner<ramp_result> ramp_results;

  // ---- IBIS 2.1: the waveform of each corner's job of the V-T table being
  // made (a failed job's corner is not present)
  per_corner<vt_wave> waves;

  // ---- the I-V table being assembled: voltage, typ, min, max
  std::vector<std::array<double, 4>> iv_table;

  // ---- the simulator's own error lines already shown for this model
  std::vector<std::string> simulator_lines;
};
extern model_state modelstate;

// Run totals, for the closing summary and the exit status. Reset with
// `totals = run_totals{};`.
struct run_totals {
  int models_written = 0;
  int jobs_run = 0;      // simulator jobs started
  int jobs_aborted = 0;  // jobs whose reader reported them aborted
  int typ_aborted = 0;   // of those, typical-corner jobs: the file lacks typical data
  int typ_na = 0;        // typical values written as NA (a value that is no number)
};
extern run_totals totals;

// Counts a job that its reader reported aborted, by its corner.
void countaborted(corner c);

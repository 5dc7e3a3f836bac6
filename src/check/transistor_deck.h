// The transistor-circuit side of the self-check: the cards of a check deck
// that drive the buffer's input with one edge and put a check load on its
// pad. The deck frame (title, netlist, supply, enable and held-input cards)
// is the one every transient deck of the run has; these cards take the
// place of the edge deck's pulse, 50-ohm load and analysis.
#pragma once

#include <cstdio>
#include <string>

#include "check/check_loads.h"
#include "check/ibis_model.h"
#include "pins/pin_entry.h"

// What the check cards need to know, as plain values.
struct chk_drive {
  std::string input;   // input pin's node; empty: no input pin
  std::string pad;     // model pin's node
  std::string ground;  // ground pin's node
  std::string supply;  // POWER pin's node
  double v1 = 0, v2 = 0;       // input pulse: starting and stepped level (V)
  double rise = 1e-10, fall = 1e-10;  // input edge times (s)
  double run_time = 0;         // transient run (s)
  bool bracketed = false;      // print V([node]) (PSPICE, a node not starting with a digit)
};

// The drive of an edge at a corner: the input ramp levels and times of the
// input pin's corner, the pulse starting at the level that holds the pad at
// the far rail (an inverting input swaps them), and the model's run length.
chk_drive chkdrive(const pin_entry& model_pin, const pin_entry* input, const pin_entry& ground,
                   const pin_entry& power, chk_corner corner, bool rising, bool pspice);

// The input pulse card (nothing without an input pin). The caller pushes
// the input and pad nodes on the node list and holds the other inputs
// after it, as the edge decks do.
void checkinputcard(FILE* deck, const chk_drive& d);
// The load, the transient analysis (printed every thousandth of the run,
// as the V-T table decks) and the print line of the pad.
void checkloadcards(FILE* deck, const chk_drive& d, chk_load load);

// Pin records for the model tests, appended to pinstate.pins as the pin list
// reader would leave them, and the supply pair every deck needs.
#pragma once

#include "ibis/model.h"
#include "results/model_state.h"
#include "pins/pin_entry.h"
#include "pins/pin_queries.h"

using namespace tarsel;

// A pin on node with the given type; input thresholds 0.8 V / 2.0 V unless
// given (a GND pin's vil is its ground level).
inline pin_entry& addtestpin(const char* name, const char* node, int type, int polarity = 0,
                             float vil = 0.8f, float vih = 2.0f) {
  pin_entry p;
  p.pin = name;
  p.spice_node = node;
  p.model_type = static_cast<buffer_type>(type);
  p.polarity = polarity;
  p.vil = vil;
  p.vih = vih;
  pinstate.pins.push_back(p);
  return pinstate.pins.back();
}

// POWER pin "1" on vdd with the three supplies and GND pin "2" on node 0 at
// 0 V, set as the model's reference pins the way makemodel sets them.
inline pin_entry& addtestsupply(float typ, float min, float max) {
  pin_entry& pw = addtestpin("1", "vdd", kPower);
  pw.vpwr_typ = typ;
  pw.vpwr_min = min;
  pw.vpwr_max = max;
  modelbuild.power_pin = &pw;
  modelstate.power_pin = &pw;
  modelbuild.ground_pin = &addtestpin("2", "0", kGnd);
  modelbuild.sweep_step = 0.1f;
  return pw;
}

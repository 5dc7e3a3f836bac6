// Pin records for the model tests, appended to pinstate.pins as the pin list
// reader would leave them, and the supply pair every deck needs.
#pragma once

#include "ibis/model.h"
#include "test_model.h"
#include "results/model_state.h"
#include "pins/pin_entry.h"
#include "pins/pin_queries.h"

using namespace tarsel;

// A pin on node with the given type; input thresholds 0.8 V / 2.0 V unless
// given (a GND pin's vil is its ground level).
inline pin_entry& addtestpin(const char* name, const char* node, buffer_type type, int polarity = 0,
                             float vil = 0.8f, float vih = 2.0f) {
  pin_entry p;
  p.pin = name;
  p.spice_node = node;
  p.model_type = type;
  p.polarity = polarity;
  p.vil = vil;
  p.vih = vih;
  pinstate.pins.push_back(p);
  return pinstate.pins.back();
}

// POWER pin "1" on vdd with the three supplies and GND pin "2" on node 0 at
// 0 V, set as testmodel's reference pins the way makemodel sets them.
inline pin_entry& addtestsupply(float typ, float min, float max) {
  pin_entry& pw = addtestpin("1", "vdd", buffer_type::power);
  pw.vpwr_typ = typ;
  pw.vpwr_min = min;
  pw.vpwr_max = max;
  testmodel.power_pin = &pw;
  testmodel.reads.power_pin = &pw;
  testmodel.ground_pin = &addtestpin("2", "0", buffer_type::gnd);
  testmodel.sweep_step = 0.1f;
  return pw;
}

// The kinds of simulator job a model may have, in the order a model runs
// them. What each kind is (its job names, the buffer types that have it,
// its deck body, reader and table) is one row of the table of curves,
// ibis/job_kinds.h.
#pragma once

enum class job_kind : int {
  gnd_clamp,    // DC sweep, input driving low (or released): [GND_clamp]
  pulldown,     // DC sweep, output driven low: [Pulldown]
  power_clamp,  // DC sweep above the supply: [POWER_clamp]
  pullup,       // DC sweep, output driven high: [Pullup]
  ramp_rise,    // transient edges into 50 ohm: [Ramp] dV/dt_r
  ramp_fall,    //                               [Ramp] dV/dt_f
  vt_rise_ground,  // IBIS 2.1 V-T tables: [Rising Waveform] into 50 ohm to ground
  vt_rise_supply,  //                      [Rising Waveform] into 50 ohm to the supply
  vt_fall_ground,  //                      [Falling Waveform] to ground
  vt_fall_supply,  //                      [Falling Waveform] to the supply
};

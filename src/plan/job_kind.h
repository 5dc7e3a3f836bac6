// The kinds of simulator job a model may have, and what a kind's deck body
// knows of it. What each kind is (its job names, the buffer types that
// have it, its deck body, reader, result and section) is one row of the
// table of curves, ibis/job_kinds.h, whose order is the run's: a kind's
// place in this list means nothing.
#pragma once

namespace tarsel {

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
  // AC analyses of a measured C_comp (plan/ac_decks.h), one kind per state
  // of the buffer and DC level of the pad (0, 25, 50, 75, 100 % of the
  // supply). Last in the table but first in a model's run: the C_comp line
  // they fill comes before every table.
  ac_off_0, ac_off_1, ac_off_2, ac_off_3, ac_off_4,                 // buffer off
  ac_released_0, ac_released_1, ac_released_2, ac_released_3, ac_released_4,  // Open_drain
  ac_low_0, ac_low_1, ac_low_2, ac_low_3, ac_low_4,                 // Output driven low
  ac_high_0, ac_high_1, ac_high_2, ac_high_3, ac_high_4,            // Output driven high
  // DC sweeps of the pad up and down with the receiver's output printed
  // (plan/threshold_decks.h): the measured Vinh and Vinl. First in a
  // model's run, as the lines they fill open the model.
  threshold_up, threshold_down,
};

// Where the 50 ohm load of a transient deck returns.
enum class load_return { ground, supply };

// What a kind's deck body is told of it beyond the model's frame (the
// first part of its row).
struct deck_facts {
  job_kind kind;
  bool rising = false;                     // transient kinds: the pad's edge
  load_return load = load_return::ground;  // V-T kinds: the load's return
  // Transient kinds: the step (s) of an edge rerun finer, its print step
  // and the bound of the simulator's own step; 0: the kind's own steps.
  double fine_step = 0;
  // Transient kinds: the run length (s) of an edge rerun longer, its
  // window; 0: the model pin's run length.
  double run_length = 0;
};

}  // namespace tarsel

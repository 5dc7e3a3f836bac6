// The pin record and the two run-wide lists of the pin unit: the pin list
// (every pin of the component, in deck order) and the model registry (the
// model names already built, in order of first use).
#pragma once

#include <array>
#include <cstddef>
#include <list>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "pins/pin_setting.h"

namespace tarsel {

// The buffer type of a pin's type line (none: not read yet, or a type word
// that names none). The order matters: the model types come first.
enum class buffer_type : int {
  none = 0,
  input = 1,
  output = 2,
  io = 3,
  three_state = 4,
  open_drain = 5,
  power = 6,
  gnd = 7,
  nc = 8,
};

// The buffer types that have a [Model]: Input to Open_drain.
inline bool buildsmodel(buffer_type type) {
  return type >= buffer_type::input && type <= buffer_type::open_drain;
}

// The buffer types that drive their pin (and so have an input pin, pulldown
// and [Ramp]): Output, I/O, 3-state, Open_drain.
inline bool isdriver(buffer_type type) {
  return type >= buffer_type::output && type <= buffer_type::open_drain;
}

// Where a model's Polarity or Enable line comes from.
enum class header_line : int {
  none = 0,       // no line (NoPolarity, NoEnable)
  derived = 1,    // from the input pin's polarity / the enable pin's polarity
  deck_text = 2,  // the deck's own line (polartext, enabletext)
};

// Longest text each field holds (the deck reader refuses longer ones).
constexpr std::size_t kPinNameMax = 5;
constexpr std::size_t kNodeMax = 255;
constexpr std::size_t kNameMax = 19;      // signal, model, R/L/C, Vinh, Vinl
constexpr std::size_t kLineTextMax = 49;  // polartext, enabletext
constexpr std::size_t kCcompMax = 81;

// The model header lines that carry a pin's texts as the deck wrote them
// (the text brings its "=" and its newline). The model writer prints them,
// and the pin list reader shows them when IBIS would not accept them.
static constexpr char kVinhLineFmt[] = "Vinh %s";
static constexpr char kVinlLineFmt[] = "Vinl %s";
static constexpr char kCcompLineFmt[] = "C_comp %s";

// The four I-V tables of a model, each of which may go to a rail of its
// own (pin_rails.h); the order of the pin's rails array.
enum class table_rail : int { pullup = 0, pulldown = 1, gnd_clamp = 2, power_clamp = 3 };
inline constexpr std::array<table_rail, 4> kTableRails = {
    table_rail::pullup, table_rail::pulldown, table_rail::gnd_clamp, table_rail::power_clamp};

// One pin of the component. Single-precision fields are floats on purpose:
// sweep steps and ranges are computed from these rounded values.
struct pin_entry {
  std::string pin;          // pin name; also names the model's job files
  std::string spice_node;   // node in the netlist; empty for NC pins
  std::string signal_name;  // IBIS signal name
  std::string model_name;   // IBIS model name; key of the model registry
  std::string R_pin, L_pin, C_pin;  // as written in the deck, else empty
  buffer_type model_type{};  // none until the type line is read
  int polarity = 0;         // input pin: inverting; enable pin: active low
  header_line show_polarity = header_line::derived;  // the Polarity line
  std::string polartext;    // deck's Polarity line from the keyword, newline included
  std::string inpin;        // pin driving this buffer's input
  float vil = 0;            // Input/I-O: input low (V); GND: ground level (V)
  float vih = 0;            // Input/I-O: input high (V)
  float vpwr_max = 0;       // POWER: maximum supply (V)
  float vpwr_typ = 0;       // POWER: typical supply (V)
  float vpwr_min = 0;       // POWER: minimum supply (V)
  int vpwr_given = 0;       // POWER: supplies its type line gives (1 typ, 2 + min, 3 + max)
  std::string enable;       // pin enabling this buffer
  header_line show_enable = header_line::derived;    // the Enable line, from the enable pin
  std::string enabletext;   // deck's Enable line from the keyword, newline included
  float forceto = 0;        // level the clamp decks hold this pin at (V), unless a driving
                            // buffer names it as input or enable (plan/deck_state.h)
  double ramp_sim_time = 0; // transient run length (s)
  std::string c_comp = "           5.0pF         5.0pF         5.0pF\n";  // after "C_comp "
  bool c_comp_given = false;    // the pin's own **C_comp line gave c_comp
  bool c_comp_extract = false;  // "**C_comp extract": c_comp measured by AC jobs
  std::string Vinh, Vinl;   // texts after "Vinh " / "Vinl ", newline included
  std::string receiver_output;  // Input/I-O: node of the receiver's output ("" none):
                                // Vinh and Vinl measured (**Receiver_output)
  // by table_rail: the pin whose rail the table goes to, as the pin's
  // "**Pullup_rail PIN" ... "**POWER_clamp_rail PIN" lines name it ("" none)
  std::array<std::string, 4> rails;
  float vihrt = 0, vihrn = 0, vihrx = 0;  // input ramp high level typ/min/max (V)
  float vilrt = 0, vilrn = 0, vilrx = 0;  // input ramp low level typ/min/max (V)
  double trt = 1e-10, trn = 1e-10, trx = 1e-10;  // input rise time typ/min/max (s)
  double tft = 1e-10, tfn = 1e-10, tfx = 1e-10;  // input fall time typ/min/max (s)
  bool no_model = false;    // no pin table row, no model
  std::vector<pin_setting> settings;  // "**Setting" lines: one model each (pin_settings.h)
  std::vector<setting_factor> factors;  // "**Setting_drive" ... lines, in order of first use;
                                        // their product becomes settings (checksettings)
  const pin_setting* setting = nullptr;  // a setting's model pin: the setting its decks hold
  // Deck lines (1 is the first) of the type line and of the last C_comp,
  // Vinh, Vinl and rail lines, for the place shown under a message about
  // them; 0 for none.
  long type_at = 0, c_comp_at = 0, vinh_at = 0, vinl_at = 0;
  std::array<long, 4> rail_at{};  // by table_rail
};

// Run-wide state of the pin unit. Reset with `pinstate = pin_state{};`.
// std::list keeps pin_entry addresses stable, so other units hold plain
// pointers (ground_pin, power_pin) into it, and so does the name index.
// A component of thousands of pins looks a pin or a model up for every
// deck line: both lookups go through hash tables.
struct pin_state {
  std::list<pin_entry> pins;         // the pin list, in deck order
  std::list<std::string> models;     // the model registry, in order of first use
  std::unordered_set<std::string> model_names;  // the registry's names, for addmod
  std::unordered_map<std::string, pin_entry*> by_name;  // first pin of each name (getpin)
  std::size_t indexed = 0;           // pins in the list when by_name was built
  // every pin name checked so far in lower case -> its first pin (two pins
  // whose names differ only in case are one node to a simulator)
  std::unordered_map<std::string, const pin_entry*> by_lower;
  // one model pin per setting of each pin with settings, in pin order: a
  // copy of the pin under the setting's model name and a job name of its own
  std::list<pin_entry> setting_pins;
};
extern pin_state pinstate;

}  // namespace tarsel

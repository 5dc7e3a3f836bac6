// The models of an IBIS file as plain data: what the self-check reads back
// from the file tarsel wrote (ibis_reader.h) and builds its behavioural
// circuit from (behaviour_deck.h). Every column is indexed typ, min, max;
// a column the file gives as NA holds NaN.
#pragma once

#include <array>
#include <string>
#include <vector>

namespace tarsel {

// Index of a corner's column.
enum class chk_corner : int { typ = 0, min = 1, max = 2 };
inline constexpr int kChkCorners = 3;
inline const char* cornername(chk_corner c) {
  static const char* const kNames[] = {"typ", "min", "max"};
  return kNames[static_cast<int>(c)];
}

using chk_columns = std::array<double, 3>;

// One row of an I-V table: the voltage (V) and the three corners' currents
// into the pin (A).
struct chk_iv_row {
  double v = 0;
  chk_columns i{};
};

// An I-V table ([Pulldown], [Pullup], [GND_clamp], [POWER_clamp]). The
// pullup and POWER clamp voltages are the supply minus the pad voltage.
struct chk_iv_table {
  bool present = false;
  std::vector<chk_iv_row> rows;  // in the file's order (increasing voltage)
};

// One row of a V-T table: time from the start of the input edge (s) and the
// pad voltage of each corner (V).
struct chk_vt_row {
  double t = 0;
  chk_columns v{};
};

// A [Rising Waveform] or [Falling Waveform] table with its fixture.
struct chk_vt_table {
  bool rising = true;
  double r_fixture = 50;          // ohm
  chk_columns v_fixture{};        // V
  std::vector<chk_vt_row> rows;
};

// The [Ramp] lines: 20 %-80 % voltage step (V) and its time (s).
struct chk_ramp {
  bool present = false;
  chk_columns dv_r{}, dt_r{}, dv_f{}, dt_f{};
};

// The four I-V tables, in the order of a model's references.
enum class chk_table : int { pullup = 0, pulldown = 1, gnd_clamp = 2, power_clamp = 3 };

// A [... Reference] line: the rail a table is relative to.
struct chk_reference {
  bool given = false;
  chk_columns v{};
};

// One row per table: its reference keyword, the node and source its rail
// gets in the behavioural circuit, whether it hangs from a supply (table
// voltage = rail - pad) or stands on a low rail (pad - rail).
struct chk_table_facts {
  const char* reference;  // "[Pullup Reference]"
  const char* node;       // "vpu"
  const char* source;     // "VPUTSL"
  bool high;
};
const chk_table_facts& chktablefacts(chk_table t);

// One [Model] section.
struct chk_model {
  std::string name;
  std::string type;             // Model_type as written ("Output", "I/O", ...)
  chk_columns c_comp{};         // F
  chk_columns vrange{};         // [Voltage range], V: the pullup's rail
  // by chk_table: the table's [... Reference] line, V (without it the
  // pullup and POWER clamp are on [Voltage range], the others on 0 V)
  std::array<chk_reference, 4> refs{};
  chk_iv_table pulldown, pullup, gnd_clamp, power_clamp;
  chk_ramp ramp;
  std::vector<chk_vt_table> waves;  // in the file's order
};

// True for the model types that drive their pin.
bool chkdrives(const chk_model& m);
// A column's value at a corner: the typical one where the corner's is NA,
// as an IBIS simulator takes it.
double atcorner(const chk_columns& c, chk_corner corner);
// The rail a table is relative to at a corner: its reference, else
// [Voltage range] (pullup, POWER clamp) or 0 V (pulldown, GND clamp).
double tablerail(const chk_model& m, chk_table t, chk_corner corner);

}  // namespace tarsel

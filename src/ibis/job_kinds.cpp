// The table of curves: see job_kinds.h. The DC rows' writers follow the
// order the tables depend on: the pulldown and pullup tables of I/O and
// 3-state buffers subtract the clamp currents, so each clamp table is
// written after the driver table that reads its sweep, and before the next
// clamp sweep reuses the sweep buffers.
#include "ibis/job_kinds.h"

#include <cstddef>
#include <iterator>

#include "ibis/c_comp.h"
#include "ibis/iv_tables.h"
#include "ibis/model.h"
#include "ibis/ramp.h"
#include "ibis/result_checks.h"
#include "ibis/thresholds.h"
#include "ibis/waveforms.h"
#include "plan/ac_decks.h"
#include "plan/dc_decks.h"
#include "plan/deck_cards.h"
#include "plan/edge_decks.h"
#include "plan/threshold_decks.h"
#include "results/model_state.h"
#include "results/readers.h"

namespace tarsel {

namespace {

// The reader of the four DC kinds: getspicedata with the row's sweep
// reference and clamp copy. The typical run sets the sweep's voltages and
// points. A simulator printing more points than the deck's sweep gives is
// read as failed, so no table grows beyond the sweep.
void readdcjob(const job_files& job, const job_kind_row& row, corner c, int& aborted,
               model_build& m) {
  const std::size_t most = sweeppoints(m, row.kind, c);
  getspicedata(job, aborted, c, c == corner::typ, row.from_supply,
               tablereference(m, row.kind, corner::typ), row.keep, m.dc, m.reads, most);
}

constexpr unsigned kDrivers =
    typebit(buffer_type::output) | typebit(buffer_type::io) | typebit(buffer_type::three_state) |
    typebit(buffer_type::open_drain);
constexpr unsigned kClamped =
    typebit(buffer_type::input) | typebit(buffer_type::io) | typebit(buffer_type::three_state);
constexpr unsigned kPulledUp =
    typebit(buffer_type::output) | typebit(buffer_type::io) | typebit(buffer_type::three_state);
constexpr unsigned kTurnedOff =
    typebit(buffer_type::input) | typebit(buffer_type::io) | typebit(buffer_type::three_state);

// The GND clamp and pullup decks word their message with a full stop.
constexpr char kFailStop[] = "tarsel: unable to open spice deck file %s.\n";
constexpr char kFail[] = "tarsel: unable to open spice deck file %s\n";

// ---- what the DC rows write after their three corners

// An Input model has no pulldown: its GND clamp table follows its sweep.
void afterclampdown(FILE* out, const pin_entry& pin, const job_kind_row&, model_build& m) {
  if (!isdriver(pin.model_type)) gndclamptable(out, pin, m);
}

void afterpulldown(FILE* out, const pin_entry& pin, const job_kind_row&, model_build& m) {
  pulldowntable(out, pin, m);
  checkdrivertable(pin, false, m);
  if (pin.model_type != buffer_type::output) gndclamptable(out, pin, m);
}

// An Input model has no pullup: its POWER clamp table follows its sweep.
void afterclampup(FILE* out, const pin_entry& pin, const job_kind_row&, model_build& m) {
  if (pin.model_type == buffer_type::input) powerclamptable(out, pin, m);
}

void afterpullup(FILE* out, const pin_entry& pin, const job_kind_row&, model_build& m) {
  pulluptable(out, pin, m);
  checkdrivertable(pin, true, m);
  if (pin.model_type != buffer_type::output) powerclamptable(out, pin, m);
}

// ---- the rows of each family

// A DC sweep: its curve's abort flag, its sweep measured from ground or
// from the supply, the clamp table that keeps a copy.
constexpr job_kind_row dcrow(job_kind kind, const char* prefix, unsigned types,
                             const char* fail, per_corner<int> model_build::*aborted,
                             bool from_supply, clamp_copy keep,
                             void (*after)(FILE*, const pin_entry&, const job_kind_row&, model_build&)) {
  return {{kind}, prefix, types,  false,       job_stage::tables, fail, dcjobbody, readdcjob,
          aborted, from_supply, keep, nullptr, after, nullptr};
}

// A [Ramp] edge into 50 ohm; the two share one abort flag per corner.
constexpr job_kind_row ramprow(job_kind kind, const char* prefix, bool rising,
                               void (*before)(FILE*, const pin_entry&, const job_kind_row&, model_build&),
                               void (*after)(FILE*, const pin_entry&, const job_kind_row&, model_build&)) {
  return {{kind, rising},   prefix, kDrivers, false, job_stage::tables,
          kFail,            rampjobbody, readrampjob, &model_build::ramp_aborted,
          false,            clamp_copy::none, before, after, nullptr, true};
}

// An IBIS 2.1 V-T table: its edge into 50 ohm to ground or to the supply
// (an open-drain output only sinks, so it has the supply's two alone).
constexpr job_kind_row vtrow(job_kind kind, const char* prefix, bool rising, load_return load) {
  const unsigned types = load == load_return::ground ? kPulledUp : kDrivers;
  return {{kind, rising, load}, prefix, types, true, job_stage::tables,
          kFail,                vtjobbody, readvtjob, &model_build::vt_aborted,
          false,                clamp_copy::none, nullptr, vttable, nullptr, true};
}

// The threshold rows of a measured Vinh and Vinl: buffers with a receiver.
// They write nothing themselves either: the Vinh and Vinl lines take their
// values.
constexpr unsigned kReceivers = typebit(buffer_type::input) | typebit(buffer_type::io);

// The AC rows of a measured C_comp: one per state of the buffer and level
// of the pad, each with the buffer types measured in that state. They
// write nothing themselves: the C_comp line takes their values.
constexpr job_kind_row acrow(job_kind kind, const char* prefix, unsigned types) {
  return {{kind}, prefix, types, false, job_stage::ac, kFail, acjobbody, readacjobrow,
          &model_build::ac_aborted, false, clamp_copy::none, nullptr, nullptr, measuresccomp};
}

// A threshold row: the pad swept up (rising) or down.
constexpr job_kind_row thresholdrow(job_kind kind, const char* prefix, bool up) {
  return {{kind, up}, prefix, kReceivers, false, job_stage::thresholds, kFail, thresholdjobbody,
          readthresholdjob, &model_build::threshold_aborted, false, clamp_copy::none, nullptr,
          nullptr, measuresthresholds};
}

constexpr job_kind_row kRows[] = {
    dcrow(job_kind::gnd_clamp, "gc", kClamped | typebit(buffer_type::open_drain), kFailStop,
          &model_build::gnd_clamp_aborted, false, clamp_copy::gnd_clamp, afterclampdown),
    dcrow(job_kind::pulldown, "pd", kDrivers, kFail, &model_build::pulldown_aborted, false,
          clamp_copy::none, afterpulldown),
    // The POWER clamp and pullup voltages are taken from the supply.
    dcrow(job_kind::power_clamp, "pc", kClamped, kFail, &model_build::power_clamp_aborted, true,
          clamp_copy::power_clamp, afterclampup),
    dcrow(job_kind::pullup, "pu", kPulledUp, kFailStop, &model_build::pullup_aborted, true,
          clamp_copy::none, afterpullup),
    ramprow(job_kind::ramp_rise, "ru", true, ramphead, risingline),
    ramprow(job_kind::ramp_fall, "rd", false, nullptr, fallingline),
    vtrow(job_kind::vt_rise_ground, "ug", true, load_return::ground),
    vtrow(job_kind::vt_rise_supply, "us", true, load_return::supply),
    vtrow(job_kind::vt_fall_ground, "dg", false, load_return::ground),
    vtrow(job_kind::vt_fall_supply, "ds", false, load_return::supply),
    acrow(job_kind::ac_off_0, "c0", kTurnedOff),
    acrow(job_kind::ac_off_1, "c1", kTurnedOff),
    acrow(job_kind::ac_off_2, "c2", kTurnedOff),
    acrow(job_kind::ac_off_3, "c3", kTurnedOff),
    acrow(job_kind::ac_off_4, "c4", kTurnedOff),
    acrow(job_kind::ac_released_0, "o0", typebit(buffer_type::open_drain)),
    acrow(job_kind::ac_released_1, "o1", typebit(buffer_type::open_drain)),
    acrow(job_kind::ac_released_2, "o2", typebit(buffer_type::open_drain)),
    acrow(job_kind::ac_released_3, "o3", typebit(buffer_type::open_drain)),
    acrow(job_kind::ac_released_4, "o4", typebit(buffer_type::open_drain)),
    acrow(job_kind::ac_low_0, "l0", typebit(buffer_type::output)),
    acrow(job_kind::ac_low_1, "l1", typebit(buffer_type::output)),
    acrow(job_kind::ac_low_2, "l2", typebit(buffer_type::output)),
    acrow(job_kind::ac_low_3, "l3", typebit(buffer_type::output)),
    acrow(job_kind::ac_low_4, "l4", typebit(buffer_type::output)),
    acrow(job_kind::ac_high_0, "h0", typebit(buffer_type::output)),
    acrow(job_kind::ac_high_1, "h1", typebit(buffer_type::output)),
    acrow(job_kind::ac_high_2, "h2", typebit(buffer_type::output)),
    acrow(job_kind::ac_high_3, "h3", typebit(buffer_type::output)),
    acrow(job_kind::ac_high_4, "h4", typebit(buffer_type::output)),
    thresholdrow(job_kind::threshold_up, "tu", true),
    thresholdrow(job_kind::threshold_down, "td", false),
};

// Every kind has one row (jobkindrow finds it), in any place of the table.
constexpr bool onerowperkind() {
  for (std::size_t i = 0; i < std::size(kRows); ++i)
    for (std::size_t j = i + 1; j < std::size(kRows); ++j)
      if (kRows[i].kind == kRows[j].kind) return false;
  return true;
}
static_assert(onerowperkind(), "a kind of job has one row of the table of curves");

}  // namespace

std::span<const job_kind_row> jobkinds() { return kRows; }

const job_kind_row& jobkindrow(job_kind kind) {
  for (const job_kind_row& row : kRows)
    if (row.kind == kind) return row;
  return kRows[0];  // every kind has a row: the table holds the whole enum
}

// Whether the buffer type is among the row's types.
static bool hastype(const job_kind_row& row, buffer_type model_type) {
  return (row.types & typebit(model_type)) != 0;
}

bool modelhas(const job_kind_row& row, buffer_type model_type) {
  if (!hastype(row, model_type) || row.asked) return false;
  return !row.ibis21 || decksettings.ibis >= ibis_version::v2_1;
}

bool modelhas(const job_kind_row& row, const pin_entry& model_pin) {
  if (row.asked) return hastype(row, model_pin.model_type) && row.asked(model_pin);
  return modelhas(row, model_pin.model_type);
}

std::vector<const job_kind_row*> modelrows(const pin_entry& model_pin) {
  std::vector<const job_kind_row*> rows;
  for (const job_stage stage : {job_stage::thresholds, job_stage::ac, job_stage::tables})
    for (const job_kind_row& row : kRows)
      if (row.stage == stage && modelhas(row, model_pin)) rows.push_back(&row);
  return rows;
}

int& abortflag(model_build& m, job_kind kind, corner c) { return (m.*jobkindrow(kind).aborted)[c]; }

char cornerletter(corner c) {
  switch (c) {
    case corner::min: return 'n';
    case corner::max: return 'x';
    default: return 't';
  }
}

std::string jobprefix(job_kind kind, corner c) {
  return jobkindrow(kind).prefix + std::string(1, cornerletter(c));
}

}  // namespace tarsel

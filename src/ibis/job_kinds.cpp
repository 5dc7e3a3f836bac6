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
#include "plan/edge_decks.h"
#include "plan/threshold_decks.h"
#include "results/model_state.h"
#include "results/readers.h"

namespace tarsel {

namespace {

// The reader of the four DC kinds: getspicedata with the arguments of the
// curve and corner.
void readdcjob(job_kind kind, corner c, int& aborted) {
  // The typical run sets the sweep's voltages and points; the POWER clamp
  // and pullup voltages are taken from the supply; the clamp sweeps are
  // saved for their tables (save_as 2 GND clamp, 3 POWER clamp).
  // A simulator printing more points than the deck's sweep gives is read
  // as failed, so no table grows beyond the sweep.
  const bool first_run = c == corner::typ;
  const dc_curve curve = static_cast<dc_curve>(kind);
  const std::size_t most = sweeppoints(modelbuild, curve, c);
  switch (curve) {
    case kGndClamp: getspicedata(aborted, c, first_run, 0, 2, modelbuild.dc, most); break;
    case kPulldown: getspicedata(aborted, c, first_run, 0, 0, modelbuild.dc, most); break;
    case kPowerClamp: getspicedata(aborted, c, first_run, 1, 3, modelbuild.dc, most); break;
    case kPullup: getspicedata(aborted, c, first_run, 1, 0, modelbuild.dc, most); break;
  }
}


constexpr unsigned kDrivers =
    typebit(kOutput) | typebit(kIO) | typebit(kThreeState) | typebit(kOpenDrain);
constexpr unsigned kClamped = typebit(kInput) | typebit(kIO) | typebit(kThreeState);
constexpr unsigned kPulledUp = typebit(kOutput) | typebit(kIO) | typebit(kThreeState);

// The GND clamp and pullup decks word their message with a full stop.
constexpr char kFailStop[] = "tarsel: unable to open spice deck file %s.\n";
constexpr char kFail[] = "tarsel: unable to open spice deck file %s\n";

// ---- what the DC rows write after their three corners

// An Input model has no pulldown: its GND clamp table follows its sweep.
void afterclampdown(FILE* out, const pin_entry& pin) {
  if (!isdriver(pin.model_type)) gndclamptable(out, pin);
}

void afterpulldown(FILE* out, const pin_entry& pin) {
  pulldowntable(out, pin);
  checkdrivertable(pin, false);
  if (pin.model_type != kOutput) gndclamptable(out, pin);
}

// An Input model has no pullup: its POWER clamp table follows its sweep.
void afterclampup(FILE* out, const pin_entry& pin) {
  if (pin.model_type == kInput) powerclamptable(out, pin);
}

void afterpullup(FILE* out, const pin_entry& pin) {
  pulluptable(out, pin);
  checkdrivertable(pin, true);
  if (pin.model_type != kOutput) powerclamptable(out, pin);
}

void aftervt(FILE* out, const pin_entry& pin, job_kind kind) { vttable(out, pin, kind); }
template <job_kind K>
void aftervtkind(FILE* out, const pin_entry& pin) {
  aftervt(out, pin, K);
}

// The AC rows of a measured C_comp: one per state of the buffer and level
// of the pad, each with the buffer types measured in that state. They
// write nothing themselves: the C_comp line takes their values.
constexpr unsigned kTurnedOff = typebit(kInput) | typebit(kIO) | typebit(kThreeState);

// The threshold rows of a measured Vinh and Vinl: buffers with a receiver.
// They write nothing themselves either: the Vinh and Vinl lines take their
// values.
constexpr unsigned kReceivers = typebit(kInput) | typebit(kIO);
constexpr job_kind_row acrow(job_kind kind, const char* prefix, unsigned types) {
  return {kind, prefix, types, false, kFail, acjobbody, readacjobrow, nullptr, nullptr};
}

constexpr job_kind_row kRows[] = {
    {job_kind::gnd_clamp, "gc", kClamped | typebit(kOpenDrain), false, kFailStop, dcjobbody,
     readdcjob, nullptr, afterclampdown},
    {job_kind::pulldown, "pd", kDrivers, false, kFail, dcjobbody, readdcjob, nullptr,
     afterpulldown},
    {job_kind::power_clamp, "pc", kClamped, false, kFail, dcjobbody, readdcjob, nullptr,
     afterclampup},
    {job_kind::pullup, "pu", kPulledUp, false, kFailStop, dcjobbody, readdcjob, nullptr,
     afterpullup},
    {job_kind::ramp_rise, "ru", kDrivers, false, kFail, rampjobbody, readrampjob, ramphead,
     risingline},
    {job_kind::ramp_fall, "rd", kDrivers, false, kFail, rampjobbody, readrampjob, nullptr,
     fallingline},
    {job_kind::vt_rise_ground, "ug", kPulledUp, true, kFail, vtjobbody, readvtjob, nullptr,
     aftervtkind<job_kind::vt_rise_ground>},
    {job_kind::vt_rise_supply, "us", kDrivers, true, kFail, vtjobbody, readvtjob, nullptr,
     aftervtkind<job_kind::vt_rise_supply>},
    {job_kind::vt_fall_ground, "dg", kPulledUp, true, kFail, vtjobbody, readvtjob, nullptr,
     aftervtkind<job_kind::vt_fall_ground>},
    {job_kind::vt_fall_supply, "ds", kDrivers, true, kFail, vtjobbody, readvtjob, nullptr,
     aftervtkind<job_kind::vt_fall_supply>},
    acrow(job_kind::ac_off_0, "c0", kTurnedOff),
    acrow(job_kind::ac_off_1, "c1", kTurnedOff),
    acrow(job_kind::ac_off_2, "c2", kTurnedOff),
    acrow(job_kind::ac_off_3, "c3", kTurnedOff),
    acrow(job_kind::ac_off_4, "c4", kTurnedOff),
    acrow(job_kind::ac_released_0, "o0", typebit(kOpenDrain)),
    acrow(job_kind::ac_released_1, "o1", typebit(kOpenDrain)),
    acrow(job_kind::ac_released_2, "o2", typebit(kOpenDrain)),
    acrow(job_kind::ac_released_3, "o3", typebit(kOpenDrain)),
    acrow(job_kind::ac_released_4, "o4", typebit(kOpenDrain)),
    acrow(job_kind::ac_low_0, "l0", typebit(kOutput)),
    acrow(job_kind::ac_low_1, "l1", typebit(kOutput)),
    acrow(job_kind::ac_low_2, "l2", typebit(kOutput)),
    acrow(job_kind::ac_low_3, "l3", typebit(kOutput)),
    acrow(job_kind::ac_low_4, "l4", typebit(kOutput)),
    acrow(job_kind::ac_high_0, "h0", typebit(kOutput)),
    acrow(job_kind::ac_high_1, "h1", typebit(kOutput)),
    acrow(job_kind::ac_high_2, "h2", typebit(kOutput)),
    acrow(job_kind::ac_high_3, "h3", typebit(kOutput)),
    acrow(job_kind::ac_high_4, "h4", typebit(kOutput)),
    {job_kind::threshold_up, "tu", kReceivers, false, kFail, thresholdjobbody, readthresholdjob,
     nullptr, nullptr},
    {job_kind::threshold_down, "td", kReceivers, false, kFail, thresholdjobbody,
     readthresholdjob, nullptr, nullptr},
};

// jobkindrow finds a row by its kind: row i is kind i.
constexpr bool inkindorder() {
  for (std::size_t i = 0; i < std::size(kRows); ++i)
    if (static_cast<std::size_t>(kRows[i].kind) != i) return false;
  return true;
}
static_assert(inkindorder(), "the rows of the table of curves follow job_kind");

}  // namespace

std::span<const job_kind_row> jobkinds() { return kRows; }

const job_kind_row& jobkindrow(job_kind kind) { return kRows[static_cast<std::size_t>(kind)]; }

bool pindependent(job_kind kind) { return isackind(kind) || isthresholdkind(kind); }

// Whether the buffer type is among the row's types.
static bool hastype(const job_kind_row& row, int model_type) {
  return model_type >= 0 && model_type < 32 && (row.types & typebit(model_type)) != 0;
}

bool modelhas(const job_kind_row& row, int model_type) {
  if (!hastype(row, model_type) || pindependent(row.kind)) return false;
  return !row.ibis21 || decksettings.ibis >= ibis_version::v2_1;
}

bool modelhas(const job_kind_row& row, const pin_entry& model_pin) {
  if (isackind(row.kind)) return hastype(row, model_pin.model_type) && measuresccomp(model_pin);
  if (isthresholdkind(row.kind))
    return hastype(row, model_pin.model_type) && measuresthresholds(model_pin);
  return modelhas(row, model_pin.model_type);
}

int& abortflag(job_kind kind, corner c) {
  model_build& m = modelbuild;
  if (isackind(kind)) return m.ac_aborted[c];
  if (isthresholdkind(kind)) return m.threshold_aborted[c];
  switch (kind) {
    case job_kind::gnd_clamp: return m.gnd_clamp_aborted[c];
    case job_kind::pulldown: return m.pulldown_aborted[c];
    case job_kind::power_clamp: return m.power_clamp_aborted[c];
    case job_kind::pullup: return m.pullup_aborted[c];
    case job_kind::ramp_rise:
    case job_kind::ramp_fall: return m.ramp_aborted[c];
    default: return m.vt_aborted[c];
  }
}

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

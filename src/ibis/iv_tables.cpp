// I-V table assembly: turns the read-back DC sweeps of one model into its
// [Pulldown], [GND_clamp], [Pullup] and [POWER_clamp] tables.
//
// The pulldown and pullup passes pick the table rows from the model's DC
// results (model_build::dc), from sweep_data (every point where the curve
// bends, one in four elsewhere). For buffers that can
// be switched off (I/O, 3-state) they take the clamp currents out of the
// driver currents near ground and replace the currents beyond the supply by
// a straight line, so that a simulator adding the clamp tables back does not
// count the clamp diodes twice. The clamp tables come straight from their
// saved sweeps, thinned near the top of the sweep.
//
// Every walk is bounded by the number of points the reader stored and by
// the size of the rows it reads: a short, empty or inconsistent sweep gives
// a short or empty table, never a read outside the data.
#include "ibis/iv_tables.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstddef>
#include <utility>
#include <vector>

#include "base/settings.h"
#include "ibis/model.h"
#include "plan/deck_cards.h"
#include "results/model_state.h"

namespace tarsel {

namespace {

// ======================================================== table text

static constexpr char kHeadLine[] = "|  Voltage        I(typ)        I(min)        I(max)\n";
static constexpr char kBarLine[] = "|\n";
static constexpr char kVoltFmt[] = "   %7.3f    ";
static constexpr char kTypFmt[] = "%11.3e   ";
static constexpr char kMinFmt[] = "%11.3e   ";
static constexpr char kMaxFmt[] = "%11.3e\n";
// NA in the place of a number: a failed corner, or a value that is not a
// finite number (an IBIS file never carries nan or inf).
static constexpr char kNaMid[] = "      NA      ";
static constexpr char kNaEnd[] = "      NA  \n";

static constexpr char kAbortedLine[] = "| SPICE JOB ABORTED. \n";
// Seven blanks between the current heads, one fewer than in kHeadLine.
static constexpr char kAbortedHead[] = "|  Voltage        I(typ)       I(min)       I(max)\n";
static constexpr char kAbortedRowFmt[] = "   %7.3f           NA \n";

// One table row: voltage, typ, min and max current. aborted[c] set prints
// NA in the column of corner c (min and max only: a failed typical
// job never reaches a row).
void writerow(FILE* out, const std::array<double, 4>& row, const per_corner<int>& aborted) {
  if (std::isfinite(row[0])) std::fprintf(out, kVoltFmt, row[0]);
  else std::fputs(kNaMid, out);
  if (std::isfinite(row[1])) {
    std::fprintf(out, kTypFmt, row[1]);
  } else {
    std::fputs(kNaMid, out);
    ++totals.typ_na;
  }
  if (!aborted[corner::min] && std::isfinite(row[2])) std::fprintf(out, kMinFmt, row[2]);
  else std::fputs(kNaMid, out);
  if (!aborted[corner::max] && std::isfinite(row[3])) std::fprintf(out, kMaxFmt, row[3]);
  else std::fputs(kNaEnd, out);
}

void writehead(FILE* out, const char* keyword) {
  std::fputs(keyword, out);
  std::fputs(kHeadLine, out);
  std::fputs(kBarLine, out);
}

// Written instead of [Pulldown] or [Pullup] when the typical job failed:
// two rows spanning the sweep, -T and 2T, with no currents.
void writeaborted(FILE* out, const char* keyword, double t) {
  std::fputs(keyword, out);
  std::fputs(kAbortedLine, out);
  std::fputs(kAbortedHead, out);
  std::fputs(kBarLine, out);
  std::fprintf(out, kAbortedRowFmt, -t);
  std::fprintf(out, kAbortedRowFmt, 2.0 * t);
  std::fputs(kBarLine, out);
}

// ======================================================== safe reads

// Number of points of a buffer that may be read: the count the reader
// stored, cut to what row 0, the typical row and the rows of the corners
// still in use really hold.
std::size_t usable(const sweep_buffer& b, int points, const per_corner<int>& aborted) {
  if (points <= 0) return 0;
  std::size_t n = std::min(static_cast<std::size_t>(points), b.rows[0].size());
  for (const corner c : kCorners) {
    if (c != corner::typ && aborted[c]) continue;
    n = std::min(n, b.rows[static_cast<std::size_t>(cornercolumn(c))].size());
  }
  return n;
}

// ======================================================== the two passes

enum class rule { raw, subtracted, line };

// A straight line through two points of one corner's curve.
struct anchor_pair {
  bool valid = false;
  double vl = 0, il = 0;  // low anchor: voltage, current
  double vh = 0, ih = 0;  // high anchor
};

// What one pass reads: the driver sweep, the clamp sweep it subtracts and
// the anchors of its line, per corner.
struct iv_pass {
  const sweep_buffer& sweep;
  std::size_t n;                // points of the sweep that may be read
  const sweep_buffer& clamp;
  std::size_t m;                // points of the clamp sweep that may be read
  long clamp_offset;            // clamp point paired with sweep point s: s - offset
  const per_corner<int>& aborted;  // the pass's abort flags
  std::vector<std::array<double, 4>>& rows;  // the table it makes
  bool pullup;                  // the line rule of the pullup pass
  per_corner<anchor_pair> anchors;
  // A clamp on another rail than its driver table's is paired by pad
  // voltage instead: its table voltage is the driver's plus each corner's
  // rail difference.
  bool by_voltage = false;
  per_corner<double> clamp_shift{};
};

double voltage(const iv_pass& p, std::size_t s) { return p.sweep.get(0, s); }

// Clamp current of column col at clamp table voltage v, interpolated between
// the two clamp points around it (the POWER clamp's voltages fall with the
// point index, the GND clamp's rise); false outside the clamp sweep. A
// voltage within 1 uV beyond its ends (the rails' single-precision
// differences) is read at the end.
bool clampat(const iv_pass& p, int col, double v, double& i) {
  constexpr double kEdge = 1e-6;
  if (p.m < 2) return false;
  const double first = p.clamp.get(0, 0), last = p.clamp.get(0, p.m - 1);
  const double lo = std::min(first, last), hi = std::max(first, last);
  if (v < lo && v >= lo - kEdge) v = lo;
  if (v > hi && v <= hi + kEdge) v = hi;
  for (std::size_t q = 0; q + 1 < p.m; ++q) {
    const double v0 = p.clamp.get(0, q), v1 = p.clamp.get(0, q + 1);
    if (!(std::min(v0, v1) <= v && v <= std::max(v0, v1))) continue;
    const double i0 = p.clamp.get(col, q), i1 = p.clamp.get(col, q + 1);
    i = v0 == v1 ? i0 : i0 + (v - v0) * (i1 - i0) / (v1 - v0);
    return true;
  }
  return false;
}

// Current of corner c at point s by the given rule. Where a rule has no
// paired clamp point or no anchors to work with, the raw current is used.
double current(const iv_pass& p, corner c, std::size_t s, rule r) {
  const int col = cornercolumn(c);
  const double raw = p.sweep.get(col, s);
  // Paired by pad voltage, the clamp is taken out wherever its sweep
  // reaches: on a rail below the pullup's (above the pulldown's) it
  // conducts inside the driver's own range.
  if ((r == rule::subtracted || r == rule::raw) && p.by_voltage) {
    double clamp = 0;
    return clampat(p, col, voltage(p, s) + p.clamp_shift[c], clamp) ? raw - clamp : raw;
  }
  if (r == rule::subtracted) {
    const long q = static_cast<long>(s) - p.clamp_offset;
    if (q < 0 || static_cast<std::size_t>(q) >= p.m) return raw;
    return raw - p.clamp.get(col, static_cast<std::size_t>(q));
  }
  if (r == rule::line) {
    const anchor_pair& a = p.anchors[c];
    if (!a.valid) return raw;
    const double v = voltage(p, s);
    const double slope = (a.ih - a.il) / (a.vh - a.vl);
    // Both passes extend the chord through their two anchors, so the line
    // meets the simulated anchor points and keeps the current's direction
    // (a pullup keeps sourcing current as its output is pulled further
    // down). The pulldown keeps its raw current up to the low anchor.
    if (p.pullup || v > a.vl) return a.il + (v - a.vl) * slope;
    return raw;
  }
  return raw;
}

// Appends point s to iv_table. Columns of failed corners stay 0 and are
// printed as NA.
void keep(const iv_pass& p, std::size_t s, rule r) {
  std::array<double, 4> row{voltage(p, s), 0.0, 0.0, 0.0};
  for (const corner c : kCorners)
    if (c == corner::typ || !p.aborted[c])
      row[static_cast<std::size_t>(cornercolumn(c))] = current(p, c, s, r);
  p.rows.push_back(row);
}

anchor_pair makeanchors(const iv_pass& p, corner c, std::size_t low, std::size_t high) {
  const int col = cornercolumn(c);
  anchor_pair a;
  a.valid = true;
  a.vl = voltage(p, low);
  a.il = p.sweep.get(col, low);
  a.vh = voltage(p, high);
  a.ih = p.sweep.get(col, high);
  return a;
}

// IBIS allows at most 100 rows in an I-V table. A sweep the rules above
// pick more rows from (a ground level above 0 V widens the dense part)
// keeps its first and last rows and 98 spread evenly between them.
constexpr std::size_t kIvMaxRows = 100;
void fitrows(std::vector<std::array<double, 4>>& rows) {
  const std::size_t n = rows.size();
  if (n <= kIvMaxRows) return;
  std::vector<std::array<double, 4>> kept;
  kept.reserve(kIvMaxRows);
  for (std::size_t k = 0; k < kIvMaxRows; ++k) kept.push_back(rows[k * (n - 1) / (kIvMaxRows - 1)]);
  rows = std::move(kept);
}

void writetable(FILE* out, const char* keyword, const per_corner<int>& aborted,
                std::vector<std::array<double, 4>>& rows) {
  fitrows(rows);
  writehead(out, keyword);
  for (const auto& row : rows) writerow(out, row, aborted);
  std::fputs(kBarLine, out);
}

bool subtracting(const pin_entry& model_pin) {
  return model_pin.model_type == buffer_type::io ||
         model_pin.model_type == buffer_type::three_state;
}

// The pulldown walk, up the sweep with rising output voltage. Its supplies
// are the pullup rail's above the pulldown's reference.
void pulldownpass(iv_pass& p, bool sub, const model_frame& mb) {
  const double g = mb.ground_pin->vil;
  const double t = mb.power_pin->vpwr_typ - tablereference(mb, job_kind::pulldown, corner::typ);
  const double tmin = mb.power_pin->vpwr_min - tablereference(mb, job_kind::pulldown, corner::min);
  const double tmax = mb.power_pin->vpwr_max - tablereference(mb, job_kind::pulldown, corner::max);
  const std::size_t n = p.n;
  auto v = [&](std::size_t s) { return voltage(p, s); };
  const rule edge = sub ? rule::subtracted : rule::raw;

  p.rows.clear();
  if (n == 0) return;
  keep(p, 0, edge);
  std::size_t s = 1;

  // Below the ground level: one point in four, the last point never passed.
  while (s < n && g - 1.0 > v(s)) {
    for (int j = 0; j < 3 && s + 1 < n && g - 1.0 > v(s); ++j) ++s;
    keep(p, s, edge);
    ++s;
  }
  if (!sub) {
    while (s < n && t + 1.05 > v(s)) keep(p, s++, rule::raw);
  } else {
    while (s < n && g + 0.05 > v(s)) keep(p, s++, rule::subtracted);
    while (s < n && t + 0.05 > v(s) && tmax + 0.05 > v(s) && tmin + 0.05 > v(s))
      keep(p, s++, rule::raw);
    // Each corner's line runs through the first point at or above its own
    // supply + 0.05 V and the point five below it.
    const std::size_t k = s;
    const per_corner<double> supply{{t, tmin, tmax}};
    for (const corner c : kCorners) {
      std::size_t j = k;
      while (j < n && supply[c] + 0.05 > v(j)) ++j;
      if (j < n && j >= 5) p.anchors[c] = makeanchors(p, c, j - 5, j);
    }
    while (s < n && t + 0.05 > v(s) && tmax + 0.05 > v(s)) keep(p, s++, rule::line);
  }
  // Above the supply: one point in four, always ending on the last point.
  const rule tail = sub ? rule::line : rule::raw;
  while (s < n) {
    for (int j = 0; j < 3 && s + 1 < n; ++j) ++s;
    keep(p, s, tail);
    ++s;
  }
}

// The pullup walk, down the sweep with rising table voltage (supply minus
// output voltage).
void pulluppass(iv_pass& p, bool sub, const model_frame& mb) {
  const double g = mb.ground_pin->vil;
  const double t = mb.power_pin->vpwr_typ;
  const long n = static_cast<long>(p.n);
  auto v = [&](long s) { return voltage(p, static_cast<std::size_t>(s)); };
  auto keepat = [&](long s, rule r) { keep(p, static_cast<std::size_t>(s), r); };
  const rule edge = sub ? rule::subtracted : rule::raw;

  p.rows.clear();
  if (n == 0) return;
  keepat(n - 1, edge);
  long s = n - 2;

  // Below the ground level: the loop tests 1.05 V, the skip 1.0 V.
  while (s >= 0 && g - 1.05 > v(s)) {
    for (int j = 0; j < 3 && s > 0 && g - 1.0 > v(s); ++j) --s;
    keepat(s, edge);
    --s;
  }
  if (!sub) {
    while (s >= 0 && t + 1.05 > v(s)) keepat(s--, rule::raw);
  } else {
    while (s >= 0 && g + 0.05 > v(s)) keepat(s--, rule::subtracted);
    while (s >= 0 && t + 0.05 > v(s)) keepat(s--, rule::raw);
    // The corners are aligned to their own supplies: one anchor index for
    // all three, the line through it and the point five below in voltage.
    const long a = s;
    if (a >= 0 && a + 5 < n)
      for (const corner c : kCorners)
        p.anchors[c] = makeanchors(p, c, static_cast<std::size_t>(a + 5),
                                       static_cast<std::size_t>(a));
  }
  const rule tail = sub ? rule::line : rule::raw;
  while (s >= 0) {
    for (int j = 0; j < 3 && s > 0; ++j) --s;
    keepat(s, tail);
    --s;
  }
}

// For I/O and 3-state buffers a failed clamp job fails the same corner of
// the driver table, which would otherwise subtract its currents.
void propagate(const pin_entry& model_pin, const per_corner<int>& clamp_aborted,
               per_corner<int>& aborted) {
  if (!subtracting(model_pin)) return;
  for (const corner c : kCorners)
    if (clamp_aborted[c]) aborted[c] = 1;
}

}  // namespace

// ======================================================== the four steps

// A clamp on another rail than its driver table's is read at the pad
// voltage of the driver's point: the clamp's table voltage is the driver's
// plus each corner's reference of `from` less that of `less`.
static void pairbyvoltage(iv_pass& p, const model_build& mb, job_kind from, job_kind less) {
  p.by_voltage = true;
  for (const corner c : kCorners)
    p.clamp_shift[c] = tablereference(mb, from, c) - tablereference(mb, less, c);
}

void pulldowntable(FILE* out, const pin_entry& model_pin, model_build& mb) {
  const dc_results& ms = mb.dc;
  if (!isdriver(model_pin.model_type)) return;
  if (!mb.ground_pin || !mb.power_pin) return;
  propagate(model_pin, mb.gnd_clamp_aborted, mb.pulldown_aborted);
  if (mb.pulldown_aborted[corner::typ]) {
    writeaborted(out, "[Pulldown]\n", mb.power_pin->vpwr_typ);
    return;
  }
  const bool sub = subtracting(model_pin);
  iv_pass p{ms.sweep_data,
            usable(ms.sweep_data, ms.sweep_points, mb.pulldown_aborted),
            ms.gnd_clamp_data,
            usable(ms.gnd_clamp_data, ms.gnd_clamp_points, mb.gnd_clamp_aborted),
            0,
            mb.pulldown_aborted,
            mb.iv_table,
            false,
            {}};
  if (mb.pulldown_rail != mb.gnd_clamp_rail && sub)
    pairbyvoltage(p, mb, job_kind::pulldown, job_kind::gnd_clamp);
  pulldownpass(p, sub, mb);
  writetable(out, "[Pulldown]\n", mb.pulldown_aborted, mb.iv_table);
}

void gndclamptable(FILE* out, const pin_entry& model_pin, model_build& mb) {
  const dc_results& ms = mb.dc;
  if (!mb.ground_pin || !mb.power_pin) return;
  const sweep_buffer& b = ms.gnd_clamp_data;
  const std::size_t m = usable(b, ms.gnd_clamp_points, mb.gnd_clamp_aborted);
  const double g = mb.ground_pin->vil;
  if (!mb.gnd_clamp_aborted[corner::typ]) {
    for (std::size_t s = 0; s < m; ++s)
      if (b.get(0, s) < g && b.get(1, s) < -decksettings.clamp_tolerance) {
        mb.gnd_clamp_present = 1;
        break;
      }
  }
  if (!mb.gnd_clamp_present || mb.gnd_clamp_aborted[corner::typ] ||
      model_pin.model_type == buffer_type::output)
    return;
  // Every point up to 1.5 V below the supply (above the clamp's reference),
  // every second one above, and the last point of the sweep always.
  const double t = mb.power_pin->vpwr_typ - tablereference(mb, job_kind::gnd_clamp, corner::typ);
  mb.iv_table.clear();
  std::size_t s = 0;
  while (s < m) {
    mb.iv_table.push_back({b.get(0, s), b.get(1, s), b.get(2, s), b.get(3, s)});
    ++s;
    if (s + 1 < m && t - 1.5 < b.get(0, s)) ++s;
  }
  writetable(out, "[GND_clamp]\n", mb.gnd_clamp_aborted, mb.iv_table);
}

void pulluptable(FILE* out, const pin_entry& model_pin, model_build& mb) {
  const dc_results& ms = mb.dc;
  if (model_pin.model_type != buffer_type::output && !subtracting(model_pin)) return;
  if (!mb.ground_pin || !mb.power_pin) return;
  propagate(model_pin, mb.power_clamp_aborted, mb.pullup_aborted);
  if (mb.pullup_aborted[corner::typ]) {
    writeaborted(out, "[Pullup]\n", mb.power_pin->vpwr_typ);
    return;
  }
  const bool sub = subtracting(model_pin);
  const std::size_t n = usable(ms.sweep_data, ms.sweep_points, mb.pullup_aborted);
  const std::size_t m = usable(ms.power_clamp_data, ms.power_clamp_points, mb.power_clamp_aborted);
  // Pullup point s pairs with POWER clamp point s - (N - M): both sweeps end
  // at the same output voltage.
  iv_pass p{ms.sweep_data,
            n,
            ms.power_clamp_data,
            m,
            static_cast<long>(n) - static_cast<long>(m),
            mb.pullup_aborted,
            mb.iv_table,
            true,
            {}};
  if (mb.clamp_rail && sub) pairbyvoltage(p, mb, job_kind::power_clamp, job_kind::pullup);
  pulluppass(p, sub, mb);
  writetable(out, "[Pullup]\n", mb.pullup_aborted, mb.iv_table);
}

void powerclamptable(FILE* out, const pin_entry&, model_build& mb) {
  const dc_results& ms = mb.dc;
  if (!mb.ground_pin || !mb.power_pin) return;
  const sweep_buffer& b = ms.power_clamp_data;
  const std::size_t m = usable(b, ms.power_clamp_points, mb.power_clamp_aborted);
  const double g = mb.ground_pin->vil;
  if (!mb.power_clamp_aborted[corner::typ]) {
    for (std::size_t s = 0; s < m; ++s)
      if (b.get(0, s) < g && b.get(1, s) > decksettings.clamp_tolerance) {
        mb.power_clamp_present = 1;
        break;
      }
  }
  if (!mb.power_clamp_present || mb.power_clamp_aborted[corner::typ]) return;
  // Walks down the buffer so the table voltage rises; above 1.5 V below the
  // clamp's supply every second point, and point 0 always.
  const double t = mb.clamp_rail ? mb.clamp_rail->vpwr_typ : mb.power_pin->vpwr_typ;
  mb.iv_table.clear();
  long s = static_cast<long>(m) - 1;
  while (s >= 0) {
    const auto i = static_cast<std::size_t>(s);
    mb.iv_table.push_back({b.get(0, i), b.get(1, i), b.get(2, i), b.get(3, i)});
    --s;
    if (s > 0 && t - 1.5 < b.get(0, static_cast<std::size_t>(s))) --s;
  }
  writetable(out, "[POWER_clamp]\n", mb.power_clamp_aborted, mb.iv_table);
}

}  // namespace tarsel

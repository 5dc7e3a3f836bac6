// Measured Vinh and Vinl: see thresholds.h.
#include "ibis/thresholds.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <string>

#include "exec/job_state.h"
#include "ibis/model.h"
#include "plan/threshold_decks.h"
#include "results/output_reader.h"
#include "results/readers.h"

namespace tarsel {

// Only the end levels set the middle, so a ripple between them does not shift the threshold. The
// steps are searched in sweep order, and the arithmetic holds for a downward sweep too, where v1
// is below v0.
std::optional<double> crossing(const std::vector<std::pair<double, double>>& points) {
  if (points.size() < 2) return std::nullopt;
  const double first = points.front().second, last = points.back().second;
  if (std::fabs(last - first) < kLeastSwing) return std::nullopt;
  const double middle = (first + last) / 2;
  for (std::size_t i = 1; i < points.size(); ++i) {
    const auto [v0, y0] = points[i - 1];
    const auto [v1, y1] = points[i];
    // A positive product means both points lie on the same side of the middle. A point exactly on
    // it gives zero and counts as a crossing, while equal levels are skipped because the next line
    // divides by their difference.
    if ((y0 - middle) * (y1 - middle) > 0 || y0 == y1) continue;
    // With end levels 3.3 V and 0 V the middle is 1.65 V; points (1.4, 3.0) and (1.5, 0.3) give
    // 1.4 + 0.5 * 0.1 = 1.45 V.
    return v0 + (middle - y0) / (y1 - y0) * (v1 - v0);
  }
  // With finite levels the two ends lie on opposite sides of the middle, so some step above has
  // already returned.
  return std::nullopt;
}

// A minimum or maximum corner without a threshold is passed over. For example, rising 1.70 and
// 1.80 V, falling 1.50 and 1.45 V on a 3.3 V supply have a margin of 0.066 V, giving Vinh 1.866 V
// and Vinl 1.384 V.
std::optional<measured_vin> measuredvin(const threshold_values& v, double supply) {
  if (!v.rising[corner::typ] || !v.falling[corner::typ]) return std::nullopt;
  double high = *v.rising[corner::typ], low = *v.falling[corner::typ];
  for (const corner c : kCorners) {
    if (v.rising[c]) high = std::max(high, *v.rising[c]);
    if (v.falling[c]) low = std::min(low, *v.falling[c]);
  }
  const double margin = kThresholdMargin * supply;
  return measured_vin{high + margin, low - margin};
}

void readthresholdjob(const job_files& job, const job_kind_row& row, corner c, int& aborted,
                      model_build& m) {
  static constexpr char kFlatFmt[] =
      "tarsel: warning: model %s: node %s does not switch in job %s (it moves less than "
      "%.1f V while the pad is swept from 0 V to the supply); no threshold from this corner.\n";
  const dc_read r = readdcsweep(job, thresholdpoints(m, c) + 1);
  // An aborted job leaves its threshold unset, and vinlines later reads the typical corner's flag
  // to hold back its own warning.
  if (r.aborted) {
    aborted = 1;
    reportaborted(job, m.reads.simulator_lines);
    return;
  }
  const bool up = row.rising;
  const std::optional<double> at = crossing(r.points);
  // A flat output is not an abort: the flag stays as it was and the corner's threshold stays
  // unset.
  if (!at) {
    std::fprintf(stderr, kFlatFmt, m.model_name.c_str(),
                 m.receiver_node.c_str(), job.spice_in.c_str(),
                 kLeastSwing);
    return;
  }
  (up ? m.thresholds.rising : m.thresholds.falling)[c] = at;
}

namespace {

// The value of a Vinh or Vinl text ("= 2.0V"): the number after the "=".
std::optional<double> givenvalue(const std::string& text) {
  const std::size_t eq = text.find('=');
  if (eq == std::string::npos) return std::nullopt;
  const char* from = text.c_str() + eq + 1;
  char* end = nullptr;
  const double v = std::strtod(from, &end);
  // For "= 2.0V" strtod skips the space and stops at the V, giving 2.0; text without a number
  // leaves end at from.
  if (end == from || !std::isfinite(v)) return std::nullopt;
  return v;
}

// One line: the deck's text when given (warned of when far from the
// measured value), else the measured value.
void vinline(FILE* out, const char* fmt, const char* name, const std::string& given,
             double measured, double supply, const std::string& model) {
  static constexpr char kMeasuredFmt[] = "= %.3fV\n";
  static constexpr char kFarFmt[] =
      "tarsel: warning: model %s: the deck's %s (%.3f V) is %.3f V from the measured %.3f V, "
      "more than 10 %% of the %.3f V supply; the deck's line is written.\n";
  if (given.empty()) {
    char text[64];
    std::snprintf(text, sizeof text, kMeasuredFmt, measured);
    std::fprintf(out, fmt, text);
    return;
  }
  // The deck's text goes out unchanged even when no number can be read from it; only the
  // comparison is then dropped.
  std::fprintf(out, fmt, given.c_str());
  const std::optional<double> v = givenvalue(given);
  // On a 3.3 V supply the limit is 0.33 V, so a deck value of 2.0 V against a measured 1.866 V
  // passes silently.
  if (v && std::fabs(*v - measured) > 0.1 * supply)
    std::fprintf(stderr, kFarFmt, model.c_str(), name, *v,
                 std::fabs(*v - measured), measured, supply);
}

// "1.234 V" or "NA" of a threshold that was not found.
std::string shown(const std::optional<double>& v) {
  if (!v) return "NA";
  char text[32];
  std::snprintf(text, sizeof text, "%.3f V", *v);
  return text;
}

void vincomment(FILE* out, const threshold_values& v, double supply) {
  // The 2 % here is fixed text, so it has to be changed together with kThresholdMargin.
  static constexpr char kHeadFmt[] =
      "| Vinh and Vinl measured: the pad swept from 0 V to the supply and back at\n"
      "| each corner, the receiver's output crossing the middle of its swing;\n"
      "| Vinh = highest rising threshold + %.3f V, Vinl = lowest falling\n"
      "| threshold - %.3f V (margin: 2 %% of the typical supply).\n";
  static constexpr char kCornerFmt[] = "| %s corner: rising %s, falling %s%s\n";
  static constexpr const char* kNames[] = {"typ", "min", "max"};
  // This must stay the same product as in measuredvin, or the comment would disagree with the
  // values written above it.
  const double margin = kThresholdMargin * supply;
  std::fprintf(out, kHeadFmt, margin, margin);
  for (const corner c : kCorners) {
    std::string hysteresis;
    if (v.rising[c] && v.falling[c]) {
      char text[48];
      const double h = *v.rising[c] - *v.falling[c];  // no "-0.000" for a plain inverter
      std::snprintf(text, sizeof text, ", hysteresis %.3f V", std::fabs(h) < 5e-4 ? 0.0 : h);
      hysteresis = text;
    }
    std::fprintf(out, kCornerFmt, kNames[cornerindex(c)], shown(v.rising[c]).c_str(),
                 shown(v.falling[c]).c_str(), hysteresis.c_str());
  }
}

}  // namespace

void vinlines(FILE* out, const pin_entry& model_pin, const model_build& mb) {
  static constexpr char kNoneFmt[] =
      "tarsel: warning: model %s: the typical corner gave no threshold; Vinh and Vinl are "
      "not measured.\n";
  // The power pin is read before any test, so it must be set even for a model that is not
  // measured.
  const double supply = mb.power_pin->vpwr_typ;
  const std::optional<measured_vin> m =
      measuresthresholds(model_pin) ? measuredvin(mb.thresholds, supply) : std::nullopt;
  if (measuresthresholds(model_pin) && !m && !mb.threshold_aborted[corner::typ])
    std::fprintf(stderr, kNoneFmt, mb.model_name.c_str());
  // Without measured values an empty deck text yields no line at all, and no threshold comment
  // follows.
  if (!m) {
    if (!model_pin.Vinh.empty()) std::fprintf(out, kVinhLineFmt, model_pin.Vinh.c_str());
    if (!model_pin.Vinl.empty()) std::fprintf(out, kVinlLineFmt, model_pin.Vinl.c_str());
    return;
  }
  vinline(out, kVinhLineFmt, "Vinh", model_pin.Vinh, m->vinh, supply, mb.model_name);
  vinline(out, kVinlLineFmt, "Vinl", model_pin.Vinl, m->vinl, supply, mb.model_name);
  vincomment(out, mb.thresholds, supply);
}

}  // namespace tarsel

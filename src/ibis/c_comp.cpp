// C_comp from the AC jobs' points: see c_comp.h.
#include "ibis/c_comp.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <numbers>
#include <numeric>

#include "base/settings.h"
#include "base/text.h"
#include "exec/job_state.h"
#include "ibis/model.h"
#include "pins/pin_queries.h"

namespace tarsel {

ac_capacitance capacitances(const std::vector<ac_point>& points) {
  ac_capacitance c;
  for (std::size_t i = 0; i < 3; ++i) {
    const double f = kAcFrequencies[i];
    for (const ac_point& p : points) {
      if (std::fabs(p.freq - f) > 0.01 * f) continue;
      // The source's current flows from the pad through it to ground: the
      // current into the pad is its negative.
      c.c[i] = -p.im / (2.0 * std::numbers::pi * p.freq);
      c.found[i] = true;
      break;
    }
  }
  return c;
}

bool capacitive(const ac_capacitance& c) {
  const double mid = c.c[kAcMeasured];
  if (!c.found[kAcMeasured] || !(mid > 0)) return false;
  for (std::size_t i : {0u, 2u})
    if (!c.found[i] || std::fabs(c.c[i] - mid) > 0.2 * mid) return false;
  return true;
}

std::optional<double> jobcapacitance(const ac_result& r, const std::string& model,
                                     const std::string& job) {
  static constexpr char kNotCapacitiveFmt[] =
      "tarsel: warning: C_comp of model %s: job %s gives %.3fpF at 10 MHz, %.3fpF at "
      "100 MHz, %.3fpF at 1 GHz: the pad is not a capacitor there\n";
  static constexpr char kMissingFmt[] =
      "tarsel: warning: C_comp of model %s: job %s printed no point at 10 MHz, 100 MHz "
      "and 1 GHz\n";
  if (r.aborted) return std::nullopt;
  const ac_capacitance c = capacitances(r.points);
  if (!c.found[0] || !c.found[1] || !c.found[2]) {
    std::fprintf(stderr, kMissingFmt, model.c_str(), job.c_str());
  } else if (!capacitive(c)) {
    std::fprintf(stderr, kNotCapacitiveFmt, model.c_str(), job.c_str(), c.c[0] * 1e12,
                 c.c[1] * 1e12, c.c[2] * 1e12);
  }
  if (!c.found[kAcMeasured] || !(c.c[kAcMeasured] > 0)) return std::nullopt;
  return c.c[kAcMeasured];
}

static double mean(const std::vector<double>& v) {
  return std::accumulate(v.begin(), v.end(), 0.0) / static_cast<double>(v.size());
}

std::optional<c_comp_columns> ccompcolumns(const c_comp_values& v) {
  if (v.values[corner::typ].empty() || v.failed[corner::typ]) return std::nullopt;
  c_comp_columns c{mean(v.values[corner::typ]), 0, 0};
  c.min = c.max = c.typ;
  for (const corner k : {corner::min, corner::max}) {
    if (v.failed[k]) {
      c.min = c.max = std::numeric_limits<double>::quiet_NaN();
      break;
    }
    if (v.values[k].empty()) continue;
    const double m = mean(v.values[k]);
    c.min = std::min(c.min, m);
    c.max = std::max(c.max, m);
  }
  return c;
}

std::string ccomptext(const c_comp_columns& c) {
  static constexpr char kTextFmt[] = "%14.3fpF%12.3fpF%12.3fpF\n";
  static constexpr char kRangeNaFmt[] = "%14.3fpF%14s%14s\n";
  char buf[96];
  if (std::isnan(c.min) || std::isnan(c.max))
    std::snprintf(buf, sizeof buf, kRangeNaFmt, c.typ * 1e12, "NA", "NA");
  else
    std::snprintf(buf, sizeof buf, kTextFmt, c.typ * 1e12, c.min * 1e12, c.max * 1e12);
  return buf;
}

void ccompcomment(FILE* out, int model_type) {
  static constexpr char kCommentFmt[] =
      "| C_comp measured by AC analysis: Im(Y)/(2 pi f) at 100 MHz, mean over\n"
      "| the pad at 0, 25, 50, 75, 100 %% of the supply, %s;\n"
      "| min, max: the smallest and largest of the corners' means\n";
  const char* state = "buffer off";
  if (model_type == kOpenDrain) state = "output released";
  if (model_type == kOutput) state = "driven low and high";
  std::fprintf(out, kCommentFmt, state);
}

std::optional<double> ccomptypical(const std::string& text) {
  const char* s = text.c_str();
  char* end = nullptr;
  const double x = std::strtod(s, &end);
  if (end == s || !std::isfinite(x)) return std::nullopt;
  if (const double scale = ibisscale(*end); scale != 0) return x * scale;
  // No scale letter: a plain number, or one with its unit (F) only.
  if (*end == '\0' || *end == ' ' || *end == '\t' || *end == '\n' || *end == '\r' || *end == 'F')
    return x;
  return std::nullopt;
}

bool warngivenccomp(const std::string& model, const std::string& given_text, double measured) {
  static constexpr char kFarFmt[] =
      "tarsel: warning: C_comp of model %s: the deck gives %.3fpF (typ), the AC analysis "
      "measures %.3fpF (%+.0f %%)\n";
  const std::optional<double> given = ccomptypical(given_text);
  if (!given || !(measured > 0)) return false;
  const double off = (*given - measured) / measured;
  if (std::fabs(off) <= 0.25) return false;
  std::fprintf(stderr, kFarFmt, model.c_str(), *given * 1e12, measured * 1e12, off * 100.0);
  return true;
}

c_comp_source ccompsource(const pin_entry& model_pin) {
  if (model_pin.c_comp_extract) return c_comp_source::measured;
  if (!decksettings.c_comp_extract) return c_comp_source::as_given;
  return model_pin.c_comp_given ? c_comp_source::given_checked : c_comp_source::measured;
}

std::optional<std::string> measuredccomp(const pin_entry& model_pin,
                                         const std::optional<c_comp_columns>& measured) {
  const c_comp_source source = ccompsource(model_pin);
  if (source == c_comp_source::as_given || !measured) return std::nullopt;
  if (source == c_comp_source::given_checked) {
    warngivenccomp(model_pin.model_name, model_pin.c_comp, measured->typ);
    return std::nullopt;
  }
  return ccomptext(*measured);
}

// ======================================================= the AC rows

bool measuresccomp(const pin_entry& model_pin) {
  return ccompsource(model_pin) != c_comp_source::as_given;
}

void readacjobrow(const job_files& job, const job_kind_row&, corner c, int& aborted) {
  const ac_result r = readacjob(job);
  c_comp_values& v = modelbuild.c_comp;
  if (r.aborted) {
    aborted = 1;
    v.failed[c] = true;
    return;
  }
  if (const std::optional<double> value =
          jobcapacitance(r, modelbuild.model_name, job.spice_in))
    v.add(c, *value);
}

void ccompline(FILE* out, const pin_entry& model_pin) {
  const std::optional<std::string> measured =
      measuredccomp(model_pin, ccompcolumns(modelbuild.c_comp));
  std::fprintf(out, kCcompLineFmt, measured ? measured->c_str() : model_pin.c_comp.c_str());
  if (measured) ccompcomment(out, model_pin.model_type);
}

}  // namespace tarsel

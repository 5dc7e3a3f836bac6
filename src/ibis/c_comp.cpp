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

// The frequencies of the table that c does not hold, as a message names
// them: "10 MHz and 1 GHz", "10 MHz, 100 MHz and 1 GHz".
static std::string missingfrequencies(const ac_capacitance& c) {
  static constexpr const char* kNames[] = {"10 MHz", "100 MHz", "1 GHz"};
  std::vector<const char*> missing;
  for (std::size_t i = 0; i < 3; ++i)
    if (!c.found[i]) missing.push_back(kNames[i]);
  std::string text;
  for (std::size_t i = 0; i < missing.size(); ++i) {
    if (i > 0) text += i + 1 == missing.size() ? " and " : ", ";
    text += missing[i];
  }
  return text;
}

std::optional<double> jobcapacitance(const ac_result& r, const std::string& model,
                                     const std::string& job) {
  static constexpr char kNotCapacitiveFmt[] =
      "tarsel: warning: C_comp of model %s: job %s gives %.3fpF at 10 MHz, %.3fpF at "
      "100 MHz, %.3fpF at 1 GHz: the pad is not a capacitor there\n";
  static constexpr char kMissingFmt[] =
      "tarsel: warning: C_comp of model %s: job %s printed no point at %s; %s\n";
  if (r.aborted) return std::nullopt;
  const ac_capacitance c = capacitances(r.points);
  if (!c.found[0] || !c.found[1] || !c.found[2]) {
    // Only the 100 MHz value goes into C_comp; the other two only check it.
    const char* consequence = c.found[kAcMeasured]
                                  ? "its 100 MHz value is used unchecked"
                                  : "it gives no value";
    std::fprintf(stderr, kMissingFmt, model.c_str(), job.c_str(),
                 missingfrequencies(c).c_str(), consequence);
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

// One column of a measured C_comp, width characters wide and at least one
// blank before its number: the value in pF, or in uF or mF once it would
// need more than six digits before the point. 2.2e-12 gives "2.200pF",
// 1.6e-5 "16.000uF", each right-aligned in its column.
static std::string ccompcolumn(int width, double farads) {
  static constexpr char kColumnFmt[] = " %*.3f%cF";
  static constexpr struct {
    double scale;
    char letter;
  } kUnits[] = {{1e12, 'p'}, {1e6, 'u'}, {1e3, 'm'}};
  std::size_t u = 0;
  while (u + 1 < std::size(kUnits) && !(std::fabs(farads * kUnits[u].scale) < 1e6)) ++u;
  const double x = farads * kUnits[u].scale;
  const int n = std::snprintf(nullptr, 0, kColumnFmt, width - 3, x, kUnits[u].letter);
  std::string text(static_cast<std::size_t>(n > 0 ? n : 0), '\0');
  std::snprintf(text.data(), text.size() + 1, kColumnFmt, width - 3, x, kUnits[u].letter);
  return text;
}

std::string ccomptext(const c_comp_columns& c) {
  static constexpr char kNaFmt[] = "%14s";
  if (std::isnan(c.min) || std::isnan(c.max)) {
    char na[16];
    std::snprintf(na, sizeof na, kNaFmt, "NA");
    return ccompcolumn(16, c.typ) + na + na + "\n";
  }
  return ccompcolumn(16, c.typ) + ccompcolumn(14, c.min) + ccompcolumn(14, c.max) + "\n";
}

void ccompcomment(FILE* out, buffer_type model_type) {
  static constexpr char kCommentFmt[] =
      "| C_comp measured by AC analysis: Im(Y)/(2 pi f) at 100 MHz, mean over\n"
      "| the pad at 0, 25, 50, 75, 100 %% of the supply, %s;\n"
      "| min, max: the smallest and largest of the corners' means\n";
  const char* state = "buffer off";
  if (model_type == buffer_type::open_drain) state = "output released";
  if (model_type == buffer_type::output) state = "driven low and high";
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

void readacjobrow(const job_files& job, const job_kind_row&, corner c, int& aborted,
                  model_build& m) {
  const ac_result r = readacjob(job, m.reads.simulator_lines);
  c_comp_values& v = m.c_comp;
  if (r.aborted) {
    aborted = 1;
    v.failed[c] = true;
    return;
  }
  if (const std::optional<double> value =
          jobcapacitance(r, m.model_name, job.spice_in))
    v.add(c, *value);
}

// A model measured or checked whose typical AC jobs all ran and none gave a
// capacitance (each job's warning says why): said, and a measured one
// counted as missing typical data, since its C_comp line would otherwise
// pass the default or the deck's value off as the pad's.
static void notypicalccomp(const pin_entry& model_pin) {
  static constexpr char kNoValueFmt[] =
      "tarsel: warning: C_comp of model %s: no typical AC job gave a capacitance at 100 MHz "
      "(see the warnings above); %s\n";
  const bool measured = ccompsource(model_pin) == c_comp_source::measured;
  const char* kept = !measured                 ? "the deck's C_comp is left unchecked."
                     : model_pin.c_comp_given ? "its C_comp line keeps the deck's value."
                                              : "its C_comp line keeps the default value.";
  std::fprintf(stderr, kNoValueFmt, model_pin.model_name.c_str(), kept);
  if (measured) ++totals.typ_ccomp;
}

void ccompline(FILE* out, const pin_entry& model_pin, const model_build& m) {
  const std::optional<c_comp_columns> columns = ccompcolumns(m.c_comp);
  // A failed typical job is counted as such already.
  if (!columns && measuresccomp(model_pin) && !m.c_comp.failed[corner::typ])
    notypicalccomp(model_pin);
  const std::optional<std::string> measured = measuredccomp(model_pin, columns);
  std::fprintf(out, kCcompLineFmt, measured ? measured->c_str() : model_pin.c_comp.c_str());
  if (measured) ccompcomment(out, model_pin.model_type);
}

}  // namespace tarsel

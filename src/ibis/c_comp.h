// C_comp from AC jobs: the capacitance of the pad at each printed frequency,
// the check that the pad is a capacitor there, the mean of a corner, the
// typ, min and max columns, the comparison with a C_comp the deck gives,
// and the comment line under a measured C_comp.
#pragma once

#include <array>
#include <cstdio>
#include <optional>
#include <string>
#include <vector>

#include "base/corner.h"
#include "pins/pin_entry.h"
#include "plan/ac_decks.h"
#include "exec/job_state.h"
#include "plan/job_kind.h"
#include "results/ac_reader.h"

namespace tarsel {

struct job_kind_row;
struct model_build;

// The pad's capacitance at each of kAcFrequencies (F), from the printed
// current of VOUTTSL: Y = -I / 1 V, C = Im(Y) / (2 pi f). A frequency with
// no printed point within 1 % of it is not found.
struct ac_capacitance {
  std::array<double, 3> c{};
  std::array<bool, 3> found{};
};
ac_capacitance capacitances(const std::vector<ac_point>& points);

// True when the 100 MHz value is positive and the 10 MHz and 1 GHz values
// are within 20 % of it: the pad is a capacitor over the decade around the
// measured frequency.
bool capacitive(const ac_capacitance& c);

// The value one read job gives to its corner's mean: the 100 MHz
// capacitance, when the table held it and it is positive. Warns when the
// pad is not a capacitor between 10 MHz and 1 GHz (model and job name
// the warning); a value that is not positive is left out of the mean.
std::optional<double> jobcapacitance(const ac_result& r, const std::string& model,
                                     const std::string& job);

// The measured values of one model, per corner, and the corners one of
// whose AC jobs failed: their mean would stand for fewer levels, so it is
// left out.
struct c_comp_values {
  per_corner<std::vector<double>> values;
  per_corner<bool> failed;
  void add(corner c, double value) { values[c].push_back(value); }
};

// The columns of a measured C_comp (F): typ is the mean of the typical
// corner's levels; min and max are the smallest and the largest of the
// corner means (typ included), so that min <= typ <= max. When a job of
// the minimum or maximum corner failed, the range is not known: min and
// max are NaN and the text shows NA, as the run's summary says of every
// failed corner. Not present when the typical corner has no value or one
// of its jobs failed.
struct c_comp_columns {
  double typ, min, max;
};
std::optional<c_comp_columns> ccompcolumns(const c_comp_values& v);

// How a model's C_comp is filled. Without [C_comp] extract in the header
// only a model whose pin says **C_comp extract is measured; with it every
// model is, and one that gives its own **C_comp line keeps it, checked
// against the measured value. extract on the pin wins over a given value.
enum class c_comp_source {
  as_given,       // no AC jobs: the pin's text or the default, as ever
  measured,       // the measured columns replace the text
  given_checked,  // measured, the given text kept, warned when far off
};
c_comp_source ccompsource(const pin_entry& model_pin);

// After the model's AC jobs: the measured text that replaces the pin's
// C_comp text (measured), so the comment lines (ccompcomment) follow the
// C_comp line; otherwise nothing, after a warning when the given typ value
// is far from the measured one (given_checked). Nothing either when the
// typical corner gave no value (its aborted jobs make the run's status).
// The pin list itself is left as read.
std::optional<std::string> measuredccomp(const pin_entry& model_pin,
                                         const std::optional<c_comp_columns>& measured);

// The text after "C_comp " of a measured C_comp, laid out like the default
// one (newline included); NA for a min and max that are not known.
std::string ccomptext(const c_comp_columns& c);

// The comment lines written under a measured C_comp: how it was measured.
void ccompcomment(FILE* out, buffer_type model_type);

// The typ value (F) of a C_comp text as a deck gives it ("4.0pF 3.5pF
// 4.5pF"): the first word, a number with an optional IBIS scale letter and
// unit. Not present when the first word is not a number (NA, a typo).
std::optional<double> ccomptypical(const std::string& text);

// With the header's [C_comp] extract: warns when the typ value a model's
// C_comp line gives differs from the measured typ by more than 25 %.
// Returns true when it warned.
bool warngivenccomp(const std::string& model, const std::string& given_text, double measured);

// ---- the AC rows of the table of curves

// Whether the model of model_pin has AC jobs: its C_comp is measured, or
// checked against the measured value.
bool measuresccomp(const pin_entry& model_pin);

// The reader of the AC kinds: the job's 100 MHz capacitance into the
// model's values (m.c_comp) at the corner, or the job aborted.
void readacjobrow(const job_files& job, const job_kind_row& row, corner c, int& aborted,
                  model_build& m);

// The model's C_comp line: the deck's text or the default, or the measured
// columns with the comment lines under them; the 25 % warning for a given
// line. Runs after the model's AC jobs.
void ccompline(FILE* out, const pin_entry& model_pin, const model_build& m);

}  // namespace tarsel

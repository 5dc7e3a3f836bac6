// The IBIS reader of the self-check: see ibis_reader.h. It reads the form
// tarsel writes, line by line: a keyword in square brackets at the start of
// a line opens a section, "|" starts a comment, and inside a table each
// line holds whitespace-separated numbers.
#include "self_check/ibis_reader.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <sstream>

#include "base/fatal.h"
#include "base/text.h"

namespace tarsel {

namespace {

// Marks a value the file gives as NA. The NaN travels through the tables until atcorner replaces
// it with the typ column's value.
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// The sections the reader keeps apart.
enum class section { other, model, pulldown, pullup, gnd_clamp, power_clamp, ramp, wave };

std::vector<std::string> words(const std::string& line) {
  std::istringstream in(line);
  std::vector<std::string> out;
  for (std::string w; in >> w;) out.push_back(w);
  return out;
}

// What a line is about, for the messages.
struct place {
  // Held by reference, so a place must not outlive the name passed to readibis; the loop there
  // builds a fresh one for each line.
  const std::string& file;
  int line;
};

// Prints the place and ends the run through fatal(), so number and columns need no error result
// and their callers can use what they return unchecked.
[[noreturn]] void bad(const place& at, const char* what, const std::string& text) {
  static constexpr char kFmt[] = "tarsel: (readibis) %s:%d: %s: %s\n";
  std::fprintf(stderr, kFmt, at.file.c_str(), at.line, what, text.c_str());
  fatal();
}

double number(const place& at, const std::string& w, const std::string& line) {
  double v = 0;
  if (!ibisnumber(w, v)) bad(at, "not a number", line);
  return v;
}

// The three columns after the first `skip` words of a line.
chk_columns columns(const place& at, const std::vector<std::string>& w, std::size_t skip,
                    const std::string& line) {
  // Tested before w is indexed. Words after the third column are ignored.
  if (w.size() < skip + 3) bad(at, "fewer than three columns", line);
  chk_columns c{};
  for (std::size_t k = 0; k < 3; ++k) c[k] = number(at, w[skip + k], line);
  return c;
}

// "1.80/0.17n" into its step and time.
void rampvalue(const place& at, const std::string& w, const std::string& line, double& dv,
               double& dt) {
  // A bare NA has no slash to split at, so step and time both become NaN before the search below
  // could reject it.
  if (w == "NA") {
    dv = dt = kNaN;
    return;
  }
  const std::size_t slash = w.find('/');
  if (slash == std::string::npos) bad(at, "a ramp value without '/'", line);
  // With 1.80/0.17n the slash is at index 3: the step is read from 1.80 and the time from 0.17n,
  // giving 1.7e-10.
  dv = number(at, w.substr(0, slash), line);
  dt = number(at, w.substr(slash + 1), line);
}

// The table whose reference keyword key is, or -1.
int referencekey(const std::string& key) {
  // The index found is also the chk_table value, which lets readibis use it directly as the index
  // into refs.
  for (int t = 0; t < 4; ++t)
    if (key == chktablefacts(static_cast<chk_table>(t)).reference) return t;
  return -1;
}

}  // namespace

bool ibisnumber(const std::string& text, double& value) {
  if (text == "NA") {
    value = kNaN;
    return true;
  }
  const char* s = text.c_str();
  char* end = nullptr;
  const double v = std::strtod(s, &end);
  // end == s means strtod took no character at all. Infinities and a spelled-out nan are refused
  // too, so they cannot pass for NA.
  if (end == s || !std::isfinite(v)) return false;
  // Only the first character after the digits is looked at: in 5.0pF that is p, and the F is
  // passed over. A scale of 0 means there is nothing to multiply by.
  const double scale = ibisscale(*end);
  value = scale != 0 ? v * scale : v;
  return true;
}

std::vector<chk_model> readibis(const std::string& text, const std::string& name) {
  std::vector<chk_model> models;
  section sec = section::other;
  std::istringstream in(text);
  int lineno = 0;
  for (std::string line; std::getline(in, line);) {
    ++lineno;
    const place at{name, lineno};
    // getline leaves the CR of a CRLF line end in place; without this a blank line would not be
    // empty.
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.empty() || line[0] == '|') continue;
    if (line[0] == '[') {
      const std::size_t close = line.find(']');
      // The key keeps both brackets and its case, and must match exactly. Without a closing
      // bracket the whole line is the key and rest is empty.
      const std::string key = line.substr(0, close == std::string::npos ? line.size() : close + 1);
      const std::string rest = close == std::string::npos ? "" : line.substr(close + 1);
      if (key == "[Model]") {
        const std::vector<std::string> w = words(rest);
        models.emplace_back();
        models.back().name = w.empty() ? "" : w[0];
        sec = section::model;
        continue;
      }
      // Once a component-level keyword has closed the model, keywords are passed over until the
      // next [Model]; a stray table cannot land in the model before it.
      if (models.empty() || sec == section::other) {
        sec = section::other;
        continue;
      }
      chk_model& m = models.back();
      if (key == "[Voltage range]") {
        // The values stand on the keyword's own line, hence no words to skip. Going back to the
        // model section keeps the lines that follow out of the table read before.
        m.vrange = columns(at, words(rest), 0, line);
        sec = section::model;
      } else if (const int r = referencekey(key); r >= 0) {
        m.refs[static_cast<std::size_t>(r)] = {true, columns(at, words(rest), 0, line)};
        sec = section::model;
      } else if (key == "[Pulldown]") {
        m.pulldown.present = true, sec = section::pulldown;
      } else if (key == "[Pullup]") {
        m.pullup.present = true, sec = section::pullup;
      } else if (key == "[GND_clamp]") {
        m.gnd_clamp.present = true, sec = section::gnd_clamp;
      } else if (key == "[POWER_clamp]") {
        m.power_clamp.present = true, sec = section::power_clamp;
      } else if (key == "[Ramp]") {
        m.ramp.present = true, sec = section::ramp;
      } else if (key == "[Rising Waveform]" || key == "[Falling Waveform]") {
        // Each waveform keyword starts a table of its own, so a model can hold several; the
        // fixture lines and rows that follow go to the last one.
        m.waves.emplace_back();
        m.waves.back().rising = key == "[Rising Waveform]";
        sec = section::wave;
      } else {
        // [Model]'s other keywords ([Temperature Range], ...) keep the
        // model open; a component-level keyword closes it.
        const bool closes = key == "[End]" || key == "[Component]" || key == "[Pin]" ||
                            key == "[Package]" || key == "[IBIS Ver]";
        sec = closes ? section::other : section::model;
      }
      continue;
    }
    if (sec == section::other) continue;
    // Valid because sec leaves other only through [Model], which has added a model by then.
    chk_model& m = models.back();
    const std::vector<std::string> w = words(line);
    // A line of blanks alone passes the empty test above but has no w[0] to read.
    if (w.empty()) continue;
    switch (sec) {
      case section::model:
        if (w[0] == "Model_type" && w.size() > 1) m.type = w[1];
        else if (w[0] == "C_comp") m.c_comp = columns(at, w, 1, line);
        break;
      case section::pulldown:
      case section::pullup:
      case section::gnd_clamp:
      case section::power_clamp: {
        chk_iv_table& t = sec == section::pulldown   ? m.pulldown
                          : sec == section::pullup   ? m.pullup
                          : sec == section::gnd_clamp ? m.gnd_clamp
                                                      : m.power_clamp;
        chk_iv_row r;
        // The first word is the voltage, the next three the typ, min and max currents; a current
        // of NA is stored as NaN.
        r.v = number(at, w[0], line);
        r.i = columns(at, w, 1, line);
        t.rows.push_back(r);
        break;
      }
      case section::ramp: {
        const bool rising = w[0] == "dV/dt_r";
        if (!rising && w[0] != "dV/dt_f") break;  // R_load and other lines
        if (w.size() < 4) bad(at, "fewer than three columns", line);
        for (std::size_t k = 0; k < 3; ++k) {
          double dv = 0, dt = 0;
          rampvalue(at, w[k + 1], line, dv, dt);
          (rising ? m.ramp.dv_r : m.ramp.dv_f)[k] = dv;
          (rising ? m.ramp.dt_r : m.ramp.dt_f)[k] = dt;
        }
        break;
      }
      case section::wave: {
        chk_vt_table& t = m.waves.back();
        // "R_fixture = 50", "V_fixture_min = 4.500"
        if (w.size() == 3 && w[1] == "=") {
          // Read before the name is compared, so a line such as C_fixture = 5p must hold a number
          // even though its value is then dropped.
          const double v = number(at, w[2], line);
          if (w[0] == "R_fixture") t.r_fixture = v;
          else if (w[0] == "V_fixture") t.v_fixture[0] = v;
          else if (w[0] == "V_fixture_min") t.v_fixture[1] = v;
          else if (w[0] == "V_fixture_max") t.v_fixture[2] = v;
          break;
        }
        // A table row has a time and three voltages, at least four words, so the three-word test
        // above cannot take one for a fixture line.
        chk_vt_row r;
        r.t = number(at, w[0], line);
        r.v = columns(at, w, 1, line);
        t.rows.push_back(r);
        break;
      }
      default: break;
    }
  }
  return models;
}

// Compares the exact spelling from the Model_type line; any other type, or none, counts as not
// driving.
bool chkdrives(const chk_model& m) {
  return m.type == "Output" || m.type == "I/O" || m.type == "3-state" || m.type == "Open_drain";
}

double atcorner(const chk_columns& c, chk_corner corner) {
  // With {1.8, NA, 1.9} the min corner gives 1.8. When typ is NA as well, the result stays NaN.
  const double v = c[static_cast<int>(corner)];
  return std::isnan(v) ? c[0] : v;
}

const chk_table_facts& chktablefacts(chk_table t) {
  // Indexed by chk_table, so the rows must stay in the order of its values.
  static const chk_table_facts kRows[] = {
      {"[Pullup Reference]", "vpu", "VPUTSL", true},
      {"[Pulldown Reference]", "vpd", "VPDTSL", false},
      {"[GND Clamp Reference]", "vgc", "VGCTSL", false},
      {"[POWER Clamp Reference]", "vpc", "VPCTSL", true},
  };
  return kRows[static_cast<int>(t)];
}

double tablerail(const chk_model& m, chk_table t, chk_corner corner) {
  const chk_reference& r = m.refs[static_cast<std::size_t>(t)];
  // A reference line wins over [Voltage range], even where its min or max is NA: atcorner then
  // takes that line's typ value. Without one, a high-side table gets the supply and a low-side
  // table 0 V.
  if (r.given) return atcorner(r.v, corner);
  return chktablefacts(t).high ? atcorner(m.vrange, corner) : 0.0;
}

}  // namespace tarsel

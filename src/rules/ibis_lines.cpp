// The scan of an IBIS file's lines for the rules: see ibis_lines.h. A
// keyword in square brackets at the start of a line opens a section; "|"
// starts a comment line; a subparameter is the first word of a line inside
// a section ("Vinl = 0.8V", "R_load = 50").
#include "rules/ibis_lines.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <sstream>

#include "self_check/ibis_reader.h"

namespace tarsel {

namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

std::vector<std::string> words(const std::string& line) {
  std::istringstream in(line);
  std::vector<std::string> out;
  for (std::string w; in >> w;) out.push_back(w);
  return out;
}

// The text after a keyword's closing bracket, without the blanks around it.
std::string argument(const std::string& rest) {
  const std::size_t from = rest.find_first_not_of(" \t");
  if (from == std::string::npos) return "";
  const std::size_t to = rest.find_last_not_of(" \t");
  return rest.substr(from, to - from + 1);
}

// "Vinl = 0.8V", "Vinl= 0.8V", "R_load=50": the number after the name and
// its "=".
bool subvalue(const std::vector<std::string>& w, const std::string& name, double& value) {
  std::string joined;
  for (const std::string& s : w) joined += s;
  joined.erase(0, name.size());
  if (!joined.empty() && joined[0] == '=') joined.erase(0, 1);
  return !joined.empty() && ibisnumber(joined, value) && std::isfinite(value);
}

// Where the scan is: the model's own lines (its subparameters), its [Ramp]
// lines, or a table whose rows it passes over.
enum class section { header, package, pin, model, ramp, table, other };

}  // namespace

bool ibis_model_lines::has(const char* keyword) const {
  return std::find(keywords.begin(), keywords.end(), keyword) != keywords.end();
}

ibis_lines scanibislines(const std::string& text) {
  ibis_lines f;
  section sec = section::header;
  std::istringstream in(text);
  int lineno = 0;
  for (std::string line; std::getline(in, line);) {
    ++lineno;
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.size() > kIbisLineMax) f.long_lines.push_back({lineno, line.size()});
    if (line.empty() || line[0] == '|') continue;
    if (line[0] == '[') {
      const std::size_t close = line.find(']');
      const std::string key = line.substr(0, close == std::string::npos ? line.size() : close + 1);
      const std::string arg = argument(close == std::string::npos ? "" : line.substr(close + 1));
      if (key == "[IBIS Ver]") f.version = arg;
      else if (key == "[File name]") f.file_name = arg;
      else if (key == "[Component]") f.component = arg;
      else if (key == "[Manufacturer]") f.manufacturer = arg;
      if (key == "[Package]") {
        sec = section::package;
      } else if (key == "[Pin]") {
        sec = section::pin;
      } else if (key == "[Model]") {
        f.models.emplace_back();
        f.models.back().line = lineno;
        const std::vector<std::string> w = words(arg);
        f.models.back().name = w.empty() ? "" : w[0];
        sec = section::model;
      } else if (key == "[End]" || key == "[Component]" || key == "[IBIS Ver]") {
        sec = section::other;
      } else if (sec == section::model || sec == section::ramp || sec == section::table) {
        f.models.back().keywords.push_back(key);
        sec = key == "[Ramp]" ? section::ramp : section::table;
      } else if (sec == section::package || sec == section::pin) {
        sec = section::other;
      }
      continue;
    }
    const std::vector<std::string> w = words(line);
    if (w.empty()) continue;
    switch (sec) {
      case section::package: {
        if (w[0] != "R_pkg" && w[0] != "L_pkg" && w[0] != "C_pkg") break;
        ibis_package_row r;
        r.line = lineno;
        r.name = w[0];
        for (std::size_t k = 0; k < 3; ++k)
          if (k + 1 >= w.size() || !ibisnumber(w[k + 1], r.value[k])) r.value[k] = kNaN;
        f.package.push_back(r);
        break;
      }
      case section::pin: {
        ibis_pin_row r;
        r.line = lineno;
        r.pin = w[0];
        if (w.size() > 1) r.signal = w[1];
        if (w.size() > 2) r.model = w[2];
        for (std::size_t k = 3; k < w.size(); ++k) r.rlc.push_back(w[k]);
        f.pins.push_back(r);
        break;
      }
      case section::model:
      case section::ramp: {
        ibis_model_lines& m = f.models.back();
        std::string name = w[0].substr(0, w[0].find('='));
        if (sec == section::ramp) {
          double v = 0;
          if (name == "R_load" && subvalue(w, name, v)) m.r_load = v;
          break;
        }
        m.keywords.push_back(name);
        double v = 0;
        if (name == "C_comp") {
          bool ok = w.size() >= 4;
          for (std::size_t k = 1; ok && k < 4; ++k) ok = ibisnumber(w[k], v);
          if (!ok) f.bad_numbers.push_back({lineno, line});
        }
        if (name == "Vinl" && subvalue(w, name, v)) m.has_vinl = true, m.vinl = v;
        if (name == "Vinh" && subvalue(w, name, v)) m.has_vinh = true, m.vinh = v;
        break;
      }
      default: break;
    }
  }
  return f;
}

}  // namespace tarsel

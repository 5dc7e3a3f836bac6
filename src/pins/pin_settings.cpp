// The settings of a configurable buffer. A pad cell's drive strength and
// slew are chosen by configuration pins (GF180's bi_t pad: PDRV1, PDRV0,
// SL); each setting holds those nodes at levels tied to a supply rail, so
// that the min and max corners move them with their rail, and becomes a
// model of its own, offered under the pin's model name as one selector.
//
//   **Setting 4mA_fast PDRV1=GND PDRV0=GND SL=GND 4 mA, fast slew
//
// holds nodes PDRV1, PDRV0 and SL at the level of the GND pin (a rail is
// named by its pin name, else its signal name) and names the
// model <model name>_4mA_fast; the words after the last NODE=RAIL word are
// the description. A level may carry an offset in volts: SL=VDD-0.5.
//
// The product form gives a pin's settings as every choice of one value of
// each factor, the first factor's values outermost:
//
//   **Setting_drive 16mA PDRV1=VDD PDRV0=VDD 16 mA
//   **Setting_drive 4mA PDRV1=GND PDRV0=GND 4 mA
//   **Setting_slew fast SL=GND fast slew
//   **Setting_slew slow SL=VDD slow slew
//
// gives 16mA_fast ("16 mA, fast slew"), 16mA_slow, 4mA_fast, 4mA_slow: a
// setting's name is its values' names joined by '_', its description
// their descriptions joined by ", ". Drive values are listed strongest
// first and slew values fastest first, which the order warning holds the
// measured models to.
#include "pins/pin_settings.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <unordered_map>

#include "base/fatal.h"
#include "base/settings.h"
#include "base/text.h"

namespace tarsel {

namespace {

constexpr char kNoName[] =
    "tarsel: (addpinlist) pin %s: %s needs a name, one NODE=RAIL level or more and a "
    "description. Problem line follows:\n";
constexpr char kBadName[] =
    "tarsel: (addpinlist) pin %s: setting name %s may hold only letters, digits, '_', '.' and "
    "'-' (it names a model). Problem line follows:\n";
constexpr char kLongText[] =
    "tarsel: (addpinlist) pin %s: setting %s longer than %zu characters. Problem line "
    "follows:\n";
constexpr char kSameName[] =
    "tarsel: (addpinlist) pin %s: setting %s is given twice. Problem line follows:\n";
constexpr char kSameNode[] =
    "tarsel: (addpinlist) pin %s: setting %s holds node %s twice. Problem line follows:\n";
constexpr char kBadOffset[] =
    "tarsel: (addpinlist) pin %s: level %s is no RAIL or RAIL+VOLTS. Problem line follows:\n";
constexpr char kControl[] =
    "tarsel: (addpinlist) pin %s: %s line holds a control character, which neither the "
    "IBIS file nor a deck may hold. Problem line follows:\n";
constexpr char kNonAscii[] =
    "tarsel: warning: (addpinlist) pin %s: setting description holds characters that are not "
    "ASCII, which an IBIS file may not hold; tarsel writes it as it stands:\n";
constexpr char kNoModelPin[] =
    "tarsel: (addpinlist) pin %s has settings but builds no model of its own (%s); settings "
    "belong after the first pin of a model that is built.\n";
constexpr char kNoRail[] =
    "tarsel: (addpinlist) pin %s: setting %s holds node %s at %s, which names no POWER or "
    "GND pin (by its pin or its signal name).\n";
constexpr char kLongModel[] =
    "tarsel: (addpinlist) pin %s: the model of setting %s would be named %s, longer than the "
    "%zu characters of an IBIS model name; shorten the model or the setting name.\n";
constexpr char kClash[] =
    "tarsel: (addpinlist) pin %s: the model of setting %s would be named %s, which is also %s "
    "(IBIS model names ignore case); rename one.\n";
constexpr char kJobName[] =
    "tarsel: (addpinlist) pin %s: the jobs of its setting %s would be named after %s, which "
    "is also a pin's name; rename that pin.\n";
constexpr char kNeedsVersion[] =
    "tarsel: (addpinlist) pin %s has settings: their [Model Selector] is an IBIS 3.2 keyword, "
    "so the deck header needs the line [IBIS Ver] 3.2.\n";
constexpr char kNoSettings[] =
    "tarsel: (addpinlist) the deck header asks for [IBIS Ver] 3.2, which only a pin with "
    "Setting lines needs (its [Model Selector]); without them use [IBIS Ver] 2.1.\n";
constexpr char kSameValue[] =
    "tarsel: (addpinlist) pin %s: value %s of Setting_%s is given twice. Problem line "
    "follows:\n";
constexpr char kMixed[] =
    "tarsel: (addpinlist) pin %s has Setting lines and Setting_%s lines: give its settings "
    "written out or as a product of factors, not both.\n";
constexpr char kProductNode[] =
    "tarsel: (addpinlist) pin %s: node %s is held by value %s of Setting_%s and by value %s "
    "of Setting_%s; a node belongs to one factor.\n";
constexpr char kProductLong[] =
    "tarsel: (addpinlist) pin %s: the product's setting %s would have the %s \"%s\", longer "
    "than %zu characters; shorten the values' %ss.\n";
constexpr char kUnheld[] =
    "tarsel: (addpinlist) pin %s: setting %s holds node %s, which setting %s leaves "
    "floating; every setting of a pin holds the same nodes.\n";

// The texts of a message about the setting line being read.
void refuse(const char* line) {
  showdeckline(line);
  showplace();
  fatal();
}

bool nameok(const std::string& name) {
  for (char c : name)
    if (!std::isalnum(static_cast<unsigned char>(c)) && c != '_' && c != '.' && c != '-')
      return false;
  return true;
}

// "VDD", "VDD-0.5", "GND+1": the rail's name and an offset in volts. The
// offset starts at the last '+' or '-' that a whole number follows.
bool readlevel(const std::string& text, held_level& level) {
  level.rail = text;
  level.offset = 0;
  for (std::size_t at = text.size(); at-- > 1;) {
    if (text[at] != '+' && text[at] != '-') continue;
    const char* from = text.c_str() + at;
    char* end = nullptr;
    const double v = std::strtod(from, &end);
    if (end == from || *end != '\0') continue;
    if (!std::isfinite(v) || std::fabs(v) > 1e3) return false;
    level.rail = text.substr(0, at);
    level.offset = static_cast<float>(v);
    return true;
  }
  return !text.empty();
}

}  // namespace

const char* factorword(factor_kind kind) {
  static const char* const kWords[] = {"drive", "slew", "option"};
  return kWords[static_cast<int>(kind)];
}

namespace {

// One "KEYWORD NAME NODE=RAIL ... description" line from the keyword at k:
// a setting, or a value of a factor, as written.
pin_setting readnamedlevels(const pin_entry& p, const char* keyword, const char* k,
                            const char* line) {
  const char* pin = p.pin.c_str();
  if (findcontrol(line + 2) && std::strcspn(findcontrol(line + 2), "\n") != 0) {
    std::fprintf(stderr, kControl, pin, keyword);
    refuse(line);
  }
  pin_setting s;
  s.at = deckplace.line;
  const char* c = k + std::strlen(keyword);
  auto word = [&c] {
    while (*c == ' ' || *c == '\t') ++c;
    const char* from = c;
    while (*c && *c != ' ' && *c != '\t' && *c != '\n') ++c;
    return std::string(from, c);
  };
  s.name = word();
  if (s.name.size() > kSettingNameMax) {
    std::fprintf(stderr, kLongText, pin, "name", kSettingNameMax);
    refuse(line);
  }
  if (!s.name.empty() && !nameok(s.name)) {
    std::fprintf(stderr, kBadName, pin, s.name.c_str());
    refuse(line);
  }
  // NODE=RAIL words up to the first word without '='.
  for (;;) {
    const char* before = c;
    const std::string w = word();
    const std::size_t eq = w.find('=');
    if (w.empty() || eq == std::string::npos) {
      c = before;
      break;
    }
    held_level level;
    level.node = w.substr(0, eq);
    if (level.node.empty() || !readlevel(w.substr(eq + 1), level)) {
      std::fprintf(stderr, kBadOffset, pin, w.c_str());
      refuse(line);
    }
    for (const held_level& l : s.levels)
      if (asciilower(l.node) == asciilower(level.node)) {
        std::fprintf(stderr, kSameNode, pin, s.name.c_str(), level.node.c_str());
        refuse(line);
      }
    s.levels.push_back(level);
  }
  while (*c == ' ' || *c == '\t') ++c;
  std::string desc(c, c + std::strcspn(c, "\n"));
  while (!desc.empty() && (desc.back() == ' ' || desc.back() == '\t')) desc.pop_back();
  if (s.name.empty() || s.levels.empty() || desc.empty()) {
    std::fprintf(stderr, kNoName, pin, keyword);
    refuse(line);
  }
  if (desc.size() > kSettingDescMax) {
    std::fprintf(stderr, kLongText, pin, "description", kSettingDescMax);
    refuse(line);
  }
  if (hasnonascii(desc.c_str())) {
    std::fprintf(stderr, kNonAscii, pin);
    showdeckline(line);
    showplace();
  }
  s.description = desc;
  return s;
}

// The settings of p's factors, every choice of one value of each, the
// first factor's values outermost. Refused where a node is held by two
// factors or a name or description would outgrow its limit.
void expandfactors(pin_entry& p) {
  const char* pin = p.pin.c_str();
  const std::vector<setting_factor>& fs = p.factors;
  for (std::size_t a = 0; a < fs.size(); ++a)
    for (std::size_t b = a + 1; b < fs.size(); ++b)
      for (const pin_setting& va : fs[a].values)
        for (const pin_setting& vb : fs[b].values)
          for (const held_level& la : va.levels)
            for (const held_level& lb : vb.levels)
              if (asciilower(la.node) == asciilower(lb.node)) {
                std::fprintf(stderr, kProductNode, pin, la.node.c_str(), va.name.c_str(),
                             factorword(fs[a].kind), vb.name.c_str(), factorword(fs[b].kind));
                showplace(vb.at);
                fatal();
              }
  std::vector<std::size_t> at(fs.size(), 0);
  for (;;) {
    pin_setting s;
    s.values = at;
    for (std::size_t f = 0; f < fs.size(); ++f) {
      const pin_setting& v = fs[f].values[at[f]];
      s.name += (f ? "_" : "") + v.name;
      s.description += (f ? ", " : "") + v.description;
      s.levels.insert(s.levels.end(), v.levels.begin(), v.levels.end());
      s.at = std::max(s.at, v.at);
    }
    if (s.name.size() > kSettingNameMax || s.description.size() > kSettingDescMax) {
      const bool name = s.name.size() > kSettingNameMax;
      std::fprintf(stderr, kProductLong, pin, s.name.c_str(), name ? "name" : "description",
                   name ? s.name.c_str() : s.description.c_str(),
                   name ? kSettingNameMax : kSettingDescMax, name ? "name" : "description");
      showplace(s.at);
      fatal();
    }
    p.settings.push_back(std::move(s));
    // The next choice: the last factor's value moves first.
    std::size_t f = fs.size();
    while (f > 0 && ++at[f - 1] == fs[f - 1].values.size()) at[--f] = 0;
    if (f == 0) return;
  }
}

}  // namespace

void readsetting(pin_entry& p, const char* k, const char* line) {
  pin_setting s = readnamedlevels(p, "Setting", k, line);
  for (const pin_setting& o : p.settings)
    if (asciilower(o.name) == asciilower(s.name)) {
      std::fprintf(stderr, kSameName, p.pin.c_str(), s.name.c_str());
      refuse(line);
    }
  p.settings.push_back(std::move(s));
}

void readfactor(pin_entry& p, factor_kind kind, const char* k, const char* line) {
  const std::string keyword = std::string("Setting_") + factorword(kind);
  pin_setting v = readnamedlevels(p, keyword.c_str(), k, line);
  setting_factor* f = nullptr;
  for (setting_factor& o : p.factors)
    if (o.kind == kind) f = &o;
  if (f == nullptr) {
    f = &p.factors.emplace_back();
    f->kind = kind;
  }
  for (const pin_setting& o : f->values)
    if (asciilower(o.name) == asciilower(v.name)) {
      std::fprintf(stderr, kSameValue, p.pin.c_str(), v.name.c_str(), factorword(kind));
      refuse(line);
    }
  f->values.push_back(std::move(v));
}

void checksettings() {
  // Every pin name (for the rails and the job names) and every model name
  // (for the clashes), each at its first pin.
  std::unordered_map<std::string, const pin_entry*> rail_of, lower_pin, model_of;
  bool any = false;
  for (const pin_entry& p : pinstate.pins)
    if (p.model_type == buffer_type::power || p.model_type == buffer_type::gnd)
      rail_of.try_emplace(p.pin, &p);
  for (const pin_entry& p : pinstate.pins) {
    if (p.model_type == buffer_type::power || p.model_type == buffer_type::gnd)
      rail_of.try_emplace(p.signal_name, &p);
    lower_pin.try_emplace(asciilower(p.pin), &p);
    if (buildsmodel(p.model_type)) model_of.try_emplace(asciilower(p.model_name), &p);
    any = any || !p.settings.empty() || !p.factors.empty();
  }
  if (!any && decksettings.ibis == ibis_version::v3_2) {
    std::fputs(kNoSettings, stderr);
    fatal();
  }
  std::unordered_map<std::string, std::string> setting_models;  // lower name -> whose
  for (pin_entry& p : pinstate.pins) {
    if (!p.factors.empty()) {
      if (!p.settings.empty()) {
        std::fprintf(stderr, kMixed, p.pin.c_str(), factorword(p.factors.front().kind));
        showplace(p.settings.front().at);
        fatal();
      }
      expandfactors(p);
    }
    if (p.settings.empty()) continue;
    const char* pin = p.pin.c_str();
    if (decksettings.ibis != ibis_version::v3_2) {
      std::fprintf(stderr, kNeedsVersion, pin);
      showplace(p.settings.front().at);
      fatal();
    }
    const auto first = model_of.find(asciilower(p.model_name));
    if (!buildsmodel(p.model_type) || p.no_model || first == model_of.end() ||
        first->second != &p) {
      std::fprintf(stderr, kNoModelPin, pin,
                   p.no_model ? "it has NoModel"
                   : buildsmodel(p.model_type) ? "an earlier pin builds its model"
                                               : "no buffer type with a model");
      fatal();
    }
    for (pin_setting& s : p.settings) {
      s.model = p.model_name + "_" + s.name;
      if (s.model.size() > kModelNameMax) {
        std::fprintf(stderr, kLongModel, pin, s.name.c_str(), s.model.c_str(), kModelNameMax);
        showplace(s.at);
        fatal();
      }
      const std::string lower = asciilower(s.model);
      const auto other = model_of.find(lower);
      std::string whose;
      if (other != model_of.end()) whose = "the model of pin " + other->second->pin;
      else if (const auto o = setting_models.find(lower); o != setting_models.end())
        whose = o->second;
      if (!whose.empty()) {
        std::fprintf(stderr, kClash, pin, s.name.c_str(), s.model.c_str(), whose.c_str());
        showplace(s.at);
        fatal();
      }
      setting_models.emplace(lower, "the model of setting " + s.name + " of pin " + p.pin);
      for (held_level& l : s.levels) {
        const auto r = rail_of.find(l.rail);
        if (r == rail_of.end()) {
          std::fprintf(stderr, kNoRail, pin, s.name.c_str(), l.node.c_str(), l.rail.c_str());
          showplace(s.at);
          fatal();
        }
        l.rail_pin = r->second;
      }
    }
    // A node one setting leaves out would float in that setting's decks.
    for (const pin_setting& a : p.settings)
      for (const pin_setting& b : p.settings)
        for (const held_level& l : a.levels) {
          bool held = false;
          for (const held_level& m : b.levels)
            held = held || asciilower(m.node) == asciilower(l.node);
          if (!held) {
            std::fprintf(stderr, kUnheld, pin, a.name.c_str(), l.node.c_str(), b.name.c_str());
            showplace(b.at);
            fatal();
          }
        }
    // The model pins: each a copy of the pin holding one setting.
    for (std::size_t i = 0; i < p.settings.size(); ++i) {
      pin_setting& s = p.settings[i];
      const std::string job = p.pin + "_" + std::to_string(i + 1);
      if (lower_pin.count(asciilower(job))) {
        std::fprintf(stderr, kJobName, pin, s.name.c_str(), job.c_str());
        showplace(s.at);
        fatal();
      }
      pin_entry& m = pinstate.setting_pins.emplace_back(p);
      m.settings.clear();
      m.factors.clear();
      m.pin = job;
      m.model_name = s.model;
      m.setting = &s;
      s.pin = &m;
    }
  }
}

std::vector<const pin_entry*> standins(const pin_entry& p) {
  if (p.settings.empty()) return {&p};
  std::vector<const pin_entry*> pins;
  for (const pin_setting& s : p.settings) pins.push_back(s.pin);
  return pins;
}

bool hassettings() {
  for (const pin_entry& p : pinstate.pins)
    if (!p.settings.empty()) return true;
  return false;
}

bool hasfactors() {
  for (const pin_entry& p : pinstate.pins)
    if (!p.factors.empty()) return true;
  return false;
}

const pin_entry* settingpin(const std::string& model_name) {
  for (const pin_entry& m : pinstate.setting_pins)
    if (m.model_name == model_name) return &m;
  return nullptr;
}

}  // namespace tarsel

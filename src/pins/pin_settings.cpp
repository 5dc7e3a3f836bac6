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
#include "pins/pin_settings.h"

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
    "tarsel: (addpinlist) pin %s: Setting needs a name, one NODE=RAIL level or more and a "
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
    "tarsel: (addpinlist) pin %s: Setting line holds a control character, which neither the "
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

void readsetting(pin_entry& p, const char* k, const char* line) {
  const char* pin = p.pin.c_str();
  if (findcontrol(line + 2) && std::strcspn(findcontrol(line + 2), "\n") != 0) {
    std::fprintf(stderr, kControl, pin);
    refuse(line);
  }
  pin_setting s;
  s.at = deckplace.line;
  const char* c = k + std::strlen("Setting");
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
    std::fprintf(stderr, kNoName, pin);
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
  for (const pin_setting& o : p.settings)
    if (asciilower(o.name) == asciilower(s.name)) {
      std::fprintf(stderr, kSameName, pin, s.name.c_str());
      refuse(line);
    }
  p.settings.push_back(std::move(s));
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
    any = any || !p.settings.empty();
  }
  if (!any && decksettings.ibis == ibis_version::v3_2) {
    std::fputs(kNoSettings, stderr);
    fatal();
  }
  std::unordered_map<std::string, std::string> setting_models;  // lower name -> whose
  for (pin_entry& p : pinstate.pins) {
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

const pin_entry* settingpin(const std::string& model_name) {
  for (const pin_entry& m : pinstate.setting_pins)
    if (m.model_name == model_name) return &m;
  return nullptr;
}

}  // namespace tarsel

// Pin lookups, the model registry, the pin dump and the release of the two
// lists. A lookup finds the first match in deck order: getpin through a
// name index built from the pin list (again whenever the list has grown),
// findground and findpower by walking the list from its first pin.
#include "pins/pin_queries.h"

#include <cstdio>
#include <new>
#include <string>

#include "base/fatal.h"
#include "base/text.h"
#include "pins/pin_rails.h"

namespace tarsel {

pin_state pinstate;

/* ============================ Lookups ============================ */

// The name index of getpin: the first pin of each name, in deck order.
static void indexpins() {
  pinstate.by_name.clear();
  for (auto& p : pinstate.pins) pinstate.by_name.emplace(p.pin, &p);
  pinstate.indexed = pinstate.pins.size();
}

pin_entry& getpin(const char* name, long at) {
  static constexpr char kNotFound[] =
      "tarsel: (getpin) Caution!  Requested pin was not found!\n"
      "tarsel: (getpin) Probably an error in the input deck.  \n";
  static constexpr char kNameFmt[] = "tarsel: (getpin) No pin of the pin list is named %s.\n";
  if (pinstate.indexed != pinstate.pins.size()) indexpins();
  const auto it = pinstate.by_name.find(name);
  if (it != pinstate.by_name.end() && it->second->pin == name) return *it->second;
  // A pin renamed since the index was built: the list itself decides.
  for (auto& p : pinstate.pins)
    if (p.pin == name) {
      indexpins();
      return p;
    }
  std::fputs(kNotFound, stderr);
  std::fprintf(stderr, kNameFmt, name);
  if (at > 0) showplace(at);
  fatal();
}

// The first pin of a type, or the two-line caution and a fatal error.
static pin_entry& firstoftype(buffer_type type, const char* missing) {
  for (auto& p : pinstate.pins)
    if (p.model_type == type) return p;
  std::fputs(missing, stderr);
  fatal();
}

// The reference ground of every deck: the first GND pin.
pin_entry& findground() {
  return firstoftype(buffer_type::gnd,
                     "tarsel: (findground()) Caution!  No GND pins in pin list!\n"
                     "tarsel: (findground()) Probably an error in the input deck.  \n");
}

// The supply of every deck: the first POWER pin.
pin_entry& findpower() {
  return firstoftype(buffer_type::power,
                     "tarsel: (findpower()) Caution!  No POWER pins in pin list!\n"
                     "tarsel: (findpower()) Probably an error in the input deck.  \n");
}

std::vector<const pin_entry*> supplyrails() {
  std::vector<const pin_entry*> rails;
  std::vector<std::string> nodes;
  for (const auto& p : pinstate.pins) {
    if (p.model_type != buffer_type::power) continue;
    std::string node = asciilower(p.spice_node);
    bool seen = false;
    for (const auto& n : nodes) seen = seen || n == node;
    if (seen) continue;
    nodes.push_back(std::move(node));
    rails.push_back(&p);
  }
  return rails;
}

const pin_entry* pinnamed(const std::string& name) {
  for (const auto& p : pinstate.pins)
    if (p.pin == name) return &p;
  return nullptr;
}

bool has_inpin(const pin_entry& pin) { return !pin.inpin.empty(); }
bool has_enable(const pin_entry& pin) { return !pin.enable.empty(); }

/* ========================= Model registry ========================= */

// Returns true when the model was reached before; otherwise remembers it and
// returns false, so each model is built once, from its first pin.
bool addmod(const char* name) {
  static constexpr char kNoMemory[] =
      "tarsel: Unable to allocate memory for new model entry. Exiting. \n";
  if (pinstate.model_names.count(name) != 0) return true;
  try {
    pinstate.model_names.emplace(name);
    pinstate.models.emplace_back(name);
  } catch (const std::bad_alloc&) {
    std::fputs(kNoMemory, stderr);
    fatal();
  }
  return false;
}

/* ============================ Pin dump ============================ */

// Every field of every pin, one per line, on standard error. Texts set from
// the deck keep their newline, so those lines end themselves ("c_comp %s").
void printpinlist() {
  static constexpr char kBar[] =
      "************************************************************\n";
  static constexpr char kTitle[] =
      "*                     tarsel pin list                      *\n";
  static constexpr char kEnd[] =
      "*                 end of tarsel pin list                   *\n";

  FILE* e = stderr;
  std::fputs(kBar, e);
  std::fputs(kTitle, e);
  std::fputs(kBar, e);
  for (const auto& p : pinstate.pins) {
    std::fprintf(e, "pin %s\n", p.pin.c_str());
    std::fprintf(e, "spice_node %s\n", p.spice_node.c_str());
    std::fprintf(e, "signal_name %s\n", p.signal_name.c_str());
    std::fprintf(e, "model_name %s\n", p.model_name.c_str());
    std::fprintf(e, "R_pin %s\n", p.R_pin.c_str());
    std::fprintf(e, "L_pin %s\n", p.L_pin.c_str());
    std::fprintf(e, "C_pin %s\n", p.C_pin.c_str());
    std::fprintf(e, "model_type %d\n", static_cast<int>(p.model_type));
    std::fprintf(e, "polarity %d\n", p.polarity);
    std::fprintf(e, "show_polarity %d\n", static_cast<int>(p.show_polarity));
    std::fprintf(e, "polartext %s\n", p.polartext.c_str());
    std::fprintf(e, "inpin %s\n", p.inpin.c_str());
    std::fprintf(e, "vil %f\n", static_cast<double>(p.vil));
    std::fprintf(e, "vih %f\n", static_cast<double>(p.vih));
    std::fprintf(e, "vpwr_min %f\n", static_cast<double>(p.vpwr_min));
    std::fprintf(e, "vpwr_typ %f\n", static_cast<double>(p.vpwr_typ));
    std::fprintf(e, "vpwr_max %f\n", static_cast<double>(p.vpwr_max));
    std::fprintf(e, "enable %s\n", p.enable.c_str());
    std::fprintf(e, "show_enable %d\n", static_cast<int>(p.show_enable));
    std::fprintf(e, "enabletext %s\n", p.enabletext.c_str());
    std::fprintf(e, "forceto %f\n", static_cast<double>(p.forceto));
    std::fprintf(e, "ramp_sim_time %le\n", p.ramp_sim_time);
    std::fprintf(e, "c_comp %s", p.c_comp.c_str());
    std::fprintf(e, "Vinh %s\n", p.Vinh.c_str());
    std::fprintf(e, "Vinl %s\n", p.Vinl.c_str());
    std::fprintf(e, "vihrt %f\n", static_cast<double>(p.vihrt));
    std::fprintf(e, "vihrn %f\n", static_cast<double>(p.vihrn));
    std::fprintf(e, "vihrx %f\n", static_cast<double>(p.vihrx));
    std::fprintf(e, "vilrt %f\n", static_cast<double>(p.vilrt));
    std::fprintf(e, "vilrn %f\n", static_cast<double>(p.vilrn));
    std::fprintf(e, "vilrx %f\n", static_cast<double>(p.vilrx));
    std::fprintf(e, "trt %le\n", p.trt);
    std::fprintf(e, "trn %le\n", p.trn);
    std::fprintf(e, "trx %le\n", p.trx);
    std::fprintf(e, "tft %le\n", p.tft);
    std::fprintf(e, "tfn %le\n", p.tfn);
    std::fprintf(e, "tfx %le\n", p.tfx);
    std::fprintf(e, "no_model %d\n", p.no_model);
    // A rail line's pin, only where the pin has one.
    static constexpr char kRailFmt[] = "%s %s\n";
    for (const table_rail t : kTableRails)
      if (!p.rails[static_cast<std::size_t>(t)].empty())
        std::fprintf(e, kRailFmt, railfacts(t).keyword, p.rails[static_cast<std::size_t>(t)].c_str());
    std::fputs(kBar, e);
  }
  std::fputs(kEnd, e);
  std::fputs(kBar, e);
}

/* ============================ Release ============================ */

void pinclean() {
  pinstate.pins.clear();
  pinstate.by_name.clear();
  pinstate.by_lower.clear();
  pinstate.indexed = 0;
}
void modclean() {
  pinstate.models.clear();
  pinstate.model_names.clear();
}

}  // namespace tarsel

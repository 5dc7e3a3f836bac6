// Helpers of the self-check tests: the fixture IBIS file and ngspice runs
// of a deck, read back as a waveform.
#pragma once

#include <cstdio>
#include <cstdlib>
#include <sstream>
#include <string>

#include "self_check/compare.h"
#include "self_check/ibis_reader.h"
#include "test_support.h"

using namespace tarsel;

// tests/self_check/fixtures/demo21.ibs: the IBIS 2.1 file tarsel writes for the
// example deck (examples/demo.deck with "*[IBIS Ver] 2.1"), cut down to the
// Output model dm_out and the Open_drain model dm_od.
inline std::vector<chk_model> demomodels() {
  const std::string path = std::string(TARSEL_TEST_DIR) + "/self_check/fixtures/demo21.ibs";
  return readibis(readfile(path), path);
}

inline const chk_model& named(const std::vector<chk_model>& models, const std::string& name) {
  for (const chk_model& m : models)
    if (m.name == name) return m;
  throw std::runtime_error("no model " + name);
}

inline bool hasngspice() { return std::system("command -v ngspice >/dev/null 2>&1") == 0; }

// The "index time value" rows ngspice printed into a file.
inline chk_wave readprinted(const std::string& path) {
  chk_wave w;
  std::istringstream in(readfile(path));
  for (std::string line; std::getline(in, line);) {
    int index = 0;
    double t = 0, v = 0;
    char rest = 0;
    if (std::sscanf(line.c_str(), "%d %lf %lf %c", &index, &t, &v, &rest) != 3) continue;
    if (!w.t.empty() && t <= w.t.back()) continue;
    w.t.push_back(t);
    w.v.push_back(v);
  }
  return w;
}

// Runs `ngspice -b deck` in the current directory and reads its printed
// rows; an empty wave when the run failed.
inline chk_wave runngspice(const std::string& deck) {
  const std::string cmd = "ngspice -b " + deck + " >" + deck + ".out 2>" + deck + ".msg";
  if (std::system(cmd.c_str()) != 0) return chk_wave{};
  return readprinted(deck + ".out");
}

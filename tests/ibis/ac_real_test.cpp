// C_comp of the shared real circuits measured through the AC deck bodies
// and the C_comp computation, against AC analyses written by hand for the
// same cells (the pad on a 1 V AC source over its DC level, A and OE at
// 0 V, the netlist's own sources, ngspice), which gave per corner the mean
// over the five levels of Im(Y) / (2 pi f) at 100 MHz:
//   cell                  typ (3.3 V / 5.0 V, 50 C)  min (100 C)  max (0 C)
//   cmos33 in33 Input     1.760 pF                   1.797 pF     1.721 pF
//   cmos33 iobuf33 off    1.994 pF                   2.034 pF     1.952 pF
//   GF180 bi_t_5v off     2.539 pF                   2.635 pF     2.439 pF
// The decks made here must agree within 5 %. Skipped without ngspice or
// without the shared circuits.
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>

#include <cctype>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "base/settings.h"
#include "ibis/c_comp.h"
#include "ibis/job_kinds.h"
#include "ibis/model.h"
#include "pins/pin_queries.h"
#include "plan/ac_decks.h"
#include "plan/jobs.h"
#include "results/ac_reader.h"
#include "results/model_state.h"
#include "pin_builder.h"
#include "test_support.h"

using namespace tarsel;

extern char** environ;

namespace {

const std::string kShared = TARSEL_SHARED_DIR;

// ngspice -b deck, its output and error stream into files; the exit status.
int ngspice(const std::string& deck, const std::string& out, const std::string& msg) {
  posix_spawn_file_actions_t fa;
  posix_spawn_file_actions_init(&fa);
  posix_spawn_file_actions_addopen(&fa, 1, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  posix_spawn_file_actions_addopen(&fa, 2, msg.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  std::string a0 = "ngspice", a1 = "-b";
  std::string a2 = deck;
  char* argv[] = {a0.data(), a1.data(), a2.data(), nullptr};
  pid_t pid;
  const int rc = posix_spawnp(&pid, "ngspice", &fa, nullptr, argv, environ);
  posix_spawn_file_actions_destroy(&fa);
  int status;
  if (rc != 0 || waitpid(pid, &status, 0) < 0 || !WIFEXITED(status)) return -1;
  return WEXITSTATUS(status);
}

std::string lower(std::string s) {
  for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return s;
}

// The netlist of a shared .cir as an input deck carries it: the source on
// the POWER node left out, relative .include/.lib paths made absolute.
std::string netlist(const std::string& cir, const std::string& power) {
  const std::filesystem::path file = kShared + "/" + cir;
  std::ifstream in(file);
  std::string text, line;
  while (std::getline(in, line)) {
    std::istringstream words(line);
    std::string w1, w2;
    words >> w1 >> w2;
    const std::string k = lower(w1);
    if (!k.empty() && k[0] == 'v' && lower(w2) == lower(power)) continue;
    if ((k == ".include" || k == ".lib") && !w2.empty() && w2[0] != '/') {
      std::string rest;
      std::getline(words, rest);
      line = w1 + " " + (file.parent_path() / w2).string() + rest;
    }
    text += line + "\n";
  }
  return text;
}

struct cell {
  const char* name;
  const char* cir;
  const char* power;  // node
  float supply[3];    // typ, min, max
  buffer_type type;   // of the pad
  double hand[3];     // pF: typ, min-corner, max-corner means
};

class AcRealCircuits : public TempDirTest {
 protected:
  void SetUp() override {
    TempDirTest::SetUp();
    if (ngspice("/dev/null", "/dev/null", "/dev/null") < 0) GTEST_SKIP() << "no ngspice";
    if (!std::filesystem::exists(kShared + "/circuits"))
      GTEST_SKIP() << "no circuits folder at " << kShared;
  }

  // The component as the real decks describe it: POWER, GND 0, data input
  // A and enable OE (active high) of a driving pad, the pad on node PAD.
  const pin_entry& component(const cell& c) {
    decksettings.spice = simulator::spice3;
    decksettings.tech = technology::cmos;
    pin_entry& pw = addtestpin("1", c.power, buffer_type::power);
    pw.vpwr_typ = c.supply[0];
    pw.vpwr_min = c.supply[1];
    pw.vpwr_max = c.supply[2];
    testmodel.reads.power_pin = &pw;
    testmodel.power_pin = &pw;
    testmodel.ground_pin = &addtestpin("2", "0", buffer_type::gnd);
    if (c.type != buffer_type::input) {
      addtestpin("3", "A", buffer_type::input);
      addtestpin("4", "OE", buffer_type::input);
    }
    pin_entry& pad = addtestpin("5", "PAD", c.type);
    pad.c_comp_extract = 1;  // **C_comp extract
    if (c.type != buffer_type::input) {
      pad.inpin = "3";
      pad.enable = "4";
    }
    if (c.type != buffer_type::input) {
      testmodel.input_pin = &getpin("3");
      testmodel.enable_pin = &getpin("4");
    }
    return pad;
  }

  // Runs every AC job of the pad and returns the columns.
  c_comp_columns measure(const cell& c) {
    const pin_entry& pad = component(c);
    const std::string net = netlist(c.cir, c.power);
    c_comp_values values;
    for (const job_kind_row& row : jobkinds())
      for (const corner k : kCorners) {
      if (row.stage != job_stage::ac || !modelhas(row, pad)) continue;
      const std::string name = jobprefix(row.kind, k) + pad.pin;
      const std::string deck = capture([&](FILE* f) {
        std::fprintf(f, "* %s\n%s", name.c_str(), net.c_str());
        writetemperature(f, k);
        acjobbody(f, testmodel, pad, row, k);
        std::fputs(".END\n", f);
      });
      writefile(name + ".spi", deck);
      EXPECT_EQ(ngspice(name + ".spi", name + ".out", name + ".msg"), 0) << name;
      // As the spice3 adapter closes a completed run.
      writefile(name + ".out", readfile(name + ".out") + "CPU time since last call: 0.01 seconds.\n");
      const ac_result r = readacoutput(decksettings.spice, kAcPrintForm, readfile(name + ".out"),
                                       readfile(name + ".msg"));
      EXPECT_FALSE(r.aborted) << name;
      testing::internal::CaptureStderr();
      const auto v = jobcapacitance(r, c.name, name + ".spi");
      EXPECT_EQ(testing::internal::GetCapturedStderr(), "") << "a pad that is a capacitor";
      if (v) values.add(k, *v);
    }
    for (const auto& levels : values.values.values) EXPECT_EQ(levels.size(), 5u);
    const auto cols = ccompcolumns(values);
    EXPECT_TRUE(cols.has_value());
    return cols.value_or(c_comp_columns{0, 0, 0});
  }
};

void expectwithin5(double measured, double hand_pf, const char* column) {
  EXPECT_NEAR(measured * 1e12, hand_pf, 0.05 * hand_pf) << column;
}

TEST_F(AcRealCircuits, MatchHandWrittenAnalyses) {
  const cell cells[] = {
      {"in33", "circuits/cmos33/in33.cir", "VDD", {3.3f, 3.0f, 3.6f}, buffer_type::input,
       {1.760, 1.797, 1.721}},
      {"iobuf33", "circuits/cmos33/iobuf33.cir", "VDD", {3.3f, 3.0f, 3.6f}, buffer_type::io,
       {1.994, 2.034, 1.952}},
      {"bi_t_5v", "circuits/gf180/bi_t_5v.cir", "DVDD", {5.0f, 4.5f, 5.5f}, buffer_type::io,
       {2.539, 2.635, 2.439}},
  };
  for (const cell& c : cells) {
    SCOPED_TRACE(c.name);
    resetstate();
    const c_comp_columns m = measure(c);
    // min and max: the smallest and largest corner means, here the max
    // (cold, high supply) and the min (hot, low supply) corners.
    expectwithin5(m.typ, c.hand[0], "typ");
    expectwithin5(m.min, c.hand[2], "min");
    expectwithin5(m.max, c.hand[1], "max");
    std::printf("%-8s C_comp %s", c.name, ccomptext(m).c_str());
  }
}

}  // namespace

// A real circuit with a slow tail (fixtures/slowtail.deck: a 3.3 V output
// whose pad gates charge through 20 kohm into 2 pF, edges settling over
// about 100 ns of a 200 ns run), converted to IBIS 2.1 by tarsel with
// ngspice, then checked: each V-T table keeps the transistor waveform's
// edge times, and the behavioural circuit re-simulated on each table's
// fixture reproduces the transistor waveform.
#include <cstdlib>
#include <string>

#include "self_check/behaviour_deck.h"
#include "check_support.h"
#include "run/run.h"

using namespace tarsel;

namespace {

class SlowTail : public TempDirTest {};

chk_wave typcolumn(const chk_vt_table& t) {
  chk_wave w;
  for (const chk_vt_row& r : t.rows) w.t.push_back(r.t), w.v.push_back(r.v[0]);
  return w;
}

TEST_F(SlowTail, TablesAndTheirReSimulationKeepTheEdges) {
  if (!hasngspice()) GTEST_SKIP() << "ngspice is not installed";
  // tarsel's simulator command for this deck is spice3, the adapter built with tarsel.
  const std::string path = std::string(TARSEL_ADAPTER_DIR) + ":" + std::getenv("PATH");
  setenv("PATH", path.c_str(), 1);
  const std::string deck = std::string(TARSEL_TEST_DIR) + "/self_check/fixtures/slowtail.deck";
  std::string args[] = {"tarsel", "-j", "4", deck, "slow.ibs"};
  char* argv[] = {args[0].data(), args[1].data(), args[2].data(), args[3].data(),
                  args[4].data()};
  testing::internal::CaptureStderr();
  const int status = tarsel_main(5, argv);
  const std::string log = testing::internal::GetCapturedStderr();
  ASSERT_EQ(status, 0) << log;

  const std::vector<chk_model> models = readibis(readfile("slow.ibs"), "slow.ibs");
  const chk_model& m = named(models, "slow_out");
  ASSERT_EQ(m.waves.size(), 4u);
  // The tables in file order and the typical jobs they were drawn from.
  const char* jobs[] = {"ugt4.out", "ust4.out", "dgt4.out", "dst4.out"};
  for (std::size_t k = 0; k < 4; ++k) {
    SCOPED_TRACE(jobs[k]);
    const chk_vt_table& t = m.waves[k];
    const chk_wave transistor = readprinted(jobs[k]);
    const chk_figures table = comparewaves(transistor, typcolumn(t), 0);
    ASSERT_TRUE(table.ok);
    // A slow edge: tens of nanoseconds.
    EXPECT_GT(table.transistor.edge, 10e-9);
    EXPECT_LT(table.error[int(chk_figure::edge)], 0.4);
    EXPECT_LT(table.error[int(chk_figure::delay)], 0.4);

    const chk_load load = t.v_fixture[0] > 0 ? chk_load::supply : chk_load::ground;
    const std::string name = "chk" + std::to_string(k) + ".spi";
    FILE* f = std::fopen(name.c_str(), "w");
    behaviourdeck(f, m, chk_corner::typ, t.rising, load, 200e-9);
    std::fclose(f);
    const chk_figures resim = comparewaves(transistor, runngspice(name), 0);
    ASSERT_TRUE(resim.ok) << readfile(name + ".msg");
    EXPECT_LT(resim.error[int(chk_figure::edge)], 1.0);
    EXPECT_LT(resim.error[int(chk_figure::waveform)], 1.0);
  }
}

}  // namespace

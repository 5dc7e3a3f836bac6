// The figures of the self-check on made-up waveforms whose figures are
// known: a shifted, a slower, a lower and a ringing copy of one edge, and
// the waveforms that cannot be measured.
#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "self_check/compare.h"
#include "test_support.h"

using namespace tarsel;

namespace {

using shape = std::function<double(double)>;

chk_wave sampled(const shape& f, double t1 = 10e-9, int n = 2001) {
  chk_wave w;
  for (int i = 0; i < n; ++i) {
    const double t = t1 * i / (n - 1);
    w.t.push_back(t);
    w.v.push_back(f(t));
  }
  return w;
}

// A linear edge from 0 V to 3 V that starts at t0 and lasts d.
shape ramp(double t0, double d, double high = 3.0) {
  return [=](double t) { return high * std::clamp((t - t0) / d, 0.0, 1.0); };
}

TEST(Compare, FiguresOfKnownDifferences) {
  const chk_wave ref = sampled(ramp(1e-9, 1e-9));
  struct row {
    const char* name;
    shape ibis;
    chk_figure figure;
    double error;  // %
  };
  const row rows[] = {
      {"the same edge", ramp(1e-9, 1e-9), chk_figure::level, 0},
      {"an edge 0.2 ns early: delay 1.5 ns against 1.3 ns", ramp(0.8e-9, 1e-9),
       chk_figure::delay, 100.0 * 0.2 / 1.5},
      {"an edge taking 1.2 ns: its 20-80 % time 20 % longer", ramp(1e-9, 1.2e-9),
       chk_figure::edge, 20},
      {"settling at 2.85 V: 5 % of the swing low", ramp(1e-9, 1e-9, 2.85), chk_figure::level,
       5},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.name);
    const chk_figures f = comparewaves(ref, sampled(r.ibis), 0);
    ASSERT_TRUE(f.ok);
    EXPECT_NEAR(f.error[int(r.figure)], r.error, 0.05);
    EXPECT_NEAR(f.worst_error, std::max(r.error, f.worst_error), 1e-12);
    EXPECT_NEAR(f.transistor.edge, 0.6e-9, 1e-12);
    EXPECT_NEAR(f.transistor.delay, 1.5e-9, 1e-12);
  }
  // The early edge is 0.2 ns off for 20 % of the swing over its whole
  // ramp: the waveform difference says so too.
  const chk_figures early = comparewaves(ref, sampled(ramp(0.8e-9, 1e-9)), 0);
  EXPECT_NEAR(early.error[int(chk_figure::waveform)], 20, 0.2);
  EXPECT_EQ(early.worst, chk_figure::waveform);
}

TEST(Compare, OvershootAndUndershootOfARingingFallingEdge) {
  // 3 V to 0 V in 1 ns from 1 ns, then one half wave of 0.3 V below 0 V
  // (10 % beyond the final level) and, before the edge, a 0.15 V bump above
  // 3 V (5 % beyond the starting level).
  const shape ring = [](double t) {
    double v = 3.0 - ramp(1e-9, 1e-9)(t);
    if (t > 2e-9 && t < 3e-9) v -= 0.3 * std::sin((t - 2e-9) * 3.14159265358979 / 1e-9);
    if (t > 0.4e-9 && t < 0.6e-9) v += 0.15;
    return v;
  };
  const chk_measure m = measurewave(sampled(ring), 0);
  ASSERT_TRUE(m.ok);
  EXPECT_NEAR(m.overshoot, 10, 0.01);
  EXPECT_NEAR(m.undershoot, 5, 0.01);
  const chk_figures f = comparewaves(sampled(ring), sampled([](double t) {
                                       return 3.0 - ramp(1e-9, 1e-9)(t);
                                     }),
                                     0);
  ASSERT_TRUE(f.ok);
  EXPECT_NEAR(f.error[int(chk_figure::overshoot)], 10, 0.01);
  EXPECT_NEAR(f.error[int(chk_figure::undershoot)], 5, 0.01);
  EXPECT_NEAR(f.error[int(chk_figure::waveform)], 10, 0.01);
}

TEST(Compare, UnmeasurableWaveforms) {
  // A flat line, an empty run and a pulse that comes back to where it
  // started have no edge: no figures, on either side.
  const chk_wave ref = sampled(ramp(1e-9, 1e-9));
  const chk_wave flat = sampled([](double) { return 1.0; });
  const chk_wave pulse = sampled([](double t) { return t > 1e-9 && t < 2e-9 ? 3.0 : 0.0; });
  const chk_wave empty;
  for (const chk_wave* w : {&flat, &pulse, &empty}) {
    EXPECT_FALSE(comparewaves(ref, *w, 0).ok);
    EXPECT_FALSE(comparewaves(*w, ref, 0).ok);
  }
}

TEST(Compare, WorstCaseOfAModel) {
  std::vector<chk_case> cases(3);
  const chk_wave ref = sampled(ramp(1e-9, 1e-9));
  cases[0].model = "a", cases[0].figures = comparewaves(ref, sampled(ramp(1e-9, 1.1e-9)), 0);
  cases[1].model = "a", cases[1].load = chk_load::line;
  cases[1].figures = comparewaves(ref, sampled(ramp(1e-9, 1.3e-9)), 0);
  cases[2].model = "b", cases[2].figures = comparewaves(ref, sampled(ramp(1e-9, 2e-9)), 0);
  const chk_worst w = worstof(cases, "a");
  ASSERT_EQ(w.where, &cases[1]);
  EXPECT_NEAR(w.error, cases[1].figures.worst_error, 0);
  EXPECT_EQ(worstof(cases, "c").where, nullptr);
}

}  // namespace

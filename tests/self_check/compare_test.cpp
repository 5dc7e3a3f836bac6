// The figures of the self-check on made-up waveforms whose figures are
// known: a shifted, a slower, a lower and a ringing copy of one edge, and
// the waveforms that cannot be measured.
#include <cmath>
#include <functional>
#include <utility>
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

TEST(Compare, NoFigureIsInfinite) {
  // Times a simulator printed in denormals (an edge of 1e-310 s) are no
  // edge: not measured, on either side, rather than an error of inf %.
  const chk_wave ref = sampled(ramp(1e-9, 1e-9));
  chk_wave tiny = ref;
  for (double& t : tiny.t) t *= 1e-300;
  using pair = std::pair<const chk_wave*, const chk_wave*>;
  for (const auto& [a, b] : {pair{&ref, &tiny}, pair{&tiny, &ref}}) {
    const chk_figures f = comparewaves(*a, *b, 0);
    EXPECT_FALSE(f.ok);
    EXPECT_NE(f.why.find("degenerate edge"), std::string::npos) << f.why;
    EXPECT_EQ(f.worst_error, 0);
  }
  EXPECT_EQ(comparewaves(ref, sampled([](double) { return 1.0; }), 0).why,
            "IBIS waveform: no swing");
}

TEST(Compare, DelayErrorWhenTheTransistorDelayIsZero) {
  // The input edge at the transistor's 50 % time: its delay is 0 (and its
  // edge, from there, 0.3 ns). An IBIS edge 0.2 ns late is off by 0.2 ns
  // against a tenth of that edge time, not by 0 %.
  const chk_wave ref = sampled(ramp(1e-9, 1e-9));
  const chk_figures f = comparewaves(ref, sampled(ramp(1.2e-9, 1e-9)), 1.5e-9);
  ASSERT_TRUE(f.ok);
  EXPECT_NEAR(f.transistor.delay, 0, 1e-15);
  EXPECT_NEAR(f.transistor.edge, 0.3e-9, 1e-12);
  EXPECT_NEAR(f.error[int(chk_figure::delay)], 100 * 0.2 / 0.03, 0.5);
  // A delay longer than a tenth of the edge time is the scale, as before.
  EXPECT_NEAR(comparewaves(ref, sampled(ramp(0.8e-9, 1e-9)), 0).error[int(chk_figure::delay)],
              100 * 0.2 / 1.5, 0.05);
}

TEST(Compare, UnsettledCaseIsMarkedAndNotScored) {
  // An edge still under way at the end of the run: its last level is not
  // its final one.
  const chk_wave settled = sampled(ramp(1e-9, 1e-9));
  const chk_wave late = sampled(ramp(1e-9, 9.5e-9));
  EXPECT_TRUE(settledwave(settled, 3.0));
  EXPECT_FALSE(settledwave(late, 3.0));
  // Ringing within 2 % of the swing in the last tenth is settled.
  // How far each rings in the tail, % of the swing, names the one that has
  // not settled: ringing of 0.02 V on a 3 V swing is settled, of 0.1 V not.
  for (const double ring : {0.02, 0.1}) {
    const chk_wave w = sampled([ring](double t) {
      return ramp(1e-9, 1e-9)(t) + ring * std::sin(t * 1e10);
    });
    EXPECT_EQ(settledwave(w, 3.0), ring < 0.06) << ring;
    // from its last level, ring * sin(100), to a trough of the tail
    const double most = ring * (1 - std::sin(100.0));
    EXPECT_NEAR(tailmove(w, 3.0), 100 * most / 3.0, 100 * most / 3.0 * 0.01) << ring;
  }
  std::vector<chk_case> cases(2);
  cases[0].model = cases[1].model = "a";
  cases[0].figures = comparewaves(settled, sampled(ramp(1e-9, 1.1e-9)), 0);
  cases[1].figures = comparewaves(late, settled, 0);
  ASSERT_TRUE(cases[1].figures.ok);
  EXPECT_FALSE(cases[1].figures.settled);
  EXPECT_GT(cases[1].figures.tail_move[0], 2.0);  // the transistor side is the late one
  EXPECT_LT(cases[1].figures.tail_move[1], 2.0);
  EXPECT_FALSE(scored(cases[1]));
  EXPECT_EQ(worstof(cases, "a").where, &cases[0]);
  // A behavioural circuit that left its tables is not scored either.
  cases[0].left_tables = true;
  EXPECT_EQ(worstof(cases, "a").where, nullptr);
}

TEST(Compare, CauseOfAStoppedJob) {
  const chk_wave printed = sampled([](double t) { return t < 5e-9 ? 3.3 : 5.23; });
  const std::string timestep =
      "doAnalyses: TRAN:  Timestep too small; time = 5.14749e-09, timestep = 1.25e-23: trouble "
      "with node \"vinatsl#branch\"";
  struct row {
    std::string line;
    double vcc;
    const char* cause;
  };
  const row rows[] = {
      {timestep, 5.0, "Timestep too small at 5.15 ns, pad 0.23 V above the supply"},
      {timestep, 5.5, "Timestep too small at 5.15 ns, pad at 5.23 V"},
      {"doAnalyses: TRAN:  Timestep too small; time = 0.3e-09", 5.0,
       "Timestep too small at 0.3 ns, pad at 3.30 V"},
      {"Error: no such device", 5.0, "\"Error: no such device\""},
      {"", 5.0, ""},
  };
  for (const row& r : rows) EXPECT_EQ(stopcause(r.line, printed, r.vcc), r.cause) << r.line;
  const chk_wave below = sampled([](double) { return -0.4; });
  EXPECT_EQ(stopcause(timestep, below, 5.0), "Timestep too small at 5.15 ns, pad 0.40 V below ground");
  EXPECT_EQ(stopcause(timestep, chk_wave{}, 5.0), "Timestep too small at 5.15 ns");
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

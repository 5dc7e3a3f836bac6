// The report of the self-check: the summary line, the CSV rows, and the
// HTML page (one SVG per plot, each with its data paths, nothing fetched
// and no script), opened in a headless Chromium that must draw every plot;
// its screenshot is kept in the test output (test-output/check/ of the
// build folder).
#include <algorithm>
#include <cstring>
#include <cmath>
#include <filesystem>
#include <regex>
#include <string>

#include "self_check/report.h"
#include "self_check/rules_page.h"
#include "self_check/svg_plot.h"
#include "check_support.h"

using namespace tarsel;

namespace {

chk_wave tablewave(const chk_vt_table& t) {
  chk_wave w;
  for (const chk_vt_row& r : t.rows) w.t.push_back(r.t), w.v.push_back(r.v[0]);
  return w;
}

// A report of the fixture's models whose "transistor" waveforms are their
// own typical V-T tables and whose "IBIS" waveforms are the same, 50 ps
// late on the falling edge into the supply (the worst case of dm_out).
chk_report fixturereport() {
  chk_report r;
  r.ibis_name = "demo21.ibs";
  r.models = demomodels();
  for (const chk_model& m : r.models)
    for (const chk_vt_table& t : m.waves) {
      chk_case c;
      c.model = m.name;
      c.rising = t.rising;
      c.load = t.v_fixture[0] > 0 ? chk_load::supply : chk_load::ground;
      c.transistor = tablewave(t);
      c.ibis = c.transistor;
      if (m.name == "dm_out" && !t.rising && c.load == chk_load::supply)
        for (double& x : c.ibis.t) x += 50e-12;
      c.figures = comparewaves(c.transistor, c.ibis, 0);
      r.cases.push_back(c);
    }
  return r;
}

std::string html(const chk_report& r) {
  return capture([&](FILE* f) { writehtml(f, r); });
}

std::size_t count(const std::string& text, const std::regex& re) {
  return std::distance(std::sregex_iterator(text.begin(), text.end(), re), std::sregex_iterator());
}

TEST(Report, SummaryLinesAndTheLimit) {
  chk_report r = fixturereport();
  const std::string err = capture([&](FILE* f) { writesummary(f, r); });
  const chk_worst w = worstof(r.cases, "dm_out");
  ASSERT_NE(w.where, nullptr);
  char expected[600];
  std::snprintf(expected, sizeof expected,
                "tarsel: check: model dm_out: worst error %.1f %% (waveform, 50 ohm to supply, "
                "falling)\n"
                "tarsel: check: model dm_out: %s against the limit of %g %% (the default; "
                "--check-limit sets it)\n"
                "tarsel: check: model dm_od: worst error 0.0 %% (settled level, 50 "
                "ohm to supply, rising)\n"
                "tarsel: check: model dm_od: pass against the limit of %g %% (the default; "
                "--check-limit sets it)\n",
                w.error, w.error <= kChkDefaultLimit ? "pass" : "fail", kChkDefaultLimit,
                kChkDefaultLimit);
  EXPECT_EQ(err, expected);
  EXPECT_GT(w.error, 1.0);
  // The limit names the model over it.
  const std::string over = capture([&](FILE* f) { EXPECT_TRUE(overlimit(f, r, w.error - 0.01)); });
  EXPECT_EQ(over.rfind("tarsel: check: model dm_out: worst error ", 0), 0u) << over;
  EXPECT_NE(over.find("exceeds the limit of"), std::string::npos) << over;
  EXPECT_FALSE(overlimit(nullptr, r, w.error + 0.01));
  // Given, the limit is the verdict's; each case's note follows it.
  r.limit = 0.5;
  r.cases[0].note = "the transistor circuit stopped: Timestep too small at 5.15 ns";
  const std::string noted = capture([&](FILE* f) { writesummary(f, r); });
  EXPECT_NE(noted.find("tarsel: check: model dm_out: fail against the limit of 0.5 % "
                       "(--check-limit)\n"
                       "tarsel: check: model dm_out: 50 ohm to ground, rising, typ: the transistor "
                       "circuit stopped: Timestep too small at 5.15 ns\n"),
            std::string::npos)
      << noted;
  r.limit = -1;
  r.cases[0].note.clear();

  // A case at the max corner says so; a model with no measurable case says
  // that, and counts as over any limit.
  for (chk_case& c : r.cases) c.corner = chk_corner::max;
  r.cases.back().figures.ok = false;
  r.cases[r.cases.size() - 2].figures.ok = false;
  const std::string max = capture([&](FILE* f) { writesummary(f, r); });
  EXPECT_NE(max.find("falling, max)\n"), std::string::npos) << max;
  EXPECT_NE(max.find("tarsel: check: model dm_od: no waveform could be measured\n"),
            std::string::npos);
  EXPECT_TRUE(overlimit(nullptr, r, 1e9));
}

TEST(Report, CsvRowPerCase) {
  chk_report r = fixturereport();
  r.cases[0].figures.ok = false;
  r.cases[0].note = "stopped at 5 ns, pad \"high\"";
  const std::string csv = capture([&](FILE* f) { writecsv(f, r); });
  std::istringstream in(csv);
  std::vector<std::string> lines;
  for (std::string l; std::getline(in, l);) lines.push_back(l);
  ASSERT_EQ(lines.size(), 1 + r.cases.size());
  EXPECT_EQ(lines[0].rfind("model,load,edge,corner,measured,level_error_pct,", 0), 0u);
  // The note quoted, with its comma and its quotes doubled.
  EXPECT_EQ(lines[1],
            "dm_out,ground,rising,typ,no,,,,,,,,,,,,,,,,,no,\"stopped at 5 ns, pad \"\"high\"\"\"");
  const std::size_t fields = std::count(lines[0].begin(), lines[0].end(), ',');
  for (std::size_t i = 2; i < lines.size(); ++i)
    EXPECT_EQ(std::count(lines[i].begin(), lines[i].end(), ','), fields) << lines[i];
  EXPECT_NE(csv.find("\ndm_out,supply,falling,typ,yes,0.000,"), std::string::npos) << csv;
}

TEST(Report, CsvModelNameIsOneFieldAndNeverAFormula) {
  struct row {
    const char* model;
    const char* field;
  } rows[] = {
      {"plain_name", "plain_name"},
      {"a,b", "\"a,b\""},
      {"say\"hi\"", "\"say\"\"hi\"\"\""},
      {"=1+2", "'=1+2"},
      {"+x", "'+x"},
      {"-x", "'-x"},
      {"@x", "'@x"},
      {"=a,b", "\"'=a,b\""},
  };
  for (const row& w : rows) {
    SCOPED_TRACE(w.model);
    chk_report r = fixturereport();
    r.cases.resize(1);
    r.cases[0].model = w.model;
    r.cases[0].figures.ok = false;
    const std::string csv = capture([&](FILE* f) { writecsv(f, r); });
    EXPECT_EQ(csv.substr(csv.find('\n') + 1),
              std::string(w.field) + ",ground,rising,typ,no,,,,,,,,,,,,,,,,,no,\n");
    // the rules' CSV names the same models
    chk_rule_results rules;
    rules.subjects = {w.model};
    rules.rows = {{"IV-MONO", "error", "", "", {chk_verdict{}}}};
    const std::string rcsv = capture([&](FILE* f) { writerulescsv(f, rules); });
    const std::string rrow = "IV-MONO,error," + std::string(w.field) + ",";
    EXPECT_EQ(rcsv.substr(rcsv.find('\n') + 1, rrow.size()), rrow);
  }
}

TEST(Report, PageIsSelfContained) {
  const chk_report r = fixturereport();
  const std::string page = html(r);
  // dm_out: [Pulldown], [Pullup], 4 V-T tables, 4 cases; dm_od: [Pulldown],
  // [GND_clamp], 2 V-T tables, 2 cases; each case its whole run and its
  // edge window, each above a difference trace.
  EXPECT_EQ(plotcount(r), 10u + 6 * 4);
  EXPECT_EQ(count(page, std::regex("<svg ")), plotcount(r));
  EXPECT_EQ(count(page, std::regex("<path class=\"data\"[^>]* d=\"M[0-9]")),
            count(page, std::regex("<path ")));
  EXPECT_EQ(page.find("<script"), std::string::npos);
  EXPECT_EQ(count(page, std::regex("https?://")), count(page, std::regex("xmlns=\"http://")));
  EXPECT_NE(page.find("<td class=\"worst\">"), std::string::npos);
  EXPECT_NE(page.find("current into the pin (A)"), std::string::npos);  // tables up to 1.3 A
  EXPECT_NE(page.find("Vcc 3.3 V"), std::string::npos);
}

// A waveform from v0 to v1, linear from t0 to t1, printed every step from 0
// to end (s).
chk_wave ramp(double v0, double v1, double t0, double t1, double end, double step = 1e-11) {
  chk_wave w;
  for (double t = 0; t <= end * (1 + 1e-12); t += step) {
    const double f = std::clamp((t - t0) / (t1 - t0), 0.0, 1.0);
    w.t.push_back(t), w.v.push_back(v0 + (v1 - v0) * f);
  }
  return w;
}

TEST(Report, ZoomWindowSpansBothEdges) {
  const double ns = 1e-9;
  struct row {
    const char* name;
    chk_wave transistor, ibis;
    bool ok;
    double lo, hi;  // ns
    const char* why;
  } rows[] = {
      // 10 % of the transistor at 1.1 ns, 90 % of the later IBIS at 2.4 ns;
      // a quarter of the 1.3 ns span on each side.
      {"two rising edges, the IBIS one later", ramp(0, 1, 1 * ns, 2 * ns, 10 * ns),
       ramp(0, 1, 1.5 * ns, 2.5 * ns, 10 * ns), true, 0.775, 2.725, ""},
      {"a falling edge", ramp(3.3, 0, 2 * ns, 3 * ns, 10 * ns), ramp(3.3, 0, 2 * ns, 3 * ns, 10 * ns),
       true, 1.9, 3.1, ""},
      {"a flat IBIS waveform: the transistor's edge alone", ramp(0, 1, 1 * ns, 2 * ns, 10 * ns),
       ramp(0.5, 0.5, 0, 1 * ns, 10 * ns), true, 0.9, 2.1, ""},
      {"kept within the printed times", ramp(0, 1, 0, 1 * ns, 10 * ns), ramp(0, 1, 0, 1 * ns, 10 * ns),
       true, 0, 1.1, ""},
      {"two flat waveforms", ramp(1, 1, 0, 1 * ns, 10 * ns), ramp(1, 1.0005, 0, 1 * ns, 10 * ns),
       false, 0, 0, "neither waveform has a swing"},
      {"nothing printed", chk_wave{}, chk_wave{}, false, 0, 0, "neither waveform has a swing"},
      {"an edge printed in one step", ramp(0, 1, 1 * ns, 1 * ns + 1e-30, 2 * ns, 1 * ns),
       chk_wave{}, false, 0, 0, "the printed times do not resolve the edge"},
  };
  for (const row& w : rows) {
    SCOPED_TRACE(w.name);
    const chk_zoom z = zoomwindow(w.transistor, w.ibis, 0);
    EXPECT_EQ(z.ok, w.ok) << z.why;
    EXPECT_STREQ(z.why, w.why);
    if (!w.ok || !z.ok) continue;
    EXPECT_NEAR(z.lo / ns, w.lo, 0.011);
    EXPECT_NEAR(z.hi / ns, w.hi, 0.011);
  }
}

TEST(Report, AxisUnitByRange) {
  struct row {
    double most;
    const char* prefix;
    double scale;
  } rows[] = {{2, "", 1},     {1, "", 1},       {0.999, "m", 1e3}, {20e-3, "m", 1e3},
              {20e-6, "u", 1e6}, {3e-9, "n", 1e9}, {1e-15, "p", 1e12}, {0, "", 1}, {NAN, "", 1}};
  for (const row& w : rows) {
    SCOPED_TRACE(w.most);
    const svg_unit u = unitfor(w.most);
    EXPECT_STREQ(u.prefix, w.prefix);
    EXPECT_EQ(u.scale, w.scale);
  }
  // On the page: a [Pulldown] up to 2 A, 20 mA and 20 uA, its axis in A,
  // mA and uA, its tick labels plain numbers with few decimals.
  const std::regex tick("font-size=\"11\" text-anchor=\"(?:middle|end)\">([^<]*)<");
  for (const row& w : {rows[0], rows[3], rows[4]}) {
    SCOPED_TRACE(w.most);
    chk_report r;
    r.models = {named(demomodels(), "dm_od")};
    chk_iv_table& t = r.models[0].pulldown;
    const std::size_t n = t.rows.size();
    for (std::size_t k = 0; k < n; ++k)
      for (double& i : t.rows[k].i) i = w.most * (-0.5 + 1.5 * k / (n - 1));
    const std::string page = html(r);
    EXPECT_NE(page.find(std::string("current into the pin (") + w.prefix + "A)"), std::string::npos);
    for (auto it = std::sregex_iterator(page.begin(), page.end(), tick); it != std::sregex_iterator();
         ++it)
      EXPECT_TRUE(std::regex_match((*it)[1].str(), std::regex("-?[0-9]{1,4}(\\.[0-9]{1,2})?")))
          << (*it)[1];
  }
}

// The x coordinates of every point of a page's data paths.
std::vector<double> pathxs(const std::string& svg) {
  std::vector<double> xs;
  const std::regex path("<path class=\"data\"[^>]* d=\"([^\"]*)\""), pt("[ML](-?[0-9.]+) ");
  for (auto it = std::sregex_iterator(svg.begin(), svg.end(), path); it != std::sregex_iterator(); ++it) {
    const std::string d = (*it)[1];
    for (auto p = std::sregex_iterator(d.begin(), d.end(), pt); p != std::sregex_iterator(); ++p)
      xs.push_back(std::stod((*p)[1]));
  }
  return xs;
}

TEST(Report, CasePlotsOfAFineLongRunStaySmall) {
  // A 0.2 ns edge printed every 2 ps for 200 ns: 100001 points a waveform.
  chk_report r;
  r.models = {named(demomodels(), "dm_od")};
  chk_case c;
  c.model = "dm_od";
  c.transistor = ramp(0, 3.3, 20e-9, 20.2e-9, 200e-9, 2e-12);
  c.ibis = ramp(0, 3.25, 20.05e-9, 20.25e-9, 200e-9, 2e-12);
  c.figures = comparewaves(c.transistor, c.ibis, 0);
  r.cases = {c};
  const std::string page = html(r);
  const std::regex svg("<svg class=\"plot\"[^]*?</svg>");
  std::vector<std::string> plots;
  for (auto it = std::sregex_iterator(page.begin(), page.end(), svg); it != std::sregex_iterator(); ++it)
    plots.push_back(it->str());
  ASSERT_EQ(plots.size(), plotcount(r));
  ASSERT_EQ(plots.size(), 4u + 4);  // 2 I-V, 2 V-T tables; the case's 4
  EXPECT_LT(page.size(), 400000u);
  // Whole run, its difference, edge window, its difference: at most four
  // points a pixel column of the 340 px plot area, a line each.
  const std::size_t lines[] = {2, 1, 2, 1};
  for (int k = 0; k < 4; ++k) {
    SCOPED_TRACE(k);
    const std::string& p = plots[4 + k];
    const std::vector<double> xs = pathxs(p);
    EXPECT_LE(xs.size(), lines[k] * 4 * 341);
    EXPECT_GT(xs.size(), lines[k] * 100);
    // Every point inside the plot area (70 to 410 px), the edge window's
    // lines cut at its ends.
    for (double x : xs) ASSERT_TRUE(x >= 69.99 && x <= 410.01) << x;
  }
  EXPECT_NE(plots[6].find("edge window"), std::string::npos);
  EXPECT_NE(plots[6].find(">20 %<"), std::string::npos);
  EXPECT_NE(plots[6].find(">80 %<"), std::string::npos);
  // The level difference, 0.05 V, in mV on the difference traces.
  EXPECT_NE(plots[5].find("difference (mV)"), std::string::npos);
}

TEST(Report, CaseWithoutPlotsSaysWhy) {
  struct row {
    const char* name;
    chk_wave transistor, ibis;
    std::size_t plots;
    const char* sentence;
  } rows[] = {
      {"nothing printed", chk_wave{}, chk_wave{}, 0,
       "<p>50 ohm to ground, rising edge, typ: no plot, neither circuit printed a waveform.</p>"},
      {"the IBIS job failed", ramp(0, 1, 1e-9, 2e-9, 10e-9), chk_wave{}, 2,
       "<p>No difference trace: the two waveforms share no printed time.</p>"},
      {"two flat waveforms", ramp(1, 1, 0, 1e-9, 10e-9), ramp(1, 1, 0, 1e-9, 10e-9), 2,
       "<p>No edge window: neither waveform has a swing.</p>"},
  };
  for (const row& w : rows) {
    SCOPED_TRACE(w.name);
    chk_report r;
    r.models = {named(demomodels(), "dm_od")};
    chk_case c;
    c.model = "dm_od";
    c.transistor = w.transistor;
    c.ibis = w.ibis;
    c.figures = comparewaves(c.transistor, c.ibis, 0);
    c.note = "the <behavioural> circuit stopped";
    r.cases = {c};
    const std::string page = html(r);
    EXPECT_EQ(plotcount(r), 4 + w.plots);
    EXPECT_EQ(count(page, std::regex("<svg ")), plotcount(r));
    EXPECT_EQ(count(page, std::regex("<path class=\"data\"[^>]* d=\"M[0-9]")),
              count(page, std::regex("<path ")));
    EXPECT_NE(page.find(w.sentence), std::string::npos);
    EXPECT_NE(page.find("<p class=\"note\">the &lt;behavioural&gt; circuit stopped</p>"),
              std::string::npos);
  }
}

// The first Chromium on PATH that runs headless, or "".
std::string chromium() {
  for (const char* name : {"chromium-headless-shell", "chromium", "chromium-browser"}) {
    const std::string probe = std::string("command -v ") + name + " >/dev/null 2>&1";
    if (std::system(probe.c_str()) == 0) return name;
  }
  return "";
}

TEST(Report, BrowserDrawsEveryPlot) {
  const std::string browser = chromium();
  if (browser.empty())
    GTEST_SKIP() << "no headless Chromium (tools/setup-deps installs chromium-headless-shell)";
  const std::filesystem::path out = std::filesystem::path(TARSEL_TEST_OUTPUT) / "check";
  std::filesystem::create_directories(out);
  const chk_report r = fixturereport();
  writefile((out / "demo21.check.html").string(), html(r));
  const std::string url = "file://" + (out / "demo21.check.html").string();
  // A profile of its own: another test may run a browser at the same time.
  const std::string flags = " --no-sandbox --disable-gpu --hide-scrollbars --user-data-dir=" +
                            (out / "profile").string() + " ";
  const std::string dom = (out / "dom.html").string();
  const std::string png = (out / "demo21.check.png").string();
  std::filesystem::remove(png);
  ASSERT_EQ(std::system((browser + flags + "--dump-dom " + url + " >" + dom + " 2>/dev/null").c_str()),
            0);
  ASSERT_EQ(std::system((browser + flags + "--window-size=1400,3000 --screenshot=" + png + " " +
                         url + " >/dev/null 2>&1")
                            .c_str()),
            0);
  // The DOM the browser built: one SVG element per plot, each holding a
  // data path that starts with a move.
  const std::string text = readfile(dom);
  const std::regex svg("<svg class=\"plot\"[^]*?</svg>");
  std::size_t plots = 0;
  for (auto it = std::sregex_iterator(text.begin(), text.end(), svg); it != std::sregex_iterator();
       ++it, ++plots)
    EXPECT_TRUE(std::regex_search(it->str(), std::regex("<path class=\"data\"[^>]* d=\"M")))
        << "plot " << plots;
  EXPECT_EQ(plots, plotcount(r));
  EXPECT_GT(std::filesystem::file_size(png), 10000u);
}

}  // namespace

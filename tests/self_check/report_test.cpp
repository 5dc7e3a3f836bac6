// The report of the self-check: the summary line, the CSV rows, and the
// HTML page (one SVG per plot, each with its data paths, nothing fetched
// and no script), opened in a headless Chromium that must draw every plot;
// its screenshot is kept in the test output (test-output/check/ of the
// build folder).
#include <filesystem>
#include <regex>
#include <string>

#include "self_check/report.h"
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
  }
}

TEST(Report, PageIsSelfContained) {
  const chk_report r = fixturereport();
  const std::string page = html(r);
  // dm_out: [Pulldown], [Pullup], 4 V-T tables, 4 cases; dm_od: [Pulldown],
  // [GND_clamp], 2 V-T tables, 2 cases.
  EXPECT_EQ(plotcount(r), 16u);
  EXPECT_EQ(count(page, std::regex("<svg ")), plotcount(r));
  EXPECT_EQ(count(page, std::regex("<path class=\"data\"[^>]* d=\"M[0-9]")),
            count(page, std::regex("<path ")));
  EXPECT_EQ(page.find("<script"), std::string::npos);
  EXPECT_EQ(count(page, std::regex("https?://")), count(page, std::regex("xmlns=\"http://")));
  EXPECT_NE(page.find("<td class=\"worst\">"), std::string::npos);
  EXPECT_NE(page.find("current into the pin (mA)"), std::string::npos);
  EXPECT_NE(page.find("Vcc 3.3 V"), std::string::npos);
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

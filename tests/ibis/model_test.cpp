// The model driver: which pins build a model, the sweep step, and the
// [Model] header down to [Voltage range]. The phases after the header run
// their jobs through the replay stand-in with nothing stored, so each job
// comes back empty; the tests look only at the header.
#include <cstring>
#include <filesystem>
#include <functional>

#include "base/fatal.h"
#include "base/settings.h"
#include "jobs_env.h"
#include "ibis/model.h"
#include "results/model_state.h"
#include "pin_builder.h"
#include "pins/pin_queries.h"
#include "test_support.h"

using namespace tarsel;

namespace fs = std::filesystem;

namespace {

// Builds small pin lists in global state, runs addmodels on them and compares the start of the
// text it writes, since later sections follow the header. ModelTest prepares a temporary
// directory, the replay environment and a base pin list; a test then adds its own buffer pins,
// runs the driver and looks at the text, planframe, pinstate.models or totals. Expected text is
// put together from banner, the lines a test varies and kTail. Tests that loop over a table call
// fresh() for each row, because pins and registered model names would otherwise carry over.
constexpr char kBar[] =
    "|*******************************************************************************\n";

// Takes the blank count from the caller instead of working it out, so the centring rule is checked
// against fixed numbers.
std::string banner(const std::string& name, int blanks) {
  return std::string(kBar) + "|" + std::string(static_cast<std::size_t>(blanks), ' ') +
         "MODEL " + name + "\n" + kBar + "|\n";
}

// The common tail of every header, for a 5.0 V (4.5 / 5.5) supply.
const std::string kTail =
    "|\n"
    "C_comp            5.0pF         5.0pF         5.0pF\n"
    "|\n" + std::string(kBar) + "|\n"
    "[Voltage range]   5.000         4.500         5.500\n"
    "|\n" + std::string(kBar) + "|\n";

// A fresh() inside a test replaces the pins but leaves the directory and the environment as SetUp
// made them.
class ModelTest : public TempDirTest {
 protected:
  void SetUp() override {
    // Has to come first: dir_ belongs to the base class, and the relative paths below are meant to
    // land in that directory.
    TempDirTest::SetUp();
    decksettings.tech = technology::cmos;  // the decks' corner temperatures
    fs::create_directory("replay");
    path_ = std::make_unique<scoped_env>("PATH", pathwith(kReplayBin));
    replay_ = std::make_unique<scoped_env>("REPLAY_DIR", dir_ + "/replay");
    writefile("tarsel.tmp", "* netlist\n");
    fresh();
  }
  // Empty state and the pins every model needs: a 5 V supply, ground, and
  // the data and enable inputs (NoModel, so they build no model).
  void fresh() {
    // Invalidates the pin pointers of the previous round; the assignments below must follow before
    // a test uses them.
    resetstate();
    decksettings.spice = static_cast<simulator>(3);
    power = &addpin("VDD", buffer_type::power, "POWER", "vdd");
    power->vpwr_typ = 5.0f;
    power->vpwr_min = 4.5f;
    power->vpwr_max = 5.5f;
    ground = &addpin("GND", buffer_type::gnd, "GND", "0");
    in = &addpin("A", buffer_type::input, "IN", "a");
    en = &addpin("OE", buffer_type::input, "IN", "oe");
    for (pin_entry* p : {in, en}) {
      p->vil = 0.8f;
      p->vih = 2.0f;
      p->no_model = 1;
    }
  }
  void TearDown() override {
    // The overrides end in the reverse order of their creation, and before the base class
    // teardown.
    replay_.reset();
    path_.reset();
    TempDirTest::TearDown();
  }
  // A pin with its signal and model names, thresholds left at 0 V.
  static pin_entry& addpin(const char* name, buffer_type type, const char* model, const char* node) {
    pin_entry& p = addtestpin(name, node, type, 0, 0.0f, 0.0f);
    p.model_name = model;
    p.signal_name = name;
    return p;
  }
  // A buffer pin of the given type, wired to the input and enable pins.
  pin_entry& buffer(const char* name, buffer_type type, const char* model) {
    pin_entry& p = addpin(name, type, model, "pad");
    // An input buffer gets no driving pin, so planframe is expected to give it a null input_pin.
    // "A" and "OE" must match the names given in fresh(), as they are looked up by name.
    if (type != buffer_type::input) p.inpin = "A";
    if (type == buffer_type::io || type == buffer_type::three_state) p.enable = "OE";
    return p;
  }
  // Runs addmodels with standard error captured.
  std::string models(std::string* err = nullptr) {
    // For runs that succeed only: a fatal_error from addmodels would skip GetCapturedStderr and
    // leave the capture open, and GoogleTest allows one at a time. Tests that expect a fault do
    // their own capturing.
    testing::internal::CaptureStderr();
    std::string out = capture([](FILE* f) { addmodels(f); });
    std::string e = testing::internal::GetCapturedStderr();
    if (err) *err = e;
    return out;
  }
  // Output shorter than n is returned whole, so a truncated header shows up as a plain mismatch
  // and not as an exception.
  static std::string head(const std::string& out, std::size_t n) { return out.substr(0, n); }

  // Set by fresh() and pointing into the global pin list, so they hold only until the next reset
  // or until their pin is removed.
  pin_entry *power = nullptr, *ground = nullptr, *in = nullptr, *en = nullptr;
  std::unique_ptr<scoped_env> path_, replay_;
};

TEST_F(ModelTest, HeaderOfAnIOModel) {
  pin_entry& p = buffer("12", buffer_type::io, "DRV1");
  // Polarity and enable sense come from the pins that drive the buffer, not from the buffer pin
  // itself: 1 on the input gives Inverting, 0 on the enable gives Active-High.
  in->polarity = 1;
  en->polarity = 0;
  // The stored text carries its own newline; the writer puts just the keyword and a blank before
  // it.
  p.Vinh = "2.0\n";
  p.Vinl = "0.8\n";
  const std::string expected = banner("DRV1", 34) +
                               "[Model]\t\tDRV1\n"
                               "Model_type\tI/O\n"
                               "Polarity\tInverting\n"
                               "Enable\t\tActive-High\n"
                               "Vinh 2.0\n"
                               "Vinl 0.8\n" +
                               kTail;
  std::string out = models();
  EXPECT_EQ(head(out, expected.size()), expected);
  const planned_frame f = planframe(p);
  EXPECT_EQ(f.gap, frame_gap::none);
  EXPECT_EQ(f.frame.ground_pin, ground);
  EXPECT_EQ(f.frame.power_pin, power);
  EXPECT_EQ(f.frame.input_pin, in);
  EXPECT_EQ(f.frame.enable_pin, en);
  EXPECT_FLOAT_EQ(f.frame.sweep_step, 0.1f);
  // A and OE are in the list too, but carry no_model and so do not count.
  EXPECT_EQ(totals.models_written, 1);
}

TEST_F(ModelTest, BannerCentresTheName) {
  // The rows fit (73 - len) / 2 rounded down and held at 0: length 4 gives 34.5, so 34; length 72
  // gives 0.5, so 0; length 80 would be negative and also gives 0.
  struct row {
    std::size_t len;
    int blanks;
  } rows[] = {{1, 36}, {4, 34}, {5, 34}, {6, 33}, {71, 1}, {72, 0}, {73, 0}, {80, 0}};
  for (const auto& r : rows) {
    SCOPED_TRACE(r.len);
    // Without a reset the model of the first row would stay at the head of the output and hide the
    // later ones.
    fresh();
    const std::string name(r.len, 'M');
    buffer("1", buffer_type::input, name.c_str());
    std::string expected = banner(name, r.blanks) + "[Model]\t\t" + name + "\n";
    EXPECT_EQ(head(models(), expected.size()), expected);
  }
}

TEST_F(ModelTest, PolarityAndEnableLines) {
  struct row {
    const char* what;
    buffer_type type;
    // Cast to header_line below: 0 writes no line, 1 derives it from the pin's polarity, 2 copies
    // the deck's own text. These are requests; the model type can still rule the line out, as in
    // the Open_drain and Input rows.
    int show_polarity, in_polarity;
    int show_enable, en_polarity;
    const char* lines;  // between Model_type and the Vinh/Vinl lines
  } rows[] = {
      {"Output, inverting input", buffer_type::output, 1, 1, 1, 0, "Polarity\tInverting\n"},
      {"Output, non-inverting input", buffer_type::output, 1, 0, 1, 1, "Polarity\tNon-Inverting\n"},
      {"Output, NoPolarity", buffer_type::output, 0, 1, 1, 1, ""},
      {"Output, deck's own Polarity line", buffer_type::output, 2, 0, 1, 0, "Polarity  Inverting\n"},
      {"3-state, enable active high", buffer_type::three_state, 1, 0, 1, 0,
       "Polarity\tNon-Inverting\nEnable\t\tActive-High\n"},
      {"I/O, enable active low", buffer_type::io, 1, 0, 1, 1,
       "Polarity\tNon-Inverting\nEnable\t\tActive-Low\n"},
      {"I/O, NoEnable", buffer_type::io, 1, 1, 0, 1, "Polarity\tInverting\n"},
      {"3-state, deck's own Enable line", buffer_type::three_state, 0, 0, 2, 0, "Enable  Active-Low\n"},
      {"Open_drain: polarity, never an enable line", buffer_type::open_drain, 1, 1, 1, 1,
       "Polarity\tInverting\n"},
      {"Input: neither", buffer_type::input, 1, 1, 1, 1, ""},
  };
  // Indexed by the numeric value of buffer_type, so the order must follow the enum; entry 0 is a
  // filler that no row uses.
  static const char* const kTypes[] = {"", "Input", "Output", "I/O", "3-state", "Open_drain"};
  for (const auto& r : rows) {
    SCOPED_TRACE(r.what);
    fresh();
    pin_entry& p = buffer("1", r.type, "M");
    p.show_polarity = static_cast<header_line>(r.show_polarity);
    // Set in each row, so rows with 0 or 1 also show that the text is ignored there. In the row
    // with 2 it says Inverting while the input polarity of 0 would give Non-Inverting, which
    // proves that the text wins.
    p.polartext = "Polarity  Inverting\n";
    p.show_enable = static_cast<header_line>(r.show_enable);
    p.enabletext = "Enable  Active-Low\n";
    in->polarity = r.in_polarity;
    en->polarity = r.en_polarity;
    if (r.type == buffer_type::output) p.Vinh = "2.2\n";  // written for driving models too
    const std::string expected = banner("M", 36) + "[Model]\t\tM\n" + "Model_type\t" +
                                 kTypes[static_cast<int>(r.type)] + "\n" + r.lines +
                                 (r.type == buffer_type::output ? "Vinh 2.2\n" : "") + kTail;
    EXPECT_EQ(head(models(), expected.size()), expected);
    const model_frame f = planframe(p).frame;
    EXPECT_EQ(f.input_pin, r.type == buffer_type::input ? nullptr : in);
    // Holds whatever show_enable says: hiding the Enable line does not drop the enable pin from
    // the frame.
    EXPECT_EQ(f.enable_pin,
              r.type == buffer_type::io || r.type == buffer_type::three_state ? en : nullptr);
  }
}

// The span is the typical supply minus the ground voltage, and the limits are inclusive: 5.0 V
// still gets 0.1 V steps and 5.1 V gets 0.2 V; 25 V is accepted and 26 V refused. With ground at 1
// V, a 6 V supply spans 5 V and is back at 0.1 V.
TEST_F(ModelTest, SweepStepFollowsTheSupplySpan) {
  struct row {
    float typ, gnd;
    float step;  // 0: the span is refused
  } rows[] = {
      {5.0f, 0.0f, 0.1f}, {5.1f, 0.0f, 0.2f}, {6.0f, 0.0f, 0.2f}, {10.0f, 0.0f, 0.2f},
      {20.0f, 0.0f, 0.5f}, {25.0f, 0.0f, 0.5f}, {26.0f, 0.0f, 0.0f}, {6.0f, 1.0f, 0.1f},
      {3.3f, -1.0f, 0.1f},
  };
  for (const auto& r : rows) {
    SCOPED_TRACE(std::to_string(r.typ) + " V over " + std::to_string(r.gnd) + " V");
    fresh();
    power->vpwr_typ = r.typ;
    // A ground pin keeps its voltage in vil, the field that is a logic threshold on an input.
    ground->vil = r.gnd;
    const pin_entry& p = buffer("1", buffer_type::input, "M");
    std::string out, err;
    if (r.step == 0.0f) {
      testing::internal::CaptureStderr();
      EXPECT_THROW(out = capture([](FILE* f) { addmodels(f); }), fatal_error);
      EXPECT_EQ(testing::internal::GetCapturedStderr(),
                "Voltage range (75 Volts) exceeded. Exiting.\n");
      EXPECT_EQ(out, "");
      EXPECT_EQ(totals.models_written, 0);
    } else {
      out = models();
      EXPECT_FLOAT_EQ(planframe(p).frame.sweep_step, r.step);
    }
  }
}

TEST_F(ModelTest, OnlyTheFirstPinOfAModelBuildsIt) {
  pin_entry& first = buffer("1", buffer_type::output, "DRV");
  pin_entry& second = buffer("2", buffer_type::output, "DRV");
  // This and the next two settings differ from the first pin, so any trace of them in the output
  // would mean that the second pin was used.
  second.c_comp = "           9.0pF         9.0pF         9.0pF\n";
  second.Vinh = "3.0\n";
  second.show_polarity = header_line::none;
  in->polarity = 1;
  (void)first;
  std::string out = models();
  // Equal positions mean at most one [Model]; the Polarity check below rules out that there is
  // none.
  EXPECT_EQ(out.find("[Model]"), out.rfind("[Model]"));
  EXPECT_EQ(out.find("9.0pF"), std::string::npos);
  EXPECT_EQ(out.find("Vinh"), std::string::npos);
  EXPECT_NE(out.find("Polarity\tInverting\n"), std::string::npos);
  EXPECT_EQ(totals.models_written, 1);
}

TEST_F(ModelTest, NoModelOnTheFirstPinSuppressesTheModel) {
  // The name is registered even though the pin builds nothing, so pin 2 finds DRV already taken
  // and is passed over.
  buffer("1", buffer_type::output, "DRV").no_model = 1;
  buffer("2", buffer_type::output, "DRV");
  buffer("3", buffer_type::input, "RCV");
  std::string out = models();
  EXPECT_EQ(out.find("DRV"), std::string::npos);
  EXPECT_NE(out.find("[Model]\t\tRCV\n"), std::string::npos);
  EXPECT_EQ(totals.models_written, 1);
  // In pin order and without duplicates: A and OE share "IN", and pins 1 and 2 share "DRV".
  EXPECT_EQ(pinstate.models, (std::list<std::string>{"IN", "DRV", "RCV"}));
}

TEST_F(ModelTest, SupplyPinsNeverBuildAModel) {
  // The model names of supply, ground and NC pins are not even registered, unlike those of NoModel
  // pins.
  addpin("NC1", buffer_type::nc, "NC", "");
  EXPECT_EQ(models(), "");  // the NoModel inputs register "IN" and stop there
  EXPECT_EQ(pinstate.models, (std::list<std::string>{"IN"}));
}

TEST_F(ModelTest, VoltageRangeShowsTheSupplyAsGiven) {
  power->vpwr_min = 0.0f;  // a POWER line with only the typical voltage
  power->vpwr_max = 0.0f;
  power->vpwr_typ = 3.3f;
  ground->vil = 0.5f;  // not subtracted
  buffer("1", buffer_type::input, "M");
  std::string out = models();
  EXPECT_NE(out.find("[Voltage range]   3.300         0.000         0.000\n"),
            std::string::npos)
      << out;
}

// Faults found by the model driver end the run; what the section wrote
// before the fault stays, and nothing of it is written before the supply
// and ground are known.
TEST_F(ModelTest, FatalFaultsAndWhatTheyLeaveWritten) {
  struct row {
    const char* what;
    // Deferred because the table is built before the loop calls fresh(): the lambdas reach the
    // pins through this, and so act on the list of their own row.
    std::function<void()> setup;
    const char* message;  // start of standard error
    const char* type;     // the Model_type written (after the banner and [Model])
                          // before the fault; nullptr: nothing is written
  } rows[] = {
      {"supply span too wide for 0.5 V steps",
       [this] {
         power->vpwr_typ = 26.0f;
         buffer("1", buffer_type::input, "M");
       },
       "Voltage range (75 Volts) exceeded. Exiting.\n", nullptr},
      {"input pin named but missing",
       [this] { buffer("1", buffer_type::output, "M").inpin = "NOPE"; },
       "tarsel: (getpin) Caution!  Requested pin was not found!\n", "Output"},
      {"enable pin named but missing",
       [this] { buffer("1", buffer_type::three_state, "M").enable = "NOPE"; },
       "tarsel: (getpin) Caution!  Requested pin was not found!\n", "3-state"},
      {"no ground pin",
       [this] {
         // Leaves the ground member dangling until the next fresh(); nothing in this row may use
         // it. The same goes for power in the row below.
         pinstate.pins.remove_if([](const pin_entry& p) { return p.model_type == buffer_type::gnd; });
         buffer("1", buffer_type::input, "M");
       },
       "tarsel: (findground()) Caution!  No GND pins in pin list!\n", nullptr},
      {"no POWER pin",
       [this] {
         pinstate.pins.remove_if([](const pin_entry& p) { return p.model_type == buffer_type::power; });
         buffer("1", buffer_type::input, "M");
       },
       "tarsel: (findpower()) Caution!  No POWER pins in pin list!\n", nullptr},
  };
  for (const auto& r : rows) {
    SCOPED_TRACE(r.what);
    fresh();
    r.setup();
    // Owned by the test so that the text written before the throw can be read back; capture()
    // returns nothing when its callback throws.
    FILE* f = std::tmpfile();
    testing::internal::CaptureStderr();
    EXPECT_THROW(addmodels(f), fatal_error);
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(err.substr(0, std::strlen(r.message)), r.message);
    // The stream was last written to, so it must be flushed or repositioned before it can be read;
    // rewind also moves back to the start.
    std::fflush(f);
    std::rewind(f);
    std::string out;
    // An int, so that EOF stays distinct from every byte value.
    int c;
    while ((c = std::fgetc(f)) != EOF) out.push_back(static_cast<char>(c));
    std::fclose(f);
    // Supply, ground and span are settled before the banner, so those faults leave an empty file.
    // The input and enable pins are looked up after Model_type is written, so those faults leave
    // the header up to that line.
    EXPECT_EQ(out, r.type ? banner("M", 36) + "[Model]\t\tM\nModel_type\t" + r.type + "\n" : "");
  }
}

}  // namespace

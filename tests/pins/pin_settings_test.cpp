// The settings of a configurable pin: the "**Setting" lines read into the
// pin's record, the model pins made for them, and the refusals of settings
// whose models could not be built as written.
#include <cstdio>
#include <string>
#include <vector>

#include "base/settings.h"
#include "pin_fixture.h"
#include "pins/pin_rails.h"
#include "pins/pin_settings.h"

namespace {

// A component with a supply VDD (pin 1), ground (pin 2), an input and the
// I/O pin 5 of model io_pad, whose keyword lines follow.
std::string component(const std::string& lines, const std::string& more = "") {
  return "*1 VDD POWER\n*POWER vdd 5.0 4.5 5.5\n*2 GND GND\n*GND 0\n"
         "*3 IN1 in_buf\n*Input in3 0 0.8 2.0\n"
         "*5 IO1 io_pad\n*I/O io5 1e-8 3 3 0 0.8 2.0\n" +
         lines + more + "*[Endpin]\n";
}

// What a setting's model and decks are made of, as one line: name, model,
// model pin, each node at its rail pin and offset, description.
std::vector<std::string> summaries(const pin_entry& p) {
  std::vector<std::string> lines;
  for (const pin_setting& s : p.settings) {
    std::string line = s.name + " " + s.model + " " + s.pin->pin;
    for (const held_level& l : s.levels) {
      char offset[32];
      std::snprintf(offset, sizeof offset, "%+g", l.offset);
      line += " " + l.node + "@" + l.rail_pin->pin + offset;
    }
    lines.push_back(line + " (" + s.description + ")");
  }
  return lines;
}

class SettingTest : public PinTest {
 protected:
  void SetUp() override {
    PinTest::SetUp();
    decksettings.ibis = ibis_version::v3_2;
  }
};

TEST_F(SettingTest, SettingsBecomeModelPinsInDeckOrder) {
  const pin_run r = readpins(component(
      "**Setting hi PDRV=1 SL=2 strong drive, fast\n"
      "**Setting lo  PDRV=GND\tSL=VDD-0.5   weak drive, slow  \n"));
  ASSERT_FALSE(r.fatal) << r.err;
  // The pin table row names the selector: the row is the pin line as it stands.
  EXPECT_NE(r.out.find("5 IO1 io_pad\n"), std::string::npos);
  const pin_entry& p = getpin("5");
  ASSERT_EQ(p.settings.size(), 2u);
  const pin_setting& hi = p.settings[0];
  const pin_setting& lo = p.settings[1];
  EXPECT_EQ(hi.model, "io_pad_hi");
  EXPECT_EQ(hi.description, "strong drive, fast");
  EXPECT_EQ(lo.description, "weak drive, slow");
  ASSERT_EQ(lo.levels.size(), 2u);
  EXPECT_EQ(lo.levels[0].node, "PDRV");
  EXPECT_EQ(lo.levels[0].rail_pin, &getpin("2"));  // by signal name
  EXPECT_EQ(lo.levels[1].rail_pin, &getpin("1"));
  EXPECT_FLOAT_EQ(lo.levels[1].offset, -0.5f);
  EXPECT_EQ(hi.levels[0].rail_pin, &getpin("1"));  // by pin name
  // One model pin each, default first, named for the jobs' files.
  const std::vector<const pin_entry*> pins = standins(p);
  ASSERT_EQ(pins.size(), 2u);
  EXPECT_EQ(pins[0]->pin, "5_1");
  EXPECT_EQ(pins[0]->model_name, "io_pad_hi");
  EXPECT_EQ(pins[0]->setting, &hi);
  EXPECT_EQ(pins[1]->pin, "5_2");
  EXPECT_EQ(pins[1]->spice_node, "io5");
  EXPECT_TRUE(pins[1]->settings.empty());
  EXPECT_EQ(settingpin("io_pad_lo"), pins[1]);
  EXPECT_EQ(settingpin("io_pad"), nullptr);  // the selector is no model
  // A pin without settings stands for itself.
  EXPECT_EQ(standins(getpin("3")), std::vector<const pin_entry*>{&getpin("3")});
}

// The product of the factors is the settings written out: the same names,
// descriptions, levels and order (first factor outermost), so the same
// models and decks follow.
TEST_F(SettingTest, ProductOfFactorsIsTheSettingsWrittenOut) {
  const pin_run product = readpins(component(
      "**Setting_drive 16mA PDRV1=VDD PDRV0=VDD 16 mA\n"
      "**Setting_slew fast SL=GND fast slew\n"
      "**Setting_drive 8mA PDRV1=GND PDRV0=VDD 8 mA\n"
      "**Setting_slew slow SL=VDD-0.5 slow slew\n"
      "**Setting_drive 4mA PDRV1=GND PDRV0=GND 4 mA\n"));
  ASSERT_FALSE(product.fatal) << product.err;
  const std::vector<std::string> made = summaries(getpin("5"));
  // Each product setting knows its values, for the order warning.
  EXPECT_EQ(getpin("5").settings[3].values, (std::vector<std::size_t>{1, 1}));  // 8mA_slow
  resetstate();
  decksettings.ibis = ibis_version::v3_2;
  const pin_run written = readpins(component(
      "**Setting 16mA_fast PDRV1=VDD PDRV0=VDD SL=GND 16 mA, fast slew\n"
      "**Setting 16mA_slow PDRV1=VDD PDRV0=VDD SL=VDD-0.5 16 mA, slow slew\n"
      "**Setting 8mA_fast PDRV1=GND PDRV0=VDD SL=GND 8 mA, fast slew\n"
      "**Setting 8mA_slow PDRV1=GND PDRV0=VDD SL=VDD-0.5 8 mA, slow slew\n"
      "**Setting 4mA_fast PDRV1=GND PDRV0=GND SL=GND 4 mA, fast slew\n"
      "**Setting 4mA_slow PDRV1=GND PDRV0=GND SL=VDD-0.5 4 mA, slow slew\n"));
  ASSERT_FALSE(written.fatal) << written.err;
  EXPECT_EQ(product.out, written.out);
  EXPECT_EQ(made, summaries(getpin("5")));
  EXPECT_EQ(made.front(), "16mA_fast io_pad_16mA_fast 5_1 PDRV1@1+0 PDRV0@1+0 SL@2+0 (16 mA, fast slew)");
}

TEST_F(SettingTest, SettingsThatCannotBeBuiltAreRefused) {
  struct refusal {
    std::string lines;
    const char* message;
  } cases[] = {
      {"**Setting hi 1 drive\n", "Setting needs a name, one NODE=RAIL level or more"},
      {"**Setting hi P=VDD\n", "Setting needs a name"},  // no description
      {"**Setting h(i P=VDD x\n", "setting name h(i may hold only"},
      {"**Setting hi P= d\n", "level P= is no RAIL"},
      {"**Setting hi P=VDD+x1 d\n", "at VDD+x1, which names no"},  // no such rail
      {"**Setting hi P=VDD P=GND d\n", "holds node P twice"},
      {"**Setting hi P=VDD d\n**Setting HI P=GND d\n", "setting HI is given twice"},
      {"**Setting hi P=in3 d\n", "holds node P at in3, which names no POWER or GND pin"},
      {"**Setting hi P=IN1 d\n", "which names no POWER or GND pin"},
      {"**Setting much_too_long1 P=VDD d\n",
       "would be named io_pad_much_too_long1, longer than the 20 characters"},
      {"**Setting x P=VDD d\n**Setting y P=GND Q=VDD d\n",
       "setting y holds node Q, which setting x leaves floating"},
      // the product form
      {"**Setting_drive hi P=VDD d\n**Setting_drive HI P=GND d\n",
       "value HI of Setting_drive is given twice"},
      {"**Setting x Q=VDD d\n**Setting_slew f P=VDD d\n",
       "has Setting lines and Setting_slew lines"},
      {"**Setting_drive hi P=VDD d\n**Setting_slew f P=GND d\n",
       "node P is held by value hi of Setting_drive and by value f of Setting_slew"},
      {"**Setting_drive strongest P=VDD d\n**Setting_slew fastestedge Q=VDD d\n",
       "setting strongest_fastestedge would have the name \"strongest_fastestedge\""},
      {"**Setting_drive hi P=VDD " + std::string(40, 'd') + "\n**Setting_slew f Q=VDD " +
           std::string(20, 's') + "\n",
       "would have the description"},
      {"**Setting_drive hi P=VDD d\n**Setting_drive lo P=GND Q=GND d\n",
       "setting lo holds node Q, which setting hi leaves floating"},
  };
  for (const refusal& c : cases) {
    SCOPED_TRACE(c.lines);
    resetstate();
    decksettings.ibis = ibis_version::v3_2;
    const pin_run r = readpins(component(c.lines));
    EXPECT_TRUE(r.fatal);
    EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
  }
}

TEST_F(SettingTest, NamesThatWouldClashAreRefused) {
  struct clash {
    std::string more;  // pins after pin 5
    const char* message;
  } cases[] = {
      // another model already has the setting's model name
      {"*6 O6 io_pad_hi\n*Output o6 1e-8 3\n",
       "would be named io_pad_hi, which is also the model of pin 6"},
      // a later pin of the same model
      {"*7 O7 IO_PAD\n*Output o7 1e-8 3\n**Setting hi P=VDD d\n", "settings belong after"},
      // a pin whose name is a setting pin's job name
      {"*5_1 O7 out7\n*Output o7 1e-8 3\n", "would be named after 5_1, which is also a pin"},
  };
  for (const clash& c : cases) {
    SCOPED_TRACE(c.more);
    resetstate();
    decksettings.ibis = ibis_version::v3_2;
    const pin_run r = readpins(component("**Setting hi P=VDD d\n", c.more));
    EXPECT_TRUE(r.fatal);
    EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
  }
}

TEST_F(SettingTest, SettingsGoWithIbis32Only) {
  decksettings.ibis = ibis_version::v2_1;
  pin_run r = readpins(component("**Setting hi P=VDD d\n"));
  EXPECT_TRUE(r.fatal);
  EXPECT_NE(r.err.find("the deck header needs the line [IBIS Ver] 3.2"), std::string::npos);
  resetstate();
  decksettings.ibis = ibis_version::v3_2;
  r = readpins(component(""));
  EXPECT_TRUE(r.fatal);
  EXPECT_NE(r.err.find("which only a pin with Setting lines needs"), std::string::npos);
}

TEST_F(SettingTest, LongDescriptionIsRefusedNotCut) {
  const std::string at_limit(60, 'd');
  pin_run r = readpins(component("**Setting hi P=VDD " + at_limit + "\n"));
  ASSERT_FALSE(r.fatal) << r.err;
  EXPECT_EQ(getpin("5").settings[0].description, at_limit);
  resetstate();
  decksettings.ibis = ibis_version::v3_2;
  r = readpins(component("**Setting hi P=VDD " + at_limit + "d\n"));
  EXPECT_TRUE(r.fatal);
  EXPECT_NE(r.err.find("setting description longer than 60 characters"), std::string::npos);
}

}  // namespace

// A setting's model pin is a copy of its pin: it keeps the pin's rail
// lines, so each setting's model is swept on the pin's rails, and IBIS 3.2
// has the reference lines those rails need.
TEST_F(SettingTest, SettingModelsKeepThePinsRails) {
  const pin_run r = readpins(component(
      "**Setting hi PDRV=1 strong\n**Setting lo PDRV=GND weak\n**Pullup_rail 6\n"
      "**POWER_clamp_rail 1\n",
      "*6 VDDL POWER\n*POWER vddl 1.8 1.6 2.0\n"));
  ASSERT_FALSE(r.fatal) << r.err;
  const std::vector<const pin_entry*> pins = standins(getpin("5"));
  ASSERT_EQ(pins.size(), 2u);
  for (const pin_entry* m : pins) {
    SCOPED_TRACE(m->model_name);
    EXPECT_EQ(&pulluprail(*m), &getpin("6"));
    EXPECT_EQ(tablerail(*m, table_rail::power_clamp), &getpin("1"));
  }
}

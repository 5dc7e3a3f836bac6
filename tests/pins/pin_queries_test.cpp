// Pin lookups, the model registry and the pin dump.
#include <string>

#include "base/settings.h"
#include "pin_fixture.h"

namespace {

TEST_F(PinTest, GetpinFindsTheFirstOfThatNameExactly) {
  // The reader refuses a second pin of one name; the lookup still stops at
  // the first.
  pin_entry& first = pinstate.pins.emplace_back();
  // The reference is kept while a second pin is added, so the test relies on the list leaving its
  // elements where they are when it grows.
  first.pin = "A1";
  pinstate.pins.emplace_back().pin = "A1";
  // Comparing addresses tells the two A1 entries apart, which comparing names could not do.
  EXPECT_EQ(&getpin("A1"), &first);
  bool ended = false;
  // The name differs from A1 in case only, so a lookup that ignored case would return a pin here
  // instead of ending the run.
  std::string err = stderr_of([] { getpin("a1"); }, &ended);
  EXPECT_TRUE(ended);
  EXPECT_EQ(err,
            "tarsel: (getpin) Caution!  Requested pin was not found!\n"
            "tarsel: (getpin) Probably an error in the input deck.  \n"
            "tarsel: (getpin) No pin of the pin list is named a1.\n");
}

TEST_F(PinTest, FindgroundAndFindpowerTakeTheFirstOrEndTheRun) {
  bool ended = false;
  // Both failing lookups come before the first addpin, while the list has no pins at all.
  EXPECT_EQ(stderr_of([] { findground(); }, &ended),
            "tarsel: (findground()) Caution!  No GND pins in pin list!\n"
            "tarsel: (findground()) Probably an error in the input deck.  \n");
  EXPECT_TRUE(ended);
  // Cleared so that the check on findpower cannot pass on what findground left behind.
  ended = false;
  EXPECT_EQ(stderr_of([] { findpower(); }, &ended),
            "tarsel: (findpower()) Caution!  No POWER pins in pin list!\n"
            "tarsel: (findpower()) Probably an error in the input deck.  \n");
  EXPECT_TRUE(ended);

  addpin("1 S m\n", "Input i 0 0.8 2.0\n");
  // Pins 2 and 3 are the first of their kinds; pins 4 and 5 repeat the kinds with other nodes, so
  // a search that kept the last match would fail.
  pin_entry& g = addpin("2 G GND\n", "GND g0\n");
  pin_entry& v = addpin("3 V POWER\n", "POWER v0 5\n");
  addpin("4 G GND\n", "GND g1\n");
  addpin("5 V POWER\n", "POWER v1 3.3\n");
  EXPECT_EQ(&findground(), &g);
  EXPECT_EQ(&findpower(), &v);
}

TEST_F(PinTest, HasInpinAndHasEnable) {
  pin_entry& in = addpin("1 S m\n", "Input i 0 0.8 2.0\n");
  pin_entry& out = addpin("2 S n\n", "Output o 1e-8 1\n");
  // After the ramp time come the input pin, the enable pin and the enable's polarity: here input
  // 1, enable 2 and 0. The Output line above stops after input 1, so it has no enable.
  pin_entry& io = addpin("3 S p\n", "I/O io 1e-8 1 2 0 0.8 2.0\n");
  EXPECT_FALSE(has_inpin(in));
  EXPECT_FALSE(has_enable(out));
  EXPECT_TRUE(has_inpin(out));
  EXPECT_TRUE(has_enable(io));
}

TEST_F(PinTest, AddmodRegistersEachNameOnce) {
  // The result tells whether the name was already registered: false for a new name, which is then
  // added, and true for a repeat.
  EXPECT_FALSE(addmod("buf"));
  EXPECT_TRUE(addmod("buf"));
  EXPECT_FALSE(addmod("BUF"));  // case matters
  EXPECT_FALSE(addmod("bu"));  // whole names only
  // Four calls leave three names in order of arrival, because the repeated buf added nothing.
  EXPECT_EQ(pinstate.models, (std::list<std::string>{"buf", "BUF", "bu"}));
  modclean();
  EXPECT_TRUE(pinstate.models.empty());
  // False again shows that modclean makes a name count as new.
  EXPECT_FALSE(addmod("buf"));
}

TEST_F(PinTest, PinDumpFormat) {
  const std::string bar(60, '*');
  const std::string open = bar + "\n*                     tarsel pin list                      *\n" +
                           bar + "\n";
  const std::string close = "*                 end of tarsel pin list                   *\n" +
                            bar + "\n";
  // An empty list still prints the opening and closing frames, with nothing between them.
  EXPECT_EQ(dumptext(), open + close);

  // The ramp line gives vilrt 0.1, vihrt 3.2, trt 1e-9 and tft 2e-9. The minimum and maximum
  // corners are not given, so the dump shows 0 for their levels and 1e-10 for their times.
  pin_run r = readpins(
      "*7 SIG mod 1m 2n 3p\n"
      "*I/O io7 2.5e-8 3 4 1 0.8 2.0\n"
      "**Polarity Inverting\n"
      "**Vinh 2.0V\n"
      "**Input_ramp_typ 0.1 3.2 1e-9 2e-9\n"
      "*[Endpin]\n");
  // Stops the test here if reading failed, since front() below needs a pin in the list.
  ASSERT_FALSE(r.fatal) << r.err;
  pinstate.pins.front().forceto = 1.5f;
  EXPECT_EQ(dumptext(), open +
                            "pin 7\n"
                            "spice_node io7\n"
                            "signal_name SIG\n"
                            "model_name mod\n"
                            "R_pin 1m\n"
                            "L_pin 2n\n"
                            "C_pin 3p\n"
                            "model_type 3\n"
                            "polarity 1\n"
                            "show_polarity 2\n"
                            "polartext Polarity Inverting\n\n"
                            "inpin 3\n"
                            "vil 0.800000\n"
                            "vih 2.000000\n"
                            "vpwr_min 0.000000\n"
                            "vpwr_typ 0.000000\n"
                            "vpwr_max 0.000000\n"
                            "enable 4\n"
                            "show_enable 1\n"
                            "enabletext \n"
                            "forceto 1.500000\n"
                            "ramp_sim_time 2.500000e-08\n"
                            "c_comp            5.0pF         5.0pF         5.0pF\n"
                            "Vinh  2.0V\n\n"
                            "Vinl \n"
                            "vihrt 3.200000\n"
                            "vihrn 0.000000\n"
                            "vihrx 0.000000\n"
                            "vilrt 0.100000\n"
                            "vilrn 0.000000\n"
                            "vilrx 0.000000\n"
                            "trt 1.000000e-09\n"
                            "trn 1.000000e-10\n"
                            "trx 1.000000e-10\n"
                            "tft 2.000000e-09\n"
                            "tfn 1.000000e-10\n"
                            "tfx 1.000000e-10\n"
                            "no_model 0\n" +
                            bar + "\n" + close);
  // Pin 7 is read again below, and the reader refuses a second pin of one name.
  pinclean();
  EXPECT_TRUE(pinstate.pins.empty());

  // A pin's rail lines follow, where it has them, in the order of the tables.
  decksettings.ibis = ibis_version::v2_1;
  // The clamp rail is written before the pullup rail, and both name pins that come later in the
  // deck. The dump must still put the pullup first.
  r = readpins("*7 SIG mod\n*I/O io7 2.5e-8 3 4 1 0.8 2.0\n**POWER_clamp_rail 9\n"
               "**Pullup_rail 8\n*8 V8 POWER\n*POWER v8 1.8 1.6 2.0\n*9 V9 POWER\n*POWER v9 5\n"
               "*[Endpin]\n");
  ASSERT_FALSE(r.fatal) << r.err;
  const std::string dump = dumptext();
  // The text runs from no_model to the closing bar, so it also fails if a line is printed for a
  // rail the pin does not name.
  EXPECT_NE(dump.find("no_model 0\nPullup_rail 8\nPOWER_clamp_rail 9\n" + bar + "\n"),
            std::string::npos)
      << dump;
}

}  // namespace

// Shared by the pin unit tests: runs the pin list reader on deck text and
// collects what it wrote to the table, to standard error, and whether it
// ended the run.
#pragma once

#include <cstdio>
#include <string>

#include "base/fatal.h"
#include "pins/pin_list.h"
#include "pins/pin_queries.h"
#include "test_support.h"

using namespace tarsel;

struct pin_run {
  std::string out;   // pin table rows
  std::string err;   // standard error
  std::string rest;  // input left after the reader returned
  bool fatal = false;
};

// Feeds deck (the lines after "[Pin]") to addpinlist through a FILE*.
inline pin_run readpins(const std::string& deck) {
  pin_run r;
  FILE* in = std::tmpfile();
  std::fwrite(deck.data(), 1, deck.size(), in);
  std::rewind(in);
  testing::internal::CaptureStderr();
  r.out = capture([&](FILE* out) {
    try {
      addpinlist(in, out);
    } catch (const fatal_error&) {
      r.fatal = true;
    }
  });
  r.err = testing::internal::GetCapturedStderr();
  int c;
  while ((c = std::fgetc(in)) != EOF) r.rest.push_back(static_cast<char>(c));
  std::fclose(in);
  return r;
}

// What standard error gets from fn (which may end the run).
template <class F>
std::string stderr_of(F fn, bool* ended = nullptr) {
  testing::internal::CaptureStderr();
  bool threw = false;
  try {
    fn();
  } catch (const fatal_error&) {
    threw = true;
  }
  if (ended) *ended = threw;
  return testing::internal::GetCapturedStderr();
}

// The pin dump of the list as it stands now.
inline std::string dumptext() {
  return stderr_of([] { printpinlist(); });
}

class PinTest : public ::testing::Test {
 protected:
  void SetUp() override { resetstate(); }
  void TearDown() override { resetstate(); }
};

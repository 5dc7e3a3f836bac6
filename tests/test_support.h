// Helpers shared by the unit tests.
#pragma once

#include <cstdio>
#include <string>

// Puts every run-wide state struct back to its defaults.
void resetstate();

// Runs the test in a new empty directory (removed afterwards) as the
// current directory, with every run-wide state reset.
class TempDirTest;

// Whole contents of a file ("" when missing).
std::string readfile(const std::string& path);
// Writes text to a file.
void writefile(const std::string& path, const std::string& text);
// What fn writes to a FILE*, captured through a temporary file.
template <class F>
std::string capture(F fn) {
  FILE* f = std::tmpfile();
  fn(f);
  std::fflush(f);
  std::string s;
  std::rewind(f);
  int c;
  while ((c = std::fgetc(f)) != EOF) s.push_back(static_cast<char>(c));
  std::fclose(f);
  return s;
}

#include <gtest/gtest.h>

class TempDirTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;
  std::string dir_;
  std::string old_;
};

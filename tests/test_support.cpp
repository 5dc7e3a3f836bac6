// Helpers shared by the unit tests: see test_support.h.
#include "test_support.h"

#include <unistd.h>

#include <climits>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "run/run.h"
#include "test_model.h"

using namespace tarsel;

void resetstate() {
  resetrun();
  testmodel = model_build{};
}

std::string readfile(const std::string& path) {
  std::ifstream f(path, std::ios::binary);
  std::stringstream ss;
  ss << f.rdbuf();
  return ss.str();
}

void writefile(const std::string& path, const std::string& text) {
  std::ofstream f(path, std::ios::binary);
  f << text;
}

void TempDirTest::SetUp() {
  resetstate();
  char cwd[PATH_MAX];
  ASSERT_NE(getcwd(cwd, sizeof cwd), nullptr);
  old_ = cwd;
  std::string tmpl = (std::filesystem::temp_directory_path() / "tarsel-test-XXXXXX").string();
  // mkdtemp writes the unique name over the X's in tmpl; dir_ takes it only on success, so
  // TearDown has nothing to remove after a failure here.
  ASSERT_NE(mkdtemp(tmpl.data()), nullptr);
  dir_ = tmpl;
  ASSERT_EQ(chdir(dir_.c_str()), 0);
}

void TempDirTest::TearDown() {
  // gtest calls TearDown even when an assertion in SetUp failed, so either path may still be
  // empty. Going back comes first, so the current directory isn't the one being removed.
  if (!old_.empty()) (void)chdir(old_.c_str());
  if (!dir_.empty()) std::filesystem::remove_all(dir_);
  resetstate();
}

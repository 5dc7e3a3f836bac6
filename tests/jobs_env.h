// Test helpers for code that starts simulators: puts the replay stand-in
// (or another folder) first on PATH and points it at a folder of canned
// outputs, restoring the environment afterwards.
#pragma once

#include <cstdlib>
#include <string>

// Sets an environment variable for the lifetime of the object.
class scoped_env {
 public:
  scoped_env(const char* name, const std::string& value) : name_(name) {
    const char* old = std::getenv(name);
    had_ = old != nullptr;
    if (had_) old_ = old;
    setenv(name, value.c_str(), 1);
  }
  ~scoped_env() {
    if (had_)
      setenv(name_, old_.c_str(), 1);
    else
      unsetenv(name_);
  }
  scoped_env(const scoped_env&) = delete;
  scoped_env& operator=(const scoped_env&) = delete;

 private:
  const char* name_;
  std::string old_;
  bool had_ = false;
};

// PATH with dir in front of the current one.
inline std::string pathwith(const std::string& dir) {
  const char* p = std::getenv("PATH");
  return dir + ":" + (p ? p : "/usr/bin:/bin");
}

inline const std::string kReplayBin = std::string(TARSEL_SOURCE_DIR) + "/tests/sims/bin";
// The spice3 adapter built with tarsel.
inline const std::string kToolsDir = TARSEL_ADAPTER_DIR;

// fatal(): see fatal.h.
#include "base/fatal.h"

#include <cstdio>

void fatal() {
  std::fflush(stdout);
  throw fatal_error{};
}

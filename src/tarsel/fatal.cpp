// fatal(): see fatal.h.
#include "tarsel/fatal.h"

#include <cstdio>

void fatal() {
  std::fflush(stdout);
  throw fatal_error{};
}

// fatal(): see fatal.h.
#include "base/fatal.h"

#include <cstdio>

namespace tarsel {

void fatal() {
  std::fflush(stdout);
  throw fatal_error{};
}

}  // namespace tarsel

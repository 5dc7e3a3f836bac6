// The one helper the small programs beside tarsel (spice3, tarsel-slot)
// share; each is built on its own, without tarsel's libraries.
#pragma once

#include <unistd.h>

#include <cerrno>
#include <cstddef>

// Writes all of n bytes to fd; false when the descriptor takes no more.
inline bool writeall(int fd, const char* p, std::size_t n) {
  while (n > 0) {
    const ssize_t w = write(fd, p, n);
    if (w < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    p += w;
    n -= static_cast<std::size_t>(w);
  }
  return true;
}

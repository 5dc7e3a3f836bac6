// Copying a byte range between files: see filecopy.h.
#include "base/filecopy.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstddef>

namespace tarsel {

// Copies bytes between descriptors in a loop that asks the kernel first and, once that call is
// refused, carries on through a fixed buffer. Both ways advance the same input position, so a
// switch midway neither repeats nor skips bytes. writeall finishes each buffered block before that
// position moves.
bool writeall(int out, const char* p, std::size_t n) {
  while (n > 0) {
    ssize_t w = write(out, p, n);
    if (w < 0 && errno == EINTR) continue;
    if (w <= 0) return false;
    p += w;
    n -= static_cast<std::size_t>(w);
  }
  return true;
}

copy_result copyrange(int in, off_t from, off_t to, int out) {
  off_t at = from;
  bool kernel = true;
  while (to < 0 || at < to) {
    // An open-ended copy asks for 1 GiB at a time; a bounded one asks for exactly what is left, so
    // it stops at to.
    const std::size_t want = to < 0 ? std::size_t{1} << 30 : static_cast<std::size_t>(to - at);
    ssize_t n;
    if (kernel) {
      n = copy_file_range(in, &at, out, nullptr, want, 0);
      if (n < 0) {
        if (errno == EINTR) continue;
        if (errno == ENOSPC || errno == EIO || errno == EDQUOT || errno == EFBIG)
          return copy_result::write_failed;
        kernel = false;  // these files cannot be copied in the kernel
        continue;
      }
    } else {
      static char block[1 << 16];
      n = pread(in, block, std::min(want, sizeof block), at);
      if (n < 0) {
        if (errno == EINTR) continue;
        return copy_result::read_failed;
      }
      if (!writeall(out, block, static_cast<std::size_t>(n))) return copy_result::write_failed;
      at += n;
    }
    if (n == 0) break;  // the end of in
  }
  return copy_result::copied;
}

}  // namespace tarsel

// Files created without following a final symbolic link: see newfile.h.
#include "base/newfile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>

#include "base/fatal.h"

namespace tarsel {

static constexpr char kNotRegularFmt[] =
    "tarsel: (%s) %s is not a regular file (a FIFO, socket or device stands there); tarsel "
    "reads and writes only regular files there. Remove it.\n";

int createfile(const std::string& name, const char* func, int access) {
  // Without blocking: a FIFO with no reader would hold the open for ever.
  const int fd = open(name.c_str(),
                      access | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK, 0666);
  if (fd < 0 && errno == ELOOP) {
    refuselink(name, func);  // ELOOP for a final link; otherwise a path of too many links
    errno = ELOOP;
  }
  if (fd < 0 && (errno == ENXIO || errno == EWOULDBLOCK)) refuseunlessregular(name, func);
  if (fd >= 0) {
    struct stat st;
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
      close(fd);
      refuseunlessregular(name, func);
    }
    // access holds no status flag but the access mode: clearing them all
    // clears O_NONBLOCK alone.
    fcntl(fd, F_SETFL, access & O_APPEND);
  }
  return fd;
}

bool isregularfile(int fd, const std::string& name, const char* func) {
  struct stat st;
  if (fstat(fd, &st) == 0 && S_ISREG(st.st_mode)) return true;
  std::fprintf(stderr, kNotRegularFmt, func, name.c_str());
  return false;
}

void refuseunlessregular(const std::string& name, const char* func) {
  struct stat st;
  if (lstat(name.c_str(), &st) != 0 || S_ISREG(st.st_mode) || S_ISLNK(st.st_mode) ||
      S_ISDIR(st.st_mode))
    return;
  std::fprintf(stderr, kNotRegularFmt, func, name.c_str());
  fatal();
}

FILE* openjobfile(const std::string& name, const char* func) {
  const int fd = open(name.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) return nullptr;
  struct stat st;
  if (fstat(fd, &st) != 0 || !(S_ISREG(st.st_mode) || S_ISDIR(st.st_mode))) {
    close(fd);
    refuseunlessregular(name, func);
    return nullptr;
  }
  fcntl(fd, F_SETFL, 0);  // O_NONBLOCK, the only status flag it was opened with, cleared
  FILE* f = fdopen(fd, "r");
  if (f == nullptr) close(fd);
  return f;
}

void refuselink(const std::string& name, const char* func) {
  static constexpr char kLinkFmt[] =
      "tarsel: (%s) %s is a symbolic link; tarsel writes no file through a link. Remove it.\n";
  struct stat st;
  if (lstat(name.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) return;
  std::fprintf(stderr, kLinkFmt, func, name.c_str());
  fatal();
}

}  // namespace tarsel

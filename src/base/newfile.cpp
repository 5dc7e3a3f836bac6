// Files created without following a final symbolic link: see newfile.h.
#include "base/newfile.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>

#include "base/fatal.h"

int createfile(const std::string& name, const char* func, int access) {
  const int fd = open(name.c_str(), access | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0666);
  if (fd < 0 && errno == ELOOP) {
    refuselink(name, func);  // ELOOP for a final link; otherwise a path of too many links
    errno = ELOOP;
  }
  return fd;
}

void refuselink(const std::string& name, const char* func) {
  static constexpr char kLinkFmt[] =
      "tarsel: (%s) %s is a symbolic link; tarsel writes no file through a link. Remove it.\n";
  struct stat st;
  if (lstat(name.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) return;
  std::fprintf(stderr, kLinkFmt, func, name.c_str());
  fatal();
}

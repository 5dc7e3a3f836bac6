// Creating the files tarsel writes beside the input deck (tarsel.tmp, the
// job decks, the simulators' redirected output) without writing through a
// symbolic link: a link standing in their place could name any file the
// user can write, and that file would be overwritten.
#pragma once

#include <fcntl.h>

#include <cstdio>
#include <string>

namespace tarsel {

// Opens name for writing (access O_WRONLY or O_RDWR), created or emptied,
// close-on-exec, never through a symbolic link: a link in its place is
// refused with a message naming func and the file, and fatal(). Returns the
// descriptor, or -1 with errno set when the file cannot be opened for
// another reason (a directory of that name, no permission).
int createfile(const std::string& name, const char* func, int access = O_WRONLY);

// The same for anything but a regular file standing at name (a FIFO, a
// socket, a device: an open of one could block for ever, or reach
// hardware); nothing, a regular file, a folder (whose read fails at once)
// or a link passes. createfile and
// openjobfile refuse such a file this way; every open is made without
// blocking.
void refuseunlessregular(const std::string& name, const char* func);

// False after a message naming func and name when fd is not a regular
// file; for a file whose refusal the caller reports itself.
bool isregularfile(int fd, const std::string& name, const char* func);

// Opens a job file (a simulator's output, tarsel.tmp) for reading,
// close-on-exec, without blocking; nullptr when it cannot be opened, and a
// FIFO, socket or device is refused as above (a folder opens, and reads
// nothing).
FILE* openjobfile(const std::string& name, const char* func);

// Refuses (message, fatal()) a symbolic link standing at name; anything
// else, or nothing, passes. For a file a simulator creates by name itself.
void refuselink(const std::string& name, const char* func);

}  // namespace tarsel

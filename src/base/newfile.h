// Creating the files tarsel writes beside the input deck (tarsel.tmp, the
// job decks, the simulators' redirected output) without writing through a
// symbolic link: a link standing in their place could name any file the
// user can write, and that file would be overwritten.
#pragma once

#include <fcntl.h>

#include <string>

// Opens name for writing (access O_WRONLY or O_RDWR), created or emptied,
// close-on-exec, never through a symbolic link: a link in its place is
// refused with a message naming func and the file, and fatal(). Returns the
// descriptor, or -1 with errno set when the file cannot be opened for
// another reason (a directory of that name, no permission).
int createfile(const std::string& name, const char* func, int access = O_WRONLY);

// Refuses (message, fatal()) a symbolic link standing at name; anything
// else, or nothing, passes. For a file a simulator creates by name itself.
void refuselink(const std::string& name, const char* func);

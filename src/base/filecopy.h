// Copying a byte range from one file to another: the netlist into
// tarsel.tmp and into every deck. A post-layout netlist runs to hundreds of
// megabytes, so the copy is left to the kernel where the files allow it.
#pragma once

#include <sys/types.h>

#include <cstddef>

namespace tarsel {

enum class copy_result { copied, read_failed, write_failed };

// Writes all n bytes at p to fd out (a short write or EINTR resumes); false
// after a failed write, with errno telling why.
bool writeall(int out, const char* p, std::size_t n);

// Copies bytes [from, to) of fd in (to < 0: up to its end) to the current
// offset of fd out: with copy_file_range where the two files allow it,
// through a block buffer elsewhere (out a pipe or a device). After a failure
// errno tells why.
copy_result copyrange(int in, off_t from, off_t to, int out);

}  // namespace tarsel

// The one way a fatal error leaves tarsel.
//
// The code that finds a fatal fault prints its own message(s) on standard
// error with fprintf and then calls fatal(). fatal() throws fatal_error,
// which main() catches to end the run with exit status -1; what was already
// written to the output stays there. Unit tests catch fatal_error instead.
#pragma once

namespace tarsel {

struct fatal_error {};

[[noreturn]] void fatal();

}  // namespace tarsel

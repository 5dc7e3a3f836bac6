// Shared pieces of the libFuzzer harnesses: a private work directory, the
// reset of the run-wide state between inputs, and the output checks that
// turn a silent fault (a nan in an IBIS file, success without [End]) into a
// crash the fuzzer reports.
#pragma once

#include "results/model_state.h"

#include <cstddef>
#include <cstdint>
#include <string>

// Creates a fresh directory for the harness (under /dev/shm when there is
// one) and points PATH at an empty folder in it, so no simulator can ever
// start. Removed again at a normal exit.
void fuzz_sandbox();

// Each input runs between these two: fuzz_enter makes the harness's
// directory the current one, empties it of what the previous input left
// (no job output that an [Iterate] run would reuse) and resets the run-wide
// state; fuzz_leave goes back, so libFuzzer's relative paths keep working.
void fuzz_enter();
void fuzz_leave();

// Sends tarsel's messages (standard error) to /dev/null while an input runs,
// and back afterwards; sanitizer reports keep going to the real standard
// error. TARSEL_FUZZ_VERBOSE=1 keeps the messages, to read them while
// replaying one input by hand.
void fuzz_quiet_begin();
void fuzz_quiet_end();

// Puts settings and pinstate back to their defaults.
void fuzz_reset();

// Closes the files a fatal error left open (the program itself never lives
// past one, so it need not close them): first the stdio streams, then any
// bare descriptor. Without this the fuzzer would run out of descriptors and
// memory after some thousands of fatal inputs.
void fuzz_close_leaked_fds();

// Sets up one job of a reader harness from its input: byte 0 bits 0-1 the
// simulator grammar and bit 2 "no .out file"; byte 2 the length of the .msg
// text; then the .msg bytes and the .out bytes. The job's files are named
// after `job` (e.g. "pdtA"), and fuzz_reads (the readers' state the harness
// hands them) starts anew with a 5.0/4.5/5.5 V supply. Returns bytes 0 and 1 for the harness's own flags, or false when
// the input is shorter than its three leading bytes.
extern tarsel::model_state fuzz_reads;
bool fuzz_readerjob(const uint8_t* data, std::size_t size, const char* job,
                    uint8_t& mode, uint8_t& args);

// Writes bytes to a file in the work directory.
void fuzz_writefile(const char* name, const uint8_t* data, std::size_t size);

// Whole contents of a file ("" when missing).
std::string fuzz_readfile(const char* name);

// The first fault of an IBIS text written by tarsel, or "" when there is
// none: one of tarsel's own lines longer than 80 characters, or showing nan
// or inf as a number. Lines that carry the user's text (the copied header
// texts, the [Pin] line and pin rows, C_comp, Vinh, Vinl, Polarity and
// Enable texts) are not judged. tests/ibis_check.sh applies the same rules.
std::string fuzz_ibis_fault(const std::string& ibis);

// Stops the fuzzer with a report (abort, which libFuzzer treats as a crash).
[[noreturn]] void fuzz_fail(const char* what, const std::string& detail);

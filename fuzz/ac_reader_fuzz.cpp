// Fuzz harness for readacoutput, the AC reader, in all four simulator
// grammars, and the capacitance taken from what it accepts. Input layout
// (that of the other reader harnesses):
//   byte 0   bits 0-1: grammar (SPICE2, SPICE3, PSPICE, HSPICE);
//            bit 2: magnitude and phase instead of real and imaginary parts
//   byte 1   unused
//   byte 2   length of the error-stream text that follows
//   then     the error-stream bytes, then the printed output
// A fault is a crash, a sanitizer report, a job the reader let pass without
// a point, with a value that is not a finite number or lies beyond the
// reader's limit, with more rows than the deck's frequencies, or (SPICE3)
// without the CPU-time line of a completed run; a capacitance that is not
// finite, or one whose C_comp columns run together.
#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <sstream>
#include <string>
#include <string_view>

#include "base/settings.h"
#include "fuzz_support.h"
#include "ibis/c_comp.h"
#include "results/ac_reader.h"
#include "results/output_reader.h"

using namespace tarsel;

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzz_sandbox();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  if (size < 3) return 0;
  static constexpr simulator kGrammars[] = {simulator::spice2, simulator::spice3,
                                            simulator::pspice, simulator::hspice};
  const simulator sim = kGrammars[data[0] & 3];
  const ac_form form = (data[0] & 4) ? ac_form::polar : ac_form::rectangular;
  const std::size_t msg_len = std::min<std::size_t>(data[2], size - 3);
  const char* text = reinterpret_cast<const char*>(data + 3);
  const std::string_view msg(text, msg_len);
  const std::string_view out(text + msg_len, size - 3 - msg_len);

  const ac_result r = readacoutput(sim, form, out, msg);
  if (r.aborted) {
    if (!r.points.empty())
      fuzz_fail("an aborted job kept points", std::to_string(r.points.size()));
    if (r.words.size() > 2) fuzz_fail("more than two lines of words", std::to_string(r.words.size()));
    return 0;
  }
  if (r.points.empty()) fuzz_fail("a job passed without a point", "");
  if (r.points.size() > std::size(kAcFrequencies))
    fuzz_fail("more rows than the deck's frequencies", std::to_string(r.points.size()));
  if (sim == simulator::spice3 && out.find("CPU") == std::string_view::npos)
    fuzz_fail("a SPICE3 table passed without its closing CPU line", "");
  for (const ac_point& p : r.points) {
    if (!std::isfinite(p.freq) || !std::isfinite(p.re) || !std::isfinite(p.im))
      fuzz_fail("accepted a point that is not finite",
                std::to_string(p.freq) + " " + std::to_string(p.re) + " " + std::to_string(p.im));
    if (std::fabs(p.re) > kReadLimit || std::fabs(p.im) > kReadLimit)
      fuzz_fail("accepted a current beyond the reader's limit",
                std::to_string(p.re) + " " + std::to_string(p.im));
  }
  const ac_capacitance c = capacitances(r.points);
  for (std::size_t i = 0; i < 3; ++i) {
    if (c.found[i] && !std::isfinite(c.c[i]))
      fuzz_fail("a capacitance that is not finite", std::to_string(c.c[i]));
    if (!c.found[i] || !(c.c[i] > 0)) continue;
    // The C_comp line of any value the reader lets through: three columns,
    // each read back as the value written.
    const std::string text = ccomptext({c.c[i], c.c[i], c.c[i]});
    std::istringstream words(text);
    std::string w;
    int n = 0;
    for (; words >> w; ++n) {
      const std::optional<double> back = ccomptypical(w);
      if (!back || std::fabs(*back - c.c[i]) > 1e-3 * c.c[i] + 1e-15)
        fuzz_fail("a C_comp column that does not read back", text);
    }
    if (n != 3) fuzz_fail("C_comp columns run together", text);
  }
  return 0;
}

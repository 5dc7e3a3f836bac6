// Printed simulator output for the reader tests: one small table in the
// listing form of each simulator, with room for text before the marker and
// after the table's end, and a way to cut the file off after the last row.
// The shapes follow the listings: SPICE2's X/Y frame, ngspice's "Index"
// table closed by the CPU-time line of a SPICE3 run, PSPICE's "DC TRANSFER
// CURVES" / "TIME" heads and JOB CONCLUDED trailer, HSPICE's "transfer" /
// "analysis" title and "job concluded".
#pragma once

#include <cstdio>
#include <string>
#include <vector>

enum { kSpice2 = 2, kSpice3 = 3, kPspice = 4, kHspice = 5 };

struct listing {
  int version = kSpice2;
  bool transient = false;
  // Row texts "x y" as printed (SPICE3 rows get their point number and tabs).
  std::vector<std::string> rows = {"-1.000000e+00 1.500000e-03", "0.000000e+00 0.000000e+00",
                                   "1.000000e+00 -2.500000e-03"};
  std::string before;   // lines placed before the table's marker line
  std::string after;    // lines placed right after the table's end line
  bool marker = true;   // false: the marker line is left out
  bool closed = true;   // false: the file ends after the last row
};

inline std::string ngspicerow(int index, const std::string& row) {
  std::string r = std::to_string(index) + "\t";
  for (char c : row) r += c == ' ' ? '\t' : c;
  return r + "\t\n";
}

inline std::string printed(const listing& l) {
  std::string s;
  const bool tr = l.transient;
  auto rows = [&] {
    for (std::size_t i = 0; i < l.rows.size(); ++i)
      s += l.version == kSpice3 ? ngspicerow(static_cast<int>(i), l.rows[i])
                                : " " + l.rows[i] + "\n";
  };
  switch (l.version) {
    case kSpice2:
      s += "1*******12/22/26 ********  SPICE 2G.6    3/15/83 ********03:45:02*****\n";
      s += tr ? "0****     TRANSIENT ANALYSIS          TEMPERATURE =   50.000 DEG C\n"
              : "0****     DC TRANSFER CURVES          TEMPERATURE =   50.000 DEG C\n";
      s += l.before;
      if (l.marker) s += "X\n";
      s += tr ? "    TIME        V(OUT)\n" : "    VOUTTSL     I(VOUTTSL)\n";
      rows();
      if (!l.closed) return s;
      s += "Y\n" + l.after;
      s += "0\n        JOB CONCLUDED\n0       TOTAL JOB TIME            0.02\n";
      return s;
    case kSpice3:
      s += "\nCircuit: * buffer\n\nDoing analysis at TEMP = 50.000000 and TNOM = 27.000000\n\n";
      s += "No. of Data Rows : " + std::to_string(l.rows.size()) + "\n";
      s += tr ? "                Transient Analysis  Tue Dec 22 03:45:02  2026\n"
              : "                DC transfer characteristic  Tue Dec 22 03:45:02  2026\n";
      s += l.before;
      s += std::string(80, '-') + "\n";
      if (l.marker)
        s += tr ? "Index   time            v(out)          \n"
                : "Index   v-sweep         vouttsl#branch  \n";
      s += std::string(80, '-') + "\n";
      rows();
      if (!l.closed) return s;
      s += "\nCPU time since last call: 0.010 seconds.\n" + l.after;
      return s;
    case kPspice:
      s += "**** 12/22/26 03:45:02 ******* PSpice 9.1 (Mar 1999) ******* ID# 0 ********\n\n";
      s += " tarsel generated SPICE input file\n\n";
      s += l.before;
      if (tr) {
        s += " ****     TRANSIENT ANALYSIS          TEMPERATURE =   50.000 DEG C\n\n";
        s += " ***************************************************************\n\n";
        if (l.marker) s += "  TIME        V(OUT)\n\n";
      } else {
        if (l.marker) s += " ****     DC TRANSFER CURVES          TEMPERATURE =   50.000 DEG C\n";
        s += "\n ***************************************************************\n\n";
        s += "  VOUTTSL     I(VOUTTSL)\n\n";
      }
      rows();
      if (!l.closed) return s;
      s += "\n" + l.after;
      s += "          JOB CONCLUDED\n\n          TOTAL JOB TIME            0.03\n";
      return s;
    default:
      s += " ****** HSPICE -- H-2013.03 32-BIT (Feb 26 2013) linux ******\n";
      s += " ******\n tarsel generated SPICE input file\n";
      s += l.before;
      if (l.marker)
        s += tr ? "  ******  transient analysis tnom=  25.000 temp=  50.000 ******\n"
                : "  ******  dc transfer curves tnom=  25.000 temp=  50.000 ******\n";
      s += tr ? "x\n\n    time       voltage\n                out\n"
              : "x\n\n    volt       current\n              vouttsl\n";
      rows();
      if (!l.closed) return s;
      s += "y\n          ***** job concluded\n" + l.after;
      s += " ******  job statistics summary tnom=  25.000 temp=  50.000 ******\n";
      return s;
  }
}

// Row text of one point, as the listings print numbers.
inline std::string pointrow(double x, double y) {
  char b[64];
  std::snprintf(b, sizeof b, "%.6e %.6e", x, y);
  return b;
}

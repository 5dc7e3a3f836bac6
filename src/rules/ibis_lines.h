// The lines of an IBIS file that the rules judge beside its tables: what
// the self-check's reader (check/ibis_reader.h) passes over. One pass over
// the text collects each line's length, the file header's names, the
// [Package] values, the [Pin] rows and, per [Model], the keywords and
// subparameters it holds (Vinl, Vinh, the [Ramp]'s R_load).
#pragma once

#include <string>
#include <vector>

#include "self_check/ibis_model.h"

namespace tarsel {

// A line longer than IBIS allows, by its number (from 1) and length.
struct ibis_long_line {
  int line = 0;
  std::size_t length = 0;
};

// One [Pin] row: pin, signal and model names, and the R_pin, L_pin, C_pin
// texts when given.
struct ibis_pin_row {
  int line = 0;
  std::string pin, signal, model;
  std::vector<std::string> rlc;
};

// One line of the [Package] section: R_pkg, L_pkg or C_pkg with its three
// columns (NaN for NA or a column not given).
struct ibis_package_row {
  int line = 0;
  std::string name;
  chk_columns value{};
};

// What one [Model] section holds besides its tables.
struct ibis_model_lines {
  int line = 0;                       // the [Model] line
  std::string name;
  std::vector<std::string> keywords;  // "[Pulldown]", "Model_type", "C_comp", "Vinl", ...
  bool has_vinl = false, has_vinh = false;
  double vinl = 0, vinh = 0;          // V, when given
  double r_load = 50;                 // [Ramp] R_load: 50 ohm when the line is left out
  bool has(const char* keyword) const;
};

// A line the self-check's reader would refuse: a C_comp line whose text
// (the deck's own) is not three IBIS numbers.
struct ibis_bad_line {
  int line = 0;
  std::string text;
};

struct ibis_lines {
  std::string version;                    // the [IBIS Ver] text ("1.1", "2.1")
  std::string file_name, component, manufacturer;
  std::vector<ibis_long_line> long_lines;  // lines over kIbisLineMax
  std::vector<ibis_bad_line> bad_numbers;  // C_comp lines that are not three numbers
  std::vector<ibis_package_row> package;
  std::vector<ibis_pin_row> pins;
  std::vector<ibis_model_lines> models;   // in file order, as readibis gives them
};

// IBIS 1.1 and 2.1 limit a line to 80 characters (the line end not counted).
inline constexpr std::size_t kIbisLineMax = 80;

// The scan of an IBIS file's text.
ibis_lines scanibislines(const std::string& text);

}  // namespace tarsel

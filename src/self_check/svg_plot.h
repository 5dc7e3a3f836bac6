// Line plots as inline SVG: axes with ticks and units, one path per series
// and a legend, written as text that a browser draws without any script.
#pragma once

#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

namespace tarsel {

// One line of a plot.
struct svg_series {
  std::string name;            // legend text
  std::string color;           // CSS colour
  bool dashed = false;
  std::vector<double> x, y;    // in the plot's units; non-finite points break the line
};

// A dashed grey marker line across the plot: vertical at x (an input edge,
// a voltage range's end) or horizontal at y (a 20 % level).
struct svg_marker {
  double at = 0;
  std::string label;
};

struct svg_plot {
  std::string title;
  std::string xlabel, ylabel;  // with their units: "time (ns)", "current (mA)"
  std::vector<svg_series> series;
  std::vector<svg_marker> markers;  // vertical
  std::vector<svg_marker> levels;   // horizontal
  // The x range shown, when both are finite: the axis runs from xlo to
  // xhi exactly and each line is cut at them; otherwise the axis encloses
  // every point and marker.
  double xlo = NAN, xhi = NAN;
  double height = 340;  // px; the width is fixed
};

// Writes <svg class="plot">...</svg>: each series a <path class="data">,
// markers as dashed grey lines. Of the points that fall on one pixel
// column a line keeps its first, lowest, highest and last, so a path holds
// at most four points a column however finely its series was printed.
// Text is escaped for HTML.
void writesvg(FILE* out, const svg_plot& plot);

// Whether writesvg draws a line of the plot (a series with a point, or a
// segment, within its x range).
bool drawsdata(const svg_plot& plot);

// Text with &, <, >, " written as HTML entities.
void writeescaped(FILE* out, const std::string& text);

// The unit an axis of values up to maxabs (in the base unit) reads best
// in: the prefix that puts it in [1, 1000), "" to "p" (below that, "p";
// 0 or not finite, the base unit). unitfor(0.02) is {"m", 1e3}.
struct svg_unit {
  const char* prefix = "";
  double scale = 1;  // multiplies a value in the base unit
};
svg_unit unitfor(double maxabs);

}  // namespace tarsel

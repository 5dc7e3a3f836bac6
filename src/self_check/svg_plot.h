// Line plots as inline SVG: axes with ticks and units, one path per series
// and a legend, written as text that a browser draws without any script.
#pragma once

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

// A vertical marker line across the plot (a voltage range's end, ...).
struct svg_marker {
  double x = 0;
  std::string label;
};

struct svg_plot {
  std::string title;
  std::string xlabel, ylabel;  // with their units: "time (ns)", "current (mA)"
  std::vector<svg_series> series;
  std::vector<svg_marker> markers;
};

// Writes <svg class="plot">...</svg>: each series a <path class="data">,
// markers as dashed grey lines. Text is escaped for HTML.
void writesvg(FILE* out, const svg_plot& plot);

// Text with &, <, >, " written as HTML entities.
void writeescaped(FILE* out, const std::string& text);

}  // namespace tarsel

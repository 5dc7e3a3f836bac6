// SVG line plots: see svg_plot.h. The plot area is a fixed box; data map
// linearly into it, between "nice" tick values (1, 2 or 5 times a power of
// ten) that enclose every finite point and marker.
#include "self_check/svg_plot.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace tarsel {

namespace {

constexpr double kWidth = 560, kHeight = 340;
constexpr double kLeft = 70, kRight = 150, kTop = 30, kBottom = 50;  // margins

struct axis {
  double lo = 0, hi = 1, step = 0.2;
  double map(double v, double a, double b) const { return a + (v - lo) / (hi - lo) * (b - a); }
};

// Ticks about five to a side, enclosing [lo, hi].
axis niceaxis(double lo, double hi) {
  if (!(hi > lo)) {
    const double pad = std::max(std::fabs(lo) * 0.1, 1e-12);
    lo -= pad, hi += pad;
  }
  const double raw = (hi - lo) / 5;
  const double p = std::pow(10.0, std::floor(std::log10(raw)));
  const double m = raw / p;
  const double step = (m <= 1 ? 1 : m <= 2 ? 2 : m <= 5 ? 5 : 10) * p;
  axis a;
  a.step = step;
  a.lo = std::floor(lo / step) * step;
  a.hi = std::ceil(hi / step) * step;
  if (a.hi <= a.lo) a.hi = a.lo + step;
  return a;
}

static constexpr char kSvgHeadFmt[] =
    "<svg class=\"plot\" xmlns=\"http://www.w3.org/2000/svg\" width=\"%g\" height=\"%g\" "
    "viewBox=\"0 0 %g %g\" role=\"img\">\n";
static constexpr char kTitleFmt[] =
    "<text x=\"%g\" y=\"18\" font-size=\"13\" font-weight=\"bold\">";
static constexpr char kFrameFmt[] =
    "<rect x=\"%g\" y=\"%g\" width=\"%g\" height=\"%g\" fill=\"none\" stroke=\"#444\"/>\n";
static constexpr char kGridFmt[] =
    "<line x1=\"%.2f\" y1=\"%.2f\" x2=\"%.2f\" y2=\"%.2f\" stroke=\"#ddd\"/>\n";
static constexpr char kXTickFmt[] =
    "<text x=\"%.2f\" y=\"%.2f\" font-size=\"11\" text-anchor=\"middle\">%g</text>\n";
static constexpr char kYTickFmt[] =
    "<text x=\"%.2f\" y=\"%.2f\" font-size=\"11\" text-anchor=\"end\">%g</text>\n";
static constexpr char kXLabelFmt[] =
    "<text x=\"%.2f\" y=\"%.2f\" font-size=\"12\" text-anchor=\"middle\">";
static constexpr char kYLabelFmt[] =
    "<text x=\"14\" y=\"%.2f\" font-size=\"12\" text-anchor=\"middle\" "
    "transform=\"rotate(-90 14 %.2f)\">";
static constexpr char kTextEnd[] = "</text>\n";
static constexpr char kMarkerFmt[] =
    "<line class=\"marker\" x1=\"%.2f\" y1=\"%g\" x2=\"%.2f\" y2=\"%g\" stroke=\"#888\" "
    "stroke-dasharray=\"2 3\"/>\n";
static constexpr char kMarkerTextFmt[] =
    "<text x=\"%.2f\" y=\"%g\" font-size=\"10\" fill=\"#555\" text-anchor=\"middle\">";
static constexpr char kPathHeadFmt[] =
    "<path class=\"data\" fill=\"none\" stroke=\"%s\" stroke-width=\"1.5\"%s d=\"";
static constexpr char kMoveFmt[] = "M%.2f %.2f";
static constexpr char kLineFmt[] = "L%.2f %.2f";
static constexpr char kPathEnd[] = "\"/>\n";
static constexpr char kLegendLineFmt[] =
    "<line x1=\"%g\" y1=\"%g\" x2=\"%g\" y2=\"%g\" stroke=\"%s\" stroke-width=\"2\"%s/>\n";
static constexpr char kLegendTextFmt[] = "<text x=\"%g\" y=\"%g\" font-size=\"11\">";
static constexpr char kSvgEnd[] = "</svg>\n";
static constexpr char kDash[] = " stroke-dasharray=\"5 3\"";

}  // namespace

void writeescaped(FILE* out, const std::string& text) {
  for (char c : text) {
    switch (c) {
      case '&': std::fputs("&amp;", out); break;
      case '<': std::fputs("&lt;", out); break;
      case '>': std::fputs("&gt;", out); break;
      case '"': std::fputs("&quot;", out); break;
      default: std::fputc(c, out);
    }
  }
}

void writesvg(FILE* out, const svg_plot& plot) {
  double xlo = std::numeric_limits<double>::infinity(), xhi = -xlo, ylo = xlo, yhi = -xlo;
  for (const svg_series& s : plot.series)
    for (std::size_t i = 0; i < s.x.size() && i < s.y.size(); ++i) {
      if (!std::isfinite(s.x[i]) || !std::isfinite(s.y[i])) continue;
      xlo = std::min(xlo, s.x[i]), xhi = std::max(xhi, s.x[i]);
      ylo = std::min(ylo, s.y[i]), yhi = std::max(yhi, s.y[i]);
    }
  for (const svg_marker& m : plot.markers)
    if (std::isfinite(m.x)) xlo = std::min(xlo, m.x), xhi = std::max(xhi, m.x);
  if (!std::isfinite(xlo)) xlo = 0, xhi = 1, ylo = 0, yhi = 1;
  const axis ax = niceaxis(xlo, xhi), ay = niceaxis(ylo, yhi);
  const double x0 = kLeft, x1 = kWidth - kRight, y0 = kHeight - kBottom, y1 = kTop;

  std::fprintf(out, kSvgHeadFmt, kWidth, kHeight, kWidth, kHeight);
  std::fprintf(out, kTitleFmt, kLeft);
  writeescaped(out, plot.title);
  std::fputs(kTextEnd, out);
  std::fprintf(out, kFrameFmt, x0, y1, x1 - x0, y0 - y1);
  // Ticks: k steps from lo, so rounding never adds or drops one.
  const int nx = static_cast<int>(std::lround((ax.hi - ax.lo) / ax.step));
  for (int k = 0; k <= nx; ++k) {
    const double v = ax.lo + k * ax.step, px = ax.map(v, x0, x1);
    std::fprintf(out, kGridFmt, px, y0, px, y1);
    std::fprintf(out, kXTickFmt, px, y0 + 15, std::fabs(v) < ax.step * 1e-9 ? 0.0 : v);
  }
  const int ny = static_cast<int>(std::lround((ay.hi - ay.lo) / ay.step));
  for (int k = 0; k <= ny; ++k) {
    const double v = ay.lo + k * ay.step, py = ay.map(v, y0, y1);
    std::fprintf(out, kGridFmt, x0, py, x1, py);
    std::fprintf(out, kYTickFmt, x0 - 5, py + 4, std::fabs(v) < ay.step * 1e-9 ? 0.0 : v);
  }
  std::fprintf(out, kXLabelFmt, (x0 + x1) / 2, y0 + 35);
  writeescaped(out, plot.xlabel);
  std::fputs(kTextEnd, out);
  std::fprintf(out, kYLabelFmt, (y0 + y1) / 2, (y0 + y1) / 2);
  writeescaped(out, plot.ylabel);
  std::fputs(kTextEnd, out);

  for (const svg_marker& m : plot.markers) {
    const double px = ax.map(m.x, x0, x1);
    std::fprintf(out, kMarkerFmt, px, y0, px, y1);
    std::fprintf(out, kMarkerTextFmt, px, y1 + 12);
    writeescaped(out, m.label);
    std::fputs(kTextEnd, out);
  }
  // A series without a single finite point draws nothing and has no legend.
  auto drawn = [](const svg_series& s) {
    for (std::size_t i = 0; i < s.x.size() && i < s.y.size(); ++i)
      if (std::isfinite(s.x[i]) && std::isfinite(s.y[i])) return true;
    return false;
  };
  for (const svg_series& s : plot.series) {
    if (!drawn(s)) continue;
    std::fprintf(out, kPathHeadFmt, s.color.c_str(), s.dashed ? kDash : "");
    bool pen = false;
    for (std::size_t i = 0; i < s.x.size() && i < s.y.size(); ++i) {
      if (!std::isfinite(s.x[i]) || !std::isfinite(s.y[i])) {
        pen = false;
        continue;
      }
      std::fprintf(out, pen ? kLineFmt : kMoveFmt, ax.map(s.x[i], x0, x1),
                   ay.map(s.y[i], y0, y1));
      pen = true;
    }
    std::fputs(kPathEnd, out);
  }
  double ly = kTop + 10;
  for (const svg_series& s : plot.series) {
    if (!drawn(s)) continue;
    std::fprintf(out, kLegendLineFmt, x1 + 10, ly, x1 + 35, ly, s.color.c_str(),
                 s.dashed ? kDash : "");
    std::fprintf(out, kLegendTextFmt, x1 + 40, ly + 4);
    writeescaped(out, s.name);
    std::fputs(kTextEnd, out);
    ly += 18;
  }
  std::fputs(kSvgEnd, out);
}

}  // namespace tarsel

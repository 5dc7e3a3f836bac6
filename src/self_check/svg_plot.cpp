// SVG line plots: see svg_plot.h. The plot area is a fixed box; data map
// linearly into it, between "nice" tick values (1, 2 or 5 times a power of
// ten) that enclose every finite point and marker, or, for a plot of a
// given x range, ticks inside that range.
#include "self_check/svg_plot.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace tarsel {

namespace {

constexpr double kWidth = 560;
constexpr double kLeft = 70, kRight = 150, kTop = 30, kBottom = 50;  // margins

struct axis {
  double lo = 0, hi = 1, step = 0.2;
  double map(double v, double a, double b) const { return a + (v - lo) / (hi - lo) * (b - a); }
};

// Ticks about five to a side, enclosing [lo, hi].
axis niceaxis(double lo, double hi) {
  if (!(hi > lo)) {
    // A flat line: a tenth of its value each side, or 0 +-1.
    const double pad = lo != 0 ? std::fabs(lo) * 0.1 : 1;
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

// The axis of exactly [lo, hi], its ticks the nice steps inside it.
axis windowaxis(double lo, double hi) {
  axis a = niceaxis(lo, hi);
  a.lo = lo, a.hi = hi;
  return a;
}

// The first tick at or above lo, and how many follow it up to hi.
struct ticks {
  double first = 0;
  int count = 0;
};
ticks tickson(const axis& a) {
  const double eps = a.step * 1e-6;
  ticks t;
  t.first = std::ceil((a.lo - eps) / a.step) * a.step;
  t.count = static_cast<int>(std::floor((a.hi + eps - t.first) / a.step)) + 1;
  return t;
}

// Decimals a tick label needs for its step: 0.05 -> 2, 0.2 -> 1, 20 -> 0.
int tickdecimals(double step) {
  return std::max(0, static_cast<int>(std::ceil(-std::log10(step) - 1e-9)));
}

// A series' points inside [lo, hi], a line that crosses an end cut there;
// pen false where the line breaks.
struct point {
  double x, y;
  bool pen;
};
std::vector<point> clipped(const svg_series& s, double lo, double hi) {
  std::vector<point> out;
  bool pen = false, have = false;
  double px = 0, py = 0;  // the previous finite point
  for (std::size_t i = 0; i < s.x.size() && i < s.y.size(); ++i) {
    const double x = s.x[i], y = s.y[i];
    if (!std::isfinite(x) || !std::isfinite(y)) {
      pen = have = false;
      continue;
    }
    const bool in = x >= lo && x <= hi;
    if (have) {
      // The ends the segment from the previous point crosses, in its order.
      const double ends[] = {px < x ? lo : hi, px < x ? hi : lo};
      for (double end : ends)
        if ((px < end && x > end) || (px > end && x < end)) {
          out.push_back({end, py + (y - py) * (end - px) / (x - px), pen});
          pen = true;
        }
    }
    if (in) out.push_back({x, y, pen});
    pen = in;
    have = true, px = x, py = y;
  }
  return out;
}

bool haswindow(const svg_plot& p) {
  return std::isfinite(p.xlo) && std::isfinite(p.xhi) && p.xhi > p.xlo;
}

// Each series' points in view: within the plot's x range, if it has one.
std::vector<std::vector<point>> visiblelines(const svg_plot& plot) {
  const double inf = std::numeric_limits<double>::infinity();
  const bool window = haswindow(plot);
  std::vector<std::vector<point>> lines;
  for (const svg_series& s : plot.series)
    lines.push_back(clipped(s, window ? plot.xlo : -inf, window ? plot.xhi : inf));
  return lines;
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
    "<text x=\"%.2f\" y=\"%.2f\" font-size=\"11\" text-anchor=\"middle\">%.*f</text>\n";
static constexpr char kYTickFmt[] =
    "<text x=\"%.2f\" y=\"%.2f\" font-size=\"11\" text-anchor=\"end\">%.*f</text>\n";
static constexpr char kXLabelFmt[] =
    "<text x=\"%.2f\" y=\"%.2f\" font-size=\"12\" text-anchor=\"middle\">";
static constexpr char kYLabelFmt[] =
    "<text x=\"14\" y=\"%.2f\" font-size=\"12\" text-anchor=\"middle\" "
    "transform=\"rotate(-90 14 %.2f)\">";
static constexpr char kTextEnd[] = "</text>\n";
static constexpr char kMarkerFmt[] =
    "<line class=\"marker\" x1=\"%.2f\" y1=\"%.2f\" x2=\"%.2f\" y2=\"%.2f\" stroke=\"#888\" "
    "stroke-dasharray=\"2 3\"/>\n";
static constexpr char kMarkerTextFmt[] =
    "<text x=\"%.2f\" y=\"%.2f\" font-size=\"10\" fill=\"#555\" text-anchor=\"%s\">";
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

svg_unit unitfor(double maxabs) {
  static const char* const kPrefixes[] = {"", "m", "u", "n", "p"};
  svg_unit u;
  if (!std::isfinite(maxabs) || maxabs <= 0) return u;
  for (const char* p : kPrefixes) {
    u.prefix = p;
    if (maxabs * u.scale >= 1 * (1 - 1e-9)) break;
    if (p[0] != 'p') u.scale *= 1e3;
  }
  return u;
}

bool drawsdata(const svg_plot& plot) {
  for (const std::vector<point>& line : visiblelines(plot))
    if (!line.empty()) return true;
  return false;
}

void writesvg(FILE* out, const svg_plot& plot) {
  const bool window = haswindow(plot);
  const std::vector<std::vector<point>> lines = visiblelines(plot);
  const double inf = std::numeric_limits<double>::infinity();
  double xlo = inf, xhi = -inf, ylo = inf, yhi = -inf;
  for (const std::vector<point>& line : lines)
    for (const point& p : line) {
      xlo = std::min(xlo, p.x), xhi = std::max(xhi, p.x);
      ylo = std::min(ylo, p.y), yhi = std::max(yhi, p.y);
    }
  for (const svg_marker& m : plot.markers)
    if (std::isfinite(m.at) && !window) xlo = std::min(xlo, m.at), xhi = std::max(xhi, m.at);
  for (const svg_marker& m : plot.levels)
    if (std::isfinite(m.at) && std::isfinite(ylo)) ylo = std::min(ylo, m.at), yhi = std::max(yhi, m.at);
  if (!std::isfinite(xlo)) xlo = 0, xhi = 1;
  if (!std::isfinite(ylo)) ylo = 0, yhi = 1;
  const axis ax = window ? windowaxis(plot.xlo, plot.xhi) : niceaxis(xlo, xhi);
  const axis ay = niceaxis(ylo, yhi);
  const double height = std::max(plot.height, 2 * (kTop + kBottom));
  const double x0 = kLeft, x1 = kWidth - kRight, y0 = height - kBottom, y1 = kTop;

  std::fprintf(out, kSvgHeadFmt, kWidth, height, kWidth, height);
  std::fprintf(out, kTitleFmt, kLeft);
  writeescaped(out, plot.title);
  std::fputs(kTextEnd, out);
  std::fprintf(out, kFrameFmt, x0, y1, x1 - x0, y0 - y1);
  // Ticks: k steps from the first, so rounding never adds or drops one.
  const ticks tx = tickson(ax), ty = tickson(ay);
  const int dx = tickdecimals(ax.step), dy = tickdecimals(ay.step);
  for (int k = 0; k < tx.count; ++k) {
    const double v = tx.first + k * ax.step, px = ax.map(v, x0, x1);
    std::fprintf(out, kGridFmt, px, y0, px, y1);
    std::fprintf(out, kXTickFmt, px, y0 + 15, dx, std::fabs(v) < ax.step * 1e-9 ? 0.0 : v);
  }
  for (int k = 0; k < ty.count; ++k) {
    const double v = ty.first + k * ay.step, py = ay.map(v, y0, y1);
    std::fprintf(out, kGridFmt, x0, py, x1, py);
    std::fprintf(out, kYTickFmt, x0 - 5, py + 4, dy, std::fabs(v) < ay.step * 1e-9 ? 0.0 : v);
  }
  std::fprintf(out, kXLabelFmt, (x0 + x1) / 2, y0 + 35);
  writeescaped(out, plot.xlabel);
  std::fputs(kTextEnd, out);
  std::fprintf(out, kYLabelFmt, (y0 + y1) / 2, (y0 + y1) / 2);
  writeescaped(out, plot.ylabel);
  std::fputs(kTextEnd, out);

  for (const svg_marker& m : plot.markers) {
    if (!std::isfinite(m.at) || m.at < ax.lo || m.at > ax.hi) continue;
    const double px = ax.map(m.at, x0, x1);
    std::fprintf(out, kMarkerFmt, px, y0, px, y1);
    // A label at the left edge starts there, clear of the y axis' ticks.
    const bool left = px < x0 + 30;
    std::fprintf(out, kMarkerTextFmt, left ? px + 3 : px, y1 + 12, left ? "start" : "middle");
    writeescaped(out, m.label);
    std::fputs(kTextEnd, out);
  }
  for (const svg_marker& m : plot.levels) {
    if (!std::isfinite(m.at)) continue;
    const double py = ay.map(m.at, y0, y1);
    std::fprintf(out, kMarkerFmt, x0, py, x1, py);
    std::fprintf(out, kMarkerTextFmt, x1 - 3, py - 3, "end");
    writeescaped(out, m.label);
    std::fputs(kTextEnd, out);
  }
  // A series without a single point in view draws nothing and has no legend.
  for (std::size_t k = 0; k < plot.series.size(); ++k) {
    const svg_series& s = plot.series[k];
    const std::vector<point>& pts = lines[k];
    if (pts.empty()) continue;
    std::fprintf(out, kPathHeadFmt, s.color.c_str(), s.dashed ? kDash : "");
    // One pixel column's run of points: its first, lowest, highest and last.
    std::size_t first = 0;
    auto flush = [&](std::size_t end) {
      std::size_t lo = first, hi = first;
      for (std::size_t i = first; i < end; ++i) {
        if (pts[i].y < pts[lo].y) lo = i;
        if (pts[i].y > pts[hi].y) hi = i;
      }
      std::size_t keep[] = {first, std::min(lo, hi), std::max(lo, hi), end - 1};
      for (int j = 0; j < 4; ++j) {
        if (j > 0 && keep[j] == keep[j - 1]) continue;
        const point& p = pts[keep[j]];
        std::fprintf(out, p.pen ? kLineFmt : kMoveFmt, ax.map(p.x, x0, x1),
                     ay.map(p.y, y0, y1));
      }
    };
    auto column = [&](std::size_t i) { return std::floor(ax.map(pts[i].x, x0, x1)); };
    for (std::size_t i = 1; i < pts.size(); ++i)
      if (!pts[i].pen || column(i) != column(first)) flush(i), first = i;
    flush(pts.size());
    std::fputs(kPathEnd, out);
  }
  double ly = kTop + 10;
  for (std::size_t k = 0; k < plot.series.size(); ++k) {
    const svg_series& s = plot.series[k];
    if (lines[k].empty()) continue;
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

// The error picture, written as SVG text: a frame with ticks and labels, the level as dashed
// lines, one polyline per curve, the reference points as circles, a legend and the title.
#include "output/svg_plot.h"

#include "zil/math/real_math.h"

#include <cmath>
#include <cstdarg>
#include <cstdio>

using zil::real;

namespace {

// The plot area inside the picture, in pixels.
constexpr double left = 90, right = plot_width - 20, top = 62, bottom = plot_height - 60;

std::string escaped(const char *text)
{
    std::string out;
    for (; *text; text++) {
        switch (*text) {
        case '&':
            out += "&amp;";
            break;
        case '<':
            out += "&lt;";
            break;
        case '>':
            out += "&gt;";
            break;
        case '"':
            out += "&quot;";
            break;
        default:
            out += *text;
        }
    }
    return out;
}

std::string format(const char *format, ...) __attribute__((format(printf, 1, 2)));
std::string format(const char *format, ...)
{
    char buffer[512];
    va_list ap;
    va_start(ap, format);
    vsnprintf(buffer, sizeof buffer, format, ap);
    va_end(ap);
    return buffer;
}

// A tick step of 1, 2 or 5 times a power of ten giving about `count` intervals over `span`.
double tick_step(double span, int count)
{
    double raw = span / count;
    double power = std::pow(10, std::floor(std::log10(raw)));
    for (double m : {1.0, 2.0, 5.0})
        if (m * power >= raw) return m * power;
    return 10 * power;
}

// The same in real for the range, which may be far narrower than double resolves at its
// position (1 to 1 + 1e-15) or beyond double's range.
real tick_step(real const &span, int count)
{
    real raw = span / real(count);
    real power = pow(real(10), floor(log10(raw)));
    for (int m : {1, 2, 5})
        if (power * m >= raw) return power * m;
    return power * 10;
}

// Maps the problem's x and the scaled error onto pixels.
class frame
{
  public:
    frame(error_plot const &plot, double low, double high)
        : m_xmin(plot.xmin), m_width(plot.xmax - plot.xmin), m_low(low), m_high(high)
    {
    }
    double px(real const &x) const
    {
        return left + double((x - m_xmin) / m_width) * (right - left);
    }
    double py(double y) const { return bottom - (y - m_low) / (m_high - m_low) * (bottom - top); }
    double low() const { return m_low; }
    double high() const { return m_high; }

  private:
    real m_xmin, m_width;
    double m_low, m_high;
};

// The extreme finite values among the curves and the two levels.
void error_span(error_plot const &plot, real *low, real *high)
{
    *high = fabs(plot.level);
    *low = -*high;
    for (auto const *curve : {&plot.computed, &plot.printed})
        for (plot_point const &p : *curve)
            if (!p.error.is_marker()) {
                *high = max(*high, p.error);
                *low = min(*low, p.error);
            }
}

// Polylines broken wherever the error is not finite.
std::string curve(zil::array<plot_point> const &points, frame const &f, real const &unit,
                  const char *colour, const char *width)
{
    std::string out, line;
    auto flush = [&] {
        if (!line.empty())
            out += format("<polyline fill=\"none\" stroke=\"%s\" stroke-width=\"%s\" points=\"",
                          colour, width) +
                   line + "\"/>\n";
        line.clear();
    };
    for (plot_point const &p : points) {
        if (p.error.is_marker()) {
            flush();
            continue;
        }
        double y = std::fmax(f.low(), std::fmin(f.high(), double(p.error / unit)));
        line += format("%.2f,%.2f ", f.px(p.x), f.py(y));
    }
    flush();
    return out;
}

// Ticks at the multiples of a round step inside the range, labelled with the digits that tell
// them apart.
std::string x_ticks(error_plot const &plot, frame const &f)
{
    real step = tick_step(plot.xmax - plot.xmin, 8);
    real reach = max(fabs(plot.xmin), fabs(plot.xmax));
    int digits = static_cast<int>(double(floor(log10(reach)) - floor(log10(step)))) + 2;
    digits = std::max(2, std::min(digits, 40));
    std::string out;
    real x = ceil(plot.xmin / step) * step;
    // About 8 ticks; the bound only guards the loop.
    for (int k = 0; k < 32 && x <= plot.xmax; k++, x = x + step) {
        double px = f.px(x);
        real shown = fabs(x) < step / 2 ? real() : x;
        char label[96];
        // Plain decimals where double holds the digits, real's own writer beyond.
        if (digits <= 15 && reach < real(1e15) && reach > real(1e-300))
            snprintf(label, sizeof label, "%.*g", digits, double(shown));
        else
            shown.write_text(label, digits);
        out += format("<line x1=\"%.2f\" y1=\"%g\" x2=\"%.2f\" y2=\"%g\" stroke=\"black\"/>\n", px,
                      bottom, px, bottom + 5);
        out += format("<text x=\"%.2f\" y=\"%g\" text-anchor=\"middle\">%s</text>\n", px,
                      bottom + 20, label);
    }
    return out;
}

std::string axes(error_plot const &plot, frame const &f, int exponent)
{
    std::string out = format("<rect x=\"%g\" y=\"%g\" width=\"%g\" height=\"%g\" fill=\"none\" "
                             "stroke=\"black\"/>\n",
                             left, top, right - left, bottom - top);
    double step = tick_step(f.high() - f.low(), 8);
    for (double y = std::ceil(f.low() / step) * step; y <= f.high() + step * 1e-9; y += step) {
        double py = f.py(y);
        out += format("<line x1=\"%g\" y1=\"%.2f\" x2=\"%g\" y2=\"%.2f\" stroke=\"#ddd\"/>\n", left,
                      py, right, py);
        out += format("<text x=\"%g\" y=\"%.2f\" text-anchor=\"end\">%g</text>\n", left - 6, py + 4,
                      std::fabs(y) < step / 2 ? 0 : y);
    }
    out += x_ticks(plot, f);
    out += format("<text x=\"%g\" y=\"%g\" text-anchor=\"middle\">x</text>\n", (left + right) / 2,
                  bottom + 45.0);
    std::string label = escaped(plot.error_label.c_str());
    if (exponent != 0) label += format(" (units of 1e%d)", exponent);
    out += format("<text x=\"20\" y=\"%g\" text-anchor=\"middle\" transform=\"rotate(-90 20 "
                  "%g)\">%s</text>\n",
                  (top + bottom) / 2, (top + bottom) / 2, label.c_str());
    return out;
}

std::string legend()
{
    std::string out;
    struct entry
    {
        const char *text, *colour, *dash;
    };
    entry entries[] = {{"computed polynomial", "#1f5fbf", "none"},
                       {"as printed", "#d9480f", "none"},
                       {"levelled error", "#555", "6 4"}};
    // One row between the title and the plot area.
    double x = left, y = top - 14;
    for (entry const &e : entries) {
        out += format("<line x1=\"%g\" y1=\"%g\" x2=\"%g\" y2=\"%g\" stroke=\"%s\" "
                      "stroke-width=\"2\" stroke-dasharray=\"%s\"/>\n",
                      x, y, x + 30, y, e.colour, e.dash);
        out += format("<text x=\"%g\" y=\"%g\">%s</text>\n", x + 36, y + 4, e.text);
        x += 170;
    }
    out += format("<circle cx=\"%g\" cy=\"%g\" r=\"3.5\" fill=\"#1f5fbf\"/>\n", x + 15, y);
    out += format("<text x=\"%g\" y=\"%g\">reference points</text>\n", x + 36, y + 4);
    return out;
}

} // namespace

std::string svg_plot(error_plot const &plot)
{
    // The errors go to double as multiples of 10^exponent, which keeps them near 1.
    real low, high;
    error_span(plot, &low, &high);
    real largest = max(high, -low);
    int exponent = 0;
    if (largest) exponent = static_cast<int>(double(floor(log10(largest))));
    real unit = pow(real(10), real(exponent));
    double lo = double(low / unit), hi = double(high / unit);
    double margin = largest ? 0.06 * (hi - lo) : 1;
    frame f(plot, lo - margin, hi + margin);

    std::string svg = format("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                             "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"%d\" "
                             "height=\"%d\" viewBox=\"0 0 %d %d\" font-family=\"sans-serif\" "
                             "font-size=\"12\">\n",
                             plot_width, plot_height, plot_width, plot_height);
    svg += format("<rect width=\"%d\" height=\"%d\" fill=\"white\"/>\n", plot_width, plot_height);
    svg +=
        format("<text x=\"%d\" y=\"28\" text-anchor=\"middle\" font-size=\"15\">", plot_width / 2) +
        escaped(plot.title.c_str()) + "</text>\n";
    svg += axes(plot, f, exponent);
    double level = double(plot.level / unit);
    for (double y : {level, -level})
        svg += format("<line x1=\"%g\" y1=\"%.2f\" x2=\"%g\" y2=\"%.2f\" stroke=\"#555\" "
                      "stroke-width=\"1.5\" stroke-dasharray=\"6 4\"/>\n",
                      left, f.py(y), right, f.py(y));
    svg += curve(plot.printed, f, unit, "#d9480f", "1.5");
    svg += curve(plot.computed, f, unit, "#1f5fbf", "1.5");
    for (plot_point const &p : plot.reference) {
        if (p.error.is_marker()) continue;
        svg += format("<circle cx=\"%.2f\" cy=\"%.2f\" r=\"3.5\" fill=\"#1f5fbf\"/>\n", f.px(p.x),
                      f.py(double(p.error / unit)));
    }
    svg += legend();
    return svg + "</svg>\n";
}

// The error picture, written as SVG text: a frame with ticks and labels, the level as dashed
// lines, one polyline per curve, the reference points as circles, a legend and the title.
#include "output/svg_plot.h"

#include "zil/math/real_math.h"

#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstring>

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

// Where an error goes on the vertical axis: a multiple of `unit` on the linear scale, the
// decimal logarithm of its magnitude on the logarithmic one. NAN for a value that has no place
// there (not finite; zero on the logarithmic scale), where a curve is broken.
struct y_scale
{
    bool log = false;
    real unit;
    double operator()(real const &e, frame const &f) const
    {
        if (e.is_marker() || (log && !e)) return NAN;
        double const y = log ? double(log10(fabs(e))) : double(e / unit);
        return std::fmax(f.low(), std::fmin(f.high(), y));
    }
};

// Polylines broken wherever the error has no place on the scale.
std::string curve(zil::array<plot_point> const &points, frame const &f, y_scale const &scale,
                  const char *colour, const char *dash)
{
    std::string out, line;
    auto flush = [&] {
        if (!line.empty())
            out += format("<polyline fill=\"none\" stroke=\"%s\" stroke-width=\"1.5\" "
                          "stroke-dasharray=\"%s\" points=\"",
                          colour, dash) +
                   line + "\"/>\n";
        line.clear();
    };
    for (plot_point const &p : points) {
        double const y = scale(p.error, f);
        if (std::isnan(y)) {
            flush();
            continue;
        }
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

// The horizontal lines and labels of the vertical axis: round steps of the scaled error, or
// whole decades on the logarithmic scale.
std::string y_ticks(frame const &f, bool log)
{
    std::string out;
    double step =
        log ? std::fmax(1, std::ceil((f.high() - f.low()) / 10)) : tick_step(f.high() - f.low(), 8);
    for (double y = std::ceil(f.low() / step) * step; y <= f.high() + step * 1e-9; y += step) {
        double py = f.py(y);
        out += format("<line x1=\"%g\" y1=\"%.2f\" x2=\"%g\" y2=\"%.2f\" stroke=\"#ddd\"/>\n", left,
                      py, right, py);
        std::string const label = log ? format("1e%d", static_cast<int>(std::lround(y)))
                                      : format("%g", std::fabs(y) < step / 2 ? 0 : y);
        out += format("<text x=\"%g\" y=\"%.2f\" text-anchor=\"end\">%s</text>\n", left - 6, py + 4,
                      label.c_str());
    }
    return out;
}

std::string axes(error_plot const &plot, frame const &f, int exponent)
{
    std::string out = format("<rect x=\"%g\" y=\"%g\" width=\"%g\" height=\"%g\" fill=\"none\" "
                             "stroke=\"black\"/>\n",
                             left, top, right - left, bottom - top);
    out += y_ticks(f, plot.log_scale);
    out += x_ticks(plot, f);
    out += format("<text x=\"%g\" y=\"%g\" text-anchor=\"middle\">x</text>\n", (left + right) / 2,
                  bottom + 45.0);
    std::string label = escaped(plot.error_label.c_str());
    if (plot.log_scale) label = "|" + label + "|";
    if (exponent != 0) label += format(" (units of 1e%d)", exponent);
    out += format("<text x=\"20\" y=\"%g\" text-anchor=\"middle\" transform=\"rotate(-90 20 "
                  "%g)\">%s</text>\n",
                  (top + bottom) / 2, (top + bottom) / 2, label.c_str());
    return out;
}

// Width in pixels of a legend text at the picture's 12-pixel sans-serif, a little generous:
// the legend spaces its entries by their texts so that none runs into the next.
double text_width(const char *text)
{
    return 7.0 * static_cast<double>(strlen(text));
}

std::string legend(error_plot const &plot)
{
    std::string out;
    struct entry
    {
        const char *text, *colour, *dash;
        bool shown;
    };
    entry entries[] = {{plot.rational ? "computed rational function" : "computed polynomial",
                        "#1f5fbf", "none", true},
                       {"as printed (dashed over it)", "#d9480f", "5 3", true},
                       {"levelled error", "#555", "6 4", plot.boundaries.m_count == 0},
                       {"piece ends", "#999", "2 3", plot.boundaries.m_count > 0}};
    // One row between the title and the plot area.
    double x = left, y = top - 14;
    for (entry const &e : entries) {
        if (!e.shown) continue;
        out += format("<line x1=\"%g\" y1=\"%g\" x2=\"%g\" y2=\"%g\" stroke=\"%s\" "
                      "stroke-width=\"2\" stroke-dasharray=\"%s\"/>\n",
                      x, y, x + 30, y, e.colour, e.dash);
        out += format("<text x=\"%g\" y=\"%g\">%s</text>\n", x + 36, y + 4, e.text);
        x += 36 + text_width(e.text) + 18;
    }
    out += format("<circle cx=\"%g\" cy=\"%g\" r=\"3.5\" fill=\"#1f5fbf\"/>\n", x + 4, y);
    out += format("<text x=\"%g\" y=\"%g\">reference points</text>\n", x + 14, y + 4);
    return out;
}

// The logarithmic scale's decades: from the smallest nonzero magnitude among the curves and
// the level to the largest, at most 30 decades below it.
void decade_span(error_plot const &plot, double *low, double *high)
{
    real smallest, largest = fabs(plot.level);
    if (largest) smallest = largest;
    for (auto const *curve : {&plot.computed, &plot.printed})
        for (plot_point const &p : *curve) {
            if (p.error.is_marker() || !p.error) continue;
            real const m = fabs(p.error);
            largest = max(largest, m);
            smallest = smallest ? min(smallest, m) : m;
        }
    if (!largest) {
        *low = -1;
        *high = 0;
        return;
    }
    *high = std::ceil(double(log10(largest)));
    *low = std::fmax(std::floor(double(log10(smallest))), *high - 30);
    if (*low >= *high) *low = *high - 1;
}

} // namespace

std::string svg_plot(error_plot const &plot)
{
    // The errors go to double as multiples of 10^exponent, which keeps them near 1, or as
    // decimal logarithms.
    y_scale scale;
    scale.log = plot.log_scale;
    int exponent = 0;
    double lo, hi, margin = 0;
    if (plot.log_scale) {
        decade_span(plot, &lo, &hi);
    } else {
        real low, high;
        error_span(plot, &low, &high);
        real largest = max(high, -low);
        if (largest) exponent = static_cast<int>(double(floor(log10(largest))));
        scale.unit = pow(real(10), real(exponent));
        lo = double(low / scale.unit);
        hi = double(high / scale.unit);
        margin = largest ? 0.06 * (hi - lo) : 1;
    }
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
    // The level at both signs; on the logarithmic scale they are one line.
    for (real const &level : {plot.level, -plot.level}) {
        double const y = scale(level, f);
        if (std::isnan(y) || (plot.log_scale && level < real())) continue;
        if (plot.boundaries.m_count > 0) break;
        svg += format("<line x1=\"%g\" y1=\"%.2f\" x2=\"%g\" y2=\"%.2f\" stroke=\"#555\" "
                      "stroke-width=\"1.5\" stroke-dasharray=\"6 4\"/>\n",
                      left, f.py(y), right, f.py(y));
    }
    for (real const &x : plot.boundaries) {
        double const px = f.px(x);
        svg += format("<line x1=\"%.2f\" y1=\"%g\" x2=\"%.2f\" y2=\"%g\" stroke=\"#999\" "
                      "stroke-dasharray=\"2 3\"/>\n",
                      px, top, px, bottom);
    }
    // The printed curve dashed over the computed one, so that both show where they coincide.
    svg += curve(plot.computed, f, scale, "#1f5fbf", "none");
    svg += curve(plot.printed, f, scale, "#d9480f", "5 3");
    for (plot_point const &p : plot.reference) {
        double const y = scale(p.error, f);
        if (std::isnan(y)) continue;
        svg += format("<circle cx=\"%.2f\" cy=\"%.2f\" r=\"3.5\" fill=\"#1f5fbf\"/>\n", f.px(p.x),
                      f.py(y));
    }
    svg += legend(plot);
    return svg + "</svg>\n";
}

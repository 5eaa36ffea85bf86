// --plot: the weighted error over the range as an SVG picture. The caller samples the error
// in 512 bits; here the samples are scaled by a power of ten before they meet double, so an
// error of 1e-18 fills the picture as well as one of 1e-3. On the logarithmic scale the
// picture shows the error's magnitude by decades instead, for errors that span many.
#pragma once

#include "zil/base/array.h"
#include "zil/base/string.h"
#include "zil/math/real.h"

#include <string>

struct plot_point
{
    zil::real x;
    zil::real error; // signed weighted error; the marker where it is not finite
};

struct error_plot
{
    zil::String title;
    zil::String error_label; // what the vertical axis shows, such as "relative error"
    zil::real xmin, xmax;
    zil::array<plot_point> computed; // in increasing x
    zil::array<plot_point> printed;
    zil::real level;                  // drawn at +level and -level
    zil::array<plot_point> reference; // marked on the computed curve
    bool log_scale = false;           // |error| by decades instead of the signed error
    bool rational = false;            // the legend names a rational function, not a polynomial
    // Where a piecewise function hands over from one piece to the next, drawn as thin
    // vertical lines in place of the level, which is each piece's own; empty for one
    // polynomial.
    zil::array<zil::real> boundaries;
};

inline constexpr int plot_width = 800;
inline constexpr int plot_height = 500;

std::string svg_plot(error_plot const &plot);

// Each piece is sampled on its own (f in the piece's variable, as it was solved), on the run's
// workers; the samples are then put together in the order of the range, with a point without
// a value between pieces, where the curves break.
#include "run/piece_plot.h"

#include "engine/expression_function.h"
#include "formats/type_rounding.h"
#include "output/svg_plot.h"
#include "run/pieces.h"
#include "run/printed_figures.h"

#include <algorithm>
#include <vector>

using zil::real;

namespace {

real no_value()
{
    real r;
    r.set_marker(0);
    return r;
}

// (p - f) / |g|; no value where f or the weight is not finite or the weight is zero.
real signed_error(real const &p, real const &f, real const &weight)
{
    if (f.is_marker() || p.is_marker() || !weight) return no_value();
    return (p - f) / weight;
}

struct piece_samples
{
    zil::array<plot_point> computed, printed, reference;
};

// A piece's samples: enough to show the oscillations of its error, fewer for each of many
// pieces, the picture being some 800 pixels wide.
int samples_per_piece(int64_t pieces, int degree)
{
    int64_t const wanted = std::max<int64_t>(8 * (degree + 2), 1600 / pieces);
    return static_cast<int>(std::min<int64_t>(wanted, 400));
}

void sample_piece(run_settings const &settings, printed_piece const &piece, int count,
                  piece_samples *out)
{
    zil::polynomial<real> const &exact = piece.exact;
    zil::String const centre = hex_text(piece.centre);
    expression_function f, g;
    minimax_problem problem;
    f.parse(shifted_text(settings.f_text, centre).c_str());
    problem.f = &f;
    if (settings.weighted) {
        g.parse(shifted_text(settings.g_text, centre).c_str());
        problem.g = &g;
    }
    zil::polynomial<real> printed;
    for (real const &c : piece.coefficients) printed.m_coefficients.push(c);
    printed.reduce_degree();
    real const lo = piece.lo - piece.centre, width = piece.hi - piece.lo;
    auto at = [&](real const &t, bool both) {
        real const y = f.value(t), w = weight_at(problem, t);
        real const x = t + piece.centre;
        out->computed.push({x, signed_error(exact.eval(t), y, w)});
        if (both) out->printed.push({x, signed_error(printed.eval(t), y, w)});
    };
    for (int k = 0; k <= count; k++) at(lo + width * real(k) / real(count), true);
    // The reference points are marked on the computed curve alone.
    for (real const &t : piece.reference) {
        real const y = f.value(t), w = weight_at(problem, t);
        out->reference.push({t + piece.centre, signed_error(exact.eval(t), y, w)});
    }
}

} // namespace

std::string pieces_plot(minimax_engine &engine, run_settings const &settings,
                        printed_pieces const &pieces)
{
    int64_t const n = pieces.pieces.m_count;
    int const count = samples_per_piece(n, pieces.degree);
    std::vector<piece_samples> samples(static_cast<size_t>(n));
    engine.run(static_cast<int>(n), [&](int i) {
        sample_piece(settings, pieces.pieces[i], count, &samples[i]);
    });
    error_plot plot;
    plot.title = zil::String::format("f(x) = %s", settings.f_text.c_str());
    if (settings.weighted) plot.title = plot.title + ", g(x) = " + settings.g_text;
    plot.title = plot.title + zil::String::format(" on [ %s, %s ], %lld pieces of degree %d",
                                                  settings.xmin_text.c_str(),
                                                  settings.xmax_text.c_str(), (long long)n,
                                                  pieces.degree);
    plot.error_label = error_name(pieces.kind);
    plot.xmin = pieces.xmin;
    plot.xmax = pieces.xmax;
    plot.log_scale = settings.plot_log;
    // Each piece has a level of its own, which the picture leaves out; one piece is one
    // polynomial, drawn with its level as a single run draws it.
    plot.level = n == 1 ? pieces.pieces[0].computed : real(0);
    for (int64_t i = 0; i < n; i++) {
        printed_piece const &piece = pieces.pieces[i];
        if (i > 0) {
            plot.computed.push({piece.lo, no_value()});
            plot.printed.push({piece.lo, no_value()});
            plot.boundaries.push(piece.lo);
        }
        for (plot_point const &p : samples[i].computed) plot.computed.push(p);
        for (plot_point const &p : samples[i].printed) plot.printed.push(p);
        for (plot_point const &p : samples[i].reference) plot.reference.push(p);
    }
    return svg_plot(plot);
}

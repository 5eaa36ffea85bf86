// A polynomial p of degree d with p(0) = a and p(h) = b is L + w q: L the line through both
// values, w = t (h - t) and q of degree d - 2, free. Its error f - p is w (F - q) with
// F = (f - L) / w, so the best p is the best q for F under the weight 1 / w: an ordinary
// weighted problem for the engine, on the piece less a sliver at each end, where w vanishes
// and F and its weight grow without bound together. With one end shared, w is t or h - t
// and L the constant. The result is measured on the whole piece, as any run is.
//
// Rounded to the type, the piece takes at_lo exactly at its lower end, x - lo being 0 there;
// at its upper end Horner's rule in the type gives a value a few units from at_hi, and the
// next piece's constant coefficient is then set to that value (joined in order).
//
// Compiled without contraction into fused multiply-adds: value_in_type must round each
// operation as the printed code, compiled the same way, does.
#include "run/piece_joins.h"

#include "engine/expression_function.h"
#include "formats/type_rounding.h"
#include "output/printed_forms.h"
#include "run/certify_hook.h"
#include "run/pieces.h"
#include "run/printed_figures.h"

#include "zil/base/stopwatch.h"

#include <cmath>
#include <vector>

using zil::real;

namespace {

template <class T> T native(real const &v);
template <> float native<float>(real const &v)
{
    return static_cast<float>(static_cast<double>(v));
}
template <> double native<double>(real const &v)
{
    return static_cast<double>(v);
}
template <> long double native<long double>(real const &v)
{
    return static_cast<long double>(v);
}

template <class T> T horner(std::vector<T> const &c, T t)
{
    T r = c.back();
    for (size_t j = c.size() - 1; j-- > 0;) r = c[j] + t * r;
    return r;
}

// c0 + c1 t.
zil::polynomial<real> linear(real const &c0, real const &c1)
{
    zil::polynomial<real> p;
    p.m_coefficients.push(c0);
    p.m_coefficients.push(c1);
    p.reduce_degree();
    return p;
}

// f and g of the piece in its own variable x - lo, on [0, hi - lo]; the problem points to
// them, so it is neither copied nor moved.
struct piece_problem
{
    expression_function f, g;
    minimax_problem problem;

    piece_problem(piece_problem const &) = delete;
    piece_problem &operator=(piece_problem const &) = delete;

    piece_problem(run_settings const &settings, real const &lo, real const &hi,
                  zil::array<real> const &features = {})
    {
        problem.features = features;
        zil::String const at = hex_text(lo);
        problem.f_text = shifted_text(settings.f_text, at);
        f.parse(problem.f_text.c_str());
        problem.f = &f;
        if (settings.weighted) {
            problem.g_text = shifted_text(settings.g_text, at);
            g.parse(problem.g_text.c_str());
            problem.g = &g;
        }
        problem.xmin = real(0);
        problem.xmax = hi - lo;
        problem.digits = settings.type.digits;
        problem.degree = settings.degree;
    }
};

joined_piece failed(zil::String const &message)
{
    joined_piece j;
    j.message = message;
    return j;
}

} // namespace

real value_in_type(zil::array<real> const &coefficients, real const &x, real const &centre,
                   output_type const &type)
{
    auto in = [&](auto zero) {
        using T = decltype(zero);
        std::vector<T> c;
        for (real const &v : coefficients) c.push_back(native<T>(v));
        return real(horner(c, native<T>(x) - native<T>(centre)));
    };
    if (type.precision == float_output.precision) return in(0.0f);
    if (type.precision == double_output.precision) return in(0.0);
    return in(0.0L);
}

joined_piece join_piece(minimax_engine &engine, run_settings const &settings,
                        piece_join const &join, solve_observer *observer,
                        zil::array<real> const &features)
{
    zil::stopwatch clock;
    real const h = join.hi - join.lo;
    zil::String const lo = hex_text(join.lo), width = hex_text(h);
    zil::String const a = hex_text(join.at_lo), b = hex_text(join.at_hi);
    zil::String const f = shifted_text(settings.f_text, lo);
    zil::String const g = settings.weighted ? shifted_text(settings.g_text, lo) : zil::String();

    // L and w as texts, for F and its weight, and as polynomials in t, for p.
    zil::polynomial<real> line, w;
    zil::String line_text, w_text;
    if (join.left && join.right) {
        line = linear(join.at_lo, (join.at_hi - join.at_lo) / h);
        w = linear(real(0), real(1)) * linear(h, real(-1));
        line_text = zil::String::format("(%s + ((%s) - (%s)) * x / %s)", a.c_str(), b.c_str(),
                                        a.c_str(), width.c_str());
        w_text = zil::String::format("(x * (%s - x))", width.c_str());
    } else if (join.left) {
        line = linear(join.at_lo, real(0));
        w = linear(real(0), real(1));
        line_text = zil::String::format("(%s)", a.c_str());
        w_text = "x";
    } else {
        line = linear(join.at_hi, real(0));
        w = linear(h, real(-1));
        line_text = zil::String::format("(%s)", b.c_str());
        w_text = zil::String::format("(%s - x)", width.c_str());
    }
    int const free_degree = settings.degree - w.degree();
    zil::polynomial<real> p = line;
    zil::array<real> reference;
    int iterations = 0;
    if (free_degree >= 0) {
        expression_function big_f, big_g;
        zil::String const f_text =
            zil::String::format("((%s) - %s) / %s", f.c_str(), line_text.c_str(), w_text.c_str());
        zil::String const g_text =
            settings.weighted ? zil::String::format("(%s) / %s", g.c_str(), w_text.c_str())
                              : zil::String::format("1 / %s", w_text.c_str());
        if (!big_f.parse(f_text.c_str()) || !big_g.parse(g_text.c_str()))
            return failed("the function of the joined piece does not parse");
        minimax_problem q;
        q.f = &big_f;
        q.g = &big_g;
        q.f_text = f_text;
        q.g_text = g_text;
        q.degree = free_degree;
        q.digits = settings.type.digits;
        // A sliver of 2^-24 of the piece left out at a shared end, where F and its weight have
        // no value.
        real const sliver = ldexp(h, -24);
        q.xmin = join.left ? sliver : real(0);
        q.xmax = join.right ? h - sliver : h;
        q.features = features;
        minimax_result const r = engine.solve(q, observer);
        if (!r.ok) return failed(r.message);
        p = line + w * r.p;
        // Where q's weighted error alternates, so does p's error: they are the same function.
        reference = r.reference;
        iterations = r.iterations;
    }

    joined_piece out;
    for (int k = 0; k <= settings.degree; k++)
        out.coefficients.push(round_to_type(p[k], settings.type));
    // L + w q is at_lo at 0 exactly, and at_lo is a value of the type.
    if (join.left) out.coefficients[0] = join.at_lo;
    piece_problem const own(settings, join.lo, join.hi, features);
    error_peak const exact = engine.max_weighted_error(p, own.problem);
    if (!exact.ok) return failed(exact.message);
    out.ok = true;
    out.features = features;
    out.computed = exact.value;
    out.exact = p;
    out.reference = reference;
    out.iterations = iterations;
    out.ms = clock.elapsed_ms();
    return out;
}

joined_piece printed_error(minimax_engine &engine, run_settings const &settings,
                           real const &lo, real const &hi, joined_piece const &piece)
{
    zil::stopwatch clock;
    piece_problem const own(settings, lo, hi, piece.features);
    zil::polynomial<real> p;
    for (real const &c : piece.coefficients) p.m_coefficients.push(c);
    p.reduce_degree();
    error_peak const peak = engine.max_weighted_error(p, own.problem);
    if (!peak.ok) return failed(peak.message);
    joined_piece out = piece;
    out.printed = peak.value;
    out.printed_at = peak.x;
    out.peaks = peak.peaks;
    out.ms += clock.elapsed_ms();
    return out;
}

joined_piece certified_join(minimax_engine &engine, run_settings const &settings,
                            real const &lo, real const &hi, joined_piece const &piece)
{
    if (!run_certifier) return failed("--certify needs the proofs, which this build of quorvel lacks");
    zil::stopwatch clock;
    piece_problem const own(settings, lo, hi, piece.features);
    zil::polynomial<real> p;
    for (real const &c : piece.coefficients) p.m_coefficients.push(c);
    // The coefficients are values of the type already: the printed form takes them as they are.
    printed_polynomial const printed = make_bounded(p, print_form::horner, settings.type,
                                                    own.problem.xmin, own.problem.xmax, &p);
    minimax_result solved;
    solved.ok = true;
    solved.p = p;
    solved.peaks = piece.peaks;
    certify_request request;
    request.problem = &own.problem;
    request.result = &solved;
    request.printed = &printed;
    request.type = settings.type;
    request.relative = settings.weighted && same_text(settings.f_text, settings.g_text);
    request.stated = piece.printed;
    request.parallel = [&](int count, std::function<void(int)> const &task) {
        engine.run(count, task);
    };
    certify_answer const proved = run_certifier(request);
    if (!proved.ran) return failed("--certify needs the proofs, which this build of quorvel lacks");
    if (proved.verdict != certify_answer::verdict::agrees) {
        joined_piece missed = failed(zil::String::format(
            "the error as printed %s near x = %s: a feature the samples missed (a pole or a "
            "spike)",
            proved.verdict == certify_answer::verdict::exceeded ? "exceeds the measured maximum"
                                                                : "is not bounded",
            zil::text_of(proved.at, 6).c_str()));
        // A bounded error the solve did not see may still be levelled by one that samples
        // it; an unbounded one cannot.
        missed.missed = proved.verdict == certify_answer::verdict::exceeded;
        missed.features = piece.features;
        missed.features.push(proved.at);
        return missed;
    }
    joined_piece out = piece;
    out.certified = proved.figures;
    out.ms += clock.elapsed_ms();
    return out;
}

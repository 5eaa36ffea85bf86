// The engine on fuzzed problems: the input is "degree:xmin:xmax" on its first line (degree
// taken modulo 6, plus one; "M/N" a rational type, M modulo 6 and N modulo 4, plus one), f on
// the second and an optional weight on the third. Whatever the
// problem, the solve must come back (failures as values, never an exit or a hang: the
// fuzzer's per-input time limit catches those), and a result it calls good must be one: a
// polynomial of at most the degree whose measured largest error is finite, is the one a later
// measurement finds, and is not exceeded anywhere evenly spaced probes look.
#include "engine/exchange.h"
#include "engine/function_limits.h"
#include "engine/expression_function.h"
#include "engine/minimax.h"

#include "zil/math/real_math.h"

#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

// zil's failed assertions raise SIGTRAP before they abort; the fuzzer records an input only
// for the abort, so the trap is ignored.
const bool trap_ignored = [] {
    std::signal(SIGTRAP, SIG_IGN);
    return true;
}();

std::vector<std::string> split(std::string const &text, char separator)
{
    std::vector<std::string> out(1);
    for (char c : text) {
        if (c == separator)
            out.emplace_back();
        else
            out.back() += c;
    }
    return out;
}

bool constant(std::string const &text, zil::real &value)
{
    grammar::expression e;
    if (!e.parse(text.c_str()) || !e.is_constant()) return false;
    value = e.eval(zil::real_zero());
    return !value.is_marker();
}

// The largest |f / g| at a few points: what rounding is relative to.
zil::real size_of(minimax_problem const &problem)
{
    zil::real size;
    for (int i = 0; i <= 16; i++) {
        zil::real x = problem.xmin + (problem.xmax - problem.xmin) * zil::real(i) / zil::real(16);
        zil::real v = problem.f->value(x);
        if (problem.g) v /= problem.g->value(x);
        if (!v.is_marker() && zil::fabs(v) > size) size = zil::fabs(v);
    }
    return size;
}

// The rounding that a weighted error measured at x may carry: a few hundred units of the terms
// it is made of there -- f(x) and each term of p at x -- over the weight at x, and never less
// than `floor`. A weight that dips between the points of size_of (x^48 + 1.7e-75 under a
// linear f, where the fit is exact and every error is rounding) makes this far larger at the
// dip than anything size_of sees, and only there.
zil::real rounding_at(zil::real const &x, minimax_problem const &problem,
                      zil::polynomial<zil::real> const &p, zil::real const &floor)
{
    zil::real terms = zil::fabs(finite_value(*problem.f, x, problem.xmin, problem.xmax));
    zil::real power = zil::real_one();
    for (int i = 0; i <= p.degree(); i++) {
        terms += zil::fabs(p[i]) * power;
        power *= zil::fabs(x);
    }
    if (problem.g) {
        zil::real const w = finite_value(*problem.g, x, problem.xmin, problem.xmax);
        if (w.is_marker() || w.is_zero()) return floor;
        terms /= zil::fabs(w);
    }
    if (terms.is_marker()) return floor;
    return zil::max(floor, zil::ldexp(terms, -380));
}

// A rational type: the result must come back the same way, q's constant coefficient (or its
// leading one, where it has none) exactly 1,
// q without a zero where the probes look, and the measured largest error of p / q the one
// reported, which no probe exceeds.
void check_rational(minimax_engine &engine, minimax_problem const &problem, std::string const &type)
{
    rational_problem r;
    r.f = problem.f;
    r.g = problem.g;
    r.xmin = problem.xmin;
    r.xmax = problem.xmax;
    r.names = names_of(problem);
    int const m = static_cast<int>(std::strtoul(type.c_str(), nullptr, 10) % 6);
    int const n = static_cast<int>(std::strtoul(type.c_str() + type.find('/') + 1, nullptr, 10) % 4) + 1;
    for (int k = 0; k <= m; k++) r.numerator.push(k);
    for (int k = 0; k <= n; k++) r.denominator.push(k);
    rational_result s = engine.solve_rational(r);
    if (!s.ok) {
        if (s.message.count() == 0) __builtin_trap();
        return;
    }
    zil::real const &unit = s.q[0].is_zero() ? s.q[s.q.degree()] : s.q[0];
    if (!(unit == zil::real(1)) || s.p.degree() > m || s.q.degree() > n) __builtin_trap();
    if (s.level.is_marker() || s.max_error.is_marker()) __builtin_trap();
    rational_peak peak = engine.rational_error(s.p, s.q, r);
    if (!peak.ok) __builtin_trap();
    zil::real noise = zil::max(zil::ldexp(size_of(problem), -380), zil::ldexp(zil::real(1), -460));
    zil::real allowed = s.max_error + s.max_error * zil::real("1e-10") + noise;
    // As for polynomials, where the weight dips (x^22 + 1e-153 under an f that is 1, where
    // the fit is exact and the error nothing but rounding over the weight) the two
    // measurements may differ by the rounding there.
    if (peak.value > allowed && peak.value > rounding_at(peak.x, problem, s.p, noise))
        __builtin_trap();
    int const probes = scan_grid_count(m + n);
    bool const negative = s.q.eval(problem.xmin).is_negative();
    for (int i = 0; i <= probes; i++) {
        zil::real x =
            problem.xmin + (problem.xmax - problem.xmin) * zil::real(i) / zil::real(probes);
        zil::real q = s.q.eval(x);
        if (q.is_zero() || q.is_negative() != negative) __builtin_trap();
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static minimax_engine engine;
    std::vector<std::string> lines =
        split(std::string(reinterpret_cast<const char *>(data), size), '\n');
    if (lines.size() < 2 || lines.size() > 3) return 0;
    std::vector<std::string> head = split(lines[0], ':');
    bool const rational = head.size() == 3 && head[0].find('/') != std::string::npos;
    if (head.size() != 3 || head[0].empty() || head[0].size() > (rational ? 5 : 3)) return 0;
    minimax_problem problem;
    problem.degree = static_cast<int>(std::strtoul(head[0].c_str(), nullptr, 10) % 6) + 1;
    if (!constant(head[1], problem.xmin) || !constant(head[2], problem.xmax)) return 0;
    if (!(problem.xmin < problem.xmax)) return 0;
    // Ranges beyond double's are another matter (the printed types); keep to those.
    double lo = static_cast<double>(problem.xmin), hi = static_cast<double>(problem.xmax);
    if (!(lo > -1e30 && hi < 1e30 && hi - lo > 1e-30)) return 0;
    expression_function f, g;
    if (!f.parse(lines[1].c_str())) return 0;
    problem.f = &f;
    problem.f_text = lines[1].c_str();
    if (lines.size() == 3) {
        if (!g.parse(lines[2].c_str())) return 0;
        problem.g = &g;
        problem.g_text = lines[2].c_str();
    }
    if (rational) {
        check_rational(engine, problem, head[0]);
        return 0;
    }
    minimax_result r = engine.solve(problem);
    if (!r.ok) {
        if (r.message.count() == 0) __builtin_trap(); // a failure always says why
        return 0;
    }
    if (r.p.degree() > problem.degree) __builtin_trap();
    if (r.level.is_marker() || r.max_error.is_marker()) __builtin_trap();
    // The measured maximum of the returned polynomial is the one reported, or both are
    // rounding (an exact fit).
    error_peak peak = max_weighted_error(r.p, problem);
    if (!peak.ok) __builtin_trap();
    zil::real allowed = r.max_error + r.max_error * zil::real("1e-10");
    // Rounding: relative to f / g's size, or, where f is nothing but rounding of terms near one
    // (1-x/x, whose x/x is 1 - 2^-512 here and there), at the working precision.
    zil::real noise = zil::max(zil::ldexp(size_of(problem), -380), zil::ldexp(zil::real(1), -460));
    if (peak.value > allowed && peak.value > rounding_at(peak.x, problem, r.p, noise))
        __builtin_trap();
    // An independent look at the engine's own resolution: as many evenly spaced points as its
    // grid has, which share none but the ends with its Chebyshev points, must not find more
    // than the stated error either. (Denser probes see features narrower than that grid, which
    // no sampling of that size can promise to see.)
    // Nor can a probe that lands by chance on a spike far narrower than its own spacing (a
    // power of cos in the millions, 5e-4 wide every pi on a range 7000 wide): an excess counts
    // only where it is still there a quarter of the probes' spacing to one side or the other.
    int const probes = scan_grid_count(problem.degree);
    zil::real const spacing = (problem.xmax - problem.xmin) / zil::real(probes);
    auto excess_at = [&](zil::real const &x) {
        // Where f or g is 0 / 0 or not finite the engine solves with its limit, and so do
        // these probes.
        zil::real v = finite_value(*problem.f, x, problem.xmin, problem.xmax);
        if (v.is_marker()) return false;
        zil::real e = r.p.eval(x) - v;
        if (problem.g) {
            zil::real w = finite_value(*problem.g, x, problem.xmin, problem.xmax);
            if (w.is_marker() || w.is_zero()) return false;
            e /= w;
        }
        if (e.is_marker()) return false;
        return zil::fabs(e) > allowed && zil::fabs(e) > rounding_at(x, problem, r.p, noise);
    };
    for (int i = 1; i < probes; i++) {
        zil::real x =
            problem.xmin + (problem.xmax - problem.xmin) * zil::real(i) / zil::real(probes);
        if (!excess_at(x)) continue;
        zil::real quarter = zil::ldexp(spacing, -2);
        if (excess_at(x - quarter) || excess_at(x + quarter)) __builtin_trap();
    }
    return 0;
}

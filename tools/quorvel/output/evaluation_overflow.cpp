// The search for an overflow in the evaluation of a printed form: its steps walked once over
// a point in real and once over a piece of the range in intervals of real.
#include "output/evaluation_overflow.h"

#include "formats/type_rounding.h"

#include "zil/math/real_math.h"

using zil::real;

namespace {

// An interval of real: exact enough here, where what is decided is a value's size against a
// type's largest number, far above real's rounding.
struct span
{
    real lo, hi;
};

span operator+(span const &a, span const &b)
{
    return {a.lo + b.lo, a.hi + b.hi};
}
span operator-(span const &a, span const &b)
{
    return {a.lo - b.hi, a.hi - b.lo};
}
span operator*(span const &a, span const &b)
{
    real const p0 = a.lo * b.lo, p1 = a.lo * b.hi, p2 = a.hi * b.lo, p3 = a.hi * b.hi;
    return {zil::min(zil::min(p0, p1), zil::min(p2, p3)),
            zil::max(zil::max(p0, p1), zil::max(p2, p3))};
}
span constant(real const &c, span const &)
{
    return {c, c};
}
real constant(real const &c, real const &)
{
    return c;
}
real size(real const &v)
{
    return zil::fabs(v);
}
real size(span const &s)
{
    return zil::max(zil::fabs(s.lo), zil::fabs(s.hi));
}

// What a step is: one that adds (or first multiplies towards) the coefficient of index k of
// the form's basis, the square z = x * x (Estrin's power x^k), or the factor (x - r) of root k.
enum class step_kind { coefficient, square, factor };
struct step_id
{
    step_kind kind;
    int k;
};

// Runs the form's steps at x (a point or an interval) in the order its code runs them, handing
// each step's value to see(step, value); see returns false to stop.
template <class T, class See> void walk(printed_polynomial const &p, T const &x, See const &see)
{
    int const n = p.degree();
    if (n < 0) return;
    auto c = [&](int k) { return constant(p.coefficients[k].value, x); };
    T const m = constant(p.centre.value, x), s = constant(p.scale.value, x);
    T acc;
    if (p.form == print_form::estrin) {
        // As form_statements prints it: the pairs c_i + c_(i+1) x, then at each level the power
        // x^stride and the sums a_i + a_(i+stride) x^stride, a_i named after its lowest power.
        zil::array<T> a;
        for (int i = 0; i <= n; i += 2) {
            T pair = c(i);
            if (i + 1 <= n) {
                T const product = c(i + 1) * x;
                pair = pair + product;
                if (!see({step_kind::coefficient, i + 1}, product) ||
                    !see({step_kind::coefficient, i}, pair))
                    return;
            }
            a.push(pair);
        }
        T power = x;
        for (int stride = 2; stride <= n; stride *= 2) {
            power = power * power;
            if (!see({step_kind::square, stride}, power)) return;
            for (int i = 0; i + stride <= n; i += 2 * stride) {
                T const product = a[(i + stride) / 2] * power;
                a[i / 2] = a[i / 2] + product;
                if (!see({step_kind::coefficient, i + stride}, product) ||
                    !see({step_kind::coefficient, i}, a[i / 2]))
                    return;
            }
        }
        acc = a[0];
    } else if (p.form == print_form::chebyshev) {
        T const t = (x - m) * s;
        acc = c(n);
        if (n > 0) {
            T b1 = c(n), b2 = constant(real(), x);
            for (int k = n - 1; k >= 1; k--) {
                T const product = constant(real(2), x) * t * b1;
                T const sum = c(k) + product;
                T const b0 = sum - b2;
                if (!see({step_kind::coefficient, k}, product) ||
                    !see({step_kind::coefficient, k}, sum) || !see({step_kind::coefficient, k}, b0))
                    return;
                b2 = b1;
                b1 = b0;
            }
            T const product = t * b1, sum = c(0) + product;
            acc = sum - b2;
            if (!see({step_kind::coefficient, 0}, product) ||
                !see({step_kind::coefficient, 0}, sum) || !see({step_kind::coefficient, 0}, acc))
                return;
        }
    } else {
        bool const terms = p.form == print_form::terms;
        if (terms && !p.powers.m_count) return;
        int const lowest = terms ? p.powers[0] : 0, stride = terms && p.in_z ? 2 : 1;
        int const top = terms ? (p.powers.last() - lowest) / stride : n;
        T v = p.form == print_form::shifted ? x - m : x;
        if (stride == 2) {
            v = x * x;
            if (!see({step_kind::square, 0}, v)) return;
        }
        auto q = [&](int j) {
            int const power = lowest + stride * j;
            return power <= n ? c(power) : constant(real(), x);
        };
        acc = q(top);
        for (int j = top - 1; j >= 0; j--) {
            T const product = acc * v;
            acc = product + q(j);
            int const power = lowest + stride * j;
            if (!see({step_kind::coefficient, power}, product) ||
                !see({step_kind::coefficient, power}, acc))
                return;
        }
        if (lowest > 0) {
            T prefix = x;
            for (int i = 1; i < lowest; i++) prefix = prefix * x;
            acc = prefix * acc;
            if (!see({step_kind::coefficient, lowest}, acc)) return;
        }
    }
    for (int64_t i = 0; i < p.roots.m_count; i++)
        for (int k = 0; k < p.root_orders[i]; k++) {
            acc = acc * (x - constant(p.roots[i].value, x));
            if (!see({step_kind::factor, static_cast<int>(i)}, acc)) return;
        }
}

// Half a unit in the last place above the type's largest finite number: a value this large
// rounds to infinity.
real overflow_threshold(output_type const &type)
{
    real const top = zil::ldexp(zil::real_one(), type.max_exponent + 1);
    return top - zil::ldexp(zil::real_one(), type.max_exponent - type.precision);
}

zil::String step_text(printed_polynomial const &p, step_id const &id)
{
    if (id.kind == step_kind::square)
        return p.form == print_form::estrin ? zil::String::format("the power x^%d", id.k)
                                            : zil::String("the square z = x * x");
    if (id.kind == step_kind::factor)
        return zil::String::format("the factor (x - %s)",
                                   literal_text(p.roots[id.k].value, p.type).c_str());
    if (p.form == print_form::chebyshev)
        return zil::String::format("the step of the Chebyshev coefficient of T_%d", id.k);
    if (p.form == print_form::shifted)
        return zil::String::format("the step of the coefficient of (x - m)^%d", id.k);
    return zil::String::format("the step of the coefficient of x^%d", id.k);
}

// Pieces of the range looked at before the search gives up undecided.
constexpr int piece_budget = 4096;

} // namespace

evaluation_overflow find_evaluation_overflow(printed_polynomial const &p, real const &xmin,
                                             real const &xmax)
{
    evaluation_overflow out;
    real const limit = overflow_threshold(p.type);
    auto at_point = [&](real const &x) {
        walk(p, x, [&](step_id const &id, real const &v) {
            if (size(v) < limit) return true;
            out.found = true;
            out.step = step_text(p, id);
            out.x = x;
            out.value = v;
            return false;
        });
        return out.found;
    };
    if (at_point(xmin) || at_point(xmax)) return out;
    zil::array<span> pieces;
    pieces.push({xmin, xmax});
    for (int64_t next = 0; next < pieces.m_count && next < piece_budget; next++) {
        span const piece = pieces[next];
        real const middle = (piece.lo + piece.hi) / 2;
        if (at_point(middle)) return out;
        bool reaches = false;
        walk(p, piece, [&](step_id const &, span const &v) {
            reaches = !(size(v) < limit);
            return !reaches;
        });
        if (!reaches || !(piece.lo < middle && middle < piece.hi)) continue;
        pieces.push({piece.lo, middle});
        pieces.push({middle, piece.hi});
    }
    return out;
}

zil::String overflow_message(evaluation_overflow const &o, output_type const &type)
{
    real const largest = zil::ldexp(zil::real_one(), type.max_exponent + 1) -
                         zil::ldexp(zil::real_one(), type.max_exponent + 1 - type.precision);
    return zil::String::format(
        "evaluating the printed function in %s overflows: at x = %s %s reaches %s, beyond the "
        "largest %s, %s",
        type.name, zil::text_of(o.x, 5).c_str(), o.step.c_str(), zil::text_of(o.value, 5).c_str(),
        type.name, zil::text_of(largest, 5).c_str());
}

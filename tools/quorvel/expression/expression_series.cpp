// Taylor coefficients of an expression's postfix program at a point: the same program run on
// truncated power series in h = x - a instead of on numbers, each operation by the recurrence
// of its derivative (a product's Cauchy sum, exp' = exp u', log' = u' / u, ...). Every
// coefficient is then as exact as a value of the program, with none of the cancellation of a
// difference quotient. Used once per zero of a weight, never on the hot path, so the series
// live in arrays on the heap.
#include "expression/expression.h"
#include "expression/expression_functions.h"

#include "zil/math/real_constants.h"
#include "zil/math/real_math.h"

#include <string_view>
#include <vector>

namespace grammar {
namespace {

using zil::real;
using series = zil::array<real>;

// One run of the program on series of a fixed length; `smooth` falls to false at the first
// step with no series of that length (a root or an absolute value at 0, a kink of min, a
// value that is not finite).
class series_run
{
  public:
    explicit series_run(int count) : m_n(count) {}

    bool smooth = true;

    series constant(real const &c) const
    {
        series s = zeros(m_n);
        s[0] = c;
        return s;
    }

    series add(series const &a, series const &b, int sign) const
    {
        series c = zeros(length(a, b));
        for (int64_t k = 0; k < c.m_count; k++) c[k] = sign > 0 ? a[k] + b[k] : a[k] - b[k];
        return c;
    }

    series mul(series const &a, series const &b) const
    {
        // Each sum starts from its first product, not from +0, so that the value keeps the sign
        // of a zero as the evaluation makes it (-x * 2 at 0 is -0, which atan2 tells from +0).
        series c = zeros(length(a, b));
        for (int64_t k = 0; k < c.m_count; k++) {
            c[k] = a[0] * b[k];
            for (int64_t j = 1; j <= k; j++) c[k] += a[j] * b[k - j];
        }
        return c;
    }

    series div(series const &a, series const &b)
    {
        series c = zeros(length(a, b));
        if (b[0].is_zero()) return fail(c);
        for (int64_t k = 0; k < c.m_count; k++) {
            real s = a[k];
            for (int64_t j = 1; j <= k; j++) s -= b[j] * c[k - j];
            c[k] = s / b[0];
        }
        return c;
    }

    // value + the integral of psi u', where psi is the derivative of the function at u: the
    // series of the inverse functions and of erf from their algebraic derivatives.
    series integrated(real const &value, series const &u, series const &psi) const
    {
        series c = zeros(length(u));
        c[0] = value;
        for (int64_t k = 1; k < c.m_count; k++) {
            real s;
            for (int64_t j = 1; j <= k; j++) s += real(double(j)) * u[j] * psi[k - j];
            c[k] = s / real(double(k));
        }
        return c;
    }

    // exp u with the value e0 at u[0]; sine and cosine (or their hyperbolic twins, sign +1)
    // together.
    series exp(series const &u, real const &e0) const
    {
        series e = zeros(length(u));
        e[0] = e0;
        for (int64_t k = 1; k < e.m_count; k++) {
            real s;
            for (int64_t j = 1; j <= k; j++) s += real(double(j)) * u[j] * e[k - j];
            e[k] = s / real(double(k));
        }
        return e;
    }
    void sin_cos(series const &u, real const &s0, real const &c0, int sign, series &s,
                 series &c) const
    {
        s = zeros(length(u));
        c = zeros(length(u));
        s[0] = s0;
        c[0] = c0;
        for (int64_t k = 1; k < s.m_count; k++) {
            real ds, dc;
            for (int64_t j = 1; j <= k; j++) {
                real ju = real(double(j)) * u[j];
                ds += ju * c[k - j];
                dc += ju * s[k - j];
            }
            s[k] = ds / real(double(k));
            c[k] = sign > 0 ? dc / real(double(k)) : -dc / real(double(k));
        }
    }

    // u^r for a constant r with u[0] not zero and y0 its value: from u y' = r u' y.
    series power(series const &u, real const &r, real const &y0)
    {
        series y = zeros(length(u));
        y[0] = y0;
        if (u[0].is_zero()) return length(u) > 1 ? fail(y) : y;
        for (int64_t k = 1; k < y.m_count; k++) {
            real s;
            for (int64_t j = 1; j <= k; j++)
                s += ((r + 1) * real(double(j)) - real(double(k))) * u[j] * y[k - j];
            y[k] = s / (real(double(k)) * u[0]);
        }
        return y;
    }

    series integer_power(series const &u, int64_t e) const
    {
        series result = constant(real(1));
        result.resize(length(u));
        series base = u;
        for (int64_t m = e < 0 ? -e : e; m > 0; m >>= 1) {
            if (m & 1) result = mul(result, base);
            if (m > 1) base = mul(base, base);
        }
        return result;
    }

    // The same series one term shorter: the argument of psi in integrated().
    static series shorter(series const &u)
    {
        series s = u;
        if (s.m_count > 1) s.resize(s.m_count - 1);
        return s;
    }

    series fail(series const &s)
    {
        smooth = false;
        return s;
    }

    series call1(std::string_view name, real (*f)(real const &), series const &u);
    series call2(std::string_view name, real (*f)(real const &, real const &), series const &a,
                 series const &b);

  private:
    int m_n;

    static series zeros(int64_t n)
    {
        series s;
        s.resize(n);
        for (real &v : s) v = real();
        return s;
    }
    static int64_t length(series const &s) { return s.m_count; }
    // Operands of different lengths (a constant beside a shortened argument) give the shorter.
    static int64_t length(series const &a, series const &b)
    {
        return a.m_count < b.m_count ? a.m_count : b.m_count;
    }
};

series series_run::call1(std::string_view name, real (*f)(real const &), series const &u)
{
    real const v = f(u[0]);
    int64_t const n = length(u);
    if (v.is_marker()) return fail(u);
    if (n == 1) return constant(v);
    series const h = shorter(u);
    if (name == "abs") {
        if (u[0].is_zero()) return fail(u);
        return u[0].is_negative() ? add(constant(real()), u, -1) : u;
    }
    if (name == "sqrt") return power(u, real(0.5), v);
    if (name == "cbrt") return power(u, real(1) / real(3), v);
    if (name == "exp") return exp(u, v);
    if (name == "exp2") {
        series s = u;
        for (real &c : s) c *= zil::real_ln2();
        return exp(s, v);
    }
    if (name == "expm1") {
        series e = exp(u, zil::exp(u[0]));
        e[0] = v;
        return e;
    }
    if (name == "sin" || name == "cos" || name == "sinh" || name == "cosh") {
        bool hyperbolic = name == "sinh" || name == "cosh";
        series s, c;
        real s0 = hyperbolic ? zil::sinh(u[0]) : zil::sin(u[0]);
        real c0 = hyperbolic ? zil::cosh(u[0]) : zil::cos(u[0]);
        sin_cos(u, s0, c0, hyperbolic ? 1 : -1, s, c);
        series &out = name == "sin" || name == "sinh" ? s : c;
        out[0] = v;
        return out;
    }
    if (name == "tan" || name == "tanh") {
        bool hyperbolic = name == "tanh";
        series s, c;
        sin_cos(u, hyperbolic ? zil::sinh(u[0]) : zil::sin(u[0]),
                hyperbolic ? zil::cosh(u[0]) : zil::cos(u[0]), hyperbolic ? 1 : -1, s, c);
        series t = div(s, c);
        t[0] = v;
        return t;
    }
    // The rest by the integral of their derivatives, algebraic in u.
    series psi;
    if (name == "log" || name == "log2" || name == "log10") {
        psi = div(constant(real(1)), h);
        real scale =
            name == "log" ? real(1) : (name == "log2" ? zil::real_log2e() : zil::real_log10e());
        for (real &c : psi) c *= scale;
    } else if (name == "log1p") {
        psi = div(constant(real(1)), add(constant(real(1)), h, 1));
    } else if (name == "asin" || name == "acos") {
        series r = power(add(constant(real(1)), mul(h, h), -1), real(-0.5),
                         real(1) / zil::sqrt(real(1) - h[0] * h[0]));
        if (name == "acos")
            for (real &c : r) c = -c;
        psi = r;
    } else if (name == "atan") {
        psi = div(constant(real(1)), add(constant(real(1)), mul(h, h), 1));
    } else if (name == "erf" || name == "erfc") {
        series m = mul(h, h);
        for (real &c : m) c = -c;
        psi = exp(m, zil::exp(m[0]));
        real scale = name == "erf" ? zil::real_2_sqrtpi() : -zil::real_2_sqrtpi();
        for (real &c : psi) c *= scale;
    } else {
        return fail(u);
    }
    psi.resize(n - 1);
    return integrated(v, u, psi);
}

series series_run::call2(std::string_view name, real (*f)(real const &, real const &),
                         series const &a, series const &b)
{
    real const v = f(a[0], b[0]);
    int64_t const n = length(a);
    if (v.is_marker()) return fail(a);
    if (n == 1) return constant(v);
    if (name == "min" || name == "max") {
        bool first = name == "min" ? a[0] < b[0] : a[0] > b[0];
        if (a[0] == b[0]) {
            for (int64_t k = 1; k < n; k++)
                if (!(a[k] == b[k])) return fail(a);
        }
        return first || a[0] == b[0] ? a : b;
    }
    if (name == "atan2") {
        // d atan2(a, b) = (b a' - a b') / (a^2 + b^2).
        series da, db;
        da.resize(n - 1);
        db.resize(n - 1);
        for (int64_t k = 0; k + 1 < n; k++) {
            da[k] = real(double(k + 1)) * a[k + 1];
            db[k] = real(double(k + 1)) * b[k + 1];
        }
        series ha = shorter(a), hb = shorter(b);
        series d = div(add(mul(hb, da), mul(ha, db), -1), add(mul(ha, ha), mul(hb, hb), 1));
        series out = zeros(n);
        out[0] = v;
        for (int64_t k = 1; k < n; k++) out[k] = d[k - 1] / real(double(k));
        return out;
    }
    if (name != "pow") return fail(a);
    bool constant_exponent = true;
    for (int64_t k = 1; k < n; k++) constant_exponent = constant_exponent && b[k].is_zero();
    if (constant_exponent) {
        real const e = b[0];
        if (zil::round(e) == e && zil::fabs(e) <= real(1024)) {
            series p = integer_power(a, static_cast<int64_t>(static_cast<double>(e)));
            if (e.is_negative()) p = div(constant(real(1)), p);
            p[0] = v;
            return p;
        }
        return power(a, e, v);
    }
    // a^b = exp(b log a), with a positive.
    if (!(a[0] > real())) return fail(a);
    series l = call1("log", zil::log, a);
    series e = exp(mul(b, l), v);
    return e;
}

} // namespace

int expression::taylor(real const &x, int count, real *out) const
{
    // A length that fails may leave a shorter one that does not: sqrt at 0 has its value only.
    for (int n = count; n >= 1; n--) {
        series_run run(n);
        std::vector<series> stack;
        for (operation const &o : m_ops) {
            switch (o.m_op) {
            case op::x: {
                series s = run.constant(x);
                if (n > 1) s[1] = real(1);
                stack.push_back(s);
                break;
            }
            case op::constant:
                stack.push_back(run.constant(m_constants[o.m_arg]));
                break;
            case op::minus:
                // Each coefficient negated, as the evaluation negates the value: -0 stays -0
                // (atan2(x, -x) at 0 is pi), which 0 - c would make +0.
                for (real &c : stack.back()) c = -c;
                break;
            case op::call1: {
                function const &f = functions[o.m_arg];
                stack.back() = run.call1(f.m_name, f.m_unary, stack.back());
                break;
            }
            default: {
                series b = stack.back();
                stack.pop_back();
                series &a = stack.back();
                if (o.m_op == op::add)
                    a = run.add(a, b, 1);
                else if (o.m_op == op::sub)
                    a = run.add(a, b, -1);
                else if (o.m_op == op::mul)
                    a = run.mul(a, b);
                else if (o.m_op == op::div)
                    a = run.div(a, b);
                else {
                    function const &f = functions[o.m_arg];
                    a = run.call2(f.m_name, f.m_binary, a, b);
                }
            }
            }
            if (!run.smooth) break;
            for (real const &c : stack.back())
                if (c.is_marker()) run.smooth = false;
            if (!run.smooth) break;
        }
        if (!run.smooth) continue;
        for (int j = 0; j < n; j++) out[j] = stack.back()[j];
        return n;
    }
    return 0;
}

} // namespace grammar

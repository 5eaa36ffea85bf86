// One series step per operation of the program. A function's series comes from Arb: where Arb
// has it directly (exp, log, sin, atan, erf, ...) that is used; the others are composed of
// such series (tanh from sinh and cosh, log2 as a quotient by log 2), and where a composition
// would lose the constant term to cancellation (expm1 near 0, atan2 across the branches) the
// constant term alone is taken from Arb's ball function of the same name. The special
// functions that Arb has no series of (the Bessel functions, li2 near 0) take their Taylor
// coefficients from exact derivative identities over Arb's values at the point, composed with
// the argument's series; those of them with limits in the language (Ai's argument, the Bessel
// orders and arguments) fail beyond the same limits, so a ball never holds a value the
// language does not have.
#include "proof/ball_program.h"

#include "expression/expression_functions.h"
#include "special/special_functions.h"

#include "zil/math/real_constants.h"

#include <arb_hypgeom.h>

#include <string_view>

namespace proof {
namespace {

using zil::real;
using op = grammar::expression::op;

enum kind {
    k_abs,
    k_sqrt,
    k_cbrt,
    k_exp,
    k_exp2,
    k_log,
    k_log2,
    k_log10,
    k_sin,
    k_cos,
    k_tan,
    k_asin,
    k_acos,
    k_atan,
    k_sinh,
    k_cosh,
    k_tanh,
    k_atan2,
    k_pow,
    k_min,
    k_max,
    k_expm1,
    k_log1p,
    k_erf,
    k_erfc,
    k_gamma,
    k_lgamma,
    k_digamma,
    k_j0,
    k_j1,
    k_y0,
    k_y1,
    k_jn,
    k_yn,
    k_asinh,
    k_acosh,
    k_atanh,
    k_sinpi,
    k_cospi,
    k_tanpi,
    k_zeta,
    k_ei,
    k_li2,
    k_ai,
};

struct named_kind
{
    std::string_view m_name;
    kind m_kind;
};

constexpr named_kind kinds[] = {
    {"abs", k_abs},     {"sqrt", k_sqrt},   {"cbrt", k_cbrt},     {"exp", k_exp},
    {"exp2", k_exp2},   {"log", k_log},     {"log2", k_log2},     {"log10", k_log10},
    {"sin", k_sin},     {"cos", k_cos},     {"tan", k_tan},       {"asin", k_asin},
    {"acos", k_acos},   {"atan", k_atan},   {"sinh", k_sinh},     {"cosh", k_cosh},
    {"tanh", k_tanh},   {"atan2", k_atan2}, {"pow", k_pow},       {"min", k_min},
    {"max", k_max},     {"expm1", k_expm1}, {"log1p", k_log1p},   {"erf", k_erf},
    {"erfc", k_erfc},   {"gamma", k_gamma}, {"lgamma", k_lgamma}, {"digamma", k_digamma},
    {"j0", k_j0},       {"j1", k_j1},       {"y0", k_y0},         {"y1", k_y1},
    {"jn", k_jn},       {"yn", k_yn},       {"asinh", k_asinh},   {"acosh", k_acosh},
    {"atanh", k_atanh}, {"sinpi", k_sinpi}, {"cospi", k_cospi},   {"tanpi", k_tanpi},
    {"zeta", k_zeta},   {"ei", k_ei},       {"li2", k_li2},       {"ai", k_ai},
};

int kind_of(std::string_view name)
{
    for (named_kind const &k : kinds)
        if (k.m_name == name) return k.m_kind;
    return -1;
}

// A binary fraction of at most this many significant bits is taken as the exact value of its
// text: a decimal that is no such fraction lies further than 2^-513 relative from every one of
// them unless its text runs to well over a hundred digits.
constexpr slong exact_constant_bits = 64;

void constant_ball(arb_ptr out, real const &c)
{
    if (c == zil::real_pi()) return arb_const_pi(out, 600);
    if (c == zil::real_2pi()) {
        arb_const_pi(out, 600);
        return arb_mul_2exp_si(out, out, 1);
    }
    if (c == zil::real_e()) return arb_const_e(out, 600);
    to_ball(out, c);
    if (arf_bits(arb_midref(out)) > exact_constant_bits)
        arb_add_error_2exp_si(out, arf_abs_bound_lt_2exp_si(arb_midref(out)) - 500);
}

bool constant_term_is_exact_integer(series const &s, fmpz_t value)
{
    for (slong k = 1; k < s.length(); k++)
        if (!arb_is_zero(s.at(k))) return false;
    arb_srcptr c = s.at(0);
    if (!arb_is_exact(c) || !arf_is_int(arb_midref(c))) return false;
    arf_get_fmpz(value, arb_midref(c), ARF_RND_DOWN);
    return true;
}

// The constant term of `out` replaced by `value`: the higher terms of a series do not depend on
// the constant it was shifted by.
void set_constant(series &out, arb_srcptr value)
{
    arb_poly_set_coeff_arb(out, 0, value);
}

bool sign_of_constant(series const &a, int &sign)
{
    if (arb_is_positive(a.at(0))) return sign = 1, true;
    if (arb_is_negative(a.at(0))) return sign = -1, true;
    return false;
}

// An integer power of an integer stays exact up to this many bits, so that an exponent such
// as 23^411 keeps its parity for the power it is the exponent of.
constexpr slong exact_power_bits = 1 << 16;

// a^k for exact integers a and k >= 0, when the result fits exact_power_bits.
bool exact_integer_power(series &out, series const &a, fmpz_t const k)
{
    fmpz_t base, result;
    fmpz_init(base);
    fmpz_init(result);
    bool const fits = constant_term_is_exact_integer(a, base) && fmpz_sgn(k) >= 0 &&
                      fmpz_fits_si(k) &&
                      (fmpz_is_zero(base) || fmpz_is_pm1(base) ||
                       slong(fmpz_bits(base)) * fmpz_get_si(k) <= exact_power_bits);
    if (fits) {
        fmpz_pow_ui(result, base, fmpz_get_ui(k));
        ball value;
        arb_set_fmpz(value, result);
        arb_poly_set_arb(out, value);
    }
    fmpz_clear(base);
    fmpz_clear(result);
    return fits;
}

// a^k by squarings along the bits of k > 0, for a base that may change sign over its ball
// (the exponential of a logarithm needs one sign) and an exponent too large for Arb's
// word-sized binary powering.
void power_by_squaring(series &out, series const &a, fmpz_t const k, slong n, slong prec)
{
    series square, result;
    arb_poly_set(square, a);
    arb_poly_one(result);
    for (flint_bitcnt_t bit = 0, bits = fmpz_bits(k); bit < bits; bit++) {
        if (fmpz_tstbit(k, bit)) arb_poly_mullow(result, result, square, n, prec);
        if (bit + 1 < bits) arb_poly_mullow(square, square, square, n, prec);
    }
    arb_poly_swap(out, result);
}

bool power(series &out, series const &a, series const &b, slong n, slong prec)
{
    fmpz_t k;
    fmpz_init(k);
    struct clear_k
    {
        fmpz *v;
        ~clear_k() { fmpz_clear(v); }
    } const clear{k};
    bool const integer = constant_term_is_exact_integer(b, k);
    if (integer && fmpz_is_zero(k)) {
        arb_poly_one(out);
        return true;
    }
    if (integer && exact_integer_power(out, a, k)) return true;
    int sign;
    bool const definite = sign_of_constant(a, sign);
    series base;
    if (definite) {
        // A base of one sign: |a|^b by Arb's series power, whose recurrence for a constant
        // exponent stays tight for large ones, where repeated squaring of a series overstates
        // its higher terms; the sign of a negative base from the parity of an integer b.
        if (sign < 0 && !integer) return false;
        arb_poly_set(base, a);
        if (sign < 0) arb_poly_neg(base, base);
        if (integer) {
            ball e;
            arb_set_fmpz(e, k);
            arb_poly_pow_arb_series(out, base, e, n, prec);
        } else
            arb_poly_pow_series(out, base, b, n, prec);
        if (sign < 0 && fmpz_is_odd(k)) arb_poly_neg(out, out);
        return true;
    }
    // A base whose ball holds 0: only a power by a positive integer is finite over it.
    if (!integer || fmpz_sgn(k) <= 0) return false;
    if (fmpz_bits(k) <= FLINT_BITS - 1)
        arb_poly_pow_ui_trunc_binexp(out, a, fmpz_get_ui(k), n, prec);
    else
        power_by_squaring(out, a, k, n, prec);
    return true;
}

bool choose(series &out, series const &a, series const &b, bool smaller, slong n, slong prec)
{
    if (arb_lt(a.at(0), b.at(0)))
        arb_poly_set(out, smaller ? a : b);
    else if (arb_gt(a.at(0), b.at(0)))
        arb_poly_set(out, smaller ? b : a);
    else if (n == 1) {
        ball v;
        if (smaller)
            arb_min(v, a.at(0), b.at(0), prec);
        else
            arb_max(v, a.at(0), b.at(0), prec);
        arb_poly_set_arb(out, v);
    } else
        return false;
    return true;
}

bool atan2_series(series &out, series const &y, series const &x, slong n, slong prec)
{
    ball angle;
    arb_atan2(angle, y.at(0), x.at(0), prec);
    series q;
    if (!arb_contains_zero(x.at(0))) {
        arb_poly_div_series(q, y, x, n, prec);
        arb_poly_atan_series(out, q, n, prec);
    } else if (!arb_contains_zero(y.at(0))) {
        arb_poly_div_series(q, x, y, n, prec);
        arb_poly_atan_series(out, q, n, prec);
        arb_poly_neg(out, out);
    } else
        return false;
    set_constant(out, angle);
    return true;
}

bool cube_root(series &out, series const &a, slong n, slong prec)
{
    int sign;
    if (!sign_of_constant(a, sign)) {
        if (n != 1 || !arb_is_zero(a.at(0))) return false;
        arb_poly_zero(out);
        return true;
    }
    series base;
    arb_poly_set(base, a);
    if (sign < 0) arb_poly_neg(base, base);
    ball third;
    arb_set_ui(third, 1);
    arb_div_ui(third, third, 3, prec);
    arb_poly_pow_arb_series(out, base, third, n, prec);
    if (sign < 0) arb_poly_neg(out, out);
    return true;
}

bool absolute(series &out, series const &a, slong n, slong prec)
{
    int sign;
    if (sign_of_constant(a, sign)) {
        if (sign < 0)
            arb_poly_neg(out, a);
        else
            arb_poly_set(out, a);
        return true;
    }
    if (n != 1 && !(arb_is_zero(a.at(0)) && a.length() <= 1)) return false;
    ball v;
    arb_abs(v, a.at(0));
    arb_poly_set_arb(out, v);
    (void)prec;
    return true;
}

void scaled_log(series &out, series const &a, ulong base, slong n, slong prec)
{
    arb_poly_log_series(out, a, n, prec);
    ball l;
    arb_log_ui(l, base, prec);
    arb_poly_scalar_div(out, out, l, prec);
}

// f(a) from the Taylor series `outer` of f at a's constant term, in powers of a minus it.
void compose_at_constant(series &out, series const &outer, series const &a, slong n, slong prec)
{
    series inner;
    arb_poly_set(inner, a);
    arb_poly_set_coeff_si(inner, 0, 0);
    arb_poly_compose_series(out, outer, inner, n, prec);
}

// f(a) as the integral of f'(a) a', where `derivative` is the series of f'(a) and `value` is
// f at a's constant term: for the functions whose derivative is elementary.
void integrate(series &out, series const &derivative, series const &a, arb_srcptr value, slong n,
               slong prec)
{
    arb_poly_zero(out);
    if (n > 1) {
        series da, product;
        arb_poly_derivative(da, a, prec);
        arb_poly_mullow(product, derivative, da, n - 1, prec);
        arb_poly_integral(out, product, prec);
    }
    set_constant(out, value);
}

// Whether every point of the ball has |x| < 2^e; whether it has none with 0 < |x| < 2^e.
bool below_2exp(arb_srcptr x, slong e)
{
    arf_value bound;
    arb_get_abs_ubound_arf(bound, x, 64);
    return arf_cmpabs_2exp_si(bound, e) < 0;
}

bool clear_of_tiny(arb_srcptr x, slong e)
{
    if (arb_is_zero(x)) return true;
    arf_value bound;
    arb_get_abs_lbound_arf(bound, x, 64);
    return arf_cmpabs_2exp_si(bound, e) >= 0;
}

// J_m(x) or Y_m(x) for any integer m, by J_-m = (-1)^m J_m and Y_-m = (-1)^m Y_m.
void bessel_of_order(arb_ptr out, slong m, arb_srcptr x, bool second_kind, slong prec)
{
    ball order;
    arb_set_si(order, m < 0 ? -m : m);
    if (second_kind)
        arb_hypgeom_bessel_y(out, order, x, prec);
    else
        arb_hypgeom_bessel_j(out, order, x, prec);
    if (m < 0 && m % 2) arb_neg(out, out);
}

// J_n(a) or Y_n(a). The Taylor coefficients at x = a's constant term come from the exact
// identity J_n^(k)(x) = 2^-k sum_j (-1)^j C(k, j) J_(n-k+2j)(x) (the same for Y), over the
// values of the orders n - k .. n + k at x; the alternating sum costs about k bits, which the
// working precision adds. The argument range is the language's own: beyond it (and for y at
// x <= 0) there is no value to enclose.
bool bessel(series &out, series const &a, slong order, bool second_kind, bool of_order, slong n,
            slong prec)
{
    arb_srcptr x = a.at(0);
    if (order < -special::max_bessel_order || order > special::max_bessel_order) return false;
    if (!below_2exp(x, special::max_bessel_exponent - 1)) return false;
    if (of_order && !clear_of_tiny(x, 2 - special::max_bessel_exponent)) return false;
    if (second_kind && !arb_is_positive(x)) return false;
    slong const last = n - 1;
    // Arb sums the power series up to |x| of about a hundred, where terms near e^|x| cancel:
    // the precision gains their bits too.
    arf_value magnitude;
    arb_get_abs_ubound_arf(magnitude, x, 64);
    double const size = arf_get_d(magnitude, ARF_RND_UP);
    slong const cancelled = size < double(2 * prec) ? slong(1.5 * size) : 3 * prec;
    slong const wp = prec + 2 * n + 16 + cancelled;
    arb_ptr values = _arb_vec_init(2 * last + 1); // orders order - last .. order + last
    for (slong i = 0; i <= 2 * last; i++)
        bessel_of_order(values + i, order - last + i, x, second_kind, wp);
    series outer;
    arb_poly_fit_length(outer, n);
    ball sum, term;
    fmpz_t binomial;
    fmpz_init(binomial);
    for (slong k = 0; k <= last; k++) {
        arb_zero(sum);
        for (slong j = 0; j <= k; j++) {
            fmpz_bin_uiui(binomial, ulong(k), ulong(j));
            arb_mul_fmpz(term, values + (last - k + 2 * j), binomial, wp);
            if (j % 2)
                arb_sub(sum, sum, term, wp);
            else
                arb_add(sum, sum, term, wp);
        }
        arb_mul_2exp_si(sum, sum, -k);
        arb_fac_ui(term, ulong(k), wp);
        arb_div(sum, sum, term, prec);
        arb_poly_set_coeff_arb(outer, k, sum);
    }
    fmpz_clear(binomial);
    _arb_vec_clear(values, 2 * last + 1);
    compose_at_constant(out, outer, a, n, prec);
    return true;
}

// jn or yn: the order is the call's first argument, an integer constant.
bool bessel_call(series &out, series const &order, series const &a, bool second_kind, slong n,
                 slong prec)
{
    fmpz_t m;
    fmpz_init(m);
    bool const integer = constant_term_is_exact_integer(order, m) && fmpz_bits(m) <= 20;
    slong const value = integer ? fmpz_get_si(m) : 0;
    fmpz_clear(m);
    return integer && bessel(out, a, value, second_kind, true, n, prec);
}

// log |gamma a|: Arb's lgamma where gamma is positive, else the log of gamma's magnitude.
bool log_gamma(series &out, series const &a, slong n, slong prec)
{
    if (arb_is_positive(a.at(0))) {
        arb_poly_lgamma_series(out, a, n, prec);
        return true;
    }
    series g;
    arb_poly_gamma_series(g, a, n, prec);
    int sign;
    if (!is_finite(g) || !sign_of_constant(g, sign)) return false;
    if (sign < 0) arb_poly_neg(g, g);
    arb_poly_log_series(out, g, n, prec);
    return true;
}

// The series of x + u in u.
void shifted_variable(series &out, arb_srcptr x)
{
    arb_poly_zero(out);
    arb_poly_set_coeff_si(out, 1, 1);
    arb_poly_set_coeff_arb(out, 0, x);
}

// The Taylor series `outer` (to n terms) at every point of the ball x of a function whose
// series `at(series, point, terms)` Arb encloses tightly only on narrow balls (gamma and its
// relatives widen to units on a ball a hundredth wide): its series at the centre carried over
// the radius by Taylor's theorem, c_k(x) = sum_j<J C(k+j, j) c_(k+j)(m) (x - m)^j plus the
// remainder C(k+J, J) c_(k+J)(over the ball) (x - m)^J, with k + J = n + 1.
template <class Series_at>
bool over_ball(series &outer, arb_srcptr x, slong n, slong prec, Series_at at)
{
    if (arb_is_exact(x)) return at(outer, x, n);
    slong const length = n + 2;
    ball centre, delta, power, term;
    arb_get_mid_arb(centre, x);
    series at_centre, at_ball;
    if (!at(at_centre, centre, length) || !at(at_ball, x, length) || !is_finite(at_ball))
        return false;
    arb_zero(delta);
    mag_set(arb_radref(delta.get()), arb_radref(x));
    arb_poly_zero(outer);
    fmpz_t binomial;
    fmpz_init(binomial);
    for (slong k = 0; k < n; k++) {
        ball sum;
        arb_one(power);
        for (slong j = 0; k + j < length; j++) {
            bool const last = k + j == length - 1;
            fmpz_bin_uiui(binomial, ulong(k + j), ulong(j));
            arb_mul_fmpz(term, (last ? at_ball : at_centre).at(k + j), binomial, prec);
            arb_mul(term, term, power, prec);
            arb_add(sum, sum, term, prec);
            arb_mul(power, power, delta, prec);
        }
        arb_poly_set_coeff_arb(outer, k, sum);
    }
    fmpz_clear(binomial);
    return true;
}

// gamma, log |gamma| or digamma of a.
bool gamma_family(series &out, series const &a, int kind, slong n, slong prec)
{
    series outer;
    bool const ok =
        over_ball(outer, a.at(0), n, prec, [kind, prec](series &s, arb_srcptr x, slong terms) {
            series u;
            shifted_variable(u, x);
            if (kind == k_lgamma) return log_gamma(s, u, terms, prec);
            if (kind == k_gamma)
                arb_poly_gamma_series(s, u, terms, prec);
            else
                arb_poly_digamma_series(s, u, terms, prec);
            return true;
        });
    if (!ok) return false;
    compose_at_constant(out, outer, a, n, prec);
    return true;
}

// The inverse hyperbolic functions from their derivatives 1 / sqrt(1 + a^2),
// 1 / sqrt(a^2 - 1) and 1 / (1 - a^2), the constant term from Arb's ball function.
bool inverse_hyperbolic(series &out, series const &a, int kind, slong n, slong prec)
{
    arb_srcptr x = a.at(0);
    ball value, one;
    arb_one(one);
    arb_abs(value, x);
    // acosh is 0 at 1 but has no finite derivative there.
    if (kind == k_acosh && !(n > 1 ? arb_gt(x, one) : arb_ge(x, one))) return false;
    if (kind == k_atanh && !arb_lt(value, one)) return false;
    if (kind == k_asinh) arb_asinh(value, x, prec);
    if (kind == k_acosh) arb_acosh(value, x, prec);
    if (kind == k_atanh) arb_atanh(value, x, prec);
    series square, derivative;
    if (n > 1) {
        arb_poly_mullow(square, a, a, n - 1, prec);
        if (kind == k_atanh) {
            arb_poly_neg(square, square);
            arb_poly_add_si(square, square, 1, prec);
            arb_poly_inv_series(derivative, square, n - 1, prec);
        } else {
            arb_poly_add_si(square, square, kind == k_asinh ? 1 : -1, prec);
            arb_poly_rsqrt_series(derivative, square, n - 1, prec);
        }
    }
    integrate(out, derivative, a, value, n, prec);
    return true;
}

// li2 below 1, where it is analytic: its Taylor series at the point x, the value from Arb, the
// rest the integral of li2'(x + u) = -log(1 - x - u) / (x + u) at an exact nonzero x. At 0
// that quotient has no enclosure, and over a wide ball its two factors widen each other: there
// the coefficients come from li2^(k)(x) / k! = 2F1(k, k; k + 1; x) / k^2 instead (the k-th
// derivative of the series sum x^m / m^2 term by term).
bool dilog_at(series &outer, arb_srcptr x, slong n, slong prec)
{
    ball one, value;
    arb_one(one);
    if (!arb_lt(x, one)) return false;
    arb_hypgeom_dilog(value, x, prec);
    if (n == 1) {
        arb_poly_set_arb(outer, value);
    } else if (arb_is_exact(x) && !arb_is_zero(x)) {
        series shifted, log_term, derivative;
        shifted_variable(shifted, x);
        arb_poly_neg(log_term, shifted);
        arb_poly_log1p_series(log_term, log_term, n - 1, prec);
        arb_poly_neg(log_term, log_term);
        arb_poly_div_series(derivative, log_term, shifted, n - 1, prec);
        arb_poly_integral(outer, derivative, prec);
        set_constant(outer, value);
    } else {
        arb_poly_zero(outer);
        arb_poly_set_coeff_arb(outer, 0, value);
        ball k, k1, c;
        for (slong i = 1; i < n; i++) {
            arb_set_si(k, i);
            arb_set_si(k1, i + 1);
            arb_hypgeom_2f1(c, k, k, k1, x, 0, prec);
            arb_div_si(c, c, i * i, prec);
            arb_poly_set_coeff_arb(outer, i, c);
        }
    }
    return true;
}

bool dilog(series &out, series const &a, slong n, slong prec)
{
    series outer;
    if (!over_ball(outer, a.at(0), n, prec, [prec](series &s, arb_srcptr x, slong terms) {
            return dilog_at(s, x, terms, prec);
        }))
        return false;
    compose_at_constant(out, outer, a, n, prec);
    return true;
}

// Whether |x| <= bound over the whole ball.
bool within(arb_srcptr x, slong bound)
{
    arf_value magnitude;
    arb_get_abs_ubound_arf(magnitude, x, 64);
    return arf_cmp_si(magnitude, bound) <= 0;
}

bool special_unary(series &out, series const &a, int kind, slong n, slong prec)
{
    series s, c;
    ball one;
    switch (kind) {
    case k_gamma:
    case k_lgamma:
    case k_digamma:
        return gamma_family(out, a, kind, n, prec);
    case k_j0:
    case k_j1:
        return bessel(out, a, kind == k_j1, false, false, n, prec);
    case k_y0:
    case k_y1:
        return bessel(out, a, kind == k_y1, true, false, n, prec);
    case k_asinh:
    case k_acosh:
    case k_atanh:
        return inverse_hyperbolic(out, a, kind, n, prec);
    case k_sinpi:
    case k_cospi:
        arb_poly_sin_cos_pi_series(s, c, a, n, prec);
        arb_poly_swap(out, kind == k_sinpi ? s : c);
        return true;
    case k_tanpi:
        arb_poly_sin_cos_pi_series(s, c, a, n, prec);
        if (arb_contains_zero(c.at(0))) return false;
        arb_poly_div_series(out, s, c, n, prec);
        return true;
    case k_zeta:
        if (arb_contains_si(a.at(0), 1)) return false;
        arb_one(one);
        arb_poly_zeta_series(out, a, one, 0, n, prec);
        return true;
    case k_ei:
        if (arb_contains_zero(a.at(0))) return false;
        arb_hypgeom_ei_series(out, a, n, prec);
        return true;
    case k_li2:
        return dilog(out, a, n, prec);
    case k_ai:
        if (!within(a.at(0), special::max_airy_argument)) return false;
        arb_hypgeom_airy_series(out, nullptr, nullptr, nullptr, a, n, prec);
        return true;
    }
    return false;
}

bool unary(series &out, series const &a, int kind, slong n, slong prec)
{
    series s, c;
    switch (kind) {
    case k_abs:
        return absolute(out, a, n, prec);
    case k_sqrt:
        arb_poly_sqrt_series(out, a, n, prec);
        return true;
    case k_cbrt:
        return cube_root(out, a, n, prec);
    case k_exp:
        arb_poly_exp_series(out, a, n, prec);
        return true;
    case k_exp2: {
        ball l;
        arb_log_ui(l, 2, prec);
        arb_poly_scalar_mul(s, a, l, prec);
        arb_poly_exp_series(out, s, n, prec);
        return true;
    }
    case k_log:
        arb_poly_log_series(out, a, n, prec);
        return true;
    case k_log2:
        scaled_log(out, a, 2, n, prec);
        return true;
    case k_log10:
        scaled_log(out, a, 10, n, prec);
        return true;
    case k_sin:
        arb_poly_sin_series(out, a, n, prec);
        return true;
    case k_cos:
        arb_poly_cos_series(out, a, n, prec);
        return true;
    case k_tan:
        arb_poly_tan_series(out, a, n, prec);
        return true;
    case k_asin:
        arb_poly_asin_series(out, a, n, prec);
        return true;
    case k_acos:
        arb_poly_acos_series(out, a, n, prec);
        return true;
    case k_atan:
        arb_poly_atan_series(out, a, n, prec);
        return true;
    case k_sinh:
        arb_poly_sinh_series(out, a, n, prec);
        return true;
    case k_cosh:
        arb_poly_cosh_series(out, a, n, prec);
        return true;
    case k_tanh:
        arb_poly_sinh_cosh_series(s, c, a, n, prec);
        arb_poly_div_series(out, s, c, n, prec);
        return true;
    case k_expm1: {
        arb_poly_exp_series(out, a, n, prec);
        ball v;
        arb_expm1(v, a.at(0), prec);
        set_constant(out, v);
        return true;
    }
    case k_log1p:
        arb_poly_log1p_series(out, a, n, prec);
        return true;
    case k_erf:
        arb_hypgeom_erf_series(out, a, n, prec);
        return true;
    case k_erfc:
        arb_hypgeom_erfc_series(out, a, n, prec);
        return true;
    }
    return special_unary(out, a, kind, n, prec);
}

bool binary(series &out, series const &a, series const &b, int kind, slong n, slong prec)
{
    switch (kind) {
    case k_atan2:
        return atan2_series(out, a, b, n, prec);
    case k_pow:
        return power(out, a, b, n, prec);
    case k_min:
        return choose(out, a, b, true, n, prec);
    case k_max:
        return choose(out, a, b, false, n, prec);
    case k_jn:
    case k_yn:
        return bessel_call(out, a, b, kind == k_yn, n, prec);
    }
    return false;
}

} // namespace

bool is_finite(series const &s)
{
    for (slong k = 0; k < s.length(); k++)
        if (!arb_is_finite(s.at(k))) return false;
    return true;
}

ball_program::ball_program(grammar::expression const &program) : m_program(program)
{
    for (int i = 0; i < grammar::function_count; i++)
        m_kinds.push_back(kind_of(grammar::functions[i].m_name));
    m_constants.resize(size_t(program.m_constants.count()));
    for (int64_t i = 0; i < program.m_constants.count(); i++)
        constant_ball(m_constants[size_t(i)], program.m_constants[i]);
    for (auto const &o : program.m_ops)
        if ((o.m_op == op::call1 || o.m_op == op::call2) && m_kinds[size_t(o.m_arg)] < 0 &&
            m_unsupported.empty())
            m_unsupported = std::string(grammar::functions[o.m_arg].m_name);
}

bool ball_program::eval_series(series &out, arb_srcptr x, slong terms, slong prec) const
{
    if (!m_unsupported.empty()) return false;
    if (m_stack.size() < size_t(m_program.m_stack_depth) + 1)
        m_stack.resize(size_t(m_program.m_stack_depth) + 1);
    size_t top = 0; // the number of values on the stack
    for (auto const &o : m_program.m_ops) {
        switch (o.m_op) {
        case op::x:
            arb_poly_zero(m_stack[top]);
            arb_poly_set_coeff_arb(m_stack[top], 0, x);
            if (terms > 1) arb_poly_set_coeff_si(m_stack[top], 1, 1);
            top++;
            break;
        case op::constant:
            arb_poly_set_arb(m_stack[top++], m_constants[size_t(o.m_arg)]);
            break;
        case op::minus:
            arb_poly_neg(m_stack[top - 1], m_stack[top - 1]);
            break;
        case op::add:
            top--;
            arb_poly_add_series(m_stack[top - 1], m_stack[top - 1], m_stack[top], terms, prec);
            break;
        case op::sub:
            top--;
            arb_poly_sub_series(m_stack[top - 1], m_stack[top - 1], m_stack[top], terms, prec);
            break;
        case op::mul:
            top--;
            arb_poly_mullow(m_stack[top - 1], m_stack[top - 1], m_stack[top], terms, prec);
            break;
        case op::div:
            top--;
            if (arb_contains_zero(m_stack[top].at(0))) return false;
            arb_poly_div_series(m_stack[top - 1], m_stack[top - 1], m_stack[top], terms, prec);
            break;
        case op::call1: {
            series &a = m_stack[top - 1];
            if (!unary(m_stack.back(), a, m_kinds[size_t(o.m_arg)], terms, prec)) return false;
            arb_poly_swap(a, m_stack.back());
            break;
        }
        case op::call2: {
            top--;
            series &a = m_stack[top - 1];
            if (!binary(m_stack.back(), a, m_stack[top], m_kinds[size_t(o.m_arg)], terms, prec))
                return false;
            arb_poly_swap(a, m_stack.back());
            break;
        }
        }
        if (!is_finite(m_stack[top - 1])) return false;
    }
    arb_poly_swap(out, m_stack[0]);
    return true;
}

bool ball_program::eval(arb_ptr out, arb_srcptr x, slong prec) const
{
    series value;
    if (!eval_series(value, x, 1, prec)) return false;
    arb_set(out, value.at(0));
    return true;
}

} // namespace proof

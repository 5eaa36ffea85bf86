// One series step per operation of the program. A function's series comes from Arb: where Arb
// has it directly (exp, log, sin, atan, erf, ...) that is used; the others are composed of
// such series (tanh from sinh and cosh, log2 as a quotient by log 2), and where a composition
// would lose the constant term to cancellation (expm1 near 0, atan2 across the branches) the
// constant term alone is taken from Arb's ball function of the same name.
#include "proof/ball_program.h"

#include "expression/expression_functions.h"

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
};

struct named_kind
{
    std::string_view m_name;
    kind m_kind;
};

constexpr named_kind kinds[] = {
    {"abs", k_abs},   {"sqrt", k_sqrt},   {"cbrt", k_cbrt},   {"exp", k_exp},   {"exp2", k_exp2},
    {"log", k_log},   {"log2", k_log2},   {"log10", k_log10}, {"sin", k_sin},   {"cos", k_cos},
    {"tan", k_tan},   {"asin", k_asin},   {"acos", k_acos},   {"atan", k_atan}, {"sinh", k_sinh},
    {"cosh", k_cosh}, {"tanh", k_tanh},   {"atan2", k_atan2}, {"pow", k_pow},   {"min", k_min},
    {"max", k_max},   {"expm1", k_expm1}, {"log1p", k_log1p}, {"erf", k_erf},   {"erfc", k_erfc},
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

bool power(series &out, series const &a, series const &b, slong n, slong prec)
{
    fmpz_t k;
    fmpz_init(k);
    bool const integer = constant_term_is_exact_integer(b, k);
    if (integer && fmpz_bits(k) <= 20) {
        slong const e = fmpz_get_si(k);
        arb_poly_pow_ui_trunc_binexp(out, a, ulong(e < 0 ? -e : e), n, prec);
        if (e < 0 && arb_contains_zero(out.at(0))) {
            fmpz_clear(k);
            return false;
        }
        if (e < 0) arb_poly_inv_series(out, out, n, prec);
        fmpz_clear(k);
        return true;
    }
    int sign;
    if (!sign_of_constant(a, sign) || (sign < 0 && !integer)) {
        fmpz_clear(k);
        return false;
    }
    // A huge integer exponent of a negative base: |a|^k with the sign of its parity.
    bool const odd = integer && fmpz_is_odd(k);
    fmpz_clear(k);
    series base;
    arb_poly_set(base, a);
    if (sign < 0) arb_poly_neg(base, base);
    arb_poly_pow_series(out, base, b, n, prec);
    if (sign < 0 && odd) arb_poly_neg(out, out);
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
    return false;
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

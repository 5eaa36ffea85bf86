// The calculator's value carries the error of its 512-bit evaluation, a few units of 2^-512
// for most texts. Its digits are those nearest to it unless it lies so close to the midpoint
// between two texts of the digits asked for that this error could put the exact value on the
// other side (the value of 2^-58 + 1e-300 is 2^-58 itself, exactly such a midpoint). Then the
// program is evaluated again in MPFR, from the same constants, at 1200 bits and more until
// its value stands clear of the midpoint; the digits are that value's.
#include "run/calculation_digits.h"

#include "expression/expression_functions.h"

#include "zil/math/real_mpfr.h"
#include "zil/math/real_text_nearest.h"

#include <cstring>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace {

using zil::detail::mpfr_number;

// A value counts as clear of a midpoint when moving it by 2^-margin of itself either way keeps
// its digits: far beyond the error of the evaluation that gave it.
constexpr mpfr_prec_t real_margin = 440;
constexpr mpfr_prec_t first_bits = 1200, last_bits = 20000;

std::string digits_of(mpfr_srcptr v, int digits)
{
    std::unique_ptr<char[]> const text(new char[size_t(digits) + 42]);
    zil::detail::write_mpfr_text(v, text.get(), digits);
    return text.get();
}

bool clear_of_a_midpoint(mpfr_srcptr v, mpfr_prec_t margin, int digits)
{
    mpfr_number low(mpfr_get_prec(v) + 2), high(mpfr_get_prec(v) + 2);
    mpfr_mul_2si(low.v, v, -margin, MPFR_RNDN);
    mpfr_add(high.v, v, low.v, MPFR_RNDN);
    mpfr_sub(low.v, v, low.v, MPFR_RNDN);
    return digits_of(low.v, digits) == digits_of(high.v, digits);
}

using unary = int (*)(mpfr_ptr, mpfr_srcptr, mpfr_rnd_t);
using binary = int (*)(mpfr_ptr, mpfr_srcptr, mpfr_srcptr, mpfr_rnd_t);

// MPFR's function of each name in the language's table; a name missing here has no second
// evaluation, and its value's own digits stand.
unary unary_of(std::string_view name)
{
    static const struct
    {
        std::string_view name;
        unary f;
    } table[] = {{"abs", mpfr_abs},     {"sqrt", mpfr_sqrt},   {"cbrt", mpfr_cbrt},
                 {"exp", mpfr_exp},     {"exp2", mpfr_exp2},   {"log", mpfr_log},
                 {"log2", mpfr_log2},   {"log10", mpfr_log10}, {"sin", mpfr_sin},
                 {"cos", mpfr_cos},     {"tan", mpfr_tan},     {"asin", mpfr_asin},
                 {"acos", mpfr_acos},   {"atan", mpfr_atan},   {"sinh", mpfr_sinh},
                 {"cosh", mpfr_cosh},   {"tanh", mpfr_tanh},   {"expm1", mpfr_expm1},
                 {"log1p", mpfr_log1p}, {"erf", mpfr_erf},     {"erfc", mpfr_erfc}};
    for (auto const &row : table)
        if (row.name == name) return row.f;
    return nullptr;
}

binary binary_of(std::string_view name)
{
    if (name == "atan2") return mpfr_atan2;
    if (name == "pow") return mpfr_pow;
    if (name == "min") return mpfr_min;
    if (name == "max") return mpfr_max;
    return nullptr;
}

// The program's value at the given precision into out; false where a step has no MPFR
// function or no regular value (the real evaluation found one, so this is a limit case).
bool evaluate(grammar::expression const &calc, mpfr_prec_t bits, mpfr_ptr out)
{
    using op = grammar::expression::op;
    std::vector<std::unique_ptr<mpfr_number>> stack;
    for (grammar::expression::operation const &o : calc.m_ops) {
        if (o.m_op == op::x) return false;
        if (o.m_op == op::constant) {
            stack.push_back(std::make_unique<mpfr_number>(bits));
            zil::detail::set_mpfr(stack.back()->v, calc.m_constants[o.m_arg]);
            continue;
        }
        int const n = grammar::expression::operands(o.m_op);
        if (int(stack.size()) < n) return false;
        mpfr_ptr a = stack[stack.size() - size_t(n)]->v;
        mpfr_srcptr b = stack.back()->v;
        switch (o.m_op) {
        case op::minus:
            mpfr_neg(a, a, MPFR_RNDN);
            break;
        case op::add:
            mpfr_add(a, a, b, MPFR_RNDN);
            break;
        case op::sub:
            mpfr_sub(a, a, b, MPFR_RNDN);
            break;
        case op::mul:
            mpfr_mul(a, a, b, MPFR_RNDN);
            break;
        case op::div:
            mpfr_div(a, a, b, MPFR_RNDN);
            break;
        case op::call1: {
            unary const f = unary_of(grammar::functions[o.m_arg].m_name);
            if (!f) return false;
            f(a, a, MPFR_RNDN);
            break;
        }
        case op::call2: {
            binary const f = binary_of(grammar::functions[o.m_arg].m_name);
            if (!f) return false;
            f(a, a, b, MPFR_RNDN);
            break;
        }
        default:
            return false;
        }
        if (n == 2) stack.pop_back();
        if (!mpfr_regular_p(a) && !mpfr_zero_p(a)) return false;
    }
    if (stack.size() != 1 || !mpfr_regular_p(stack.back()->v)) return false;
    mpfr_set(out, stack.back()->v, MPFR_RNDN);
    return true;
}

} // namespace

void write_calculator_digits(grammar::expression const &calc, zil::real const &value, char *out,
                             int digits)
{
    zil::write_nearest_text(value, out, digits);
    if (value.is_zero()) return;
    zil::detail::widest_exponent_range const range;
    mpfr_number v(zil::detail::real_bits);
    zil::detail::set_mpfr(v.v, value);
    if (clear_of_a_midpoint(v.v, real_margin, digits)) return;
    for (mpfr_prec_t bits = first_bits; bits <= last_bits; bits *= 2) {
        mpfr_number again(bits);
        if (!evaluate(calc, bits, again.v)) return;
        std::string const text = digits_of(again.v, digits);
        std::memcpy(out, text.c_str(), text.size() + 1);
        if (clear_of_a_midpoint(again.v, bits - 100, digits)) return;
    }
}

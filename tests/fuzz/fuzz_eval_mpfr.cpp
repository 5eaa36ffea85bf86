// Differential check of expression evaluation: the fuzzer's bytes choose a random expression
// and a point; the text is parsed and evaluated by the tool's evaluator, and the same tree by a
// reference evaluator in MPFR at 1100 bits. The two must agree on whether the value is finite,
// and on the value itself wherever the reference can say how far the tool's 512-bit result
// may be from the truth.
//
// The reference follows the language's rules: a step whose value is not a finite real (a NaN
// or an infinity of MPFR, a magnitude beyond real's range) makes the whole value not finite,
// and a magnitude below real's range is zero. Beside each value it carries a bound on the
// tool's error, from the operands' bounds and a generous allowance for each of the tool's own
// operations. Where the bound leaves the outcome open -- a divisor, a logarithm's argument or
// a power's base that may be zero, an exponent that may or may not be an integer, an argument
// of asin at the edge of its domain -- the case proves nothing and is skipped.
//
// The special functions (gamma, Bessel, zeta, ...) come from MPFR in the tool too, rounded to
// real's 513 bits: their reference is MPFR at 1100 bits, and the argument's bound is carried
// through by their values at both ends of the argument's interval, which must be finite and
// close (no pole, no edge of the domain inside). jn and yn take their order as a constant.
#include "expression/expression.h"
#include "real_support.h"

#include "zil/math/real_math.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <gmp.h>
#include <memory>
#include <mpfr.h>
#include <string>

namespace {

using real_test::to_mpfr;
using zil::real;

constexpr mpfr_prec_t reference_bits = 1100;
constexpr mpfr_prec_t bound_bits = 64;
constexpr int max_nodes = 24;
constexpr int max_depth = 7;

// Allowances for the tool's own error, as powers of two: relative for one arithmetic
// operation, and for an elementary function relative and absolute (the functions' series
// truncate a hundred times and their reductions carry the error of the constants).
constexpr long arithmetic_error = -505;
constexpr long function_error = -498;
// The relative error of a circular function's result from its argument's reduction.
constexpr long reduction_kept = -474;
// The exact reduction of a circular function's argument needs pi to about as many bits as the
// argument's exponent: a tenth of a second at 2^(2^20), minutes near the top of real's range,
// beyond the fuzzer's time for an input. The tool is told to refuse beyond 2^(2^20), and an
// input that reaches one is left to the unit tests, before the tool starts on it.
constexpr mpfr_exp_t costly_reduction_exponent = 1 << 20;
bool costly_reduction = false;
// A value compares only when its bound is this small relative to it.
constexpr long compared_below = -300;
// real's range: finite magnitudes lie in [2^-(2^30 - 2), 2^(2^30)).
constexpr double log2_largest = 1073741824.0;
constexpr double log2_smallest = -1073741822.0;

// The bytes of the input, read one at a time; zeros once they run out.
class byte_source
{
  public:
    byte_source(uint8_t const *data, size_t size) : m_data(data), m_size(size) {}
    unsigned next() { return m_at < m_size ? m_data[m_at++] : 0; }
    unsigned below(unsigned n) { return next() % n; }

  private:
    uint8_t const *m_data;
    size_t m_size;
    size_t m_at = 0;
};

struct mpfr_number
{
    mpfr_t v;
    explicit mpfr_number(mpfr_prec_t bits) { mpfr_init2(v, bits); }
    ~mpfr_number() { mpfr_clear(v); }
    mpfr_number(mpfr_number const &) = delete;
    mpfr_number &operator=(mpfr_number const &) = delete;
};

// A value of the reference: the exact-enough value, a bound on the tool's distance from it,
// whether it is finite, and whether the bound leaves that question open.
struct reference
{
    mpfr_number value{reference_bits};
    mpfr_number bound{bound_bits}; // 0: the tool's value is exact
    bool finite = true;
    bool open = false;
};

enum class kind { x, constant, minus, unary, binary, order };

const char *const unary_names[] = {
    "abs", "sqrt", "cbrt", "exp", "exp2", "expm1", "log", "log2", "log10", "log1p", "sin", "cos",
    "tan", "asin", "acos", "atan", "sinh", "cosh", "tanh", "erf", "erfc",
    // Through MPFR.
    "gamma", "lgamma", "digamma", "j0", "j1", "y0", "y1", "asinh", "acosh", "atanh", "sinpi",
    "cospi", "tanpi", "zeta", "ei", "li2", "ai"};
// Functions of an order and argument, and the orders they are given.
const char *const order_names[] = {"jn", "yn"};
const long orders[] = {0, 1, 2, -3, 7, 50};
// Beyond this |x| the tool gives Ai as not finite, from 2^bessel_exponent the Bessel
// functions, and jn and yn below 2^-bessel_exponent too (MPFR's cost there).
constexpr long airy_limit = 500;
constexpr long bessel_exponent = 131072;
const char *const binary_names[] = {"+", "-", "*", "/", "^", "atan2", "min", "max"};

struct constant_text
{
    const char *text;
    bool exact; // read exactly: integers are, decimal fractions are truncated even when
                // they are dyadic (0.5 reads as 0.5 - 2^-513)
};
const constant_text constants[] = {
    {"0", true},       {"1", true},      {"2", true},     {"3", true},
    {"10", true},      {"0.5", false},   {"0.25", false}, {"7.25", false},
    {"0.1", false},    {"1e-30", false}, {"1e30", false}, {"1e300", false},
    {"1e-300", false}, {"pi", false},    {"e", false},    {"1e400000000", false},
};
const double points[] = {0.0, 0.5, -0.5, 1.0, -1.0, 2.0, 3.0, -7.25, 1024.0, 0.0009765625};

struct node
{
    kind m_kind;
    int m_index = 0; // constant, function or operator
    int m_order = 0; // of a function of an order: the index in orders
    std::unique_ptr<node> m_left, m_right;
};

std::unique_ptr<node> random_tree(byte_source &bytes, int depth, int &nodes)
{
    auto n = std::make_unique<node>();
    nodes++;
    unsigned choice = depth >= max_depth || nodes >= max_nodes ? bytes.below(2) : bytes.below(9);
    if (choice == 0) {
        n->m_kind = kind::x;
    } else if (choice == 1) {
        n->m_kind = kind::constant;
        n->m_index = int(bytes.below(std::size(constants)));
    } else if (choice == 2) {
        n->m_kind = kind::minus;
        n->m_left = random_tree(bytes, depth + 1, nodes);
    } else if (choice == 8) {
        n->m_kind = kind::order;
        n->m_index = int(bytes.below(std::size(order_names)));
        n->m_order = int(bytes.below(std::size(orders)));
        n->m_left = random_tree(bytes, depth + 1, nodes);
    } else if (choice <= 4) {
        n->m_kind = kind::unary;
        n->m_index = int(bytes.below(std::size(unary_names)));
        n->m_left = random_tree(bytes, depth + 1, nodes);
    } else {
        n->m_kind = kind::binary;
        n->m_index = int(bytes.below(std::size(binary_names)));
        n->m_left = random_tree(bytes, depth + 1, nodes);
        n->m_right = random_tree(bytes, depth + 1, nodes);
    }
    return n;
}

std::string text_of(node const &n)
{
    switch (n.m_kind) {
    case kind::x:
        return "x";
    case kind::constant:
        return constants[n.m_index].text;
    case kind::minus:
        return "-(" + text_of(*n.m_left) + ")";
    case kind::unary:
        return std::string(unary_names[n.m_index]) + "(" + text_of(*n.m_left) + ")";
    case kind::order:
        return std::string(order_names[n.m_index]) + "(" + std::to_string(orders[n.m_order]) +
               ", " + text_of(*n.m_left) + ")";
    case kind::binary: {
        std::string name = binary_names[n.m_index];
        if (name.size() > 1)
            return name + "(" + text_of(*n.m_left) + ", " + text_of(*n.m_right) + ")";
        return "(" + text_of(*n.m_left) + ")" + name + "(" + text_of(*n.m_right) + ")";
    }
    }
    return "";
}

// bound = |value| 2^e + absolute 2^a, added to what the bound holds (rounded up).
void add_allowance(reference &r, long relative, long absolute_exponent = 0, bool absolute = false)
{
    mpfr_number t(bound_bits);
    mpfr_abs(t.v, r.value.v, MPFR_RNDU);
    mpfr_mul_2si(t.v, t.v, relative, MPFR_RNDU);
    mpfr_add(r.bound.v, r.bound.v, t.v, MPFR_RNDU);
    if (absolute) {
        mpfr_set_ui_2exp(t.v, 1, absolute_exponent, MPFR_RNDU);
        mpfr_add(r.bound.v, r.bound.v, t.v, MPFR_RNDU);
    }
}

bool is_exact(reference const &r)
{
    return mpfr_zero_p(r.bound.v);
}

// |a| <= k * bound(a) and the bound is not zero: the sign or the zero of a is not known.
bool may_be_zero(reference const &a, double k = 2)
{
    if (is_exact(a)) return false;
    mpfr_number t(bound_bits);
    mpfr_mul_d(t.v, a.bound.v, k, MPFR_RNDU);
    return mpfr_cmpabs(a.value.v, t.v) <= 0;
}

// The tool's value is exact when both operands are and the exact result fits in 513 bits.
void arithmetic_bound(reference &r, bool operands_exact)
{
    if (operands_exact && (mpfr_zero_p(r.value.v) || mpfr_min_prec(r.value.v) <= 513)) return;
    add_allowance(r, arithmetic_error);
}

// erf x, or erfc x, in MPFR arithmetic but not by mpfr_erf and mpfr_erfc, which fail an
// internal assertion for some arguments (MPFR 4.2.0: erfc of sqrt(3) at any precision). Up to
// |x| = 8, (2 / sqrt(pi)) e^(-x^2) times the series of positive terms x (2x^2)^n /
// (1 3 5 ... (2n + 1)); beyond, erfc by its continued fraction from 18000 / x^2 + 200 levels
// up. 1300 bits leave 1100 after the 97 that 1 - erf loses at 8.
void reference_erf(mpfr_ptr out, mpfr_srcptr x_in, bool complement)
{
    constexpr mpfr_prec_t bits = 1300;
    mpfr_number x(bits), result(bits), t(bits), s(bits), w(bits);
    mpfr_abs(x.v, x_in, MPFR_RNDN);
    bool const negative = mpfr_sgn(x_in) < 0;
    if (mpfr_cmp_ui(x.v, 8) <= 0) {
        mpfr_sqr(w.v, x.v, MPFR_RNDN);
        mpfr_mul_2si(w.v, w.v, 1, MPFR_RNDN);
        mpfr_set(t.v, x.v, MPFR_RNDN);
        mpfr_set(s.v, x.v, MPFR_RNDN);
        for (unsigned long n = 1; !mpfr_zero_p(t.v) && n < 100000; ++n) {
            mpfr_mul(t.v, t.v, w.v, MPFR_RNDN);
            mpfr_div_ui(t.v, t.v, 2 * n + 1, MPFR_RNDN);
            mpfr_add(s.v, s.v, t.v, MPFR_RNDN);
            if (mpfr_get_exp(t.v) < mpfr_get_exp(s.v) - long(bits) - 8) break;
        }
        mpfr_mul_2si(w.v, w.v, -1, MPFR_RNDN);
        mpfr_neg(w.v, w.v, MPFR_RNDN);
        mpfr_exp(w.v, w.v, MPFR_RNDN);
        mpfr_mul(result.v, s.v, w.v, MPFR_RNDN);
        mpfr_const_pi(t.v, MPFR_RNDN);
        mpfr_sqrt(t.v, t.v, MPFR_RNDN);
        mpfr_div(result.v, result.v, t.v, MPFR_RNDN);
        mpfr_mul_2si(result.v, result.v, 1, MPFR_RNDN); // erf |x|
        if (complement) mpfr_ui_sub(result.v, 1, result.v, MPFR_RNDN);
    } else {
        double const d = mpfr_get_d(x.v, MPFR_RNDN);
        long const levels = long(18000.0 / (d * d)) + 200;
        mpfr_set(s.v, x.v, MPFR_RNDN);
        for (long k = levels; k >= 1; --k) {
            mpfr_ui_div(t.v, (unsigned long)k, s.v, MPFR_RNDN);
            mpfr_mul_2si(t.v, t.v, -1, MPFR_RNDN);
            mpfr_add(s.v, x.v, t.v, MPFR_RNDN);
        }
        mpfr_sqr(w.v, x.v, MPFR_RNDN);
        mpfr_neg(w.v, w.v, MPFR_RNDN);
        mpfr_exp(w.v, w.v, MPFR_RNDN);
        mpfr_const_pi(t.v, MPFR_RNDN);
        mpfr_sqrt(t.v, t.v, MPFR_RNDN);
        mpfr_mul(s.v, s.v, t.v, MPFR_RNDN);
        mpfr_div(result.v, w.v, s.v, MPFR_RNDN); // erfc |x|
        if (!complement) mpfr_ui_sub(result.v, 1, result.v, MPFR_RNDN);
    }
    // erf is odd; erfc(-x) = 2 - erfc(x).
    if (negative) {
        if (complement)
            mpfr_ui_sub(result.v, 2, result.v, MPFR_RNDN);
        else
            mpfr_neg(result.v, result.v, MPFR_RNDN);
    }
    mpfr_set(out, result.v, MPFR_RNDN);
}

using mpfr_unary = int (*)(mpfr_ptr, mpfr_srcptr, mpfr_rnd_t);

struct special_function
{
    const char *name;
    mpfr_unary f;
};
const special_function plain_special_functions[] = {
    {"gamma", mpfr_gamma}, {"digamma", mpfr_digamma}, {"j0", mpfr_j0},       {"j1", mpfr_j1},
    {"y0", mpfr_y0},       {"y1", mpfr_y1},           {"asinh", mpfr_asinh}, {"acosh", mpfr_acosh},
    {"atanh", mpfr_atanh}, {"sinpi", mpfr_sinpi},     {"cospi", mpfr_cospi}, {"tanpi", mpfr_tanpi},
    {"zeta", mpfr_zeta},   {"ei", mpfr_eint},         {"li2", mpfr_li2},
};

// out = f(x) in MPFR for a function the tool takes from MPFR, with the tool's own rules: Ai
// and the Bessel functions beyond their limits are not finite, and a negative order goes
// through J_-n = (-1)^n J_n, as MPFR 4.2.0 fails or does not return for one at large
// arguments. False for any other name.
bool special_value(std::string const &name, long order, mpfr_ptr out, mpfr_srcptr x)
{
    bool const bessel = name[0] == 'j' || name[0] == 'y';
    bool const of_order = name == "jn" || name == "yn";
    long const e = mpfr_regular_p(x) ? long(mpfr_get_exp(x)) - 1 : 0;
    if (bessel && (e >= bessel_exponent || (of_order && e < -bessel_exponent))) {
        mpfr_set_nan(out);
        return true;
    }
    for (special_function const &s : plain_special_functions) {
        if (name != s.name) continue;
        s.f(out, x, MPFR_RNDN);
        return true;
    }
    if (name == "lgamma") {
        int sign;
        mpfr_lgamma(out, &sign, x, MPFR_RNDN);
    } else if (name == "jn" || name == "yn") {
        long const n = order < 0 ? -order : order;
        name == "jn" ? mpfr_jn(out, n, x, MPFR_RNDN) : mpfr_yn(out, n, x, MPFR_RNDN);
        if (order < 0 && n % 2) mpfr_neg(out, out, MPFR_RNDN);
    } else if (name == "ai") {
        if (mpfr_cmpabs_ui(x, airy_limit) > 0)
            mpfr_set_nan(out);
        else
            mpfr_ai(out, x, MPFR_RNDN);
    } else {
        return false;
    }
    return true;
}

// Whether f oscillates, or has poles at every integer, at arguments of the sign of x: values
// at the two ends of an interval then say nothing of what lies between unless it is narrow,
// as a whole number of periods of sinpi would not.
bool oscillates(std::string const &name, mpfr_srcptr x)
{
    for (const char *f : {"sinpi", "cospi", "tanpi", "j0", "j1", "y0", "y1", "jn", "yn"})
        if (name == f) return true;
    for (const char *f : {"gamma", "lgamma", "digamma", "zeta", "ai"})
        if (name == f) return mpfr_sgn(x) < 0;
    return false;
}

// The tool's value is MPFR's rounded to 513 bits (within one unit: the function allowance is
// ample). An inexact argument lies within its bound h of x: f at x - 2h and x + 2h must be
// numbers, and far closer to f(x) than its size, or a pole or an edge of the domain may lie
// between them and the case is open; so is a wide interval where f oscillates. Their larger
// distance from f(x), twice, bounds the carried error.
bool special_step(reference &r, reference const &a, std::string const &name, long order)
{
    mpfr_ptr v = r.value.v;
    mpfr_srcptr x = a.value.v;
    if (!special_value(name, order, v, x)) return false;
    mpfr_set_zero(r.bound.v, 1);
    if (!is_exact(a)) {
        mpfr_number end(reference_bits), f_end(reference_bits), t(bound_bits);
        if (!mpfr_number_p(v) || (oscillates(name, x) && mpfr_cmp_d(a.bound.v, 0x1p-40) > 0)) {
            r.open = true;
            return true;
        }
        for (int side = -1; side <= 1; side += 2) {
            mpfr_mul_si(t.v, a.bound.v, 2 * side, MPFR_RNDU);
            mpfr_add(end.v, x, t.v, MPFR_RNDN);
            special_value(name, order, f_end.v, end.v);
            if (!mpfr_number_p(f_end.v)) {
                r.open = true;
                return true;
            }
            mpfr_sub(f_end.v, f_end.v, v, MPFR_RNDN);
            mpfr_abs(t.v, f_end.v, MPFR_RNDU);
            mpfr_mul_2si(t.v, t.v, 1, MPFR_RNDU);
            mpfr_max(r.bound.v, r.bound.v, t.v, MPFR_RNDU);
        }
        mpfr_abs(t.v, v, MPFR_RNDD);
        mpfr_mul_2si(t.v, t.v, -100, MPFR_RNDD);
        if (mpfr_cmp(r.bound.v, t.v) > 0) r.open = true;
    }
    add_allowance(r, function_error);
    return true;
}

void unary_step(reference &r, reference const &a, int f)
{
    std::string name = unary_names[f];
    if (special_step(r, a, name, 0)) return;
    mpfr_ptr v = r.value.v;
    mpfr_srcptr x = a.value.v;
    mpfr_number t(bound_bits), u(bound_bits);
    // The bound of the argument carried through the function: |f'| times it, taken where it
    // is largest nearby, or a cruder bound that holds.
    mpfr_set(r.bound.v, a.bound.v, MPFR_RNDU);
    bool exact_zero = is_exact(a) && mpfr_zero_p(x);
    if (name == "abs") {
        mpfr_abs(v, x, MPFR_RNDN);
        return;
    }
    if (name == "sqrt" || name == "cbrt") {
        if (may_be_zero(a, 4)) {
            r.open = true;
            return;
        }
        name == "sqrt" ? mpfr_sqrt(v, x, MPFR_RNDN) : mpfr_cbrt(v, x, MPFR_RNDN);
        if (!mpfr_zero_p(x)) {
            mpfr_div(t.v, a.bound.v, x, MPFR_RNDU);
            mpfr_abs(t.v, t.v, MPFR_RNDU);
            mpfr_mul(t.v, t.v, v, MPFR_RNDU);
            mpfr_abs(r.bound.v, t.v, MPFR_RNDU); // |f'| |x| = |f| / 2 or / 3 at most
        }
        if (!exact_zero) add_allowance(r, arithmetic_error);
        return;
    }
    if (name == "exp" || name == "exp2" || name == "expm1" || name == "sinh" || name == "cosh") {
        if (name == "exp") mpfr_exp(v, x, MPFR_RNDN);
        if (name == "expm1") mpfr_expm1(v, x, MPFR_RNDN);
        if (name == "exp2") mpfr_exp2(v, x, MPFR_RNDN);
        if (name == "sinh") mpfr_sinh(v, x, MPFR_RNDN);
        if (name == "cosh") mpfr_cosh(v, x, MPFR_RNDN);
        // |f(x + h) - f(x)| <= (|f(x)| + 1) (e^(|h| ln 2 or |h|) - 1) for all five.
        mpfr_mul_d(t.v, a.bound.v, name == "exp2" ? 0.6932 : 1.0, MPFR_RNDU);
        mpfr_expm1(t.v, t.v, MPFR_RNDU);
        mpfr_abs(u.v, v, MPFR_RNDU);
        mpfr_add_ui(u.v, u.v, 1, MPFR_RNDU);
        mpfr_mul(r.bound.v, t.v, u.v, MPFR_RNDU);
        // The reduction's error grows with |x|.
        mpfr_abs(t.v, x, MPFR_RNDU);
        mpfr_add_ui(t.v, t.v, 1, MPFR_RNDU);
        mpfr_abs(u.v, v, MPFR_RNDU);
        mpfr_mul(t.v, t.v, u.v, MPFR_RNDU);
        mpfr_mul_2si(t.v, t.v, function_error, MPFR_RNDU);
        mpfr_add(r.bound.v, r.bound.v, t.v, MPFR_RNDU);
        add_allowance(r, function_error, function_error, true);
        return;
    }
    if (name == "log" || name == "log2" || name == "log10") {
        if (may_be_zero(a)) {
            r.open = true;
            return;
        }
        if (name == "log") mpfr_log(v, x, MPFR_RNDN);
        if (name == "log2") mpfr_log2(v, x, MPFR_RNDN);
        if (name == "log10") mpfr_log10(v, x, MPFR_RNDN);
        if (!mpfr_number_p(v)) return;
        // |h| / (|x| - |h|) / ln(base) <= 2 |h| / |x| since |x| > 2 |h|.
        mpfr_div(t.v, a.bound.v, x, MPFR_RNDU);
        mpfr_abs(t.v, t.v, MPFR_RNDU);
        mpfr_mul_2si(r.bound.v, t.v, 2, MPFR_RNDU);
        add_allowance(r, function_error, function_error, true);
        return;
    }
    if (name == "sin" || name == "cos" || name == "tan") {
        if (!mpfr_zero_p(x) && mpfr_get_exp(x) > costly_reduction_exponent) {
            costly_reduction = true;
            r.open = true;
            return;
        }
        if (name == "sin") mpfr_sin(v, x, MPFR_RNDN);
        if (name == "cos") mpfr_cos(v, x, MPFR_RNDN);
        if (name == "tan") mpfr_tan(v, x, MPFR_RNDN);
        // The argument's bound plus the reduction's error: the 512-bit constants lose up to
        // (|x| + 1) 2^e, and are used only while that is within 2^-reduction_kept of the reduced
        // argument, whose sine is at least 2/pi of it; beyond, the reduction is exact.
        mpfr_abs(t.v, x, MPFR_RNDU);
        mpfr_add_ui(t.v, t.v, 1, MPFR_RNDU);
        mpfr_mul_2si(t.v, t.v, function_error, MPFR_RNDU);
        mpfr_abs(u.v, v, MPFR_RNDU);
        mpfr_mul_2si(u.v, u.v, reduction_kept, MPFR_RNDU);
        mpfr_min(t.v, t.v, u.v, MPFR_RNDU);
        mpfr_add(t.v, t.v, a.bound.v, MPFR_RNDU);
        if (name == "tan") {
            // tan' = 1 + tan^2; near a pole the bound must stay far below the distance to it.
            mpfr_sqr(u.v, v, MPFR_RNDU);
            mpfr_add_ui(u.v, u.v, 1, MPFR_RNDU);
            mpfr_mul(t.v, t.v, u.v, MPFR_RNDU);
            mpfr_abs(u.v, v, MPFR_RNDU);
            mpfr_add_ui(u.v, u.v, 1, MPFR_RNDU);
            mpfr_mul_2si(u.v, u.v, -100, MPFR_RNDU);
            if (mpfr_cmp(t.v, u.v) > 0) r.open = true;
        }
        mpfr_set(r.bound.v, t.v, MPFR_RNDU);
        // sin 0 and tan 0 are exactly zero; cos 0 comes from sin(pi/2 - 0).
        if (!(exact_zero && name != "cos")) add_allowance(r, function_error);
        return;
    }
    if (name == "asin" || name == "acos") {
        // 1 - |x| must be clear of the bound, or the domain and the slope are both unknown.
        mpfr_number gap(reference_bits);
        mpfr_abs(gap.v, x, MPFR_RNDN);
        mpfr_ui_sub(gap.v, 1, gap.v, MPFR_RNDN);
        if (!is_exact(a)) {
            mpfr_mul_2si(t.v, a.bound.v, 3, MPFR_RNDU);
            if (mpfr_cmpabs(gap.v, t.v) <= 0) {
                r.open = true;
                return;
            }
        }
        name == "asin" ? mpfr_asin(v, x, MPFR_RNDN) : mpfr_acos(v, x, MPFR_RNDN);
        if (!mpfr_number_p(v)) return;
        if (!is_exact(a)) {
            // |f'| = 1 / sqrt(1 - x^2) <= 1 / sqrt(gap) nearby, times 2 for the neighbourhood.
            mpfr_sqrt(u.v, gap.v, MPFR_RNDD);
            mpfr_div(t.v, a.bound.v, u.v, MPFR_RNDU);
            mpfr_mul_2si(r.bound.v, t.v, 1, MPFR_RNDU);
        }
        if (!(exact_zero && name == "asin")) add_allowance(r, function_error, function_error, true);
        return;
    }
    if (name == "log1p") {
        // As log, for 1 + x.
        mpfr_number one_plus(reference_bits);
        mpfr_add_ui(one_plus.v, x, 1, MPFR_RNDN);
        mpfr_mul_2si(t.v, a.bound.v, 1, MPFR_RNDU);
        if (!is_exact(a) && mpfr_cmpabs(one_plus.v, t.v) <= 0) {
            r.open = true;
            return;
        }
        mpfr_log1p(v, x, MPFR_RNDN);
        if (!mpfr_number_p(v)) return;
        mpfr_div(t.v, a.bound.v, one_plus.v, MPFR_RNDU);
        mpfr_abs(t.v, t.v, MPFR_RNDU);
        mpfr_mul_2si(r.bound.v, t.v, 2, MPFR_RNDU);
        if (!exact_zero) add_allowance(r, function_error, function_error, true);
        return;
    }
    // atan, tanh, erf and erfc: |f'| <= 2 / sqrt(pi) < 1.13.
    if (name == "atan") mpfr_atan(v, x, MPFR_RNDN);
    if (name == "tanh") mpfr_tanh(v, x, MPFR_RNDN);
    if (name == "erf" || name == "erfc") reference_erf(v, x, name == "erfc");
    mpfr_mul_d(r.bound.v, a.bound.v, 1.13, MPFR_RNDU);
    // erfc 0 = 1 is exact; the others are odd.
    if (!exact_zero) add_allowance(r, function_error, function_error, true);
}

// The reference of a^b in the language's domain.
void power_step(reference &r, reference const &a, reference const &b)
{
    mpfr_ptr v = r.value.v;
    mpfr_srcptr x = a.value.v, y = b.value.v;
    if (may_be_zero(a) || (mpfr_zero_p(x) && may_be_zero(b))) {
        r.open = true;
        return;
    }
    if (mpfr_sgn(x) < 0 && !is_exact(b)) {
        // The exponent must be clear of the nearest integer by more than its bound.
        mpfr_number whole(reference_bits), gap(reference_bits), t(bound_bits);
        mpfr_round(whole.v, y);
        mpfr_sub(gap.v, y, whole.v, MPFR_RNDN);
        mpfr_mul_2si(t.v, b.bound.v, 1, MPFR_RNDU);
        if (mpfr_cmpabs(gap.v, t.v) <= 0) {
            r.open = true;
            return;
        }
    }
    mpfr_pow(v, x, y, MPFR_RNDN);
    if (mpfr_sgn(x) < 0 && !mpfr_integer_p(y)) mpfr_set_nan(v);
    if (mpfr_nan_p(v) || mpfr_zero_p(x)) return;
    bool const exact_integer_power = is_exact(a) && is_exact(b) && mpfr_integer_p(y) &&
                                     mpfr_cmpabs_ui(y, 64) <= 0 && mpfr_number_p(v) &&
                                     mpfr_min_prec(v) <= 513 && mpfr_sgn(y) >= 0;
    if (exact_integer_power) return;
    // Relative: e^c - 1 with c = |b| |h_a / a| 2 + |ln|a|| |h_b|, plus the tool's own error,
    // which grows with |b ln a| and, on the integer path, with |b|. Once c is not small the
    // value, and whether it overflows, are unknown.
    mpfr_number t(bound_bits), u(bound_bits), ln(bound_bits);
    mpfr_abs(ln.v, x, MPFR_RNDN);
    mpfr_log(ln.v, ln.v, MPFR_RNDU);
    mpfr_abs(ln.v, ln.v, MPFR_RNDU);
    mpfr_div(t.v, a.bound.v, x, MPFR_RNDU);
    mpfr_abs(t.v, t.v, MPFR_RNDU);
    mpfr_mul(t.v, t.v, y, MPFR_RNDU);
    mpfr_abs(t.v, t.v, MPFR_RNDU);
    mpfr_mul_2si(t.v, t.v, 1, MPFR_RNDU);
    mpfr_mul(u.v, ln.v, b.bound.v, MPFR_RNDU);
    mpfr_add(t.v, t.v, u.v, MPFR_RNDU);
    if (mpfr_cmp_d(t.v, 0.0625) > 0) {
        r.open = true;
        return;
    }
    if (!mpfr_number_p(v)) return;
    mpfr_expm1(t.v, t.v, MPFR_RNDU);
    mpfr_mul(u.v, ln.v, y, MPFR_RNDU);
    mpfr_abs(u.v, u.v, MPFR_RNDU);
    mpfr_add_ui(u.v, u.v, 1, MPFR_RNDU);
    mpfr_number yy(bound_bits);
    mpfr_abs(yy.v, y, MPFR_RNDU);
    mpfr_add(u.v, u.v, yy.v, MPFR_RNDU);
    mpfr_mul_2si(u.v, u.v, function_error, MPFR_RNDU);
    mpfr_add(t.v, t.v, u.v, MPFR_RNDU);
    mpfr_abs(u.v, v, MPFR_RNDU);
    mpfr_mul(r.bound.v, t.v, u.v, MPFR_RNDU);
}

void binary_step(reference &r, reference const &a, reference const &b, int f)
{
    std::string name = binary_names[f];
    mpfr_ptr v = r.value.v;
    mpfr_srcptr x = a.value.v, y = b.value.v;
    bool const exact = is_exact(a) && is_exact(b);
    mpfr_number t(bound_bits), u(bound_bits);
    if (name == "+" || name == "-") {
        name == "+" ? mpfr_add(v, x, y, MPFR_RNDN) : mpfr_sub(v, x, y, MPFR_RNDN);
        mpfr_add(r.bound.v, a.bound.v, b.bound.v, MPFR_RNDU);
        arithmetic_bound(r, exact);
    } else if (name == "*") {
        mpfr_mul(v, x, y, MPFR_RNDN);
        mpfr_mul(t.v, a.bound.v, y, MPFR_RNDU);
        mpfr_mul(u.v, b.bound.v, x, MPFR_RNDU);
        mpfr_abs(t.v, t.v, MPFR_RNDU);
        mpfr_abs(u.v, u.v, MPFR_RNDU);
        mpfr_add(t.v, t.v, u.v, MPFR_RNDU);
        mpfr_mul(u.v, a.bound.v, b.bound.v, MPFR_RNDU);
        mpfr_add(r.bound.v, t.v, u.v, MPFR_RNDU);
        arithmetic_bound(r, exact);
    } else if (name == "/") {
        if (may_be_zero(b)) {
            r.open = true;
            return;
        }
        mpfr_div(v, x, y, MPFR_RNDN);
        if (!mpfr_number_p(v)) return;
        // (|h_a| + |q| |h_b|) / (|b| - |h_b|) <= 2 (|h_a| + |q| |h_b|) / |b|.
        mpfr_mul(t.v, b.bound.v, v, MPFR_RNDU);
        mpfr_abs(t.v, t.v, MPFR_RNDU);
        mpfr_add(t.v, t.v, a.bound.v, MPFR_RNDU);
        mpfr_div(t.v, t.v, y, MPFR_RNDU);
        mpfr_abs(t.v, t.v, MPFR_RNDU);
        mpfr_mul_2si(r.bound.v, t.v, 1, MPFR_RNDU);
        if (!(is_exact(a) && mpfr_zero_p(x))) add_allowance(r, arithmetic_error);
    } else if (name == "^") {
        power_step(r, a, b);
    } else if (name == "atan2") {
        // The angle jumps where both are zero, and by 2 pi across the negative x axis.
        if ((may_be_zero(a) || mpfr_zero_p(x)) && (may_be_zero(b) || mpfr_sgn(y) <= 0)) {
            r.open = true;
            return;
        }
        mpfr_atan2(v, x, y, MPFR_RNDN);
        // |d angle| <= (|h_a| + |h_b|) / (r - |h_a| - |h_b|) <= 2 (|h_a| + |h_b|) / r.
        mpfr_hypot(u.v, x, y, MPFR_RNDD);
        mpfr_add(t.v, a.bound.v, b.bound.v, MPFR_RNDU);
        mpfr_div(t.v, t.v, u.v, MPFR_RNDU);
        mpfr_mul_2si(r.bound.v, t.v, 1, MPFR_RNDU);
        add_allowance(r, function_error, function_error, true);
    } else {
        name == "min" ? mpfr_min(v, x, y, MPFR_RNDN) : mpfr_max(v, x, y, MPFR_RNDN);
        mpfr_max(r.bound.v, a.bound.v, b.bound.v, MPFR_RNDU);
    }
}

// real's range applied to a finite reference value: beyond it not finite, below it zero, and
// at its edges open.
void apply_range(reference &r)
{
    if (!mpfr_number_p(r.value.v)) {
        r.finite = false;
        return;
    }
    // A bound that could reach the top of the range says nothing about finiteness.
    if (mpfr_inf_p(r.bound.v) ||
        (!mpfr_zero_p(r.bound.v) && double(mpfr_get_exp(r.bound.v)) > log2_largest - 4)) {
        r.open = true;
        return;
    }
    if (mpfr_zero_p(r.value.v)) return;
    double const e = double(mpfr_get_exp(r.value.v));
    if (e > log2_largest + 2) {
        r.finite = false;
    } else if (e > log2_largest - 2 || (e < log2_smallest + 2 && e > log2_smallest - 2)) {
        r.open = true;
    } else if (e <= log2_smallest - 2) {
        mpfr_number t(bound_bits);
        mpfr_abs(t.v, r.value.v, MPFR_RNDU);
        mpfr_add(r.bound.v, r.bound.v, t.v, MPFR_RNDU);
        mpfr_set_zero(r.value.v, mpfr_sgn(r.value.v));
    }
}

// Evaluates the tree into r; stops at the first value that is not finite or left open.
void evaluate(node const &n, mpfr_srcptr x, reference &r)
{
    mpfr_set_zero(r.bound.v, 1);
    switch (n.m_kind) {
    case kind::x:
        mpfr_set(r.value.v, x, MPFR_RNDN);
        return;
    case kind::constant: {
        constant_text const &c = constants[n.m_index];
        if (std::string(c.text) == "pi")
            mpfr_const_pi(r.value.v, MPFR_RNDN);
        else if (std::string(c.text) == "e") {
            mpfr_set_ui(r.value.v, 1, MPFR_RNDN);
            mpfr_exp(r.value.v, r.value.v, MPFR_RNDN);
        } else
            mpfr_set_str(r.value.v, c.text, 10, MPFR_RNDN);
        // The conversion of a decimal text multiplies by powers of ten, some hundred units.
        if (!c.exact) add_allowance(r, function_error);
        apply_range(r);
        return;
    }
    default:
        break;
    }
    reference a;
    evaluate(*n.m_left, x, a);
    if (!a.finite || a.open) {
        r.finite = a.finite;
        r.open = a.open;
        return;
    }
    if (n.m_kind == kind::minus) {
        mpfr_neg(r.value.v, a.value.v, MPFR_RNDN);
        mpfr_set(r.bound.v, a.bound.v, MPFR_RNDU);
        return;
    }
    if (n.m_kind == kind::unary) {
        unary_step(r, a, n.m_index);
    } else if (n.m_kind == kind::order) {
        special_step(r, a, order_names[n.m_index], orders[n.m_order]);
    } else {
        reference b;
        evaluate(*n.m_right, x, b);
        if (!b.finite || b.open) {
            r.finite = b.finite;
            r.open = b.open;
            return;
        }
        binary_step(r, a, b, n.m_index);
    }
    if (mpfr_nan_p(r.bound.v)) mpfr_set_inf(r.bound.v, 1);
    if (!r.open) apply_range(r);
}

[[noreturn]] void disagree(char const *what, std::string const &text, double x, real const &got,
                           reference const &expected)
{
    char got_text[200];
    got.write_text(got_text, 40);
    mpfr_fprintf(stderr,
                 "%s\n  text: %s\n  x: %.17g\n  tool: %s\n  reference: %.40Rg"
                 "\n  bound: %.5Rg (finite %d)\n",
                 what, text.c_str(), x, got_text, expected.value.v, expected.bound.v,
                 int(expected.finite));
    std::abort();
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    mpfr_set_emin(mpfr_get_emin_min());
    mpfr_set_emax(mpfr_get_emax_max());
    zil::set_trig_reduction_limit(costly_reduction_exponent);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    byte_source bytes(data, size);
    double const x = points[bytes.below(std::size(points))];
    int nodes = 0;
    std::unique_ptr<node> tree = random_tree(bytes, 0, nodes);
    std::string const text = text_of(*tree);

    grammar::expression e;
    if (!e.parse(text.c_str())) {
        std::fprintf(stderr, "a generated text does not parse: %s\n", text.c_str());
        std::abort();
    }
    mpfr_number point(reference_bits);
    mpfr_set_d(point.v, x, MPFR_RNDN);
    reference expected;
    costly_reduction = false;
    evaluate(*tree, point.v, expected);
    if (costly_reduction) return 0;
    real const got = e.eval(real(x));
    if (expected.open) return 0;
    if (got.is_marker() == expected.finite)
        disagree("finite in one evaluation, not finite in the other", text, x, got, expected);
    if (!expected.finite) return 0;

    // Compare where the bound is small against the value (or the value is exactly zero).
    mpfr_number limit(bound_bits), diff(reference_bits);
    mpfr_abs(limit.v, expected.value.v, MPFR_RNDU);
    mpfr_mul_2si(limit.v, limit.v, compared_below, MPFR_RNDU);
    if (mpfr_cmp(expected.bound.v, limit.v) > 0) return 0;
    to_mpfr(diff.v, got);
    mpfr_sub(diff.v, diff.v, expected.value.v, MPFR_RNDN);
    mpfr_abs(diff.v, diff.v, MPFR_RNDN);
    mpfr_abs(limit.v, expected.value.v, MPFR_RNDU);
    mpfr_mul_2si(limit.v, limit.v, -1000, MPFR_RNDU);
    mpfr_add(limit.v, limit.v, expected.bound.v, MPFR_RNDU);
    if (mpfr_cmp(diff.v, limit.v) > 0) {
        mpfr_fprintf(stderr, "difference %.5Rg, allowed %.5Rg\n", diff.v, limit.v);
        disagree("the values differ", text, x, got, expected);
    }
    return 0;
}

// The three forms a result can be printed in, and what the printed function computes:
//   horner     sum c_k x^k by Horner's rule, as the tool has always printed it;
//   shifted    sum c_k (x - m)^k by Horner's rule, m the centre of the range in the type,
//              for ranges far from 0 where the powers of x cancel;
//   chebyshev  sum a_k T_k(t), t = (x - m) s mapping the range onto [-1, 1], by Clenshaw's
//              recurrence, for high degrees where the monomial coefficients grow.
//   estrin     sum c_k x^k by Estrin's scheme: pairs c_2i + c_2i+1 x, then pairs of those in
//              x^2, x^4 ...; the dependency chain grows with log2 of the degree, not the degree.
// Each may run its products and sums as fused multiply-adds (fma), one rounding for both.
// The coefficients are the values the compiler makes of the printed literals, so evaluating
// the form in 512 bits gives the printed function in exact arithmetic; eval_bound gives a
// running error bound for the same function evaluated in the type itself.
#pragma once

#include "formats/coefficient_format.h"
#include "formats/fixed_point.h"
#include "formats/output_type.h"
#include "formats/type_rounding.h"

#include "zil/base/string.h"
#include "zil/math/polynomial.h"
#include "zil/math/real.h"

// terms: only chosen powers of x, by Horner's rule in x or, for only odd or only even ones,
// in z = x * x (term_layout.h); never chosen by --form, it comes with the chosen terms.
enum class print_form { horner, shifted, chebyshev, terms, estrin };

// "horner", "shifted", "chebyshev", "estrin".
const char *form_name(print_form form);
// False for any other text.
bool read_form_name(const char *text, print_form *form);
// Whether the form's coefficients are those of the powers of x themselves, nearest_coefficients'
// as they are (Horner's and Estrin's).
bool in_powers_of_x(print_form form);

// A number as printed: the value computed in 512 bits, the value of the type it rounds to and
// the literal's digits for that value (without a language's suffix).
struct printed_number
{
    zil::real exact;
    zil::String literal;
    zil::real value;
};
printed_number print_number(zil::real const &exact, output_type const &type);

struct printed_polynomial
{
    print_form form = print_form::horner;
    output_type type = double_output;
    // Whether each product and the sum that takes it are one fused multiply-add.
    bool fma = false;
    // The format of each coefficient by power; empty when all are the type's. Double-double
    // ones, which only Horner's rule prints, make their step and every step below it a
    // double-double one (form_statements.h).
    format_list formats;
    // Whether a function with double-double steps returns the pair (hi, lo) rather than hi + lo
    // rounded to double.
    bool pair_result = true;
    // A fixed-point format: the coefficients multiples of its 2^-n, and Horner's rule in
    // integers with a rounding shift after each product (fixed_printer.h).
    fixed_format fixed;
    // Fixed point: by power, whether the step that adds the coefficient saturates its sum.
    zil::array<bool> saturated;
    // The form's coefficients in increasing order.
    zil::array<printed_number> coefficients;
    // The coefficients above those, in increasing order, that round to zero and are not
    // printed: rounding noise, or an underflow that the caller may refuse.
    zil::array<printed_number> unprinted;
    // The printed centre m and scale s; 0 and 1 where the form has none.
    printed_number centre;
    printed_number scale;
    // The terms form: the powers it prints (the other coefficients are zero) and whether its
    // variable is z = x * x; its coefficients are by power of x, as Horner's.
    zil::array<int> powers;
    bool in_z = false;
    // Factors (x - r)^k the form's value is multiplied by: zeros of the weight that the
    // polynomial carries, at points the type holds exactly, which no literals of the expanded
    // polynomial would meet (those of log(x) relative on [0.5, 2] sum to -2^-55 at 1). The
    // coefficients are then those of the quotient. Empty for none.
    zil::array<printed_number> roots;
    zil::array<int> root_orders;
    // How write_literal and the printer write the numbers.
    literal_style literals = literal_style::decimal;

    int degree() const { return static_cast<int>(coefficients.m_count) - 1; }
    // The highest power whose coefficient is double-double, where the steps turn double-double;
    // -1 for none.
    int highest_double_double() const;
    // Whether the function returns a pair (hi, lo).
    bool gives_pair() const { return pair_result && highest_double_double() >= 0; }
    // The coefficients' printed values.
    zil::array<zil::real> values() const;
    // False when a literal lies beyond the type's finite numbers.
    bool is_finite() const;
    // The form's variable at x in exact arithmetic: x, x - m or (x - m) s.
    zil::real variable(zil::real const &x) const;
    // The x whose variable is v: the inverse of variable().
    zil::real point(zil::real const &v) const;
    // The printed function at x in exact arithmetic.
    zil::real eval(zil::real const &x) const;
    // The printed function as a polynomial in its variable (monomial basis).
    zil::polynomial<zil::real> in_variable() const;
    // A bound on |computed - eval(x)| when the function runs in the type with round to
    // nearest at input x: the first-order running error bound of each operation's rounding,
    // carried to the result, with a margin for the second-order terms.
    zil::real eval_bound(zil::real const &x) const;
    // For each i in [begin, end) with weight[i] nonzero, lo[i] <= eval_bound(x[i]) / weight[i]
    // <= hi[i] as real computes it, from the same formulas in intervals of double (of long
    // double for Clenshaw's recurrence); -1 for both where the weight is zero. lo and hi hold
    // as many entries as x. False where double's range does not hold the values. The exception
    // flags it reads are the thread's own, so slices of the points may run on several threads.
    bool bound_enclosures(zil::array<zil::real> const &x, zil::array<zil::real> const &weight,
                          int64_t begin, int64_t end, zil::array<long double> *lo,
                          zil::array<long double> *hi) const;

  private:
    zil::real terms_bound(zil::real const &x, zil::real const &u) const;
    zil::real double_double_bound(zil::real const &x, zil::real const &u) const;
    zil::real fixed_bound(zil::real const &x) const;
    // The form's own value and bound, before the factors.
    zil::real quotient_eval(zil::real const &x) const;
    zil::real quotient_bound(zil::real const &x, zil::real const &u) const;
};

// p is the polynomial in x; [xmin, xmax] the range it approximates on. The Horner form takes
// the coefficients as nearest_coefficients gives them (rounding noise as exact zeros); the other
// forms round each of their coefficients once to the type. `rounded`, when given, is what
// nearest_coefficients gave for the same p, range and type, taken instead of rounding again.
printed_polynomial make_printed(zil::polynomial<zil::real> const &p, print_form form,
                                output_type const &type, zil::real const &xmin,
                                zil::real const &xmax,
                                zil::polynomial<zil::real> const *rounded = nullptr);
// The same without the literals' digits (empty texts), for a form that is only compared by
// its evaluation bound or whose digits are written later (write_literal): every value is
// make_printed's.
printed_polynomial make_bounded(zil::polynomial<zil::real> const &p, print_form form,
                                output_type const &type, zil::real const &xmin,
                                zil::real const &xmax,
                                zil::polynomial<zil::real> const *rounded = nullptr);

// make_bounded with the zeros of p that the type holds exactly and that are not 0 (where the
// literals meet them as exact zeros) factored out: the form prints the quotient, which the
// factors (x - r)^k multiply. Without such zeros, make_bounded itself.
printed_polynomial make_bounded_carrying(zil::polynomial<zil::real> const &p,
                                         zil::array<zil::real> const &zeros,
                                         zil::array<int> const &orders, print_form form,
                                         output_type const &type, zil::real const &xmin,
                                         zil::real const &xmax,
                                         zil::polynomial<zil::real> const *rounded = nullptr);

// Turns make_bounded's form into make_printed's, one literal at a time (on several threads, each
// its own k, while others read the values): k below the count of coefficients is coefficient
// k's, then come the centre's, the scale's and the roots'.
int64_t literal_count(printed_polynomial const &p);
void write_literal(printed_polynomial *p, int64_t k);

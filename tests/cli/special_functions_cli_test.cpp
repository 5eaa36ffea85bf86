// --calc of the special functions: 40 printed digits against MPFR at 1100 bits, at small and
// large arguments, near zeros and poles and on the negative side where they are defined; the
// points where they are not finite; and the refusal of an order that is no integer constant.
#include "cli_harness.h"

#include <gtest/gtest.h>
#include <mpfr.h>

#include <functional>
#include <string>
#include <vector>

namespace {

constexpr mpfr_prec_t oracle_bits = 1100;

using oracle = std::function<void(mpfr_ptr out, mpfr_srcptr x)>;

struct calc_case
{
    std::string call; // the text up to the argument: "gamma(", "jn(3, "
    oracle exact;
    std::vector<const char *> arguments;
};

oracle of(int (*f)(mpfr_ptr, mpfr_srcptr, mpfr_rnd_t))
{
    return [f](mpfr_ptr out, mpfr_srcptr x) { f(out, x, MPFR_RNDN); };
}

oracle jn(long n)
{
    return [n](mpfr_ptr out, mpfr_srcptr x) { mpfr_jn(out, n, x, MPFR_RNDN); };
}

oracle yn(long n)
{
    return [n](mpfr_ptr out, mpfr_srcptr x) { mpfr_yn(out, n, x, MPFR_RNDN); };
}

oracle negated(oracle f)
{
    return [f](mpfr_ptr out, mpfr_srcptr x) {
        f(out, x);
        mpfr_neg(out, out, MPFR_RNDN);
    };
}

void lgamma_value(mpfr_ptr out, mpfr_srcptr x)
{
    int sign;
    mpfr_lgamma(out, &sign, x, MPFR_RNDN);
}

struct mp
{
    mpfr_t v;
    mp() { mpfr_init2(v, oracle_bits); }
    ~mp() { mpfr_clear(v); }
    mp(mp const &) = delete;
    mp &operator=(mp const &) = delete;
};

// The printed value is within one unit of its 40th significant digit of the exact one (a
// printer that truncates and one that rounds both pass; a value wrong beyond that does not).
void expect_forty_digits(std::string const &text, oracle const &exact, const char *argument)
{
    SCOPED_TRACE("--calc " + text);
    cli::result r = cli::run({"--calc", text});
    ASSERT_EQ(r.status, 0) << r.err;
    ASSERT_FALSE(r.out.empty());
    mp x, expected, printed, tolerance, difference;
    mpfr_set_str(x.v, argument, 10, MPFR_RNDN);
    exact(expected.v, x.v);
    ASSERT_TRUE(mpfr_number_p(expected.v));
    ASSERT_EQ(mpfr_set_str(printed.v, r.out.substr(0, r.out.size() - 1).c_str(), 10, MPFR_RNDN), 0)
        << r.out;
    if (mpfr_zero_p(expected.v)) {
        EXPECT_EQ(r.out, "0.0\n");
        return;
    }
    mpfr_abs(tolerance.v, expected.v, MPFR_RNDN);
    mpfr_log10(tolerance.v, tolerance.v, MPFR_RNDD);
    long const digit = mpfr_get_si(tolerance.v, MPFR_RNDD) - 39;
    mpfr_set_si(tolerance.v, digit, MPFR_RNDN);
    mpfr_exp10(tolerance.v, tolerance.v, MPFR_RNDN);
    mpfr_sub(difference.v, printed.v, expected.v, MPFR_RNDN);
    mpfr_abs(difference.v, difference.v, MPFR_RNDN);
    EXPECT_LE(mpfr_cmp(difference.v, tolerance.v), 0)
        << "printed " << r.out << mpfr_get_d(difference.v, MPFR_RNDN) << " from the value";
}

std::string error(std::string const &message)
{
    return "Error: " + message + "\n" + cli::hint;
}

} // namespace

TEST(calc_special_functions, print_forty_digits_of_mpfrs_value)
{
    // Zeros: j0 2.404825557695773, j1 3.831705970207512, y0 0.8935769662791675, y1
    // 2.197141326031017, J5 8.771483815959954, Y2 3.384241767149594, Ei 0.3725074107813666,
    // Ai -2.338107410459767, lgamma 2 and 1, digamma 1.461632144968362.
    const calc_case table[] = {
        {"gamma(",
         of(mpfr_gamma),
         {"0.5", "1e-30", "7.25", "170.5", "1000.5", "-2.5", "-0.999999999999999", "-100.5", "5"}},
        {"lgamma(",
         lgamma_value,
         {"0.5", "1e-30", "2.000001", "1", "1e10", "-2.5", "-3.0000001", "1e300"}},
        {"digamma(",
         of(mpfr_digamma),
         {"1", "1.461632144968362", "1e-20", "1e15", "-0.5", "-2.99999999"}},
        {"j0(", of(mpfr_j0), {"0.5", "2.404825557695773", "1e-20", "100", "1e6", "-3.7"}},
        {"j1(", of(mpfr_j1), {"1e-25", "3.831705970207512", "50.5", "-7.25", "1e8"}},
        {"y0(", of(mpfr_y0), {"1e-30", "0.8935769662791675", "2.5", "1000.5"}},
        {"y1(", of(mpfr_y1), {"1e-10", "2.197141326031017", "12.5", "1e5"}},
        {"jn(0, ", jn(0), {"2.5"}},
        {"jn(2, ", jn(2), {"1e-10", "30"}},
        {"jn(5, ", jn(5), {"8.771483815959954"}},
        {"jn(-3, ", jn(-3), {"4.5", "-4.5"}},
        // Where MPFR's own negative orders fail (an assertion) or never return.
        {"jn(-3, ", negated(jn(3)), {"8e9"}},
        {"yn(-1, ", negated(yn(1)), {"1e5"}},
        {"jn(50, ", jn(50), {"30", "1100"}},
        {"yn(2, ", yn(2), {"3.384241767149594", "1e-5"}},
        {"yn(-5, ", yn(-5), {"2.5"}},
        {"yn(50, ", yn(50), {"1000"}},
        {"asinh(", of(mpfr_asinh), {"1e-30", "0.5", "-3", "1e300"}},
        {"acosh(", of(mpfr_acosh), {"1", "1.000000000000001", "2", "1e300"}},
        {"atanh(", of(mpfr_atanh), {"1e-30", "0.5", "-0.999999999999999999"}},
        {"sinpi(", of(mpfr_sinpi), {"1e-30", "0.25", "123456789.25", "-2.75", "1e30", "0.5"}},
        {"cospi(", of(mpfr_cospi), {"1e-30", "0.5", "0.3333", "-1e20", "1000000.125"}},
        {"tanpi(", of(mpfr_tanpi), {"0.25", "0.4999999999", "-1e-30", "1e15"}},
        {"zeta(", of(mpfr_zeta), {"2", "0.5", "-7.5", "1.0000000001", "-2", "50", "1e-10"}},
        {"ei(", of(mpfr_eint), {"1", "-1", "1e-20", "0.3725074107813666", "700", "-50"}},
        {"li2(", of(mpfr_li2), {"0.5", "-1", "1", "2", "1e-20", "-1e10"}},
        {"ai(", of(mpfr_ai), {"0", "1", "10", "-2.338107410459767", "-100", "500", "1e-20"}},
    };
    mpfr_set_emin(mpfr_get_emin_min());
    mpfr_set_emax(mpfr_get_emax_max());
    for (calc_case const &c : table)
        for (const char *argument : c.arguments)
            expect_forty_digits(c.call + argument + ")", c.exact, argument);
}

TEST(calc_special_functions, poles_and_points_outside_the_domain_are_not_finite)
{
    const char *texts[] = {
        "gamma(0)",
        "gamma(-0)",
        "gamma(-1)",
        "gamma(-1e6)",
        "gamma(1e9)",
        "lgamma(0)",
        "lgamma(-2)",
        "digamma(0)",
        "digamma(-5)",
        "y0(0)",
        "y0(-1)",
        "y1(0)",
        "y1(-0.5)",
        "yn(3, 0)",
        "yn(2, -1)",
        "acosh(0.999)",
        "acosh(-2)",
        "atanh(1)",
        "atanh(-1)",
        "atanh(1.5)",
        "tanpi(0.5)",
        "tanpi(-2.5)",
        "zeta(1)",
        "ei(0)",
        "ai(501)",
        "ai(-1e6)",
        "j0(2^131072)",
        "yn(2, 1e40000)",
        "jn(-3, -1e300000000)",
        "jn(2, 2^-131073)",
        "yn(-2, 1e-40000)",
        // Sticky: no later step turns the value into a number.
        "gamma(0)*0",
        "1/zeta(1)",
        "atan(gamma(-2))",
        "sinpi(gamma(0))",
        "exp(-lgamma(0))",
        "min(y0(0), 1)",
        "jn(2, atanh(1))",
    };
    for (const char *text : texts)
        cli::expect({{"--calc", text},
                     1,
                     error(std::string("value is not finite: ") + text),
                     cli::same_as_out});
}

TEST(calc_special_functions, an_order_must_be_an_integer_constant)
{
    const std::string jn = "parse error: expression:1:0(0): the order of jn must be an integer "
                           "constant from -50 to 50\n";
    const std::string yn = "parse error: expression:1:0(0): the order of yn must be an integer "
                           "constant from -50 to 50\n";
    // On standard output as for any text that does not parse; on standard error the same
    // after a diagnostic in the parser's own words, marking the call.
    auto diagnostic = [](std::string const &text, std::string const &name) {
        return "column 1: the order of " + name + " must be an integer constant from -50 to " +
               "50\n    " + text + "\n    ^~\n";
    };
    const std::string calc_note = "That is the expression of --calc, which cannot be read.\n";
    std::string const out[] = {jn + error("invalid range syntax: jn(0.5, 1)"),
                               yn + error("invalid range syntax: yn(51, 1)"),
                               jn + error("invalid function: jn(x, 1)"),
                               yn + error("invalid weight function: yn(0.5, x)")};
    const cli::row rows[] = {
        {{"--calc", "jn(0.5, 1)"}, 1, out[0], diagnostic("jn(0.5, 1)", "jn") + out[0] + calc_note},
        {{"--calc", "yn(51, 1)"}, 1, out[1], diagnostic("yn(51, 1)", "yn") + out[1] + calc_note},
        {{"-d", "3", "-r", "1:2", "jn(x, 1)"}, 1, out[2], diagnostic("jn(x, 1)", "jn") + out[2]},
        {{"-d", "3", "-r", "1:2", "sin(x)", "yn(0.5, x)"},
         1,
         out[3],
         diagnostic("yn(0.5, x)", "yn") + out[3]},
    };
    for (auto const &r : rows) cli::expect(r);
}

TEST(fit_special_functions, across_a_pole_or_a_domain_edge_fail_where_it_is)
{
    // A pole inside the range is named as the pole of 1/x is; a range reaching beyond the
    // domain, by the first point outside it that the engine meets.
    struct pole
    {
        const char *range, *f, *at;
    };
    const pole table[] = {
        {"-0.31:0.77", "gamma(x)", "0.0"},     {"-1.37:-0.21", "digamma(x)", "-1.0"},
        {"0.123:0.777", "tanpi(x)", "5.0e-1"}, {"0.77:1.31", "zeta(x)", "1.0"},
        {"-0.31:0.77", "lgamma(x)", "0.0"},    {"-1:1", "y0(x)", "-1.0"},
        {"0.5:1.5", "atanh(x)", "1.0"},        {"0.5:2", "acosh(x)", "5.0e-1"},
    };
    for (pole const &p : table)
        cli::expect({{"-d", "3", "-r", p.range, p.f},
                     1,
                     error(std::string("function is not finite at x = ") + p.at + ": " + p.f),
                     cli::same_as_out});
}

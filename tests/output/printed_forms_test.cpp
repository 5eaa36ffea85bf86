// The printed forms: the change of basis of each form against the polynomial it came from, the
// hexadecimal literals against the C library, and the running error bound against the printed
// code itself, compiled and run.
#include "output/json_result.h"
#include "output/printed_forms.h"
#include "output/printed_function.h"
#include "printer_test_util.h"
#include "output/result_printer.h"
#include "support/scratch_dir.h"
#include "output/term_layout.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <unistd.h>
#include <vector>

using zil::polynomial;
using zil::real;

namespace {

output_type const types[] = {float_output, double_output, long_double_output};
print_form const forms[] = {print_form::horner, print_form::shifted, print_form::chebyshev};

std::string hex(real const &x)
{
    char text[160];
    x.write_hex_text(text);
    return text;
}

// A problem for the forms: a polynomial in x and the range it lives on.
struct form_case
{
    const char *name;
    polynomial<real> p;
    real xmin, xmax;
};

// sum 0.8^k T_2k(x) up to degree 40: values below 5 on [-1, 1], monomial coefficients near
// 1e12 that cancel, like the high-degree approximations of 1/(1 + 25 x^2).
polynomial<real> runge_like()
{
    polynomial<real> p;
    real weight = 1;
    for (int k = 0; k <= 20; k++) {
        p += polynomial<real>::chebyshev(2 * k) * weight;
        weight *= real(4) / real(5);
    }
    return p;
}

// sum (x - 1000.5)^k / (k + 1) up to degree 6, expanded in powers of x.
polynomial<real> far_from_zero()
{
    polynomial<real> y, p, power;
    y.m_coefficients.push(real(-2001) / real(2));
    y.m_coefficients.push(real(1));
    power.m_coefficients.push(real(1));
    for (int k = 0; k <= 6; k++) {
        p += power * (real(1) / real(k + 1));
        power = power * y;
    }
    return p;
}

// sum x^k / k! up to degree 30: Chebyshev coefficients that fall off much faster than
// Clenshaw's intervals widen, unlike runge_like's.
polynomial<real> falling_fast()
{
    polynomial<real> p;
    real term = 1;
    for (int k = 0; k <= 30; k++) {
        p.m_coefficients.push(term);
        term /= real(k + 1);
    }
    return p;
}

std::vector<form_case> form_cases()
{
    polynomial<real> small;
    for (int i = 0; i <= 6; i++) small.m_coefficients.push(real(i % 3 ? -1 : 1) / real(i + 3));
    return {{"small", small, real(-1), real(1)},
            {"runge_like", runge_like(), real(-1), real(1)},
            {"far_from_zero", far_from_zero(), real(1000), real(1001)},
            {"falling_fast", falling_fast(), real(-1), real(1)}};
}

// A copy of the printed function with its coefficients unrounded.
printed_polynomial unrounded(printed_polynomial p)
{
    for (printed_number &c : p.coefficients) c.value = c.exact;
    return p;
}

std::string c_code(printed_polynomial const &p)
{
    printed_function f;
    f.type = p.type;
    f.header.push("test");
    f.coefficients.m_coefficients = p.values();
    f.form = p;
    return printed_text(f);
}

} // namespace

TEST(hex_literal, reads_back_as_the_same_value)
{
    for (double d : {1.0, -0.1, 6.5e-300, 1.7976931348623157e308, 0.0})
        EXPECT_EQ(std::strtod(hex_literal(real(d)).c_str(), nullptr), d) << d;
    // A subnormal of the type, which real holds as an ordinary number.
    EXPECT_EQ(std::strtod(hex_literal(ldexp(real(3), -1074)).c_str(), nullptr), 3 * 4.9e-324);
    long double ld = 1.0L / 3;
    EXPECT_EQ(std::strtold(hex_literal(real(ld)).c_str(), nullptr), ld);
    EXPECT_EQ(std::string(hex_literal(real(0.5)).c_str()), "0x1p-1");
    EXPECT_EQ(std::string(hex_literal(ldexp(real(1), 1 << 30)).c_str()), "inf");
}

TEST(printed_forms, change_of_basis_keeps_the_polynomial)
{
    for (form_case const &c : form_cases())
        for (print_form form : forms) {
            printed_polynomial printed =
                make_printed(c.p, form, long_double_output, c.xmin, c.xmax);
            printed_polynomial exact = unrounded(printed);
            polynomial<real> in_variable = exact.in_variable();
            for (int i = 0; i <= 16; i++) {
                real x = c.xmin + (c.xmax - c.xmin) * i / 16;
                real expected = c.p.eval(x);
                real scale = max(real(1), fabs(expected));
                EXPECT_LT(fabs(exact.eval(x) - expected) / scale, real(1e-100))
                    << c.name << " " << form_name(form) << " at " << double(x);
                EXPECT_LT(fabs(in_variable.eval(exact.variable(x)) - expected) / scale,
                          real(1e-100))
                    << c.name << " " << form_name(form) << " at " << double(x);
                EXPECT_LT(fabs(exact.point(exact.variable(x)) - x), real(1e-100));
            }
        }
}

// A form made only to be bounded has every value of the printed one, and no digits.
TEST(printed_forms, bounded_form_has_the_printed_values)
{
    auto same = [](printed_number const &a, printed_number const &b) {
        return a.exact == b.exact && a.value == b.value && b.literal.count() == 0;
    };
    for (form_case const &c : form_cases())
        for (output_type const &type : types)
            for (print_form form : forms) {
                polynomial<real> rounded;
                nearest_coefficients(c.p, c.xmin, c.xmax, type, &rounded);
                printed_polynomial printed = make_printed(c.p, form, type, c.xmin, c.xmax);
                printed_polynomial bounded =
                    make_bounded(c.p, form, type, c.xmin, c.xmax, &rounded);
                std::string label = std::string(c.name) + " " + form_name(form) + " " + type.name;
                EXPECT_EQ(bounded.form, form) << label;
                ASSERT_EQ(bounded.coefficients.m_count, printed.coefficients.m_count) << label;
                for (int64_t k = 0; k < printed.coefficients.m_count; k++)
                    EXPECT_TRUE(same(printed.coefficients[k], bounded.coefficients[k]))
                        << label << " " << k;
                EXPECT_TRUE(same(printed.centre, bounded.centre)) << label;
                EXPECT_TRUE(same(printed.scale, bounded.scale)) << label;
            }
}

// The printed code of every case, form and type, compiled and run at points of the range: its
// result differs from the printed function in exact arithmetic by at most the bound.
TEST(printed_forms, compiled_code_stays_within_the_running_error_bound)
{
    struct function
    {
        std::string name;
        printed_polynomial printed;
        std::vector<real> points;
    };
    std::vector<function> functions;
    std::ostringstream c;
    c << "#include <stdio.h>\n\n";
    for (form_case const &fc : form_cases())
        for (output_type const &type : types)
            for (print_form form : forms) {
                function f{std::string(fc.name) + "_" + form_name(form) + "_" +
                               std::to_string(functions.size()),
                           make_printed(fc.p, form, type, fc.xmin, fc.xmax),
                           {}};
                for (int i = 0; i <= 8; i++)
                    f.points.push_back(round_to_type(fc.xmin + (fc.xmax - fc.xmin) * i / 8, type));
                c << "#define f " << f.name << "\n" << c_code(f.printed) << "#undef f\n\n";
                functions.push_back(f);
            }
    c << "int main(void)\n{\n";
    for (function const &f : functions)
        for (real const &x : f.points)
            c << "    printf(\"%La\\n\", (long double)" << f.name << "((" << f.printed.type.name
              << ")" << hex_literal(x).c_str() << "L));\n";
    c << "    return 0;\n}\n";

    std::string dir = scratch_dir("printed_forms");
    ASSERT_FALSE(dir.empty());
    std::string source = dir + "/forms.c", binary = dir + "/forms";
    std::ofstream(source) << c.str();
    std::string compile = "cc -std=c99 -Wall -Werror -O2 -o " + binary + " " + source;
    ASSERT_EQ(std::system(compile.c_str()), 0) << compile;
    FILE *pipe = popen(binary.c_str(), "r");
    ASSERT_NE(pipe, nullptr);
    char line[128];
    real worst_ratio;
    for (function const &f : functions)
        for (real const &x : f.points) {
            ASSERT_NE(fgets(line, sizeof line, pipe), nullptr);
            real computed(std::strtold(line, nullptr));
            real exact = f.printed.eval(x), bound = f.printed.eval_bound(x);
            EXPECT_LE(fabs(computed - exact), bound) << f.name << " at " << hex(x);
            if (bound) worst_ratio = max(worst_ratio, fabs(computed - exact) / bound);
        }
    pclose(pipe);
    // A bound that holds by being huge would show nothing: some case reaches a good part of it.
    EXPECT_GT(worst_ratio, real(0.01));
    std::remove(source.c_str());
    std::remove(binary.c_str());
    rmdir(dir.c_str());
}

// Where the monomial form cancels, the other forms' bounds are smaller by orders of magnitude;
// where it does not, they are all near the rounding of the result.
TEST(printed_forms, bound_tells_the_ill_conditioned_forms_apart)
{
    auto largest_bound = [](form_case const &c, print_form form) {
        printed_polynomial p = make_printed(c.p, form, double_output, c.xmin, c.xmax);
        real worst;
        for (int i = 0; i <= 200; i++)
            worst = max(worst, p.eval_bound(c.xmin + (c.xmax - c.xmin) * i / 200));
        return worst;
    };
    std::vector<form_case> cases = form_cases();
    real u = unit_roundoff(double_output);
    EXPECT_LT(largest_bound(cases[0], print_form::horner), u * 20);
    EXPECT_GT(largest_bound(cases[1], print_form::horner),
              largest_bound(cases[1], print_form::chebyshev) * real(1e6));
    // Clenshaw's intermediate values grow like n near the ends of the range.
    EXPECT_LT(largest_bound(cases[1], print_form::chebyshev), u * 10000);
    EXPECT_GT(largest_bound(cases[2], print_form::horner),
              largest_bound(cases[2], print_form::shifted) * real(1e10));
    EXPECT_LT(largest_bound(cases[2], print_form::shifted), u * 20);
}

// The report takes the bound in real only where the enclosures leave it in doubt, so the
// enclosures must hold real's own figure at every point, for every form and type, and be
// narrow enough to leave few points in doubt (Clenshaw's recurrence at degree 40 widens them
// most, to some 1e-5 of the bound). Points at the centre's Sterbenz limits (m / 2,
// 2 m) put the shifted and Chebyshev forms' exactness test in doubt; points a rounding away
// from 0 (a reference point of a symmetric solve) square below double's range.
void expect_enclosures_hold(printed_polynomial const &p, form_case const &c,
                            std::string const &label)
{
    zil::array<real> x, weight;
    for (int i = 0; i <= 64; i++) {
        x.push(c.xmin + (c.xmax - c.xmin) * i / 64);
        weight.push(i % 5 == 3 ? real() : real(1) + real(i) / 7);
    }
    for (real m :
         {p.centre.value / 2, p.centre.value * 2, ldexp(real(1), -512), ldexp(real(-3), -520)})
        if (m >= c.xmin && m <= c.xmax) {
            x.push(m);
            weight.push(real(1));
        }
    zil::array<long double> lo, hi;
    lo.resize(x.m_count);
    hi.resize(x.m_count);
    ASSERT_TRUE(p.bound_enclosures(x, weight, 0, x.m_count, &lo, &hi)) << label;
    for (int64_t i = 0; i < x.m_count; i++) {
        if (!weight[i]) {
            EXPECT_EQ(lo[i], -1);
            EXPECT_EQ(hi[i], -1);
            continue;
        }
        real b = p.eval_bound(x[i]) / weight[i];
        EXPECT_LE(real(lo[i]), b) << label << " " << i;
        EXPECT_GE(real(hi[i]), b) << label << " " << i;
        // A bound that vanishes with x (the terms from x^1 at 0 and a rounding from it) is held
        // within the enclosures' absolute margin, far below any bound that matters.
        EXPECT_LE(hi[i] - lo[i], hi[i] * 1e-4L + 0x1p-960L) << label << " " << i;
    }
}

TEST(printed_forms, bound_enclosures_hold_the_bound)
{
    for (form_case const &c : form_cases())
        for (output_type const &type : {float_output, double_output, long_double_output})
            for (print_form form : forms)
                expect_enclosures_hold(make_printed(c.p, form, type, c.xmin, c.xmax), c,
                                       std::string(c.name) + " " + form_name(form));
}

// The same for the chosen terms' form: Horner's rule in z = x * x over odd or even powers,
// and in x over a list with gaps, a lowest power above 0 among them.
TEST(printed_forms, bound_enclosures_hold_the_terms_bound)
{
    struct layout_case
    {
        std::vector<int> powers;
        bool in_z;
    };
    const layout_case layouts[] = {
        {{1, 3, 5}, true}, {{0, 2, 4, 6}, true}, {{0, 1, 3}, false}, {{2, 3, 6}, false}};
    for (form_case const &c : form_cases())
        for (output_type const &type : {float_output, double_output, long_double_output})
            for (layout_case const &l : layouts) {
                term_layout layout;
                layout.in_z = l.in_z;
                polynomial<real> p;
                p.m_coefficients.resize(l.powers.back() + 1);
                for (int k : l.powers) {
                    layout.powers.push(k);
                    p.m_coefficients[k] = c.p[k];
                }
                expect_enclosures_hold(make_printed_in_terms(p, layout, type, c.xmin, c.xmax), c,
                                       std::string(c.name) + " terms from x^" +
                                           std::to_string(l.powers[0]));
            }
}

// Values double cannot hold leave the enclosures to real.
TEST(printed_forms, bound_enclosures_refuse_values_beyond_double)
{
    polynomial<real> p;
    p.m_coefficients.push(real(1));
    p.m_coefficients.push(real(2));
    zil::array<long double> lo, hi;
    lo.resize(1);
    hi.resize(1);
    zil::array<real> x, weight;
    x.push(real(0));
    weight.push(real(1));
    real tiny = ldexp(real(1), -1100), huge = ldexp(real(1), 1100);
    EXPECT_TRUE(make_printed(p, print_form::horner, long_double_output, real(-1), real(1))
                    .bound_enclosures(x, weight, 0, 1, &lo, &hi));
    x[0] = tiny;
    EXPECT_FALSE(make_printed(p, print_form::horner, long_double_output, real(0), tiny * 2)
                     .bound_enclosures(x, weight, 0, 1, &lo, &hi));
    x[0] = real(0);
    weight[0] = huge;
    EXPECT_FALSE(make_printed(p, print_form::horner, long_double_output, real(-1), real(1))
                     .bound_enclosures(x, weight, 0, 1, &lo, &hi));
}

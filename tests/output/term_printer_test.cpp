// The C function of a polynomial in chosen terms: the exact text of the forms (gaps in x and in
// z, a lowest power above 1, a fixed 1, the zero polynomial), and every form compiled by the
// system compiler and evaluated against polynomial::eval to the precision of its type.
#include "printer_test_util.h"
#include "output/result_printer.h"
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

struct layout_case
{
    std::vector<std::pair<int, double>> terms; // power, coefficient
    bool in_z;
    std::string body; // between the braces
};

// Fills the polynomial and the layout from the same terms, so that the two agree. The powers are
// appended to the layout, which must therefore come in empty.
polynomial<real> polynomial_of(layout_case const &c, term_layout *layout)
{
    polynomial<real> p;
    for (auto const &[power, value] : c.terms) {
        // The array has to grow before the write, by more than one entry where powers are skipped:
        // for 1, 5, 7 it goes to 2, 6 and 8 entries.
        if (p.degree() < power) p.m_coefficients.resize(power + 1);
        p.m_coefficients[power] = real(value);
        layout->powers.push(power);
    }
    layout->in_z = c.in_z;
    return p;
}

std::string printed(layout_case const &c, output_type const &type)
{
    term_layout layout;
    printed_function f;
    f.type = type;
    f.coefficients = polynomial_of(c, &layout);
    f.header.push(zil::String("test"));
    f.form = make_printed_in_terms(f.coefficients, layout, type, real(-1), real(1));
    return printed_text(f);
}

// A gap in the powers becomes repeated factors, and the lowest power is multiplied in last. For
// powers 1, 5, 7 at x = 2: z = 4, u = 0.125, then 0.125*4 - 0.25 = 0.25, then 0.25*4*4 + 0.5 =
// 4.5, and x*u = 9. A coefficient of 1 on x or z prints the bare power. The forms test picks
// cases[1] by position, so reordering affects it.
const layout_case cases[] = {
    {{{0, 0.5}, {1, -0.25}, {3, 0.125}},
     false,
     "    double u = 1.25e-1;\n    u = u * x * x + -2.5e-1;\n    return u * x + 5.0e-1;\n"},
    {{{1, 0.5}, {5, -0.25}, {7, 0.125}},
     true,
     "    double z = x * x;\n    double u = 1.25e-1;\n    u = u * z + -2.5e-1;\n"
     "    u = u * z * z + 5.0e-1;\n    return x * u;\n"},
    {{{2, 0.75}, {3, -0.5}},
     false,
     "    double u = -5.0e-1;\n    u = u * x + 7.5e-1;\n"
     "    return x * x * u;\n"},
    {{{2, 0.75}}, true, "    double z = x * x;\n    return 7.5e-1 * z;\n"},
    {{{3, 0.75}, {5, 2.0}},
     true,
     "    double z = x * x;\n    double u = 2.0;\n"
     "    u = u * z + 7.5e-1;\n    return x * z * u;\n"},
    {{{1, 1.0}, {2, 0.5}}, false, "    double u = 5.0e-1;\n    return x + x * x * u;\n"},
    {{{0, 1.0}, {2, 1.0}}, true, "    double z = x * x;\n    return 1.0 + z;\n"},
    {{}, true, "    (void)x;\n    return 0.0;\n"},
};

TEST(term_printer, forms)
{
    for (layout_case const &c : cases) {
        std::string out = printed(c, double_output);
        size_t open = out.find("{\n"), close = out.rfind("}\n");
        ASSERT_NE(open, std::string::npos) << out;
        EXPECT_EQ(out.substr(open + 2, close - open - 2), c.body) << out;
    }
    EXPECT_NE(printed(cases[1], float_output).find("    float u = 1.25e-1f;\n"), std::string::npos);
    term_layout named;
    for (int p : {0, 1, 3}) named.powers.push(p);
    named.fixed.push(0);
    named.fixed.push(1);
    EXPECT_STREQ(terms_header_line(named).c_str(),
                 "with a polynomial of degree 3 in the terms 1, x, x^3, with 1 and x fixed.");
    term_layout even;
    for (int p = 0; p <= 60; p += 2) even.powers.push(p);
    EXPECT_STREQ(terms_header_line(even).c_str(),
                 "with a polynomial of degree 60 in the terms 1, x^2, ..., x^60.");
}

TEST(term_printer, compiled_forms_compute_the_polynomial)
{
    // mkdtemp writes the final name over the X's, so this must be a writable array, and dir points
    // into it.
    char pattern[] = "/tmp/quorvel_term_printer_XXXXXX";
    const char *dir = mkdtemp(pattern);
    ASSERT_NE(dir, nullptr);
    const output_type types[] = {float_output, double_output, long_double_output};
    // Half of epsilon bounds the relative error of one rounding. The order must match types, as i
    // % 3 indexes both.
    const long double epsilon[] = {FLT_EPSILON / 2, DBL_EPSILON / 2, LDBL_EPSILON / 2};
    std::ostringstream c;
    c << "#include <stdio.h>\n\n";
    int count = 0;
    // The printed functions are all called f; the macro renames them so that 8 * 3 = 24 can share
    // one source. Number i is case i / 3 in type i % 3: 7 is case 2 in double.
    for (layout_case const &lc : cases)
        for (output_type const &type : types)
            c << "#define f f_" << count++ << "\n" << printed(lc, type) << "#undef f\n\n";
    const double points[] = {-1.5, -0.75, 0, 0.3, 1, 1.25};
    c << "int main(void)\n{\n";
    for (double x : points)
        for (int i = 0; i < count; i++)
            c << "    printf(\"%.25Le\\n\", (long double)f_" << i << "((" << types[i % 3].name
              << ")" << x << "));\n";
    c << "    return 0;\n}\n";
    std::string source = std::string(dir) + "/terms.c", binary = std::string(dir) + "/terms";
    // The temporary stream is closed at the end of this statement, so the file is complete before
    // the compiler reads it.
    std::ofstream(source) << c.str();
    std::string compile = "cc -std=c99 -Wall -Werror -pedantic -O1 -o " + binary + " " + source;
    ASSERT_EQ(std::system(compile.c_str()), 0) << c.str();
    FILE *pipe = popen(binary.c_str(), "r");
    ASSERT_NE(pipe, nullptr);
    // The program's output carries no labels, so these loops must nest in the same order as those
    // that wrote its main.
    for (double x : points)
        for (int i = 0; i < count; i++) {
            long double got = 0;
            ASSERT_EQ(fscanf(pipe, "%Le", &got), 1);
            term_layout layout;
            polynomial<real> p = polynomial_of(cases[i / 3], &layout);
            long double expected = static_cast<long double>(p.eval(real(x)));
            // The sum of the terms' sizes without cancellation, which is what rounding errors grow
            // with. At x = 0 a case with no constant term has scale 0, so its result must be
            // exact.
            long double scale = 0;
            for (int k = 0; k <= p.degree(); k++)
                scale += std::fabs(static_cast<long double>(p[k])) * std::pow(std::fabs(x), k);
            // For degree 7 in double the allowance is 4 * 10 * 2^-53, about 4.4e-15 times scale.
            EXPECT_LE(std::fabs(got - expected), 4 * (p.degree() + 3) * epsilon[i % 3] * scale)
                << types[i % 3].name << " case " << i / 3 << " at " << x;
        }
    pclose(pipe);
    std::remove(source.c_str());
    std::remove(binary.c_str());
    rmdir(dir);
}

} // namespace

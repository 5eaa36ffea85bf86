// The printed C function compiles and computes the polynomial: print_function's C for a few
// polynomials in each output type goes into one C file with a main that evaluates every
// function at fixed points; the system compiler builds it and its output is compared with
// polynomial::eval to the precision of the type.
#include "printer_test_util.h"
#include "support/scratch_dir.h"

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

const double points[] = {-2, -1, -0.625, 0, 0.3, 0.75, 1, 1.5};

struct sample_function
{
    polynomial<real> p;
    output_type type;
    long double epsilon; // unit roundoff of the C type
};

std::vector<polynomial<real>> sample_polynomials()
{
    std::vector<polynomial<real>> all;
    polynomial<real> p;
    all.push_back(p); // zero
    p.m_coefficients.push(real(7) / real(3));
    all.push_back(p); // a constant
    p.m_coefficients.push(real(-2) / real(7));
    all.push_back(p); // degree 1
    for (int i = 2; i <= 6; i++) p.m_coefficients.push(real(i % 2 ? -1 : 1) / real(i * i + 3));
    all.push_back(p);                                           // degree 6, mixed signs
    all.push_back(polynomial<real>::chebyshev(9) * real(1e-3)); // zeros inside, small scale
    all.push_back(p * real(1e20));                              // large coefficients
    return all;
}

// Each printed function is named f_<index> so that they all live in one file.
std::string c_program(std::vector<sample_function> const &functions)
{
    std::ostringstream c;
    c << "#include <stdio.h>\n\n";
    for (size_t i = 0; i < functions.size(); i++) {
        printed_function f = printed_from(functions[i].p, functions[i].type, "test");
        f.name = zil::String::format("f_%zu", i);
        c << printed_text(f) << "\n";
    }
    c << "int main(void)\n{\n    static const double points[] = {";
    for (double x : points) c << x << ", ";
    c << "};\n    for (int k = 0; k < " << std::size(points) << "; k++) {\n";
    for (size_t i = 0; i < functions.size(); i++)
        c << "        printf(\"%.25Le\\n\", (long double)f_" << i << "((" << functions[i].type.name
          << ")points[k]));\n";
    c << "    }\n    return 0;\n}\n";
    return c.str();
}

std::vector<long double> run(std::string const &command)
{
    std::vector<long double> values;
    FILE *pipe = popen(command.c_str(), "r");
    if (!pipe) return values;
    char line[128];
    while (fgets(line, sizeof line, pipe)) values.push_back(strtold(line, nullptr));
    pclose(pipe);
    return values;
}

} // namespace

TEST(printed_c, compiles_and_evaluates_the_polynomial)
{
    std::vector<sample_function> functions;
    for (auto const &p : sample_polynomials()) {
        functions.push_back({p, float_output, FLT_EPSILON / 2});
        functions.push_back({p, double_output, DBL_EPSILON / 2});
        functions.push_back({p, long_double_output, LDBL_EPSILON / 2});
    }
    std::string dir = scratch_dir("printed_c");
    ASSERT_FALSE(dir.empty());
    std::string source = dir + "/printed.c", binary = dir + "/printed";
    std::ofstream(source) << c_program(functions);
    std::string compile =
        "cc -std=c99 -Wall -Wextra -Werror -pedantic -O1 -o " + binary + " " + source;
    ASSERT_EQ(std::system(compile.c_str()), 0) << compile;
    std::vector<long double> values = run(binary);
    ASSERT_EQ(values.size(), std::size(points) * functions.size());

    size_t next = 0;
    for (double x : points)
        for (auto const &f : functions) {
            long double got = values[next++];
            long double expected = static_cast<long double>(f.p.eval(real(x)));
            // Printing each coefficient and every Horner step round once each in the type.
            long double scale = 0;
            for (int i = 0; i <= f.p.degree(); i++)
                scale += std::fabs(static_cast<long double>(f.p[i])) * std::pow(std::fabs(x), i);
            long double tolerance = 4 * (f.p.degree() + 2) * f.epsilon * scale;
            EXPECT_LE(std::fabs(got - expected), tolerance)
                << f.type.name << " degree " << f.p.degree() << " at " << x;
        }
    std::remove(source.c_str());
    std::remove(binary.c_str());
    rmdir(dir.c_str());
}

// The search for an overflow of the printed evaluation, against the printed C itself: compiled
// and run at many points of the range, it returns a value that is not finite exactly where
// the search finds a step beyond the type's largest number.
#include "output/evaluation_overflow.h"
#include "printer_test_util.h"
#include "support/scratch_dir.h"

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <sstream>
#include <string>
#include <unistd.h>
#include <vector>

using zil::polynomial;
using zil::real;

namespace {

struct overflow_case
{
    const char *name;
    polynomial<real> p;
    print_form form;
    output_type type;
    double xmin, xmax;
    bool overflows;
};

// A multiple of the cubic Taylor polynomial of exp: 1.5e38 of it passes float's largest at
// x = 0.7, while every form's coefficients (the value at the centre 0.5, the Chebyshev mean)
// still fit; 8e307 of it passes double's at x = 0.85.
polynomial<real> scaled_exp(real const &scale)
{
    polynomial<real> p;
    for (double c : {1.0, 1.0, 0.5, 1.0 / 6}) p.m_coefficients.push(real(c) * scale);
    return p;
}

// 2e38 x^2 - 3.3e38 x: its values stay below 1e38 on [0, 1.8], but Horner's first product,
// 2e38 x, passes float's largest beyond x = 1.7.
polynomial<real> cancelling_quadratic()
{
    polynomial<real> p;
    for (double c : {0.0, -3.3e38, 2e38}) p.m_coefficients.push(real(c));
    return p;
}

constexpr int points = 400;

std::string program(std::vector<overflow_case> const &cases)
{
    std::ostringstream c;
    c << "#include <math.h>\n#include <stdio.h>\n";
    for (size_t i = 0; i < cases.size(); i++) {
        overflow_case const &k = cases[i];
        printed_function f = printed_from(k.p, k.type);
        f.name = zil::String::format("f_%zu", i);
        f.form = make_printed(k.p, k.form, k.type, real(k.xmin), real(k.xmax));
        c << printed_text(f) << "\n";
    }
    c << "int main(void)\n{\n";
    for (size_t i = 0; i < cases.size(); i++)
        c << "    for (int k = 0; k <= " << points << "; k++) {\n"
          << "        long double x = " << cases[i].xmin << "L + (" << cases[i].xmax << "L - "
          << cases[i].xmin << "L) * k / " << points << ";\n"
          << "        printf(\"%d\\n\", isfinite(f_" << i << "((" << cases[i].type.name
          << ")x)) ? 1 : 0);\n    }\n";
    c << "    return 0;\n}\n";
    return c.str();
}

TEST(evaluation_overflow, agrees_with_the_compiled_code)
{
    real const big(1.5e38), huge(8e307);
    std::vector<overflow_case> cases;
    for (print_form form :
         {print_form::horner, print_form::shifted, print_form::chebyshev, print_form::estrin}) {
        cases.push_back({"1.5e38 exp on [0, 1]", scaled_exp(big), form, float_output, 0, 1, true});
        cases.push_back(
            {"1.5e38 exp on [0, 0.1]", scaled_exp(big), form, float_output, 0, 0.1, false});
        cases.push_back(
            {"1.5e38 exp on [-1, 0]", scaled_exp(big), form, float_output, -1, 0, false});
        cases.push_back({"8e307 exp on [0, 1]", scaled_exp(huge), form, double_output, 0, 1, true});
        cases.push_back(
            {"1.5e38 exp in double", scaled_exp(big), form, double_output, 0, 1, false});
    }
    cases.push_back({"quadratic on [0, 1.6]", cancelling_quadratic(), print_form::horner,
                     float_output, 0, 1.6, false});
    cases.push_back({"quadratic on [0, 1.8]", cancelling_quadratic(), print_form::horner,
                     float_output, 0, 1.8, true});
    std::string dir = scratch_dir("evaluation_overflow");
    ASSERT_FALSE(dir.empty());
    std::string source = dir + "/overflow.c", binary = dir + "/overflow";
    std::ofstream(source) << program(cases);
    std::string compile =
        "cc -std=c99 -Wall -Werror -O1 -ffp-contract=off -o " + binary + " " + source + " -lm";
    ASSERT_EQ(std::system(compile.c_str()), 0) << compile;
    FILE *pipe = popen(binary.c_str(), "r");
    ASSERT_NE(pipe, nullptr);
    std::vector<int> finite;
    int v;
    while (fscanf(pipe, "%d", &v) == 1) finite.push_back(v);
    pclose(pipe);
    ASSERT_EQ(finite.size(), cases.size() * (points + 1));
    for (size_t i = 0; i < cases.size(); i++) {
        overflow_case const &k = cases[i];
        SCOPED_TRACE(std::string(k.name) + " in " + form_name(k.form));
        bool compiled = false;
        for (int j = 0; j <= points; j++) compiled = compiled || !finite[i * (points + 1) + j];
        EXPECT_EQ(compiled, k.overflows);
        printed_polynomial const form =
            make_bounded(k.p, k.form, k.type, real(k.xmin), real(k.xmax));
        ASSERT_TRUE(form.is_finite());
        evaluation_overflow const found =
            find_evaluation_overflow(form, real(k.xmin), real(k.xmax));
        EXPECT_EQ(found.found, k.overflows) << found.step.c_str();
        if (found.found) {
            EXPECT_GE(found.x, real(k.xmin));
            EXPECT_LE(found.x, real(k.xmax));
        }
    }
    std::remove(source.c_str());
    std::remove(binary.c_str());
    rmdir(dir.c_str());
}

TEST(evaluation_overflow, names_the_step)
{
    printed_polynomial const form =
        make_bounded(scaled_exp(real(3e38)), print_form::horner, float_output, real(0), real(1));
    evaluation_overflow const found = find_evaluation_overflow(form, real(0), real(1));
    ASSERT_TRUE(found.found);
    EXPECT_STREQ(overflow_message(found, float_output).c_str(),
                 "evaluating the printed function in float overflows: at x = 1.0 the step of "
                 "the coefficient of x^1 reaches 5.0e+38, beyond the largest float, 3.4028e+38");
}

} // namespace

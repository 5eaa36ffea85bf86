// The printed C function of an end-to-end run, compiled and evaluated: it must stay within the
// minimax error plus the rounding of its own type, and reach that error (it equioscillates).
// The reference f comes from the C library's long double functions.
#include "cli_harness.h"

#include "engine/expression_function.h"
#include "engine/minimax.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <sstream>
#include <string>
#include <vector>

namespace {

struct c_case
{
    std::vector<std::string> options; // type option, if any
    int degree;
    const char *xmin;
    const char *xmax;
    const char *func;
    const char *reference; // the same f in C, in long double
    const char *type;      // the C type of the printed function
    int digits;
    double unit; // unit roundoff of the type
};

// Solves the same problem in process for its levelled error.
double minimax_error(c_case const &c)
{
    minimax_engine engine;
    expression_function f;
    EXPECT_TRUE(f.parse(c.func));
    minimax_problem problem;
    problem.f = &f;
    problem.f_text = c.func;
    problem.degree = c.degree;
    problem.xmin = zil::real(std::atof(c.xmin));
    problem.xmax = zil::real(std::atof(c.xmax));
    problem.digits = c.digits;
    minimax_result r = engine.solve(problem);
    EXPECT_TRUE(r.ok) << r.message.c_str();
    return static_cast<double>(r.level);
}

// |printed f - reference| at 2001 points, in long double.
std::vector<long double> run_printed_function(c_case const &c, std::string const &code)
{
    std::ostringstream program;
    program << "#include <math.h>\n#include <stdio.h>\n"
            << code << "\nint main(void)\n{\n"
            << "    for (int i = 0; i <= 2000; i++) {\n"
            << "        long double x = " << c.xmin << " + (" << c.xmax << " - (long double)"
            << c.xmin << ") * i / 2000;\n"
            << "        long double ref = " << c.reference << ";\n"
            << "        printf(\"%.10Le\\n\", fabsl((long double)f((" << c.type << ")x) - ref));\n"
            << "    }\n    return 0;\n}\n";
    return cli::compile_and_run(program.str());
}

TEST(c_output, compiled_function_stays_within_the_minimax_error)
{
    const c_case table[] = {
        {{}, 4, "-1", "1", "atan(exp(1+x))", "atanl(expl(1+x))", "double", 17, 0x1p-53},
        {{"--float"}, 3, "0", "1", "exp(x)", "expl(x)", "float", 8, 0x1p-24},
        {{"--long-double"},
         9,
         "-1",
         "1",
         "sin(x)+cos(2*x)",
         "sinl(x)+cosl(2*x)",
         "long double",
         20,
         0x1p-64},
    };
    for (c_case const &c : table) {
        SCOPED_TRACE(c.func);
        std::vector<std::string> args = c.options;
        for (std::string a : {std::string("-d"), std::to_string(c.degree), std::string("-r"),
                              std::string(c.xmin) + ":" + c.xmax, std::string(c.func)})
            args.push_back(a);
        cli::result r = cli::run(args, 60);
        ASSERT_EQ(r.status, 0) << r.out;
        ASSERT_NE(r.out.find(std::string(c.type) + " f(" + c.type + " x)"), std::string::npos)
            << r.out;

        double level = minimax_error(c);
        std::vector<long double> gaps = run_printed_function(c, r.out);
        ASSERT_EQ(gaps.size(), 2001u);
        long double largest = 0;
        for (long double g : gaps) largest = std::max(largest, g);
        // Coefficients rounded to the type and a Horner evaluation in it: a few units of the
        // largest partial sum, which stays below 4 for these functions.
        double rounding = 4.0 * (2 * c.degree + 4) * c.unit;
        EXPECT_LE(static_cast<double>(largest), level + rounding) << r.out;
        EXPECT_GE(static_cast<double>(largest), level * 0.999) << r.out;
    }
}

} // namespace

// The error figures of the report against an independent MPFR measurement of the printed
// literals, the warning and the forms that avoid it, compiled and run.
#include "cli_harness.h"
#include "printed_measure.h"
#include "support/mpfr_functions.h"
#include "support/scratch_dir.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

using measure::function;

struct figure_case
{
    std::vector<std::string> args;
    const char *kind; // the word in "Maximum <kind> as printed: "
    mpfr_prec_t precision;
    function f, g;
    double xmin, xmax;
};

} // namespace

TEST(error_report, stated_errors_agree_with_mpfr)
{
    const figure_case cases[] = {
        {{"-d", "4", "-r", "-1:1", "atan(exp(1+x))"},
         "error",
         53,
         mpfr_functions::atan_exp_1px,
         {},
         -1,
         1},
        {{"--float", "-d", "5", "-r", "0:2", "cos(x)", "1+x*x"},
         "weighted error",
         24,
         mpfr_functions::cos,
         mpfr_functions::one_plus_square,
         0,
         2},
        {{"-d", "11", "-r", "0:1", "exp2(x)", "exp2(x)"},
         "relative error",
         53,
         mpfr_functions::exp2,
         mpfr_functions::exp2,
         0,
         1},
        {{"-d", "12", "-r", "0:1", "exp2(x)", "exp2(x)"},
         "relative error",
         53,
         mpfr_functions::exp2,
         mpfr_functions::exp2,
         0,
         1},
        {{"--float", "-d", "5", "-r", "0:1", "exp2(x)", "exp2(x)"},
         "relative error",
         24,
         mpfr_functions::exp2,
         mpfr_functions::exp2,
         0,
         1},
        {{"--long-double", "-d", "8", "-r", "0:1", "exp(x)"},
         "error",
         64,
         mpfr_functions::exp,
         {},
         0,
         1},
        {{"--long-double", "-d", "6", "-r", "2:3", "log(x)", "log(x)"},
         "relative error",
         64,
         mpfr_functions::log,
         mpfr_functions::log,
         2,
         3},
    };
    for (figure_case const &c : cases) {
        cli::result r = cli::run(c.args, 60);
        ASSERT_EQ(r.status, 0) << r.out;
        double stated =
            measure::figure_after(r.out, std::string("Maximum ") + c.kind + " as printed: ");
        double measured = measure::max_weighted_error(measure::horner_literals(r.out), c.precision,
                                                      c.f, c.g, c.xmin, c.xmax);
        EXPECT_NEAR(stated, measured, measured * 0.01) << c.args.back() << "\n" << r.out;
        double computed = measure::figure_after(r.out, std::string("Maximum ") + c.kind +
                                                           " of the computed polynomial: ");
        EXPECT_GT(computed, 0) << r.out;
        // Rounding the coefficients cannot make the error smaller by more than its noise.
        EXPECT_GT(stated, computed * 0.9) << r.out;
        if (c.precision != 64 && std::string(c.kind) == "relative error") {
            double epsilon = std::ldexp(1.0, 1 - int(c.precision));
            std::string tail = r.out.substr(r.out.find(" as printed: "));
            double units = measure::figure_after(tail, " (");
            EXPECT_NEAR(units, stated / epsilon, stated / epsilon * 1e-3) << r.out;
        }
    }
}

namespace {

void x_power_1_5(mpfr_ptr out, mpfr_srcptr x)
{
    mpfr_sqrt(out, x, MPFR_RNDN);
    mpfr_mul(out, out, x, MPFR_RNDN);
}
void x_squared(mpfr_ptr out, mpfr_srcptr x)
{
    mpfr_sqr(out, x, MPFR_RNDN);
}
void x_cubed(mpfr_ptr out, mpfr_srcptr x)
{
    mpfr_pow_ui(out, x, 3, MPFR_RNDN);
}
void sqrt_abs(mpfr_ptr out, mpfr_srcptr x)
{
    mpfr_abs(out, x, MPFR_RNDN);
    mpfr_sqrt(out, out, MPFR_RNDN);
}

} // namespace

// Under a weight that vanishes where f does not, p meets f's value and derivatives there;
// where those are numbers of the type (exp and its derivatives at 0, log1p(0), sin'(0)) the
// printed literals meet them exactly, and the printed error is finite and measured right.
// Where they are not (e at 1 under x*(1-x)) no printed polynomial meets f there, and the
// report says the printed error is not finite at the zero.
TEST(error_report, weights_vanishing_where_f_does_not_keep_the_printed_error_finite)
{
    const figure_case cases[] = {
        {{"-d", "7", "-r", "0:1", "log1p(x)", "sqrt(x)"},
         "weighted error",
         53,
         mpfr_functions::log1p,
         mpfr_functions::sqrt,
         0,
         1},
        {{"-d", "7", "-r", "0:1", "exp(x)", "x^1.5"},
         "weighted error",
         53,
         mpfr_functions::exp,
         x_power_1_5,
         0,
         1},
        {{"-d", "7", "-r", "0:1", "exp(x)", "x^2"},
         "weighted error",
         53,
         mpfr_functions::exp,
         x_squared,
         0,
         1},
        {{"-d", "7", "-r", "0:1", "exp(x)", "x^3"},
         "weighted error",
         53,
         mpfr_functions::exp,
         x_cubed,
         0,
         1},
        {{"-d", "7", "exp(x)", "sqrt(abs(x))"},
         "weighted error",
         53,
         mpfr_functions::exp,
         sqrt_abs,
         -1,
         1},
        {{"-d", "7", "exp(x)", "x^2"}, "weighted error", 53, mpfr_functions::exp, x_squared, -1, 1},
    };
    for (figure_case const &c : cases) {
        cli::result r = cli::run(c.args, 60);
        ASSERT_EQ(r.status, 0) << r.out;
        double stated =
            measure::figure_after(r.out, std::string("Maximum ") + c.kind + " as printed: ");
        double computed = measure::figure_after(r.out, std::string("Maximum ") + c.kind +
                                                           " of the computed polynomial: ");
        ASSERT_TRUE(std::isfinite(stated)) << r.out;
        double measured = measure::max_weighted_error(measure::horner_literals(r.out), c.precision,
                                                      c.f, c.g, c.xmin, c.xmax);
        EXPECT_NEAR(stated, measured, measured * 0.01) << c.args.back() << "\n" << r.out;
        EXPECT_NEAR(stated, computed, computed * 0.01) << r.out;
    }
    cli::result both = cli::run({"-d", "8", "-r", "0:1", "exp(x)", "x*(1-x)"}, 60);
    EXPECT_EQ(both.status, 0) << both.out;
    EXPECT_NE(both.out.find(" * Maximum weighted error as printed: not finite at x = 1.0\n"),
              std::string::npos)
        << both.out;
}

// The exp2 row against Sollya's certified supremum norm of the printed literals, computed once
// with supnorm(p, 2^x, [0;1], relative, 2^-30) at 200 bits: [2.3878637620e-17,
// 2.3878637643e-17]. The literals printed before they became the nearest doubles gave
// [2.387788e-17, 2.387790e-17]; the measurement must find that too, which checks it on
// both.
TEST(error_report, exp2_matches_the_certified_norm)
{
    cli::result r = cli::run({"-d", "11", "-r", "0:1", "exp2(x)", "exp2(x)"}, 60);
    ASSERT_EQ(r.status, 0) << r.out;
    EXPECT_NE(
        r.out.find(" * Maximum relative error as printed: 2.3879e-17 (0.10754 DBL_EPSILON)\n"),
        std::string::npos)
        << r.out;
    double measured = measure::max_weighted_error(measure::horner_literals(r.out), 53,
                                                  mpfr_functions::exp2, mpfr_functions::exp2, 0, 1);
    EXPECT_GE(measured, 2.3878637620e-17);
    EXPECT_LE(measured, 2.3878637643e-17);
    const std::vector<std::string> earlier = {
        "6.272434246796342e-10", "6.5544572890888113e-9", "1.0254457347176946e-7",
        "1.3208193500307799e-6", "1.5253190248422251e-5", "1.5403511446514356e-4",
        "1.3333558661574856e-3", "9.6181290987926433e-3", "5.5504108665711137e-2",
        "2.4022650695905471e-1", "6.9314718055994623e-1", "1.0"};
    double before =
        measure::max_weighted_error(earlier, 53, mpfr_functions::exp2, mpfr_functions::exp2, 0, 1);
    EXPECT_GE(before, 2.387788e-17);
    EXPECT_LE(before, 2.387790e-17);
}

namespace {

struct compiled_run
{
    std::string out;
    double printed = 0;  // the stated error as printed
    double bound = 0;    // the stated evaluation bound, 0 without a warning
    double measured = 0; // the compiled function's largest error at the sample points
};

// Runs quorvel, compiles the printed function, evaluates it at 2001 points of [xmin, xmax] in
// double and measures |result - f| there with MPFR.
compiled_run compile_and_measure(std::vector<std::string> const &args, function const &f,
                                 double xmin, double xmax)
{
    compiled_run run;
    cli::result r = cli::run(args, 120);
    EXPECT_EQ(r.status, 0) << r.out;
    run.out = r.out;
    run.printed = measure::figure_after(r.out, "Maximum error as printed: ");
    if (r.out.find(" * Warning: ") != std::string::npos)
        run.bound = measure::figure_after(r.out, "can lose up to ");
    std::string dir = scratch_dir("quorvel_report");
    std::ofstream(dir + "/f.c")
        << "#include <stdio.h>\n"
        << r.out << "int main(void)\n{\n    for (int i = 0; i <= 2000; i++) {\n"
        << "        double x = " << xmin << " + (" << xmax << " - " << xmin << ") * i / 2000.0;\n"
        << "        printf(\"%a %a\\n\", x, f(x));\n    }\n    return 0;\n}\n";
    std::string compile = "cc -std=c99 -Wall -Werror -O2 -o " + dir + "/f " + dir + "/f.c";
    EXPECT_EQ(std::system(compile.c_str()), 0) << r.out;
    FILE *pipe = popen((dir + "/f").c_str(), "r");
    char line[128];
    while (pipe && fgets(line, sizeof line, pipe)) {
        char *end;
        double x = std::strtod(line, &end), y = std::strtod(end, nullptr);
        mpfr_measure::number mx(x), fx;
        f(fx, mx);
        mpfr_sub_d(fx, fx, y, MPFR_RNDN);
        run.measured = std::fmax(run.measured, std::fabs(mpfr_get_d(fx, MPFR_RNDN)));
    }
    if (pipe) pclose(pipe);
    std::remove((dir + "/f.c").c_str());
    std::remove((dir + "/f").c_str());
    rmdir(dir.c_str());
    return run;
}

bool warns(compiled_run const &run)
{
    return run.out.find(" * Warning: ") != std::string::npos;
}

} // namespace

TEST(error_report, no_warning_for_a_well_conditioned_run)
{
    compiled_run run = compile_and_measure({"-d", "4", "-r", "-1:1", "atan(exp(1+x))"},
                                           mpfr_functions::atan_exp_1px, -1, 1);
    EXPECT_FALSE(warns(run)) << run.out;
    EXPECT_LE(run.measured, run.printed * 1.01) << run.out;
}

// Far from 0 the monomial form cancels: the warning names the shifted form, whose compiled
// code stays within its stated error, as does the Chebyshev form.
TEST(error_report, far_range_warns_and_the_shifted_form_avoids_it)
{
    std::vector<std::string> args = {"-d", "6", "-r", "1000:1001", "sin(x)"};
    compiled_run horner = compile_and_measure(args, mpfr_functions::sin, 1000, 1001);
    EXPECT_TRUE(warns(horner)) << horner.out;
    EXPECT_NE(horner.out.find("--form shifted avoids it"), std::string::npos) << horner.out;
    EXPECT_LE(horner.measured, horner.printed + horner.bound) << horner.out;
    for (const char *form : {"shifted", "chebyshev"}) {
        args.push_back("--form");
        args.push_back(form);
        compiled_run run = compile_and_measure(args, mpfr_functions::sin, 1000, 1001);
        EXPECT_FALSE(warns(run)) << run.out;
        EXPECT_LE(run.measured, run.printed * 1.01) << run.out;
        EXPECT_LT(run.measured * 1000, horner.measured) << run.out;
        args.resize(args.size() - 2);
    }
}

TEST(error_report, a_weight_dipping_without_vanishing_counts_in_every_form)
{
    // The best polynomial meets exp(0) = 1 under x^2 + 1e-60 to about 1e-63. Horner's literals
    // keep that (1 and 1 are doubles); literals in x - 0.5 or in Chebyshev polynomials, summed
    // exactly at 0, miss 1 by far more than 1e-30, and the weight at 0 multiplies that by 1e60.
    for (const char *form : {"horner", "shifted", "chebyshev"}) {
        cli::result r =
            cli::run({"-q", "--form", form, "-d", "6", "-r", "-1:2", "exp(x)", "x^2+1e-60"}, 60);
        ASSERT_EQ(r.status, 0) << r.out;
        double computed =
            measure::figure_after(r.out, "Maximum weighted error of the computed polynomial: ");
        double printed = measure::figure_after(r.out, "Maximum weighted error as printed: ");
        EXPECT_NEAR(computed, 1.4658e-4, 1e-8) << form;
        if (std::string(form) == "horner")
            EXPECT_LT(printed, computed * 1.01) << r.out;
        else
            EXPECT_GT(printed, 1e30) << r.out;
    }
}

// A relative error through log's zero at 1: the code carries the factor (x - 1), exact near 1
// by Sterbenz's lemma, so the compiled function vanishes at 1 and its relative error stays the
// stated one up to the rounding of the quotient, however close to 1 it is evaluated. (The
// powers of x alone sum to -2^-55 at 1: a relative error of 3% at 1 + 2^-50.)
TEST(error_report, a_zero_of_the_weight_off_0_is_printed_as_a_factor)
{
    for (const char *type : {"--double", "--float"}) {
        cli::result r = cli::run({"-q", type, "-d", "5", "-r", "0.5:2", "log(x)", "log(x)"}, 60);
        ASSERT_EQ(r.status, 0) << r.out;
        bool const is_float = std::string(type) == "--float";
        EXPECT_NE(r.out.find(is_float ? "return (x - 1.0f) * (" : "return (x - 1.0) * ("),
                  std::string::npos)
            << r.out;
        double printed = measure::figure_after(r.out, "Maximum relative error as printed: ");
        ASSERT_TRUE(std::isfinite(printed)) << r.out;
        std::string dir = scratch_dir("quorvel_factor");
        const char *t = is_float ? "float" : "double";
        std::ofstream(dir + "/f.c")
            << "#include <math.h>\n#include <stdio.h>\n"
            << r.out << "int main(void)\n{\n"
            << "    for (int i = 0; i <= 2000; i++) {\n"
            << "        " << t << " x = 0.5 + 1.5 * i / 2000.0;\n"
            << "        printf(\"%a %a\\n\", (double)x, (double)f(x));\n    }\n"
            << "    for (int k = 1; k <= " << (is_float ? 23 : 52) << "; k++)\n"
            << "        for (int side = -1; side <= 1; side += 2) {\n"
            << "            " << t << " x = 1 + side * ldexp(1, -k);\n"
            << "            printf(\"%a %a\\n\", (double)x, (double)f(x));\n        }\n"
            << "    return 0;\n}\n";
        std::string compile = "cc -std=c99 -Wall -Werror -O2 -o " + dir + "/f " + dir + "/f.c -lm";
        ASSERT_EQ(std::system(compile.c_str()), 0) << r.out;
        FILE *pipe = popen((dir + "/f").c_str(), "r");
        ASSERT_NE(pipe, nullptr);
        char line[128];
        double worst = 0;
        int points = 0;
        while (fgets(line, sizeof line, pipe)) {
            char *end;
            double x = std::strtod(line, &end), y = std::strtod(end, nullptr);
            mpfr_measure::number mx(x), fx;
            mpfr_log(fx.v, mx.v, MPFR_RNDN);
            if (mpfr_zero_p(fx.v)) {
                EXPECT_EQ(y, 0) << "at 1";
                continue;
            }
            mpfr_measure::number e;
            mpfr_sub_d(e.v, fx.v, y, MPFR_RNDN);
            mpfr_div(e.v, e.v, fx.v, MPFR_RNDN);
            worst = std::fmax(worst, std::fabs(mpfr_get_d(e.v, MPFR_RNDN)));
            points++;
        }
        pclose(pipe);
        EXPECT_GT(points, 2000);
        // The figure's five digits, and the quotient's few roundings in the type.
        EXPECT_LE(worst, printed * (1 + 5e-5) + (is_float ? 1e-6 : 2e-15)) << r.out;
        std::remove((dir + "/f.c").c_str());
        std::remove((dir + "/f").c_str());
        rmdir(dir.c_str());
    }
}

// Degree 60 on Runge's function: the monomial coefficients reach 1e13 and cancel. Each form is
// its own test so that the three solves run side by side.
TEST(error_report, runge_degree_60_warns_in_horner_form)
{
    compiled_run run =
        compile_and_measure({"-d", "60", "1/(1+25*x*x)"}, mpfr_functions::runge, -1, 1);
    EXPECT_TRUE(warns(run)) << run.out;
    EXPECT_NE(run.out.find("--form chebyshev avoids it"), std::string::npos) << run.out;
    EXPECT_LE(run.measured, run.printed + run.bound) << run.out;
    EXPECT_GT(run.measured, 1e-3) << run.out;
}

TEST(error_report, runge_degree_60_chebyshev_form_stays_within_its_error)
{
    compiled_run run = compile_and_measure({"-d", "60", "--form", "chebyshev", "1/(1+25*x*x)"},
                                           mpfr_functions::runge, -1, 1);
    EXPECT_FALSE(warns(run)) << run.out;
    EXPECT_LE(run.measured, run.printed * 1.01) << run.out;
    EXPECT_LT(run.printed, 4e-6) << run.out;
}

// The centre of [-1, 1] is 0, so the shifted form is the monomial one: it warns alike and its
// compiled code stays within the stated error plus the stated bound.
TEST(error_report, runge_degree_60_shifted_form_stays_within_its_bound)
{
    compiled_run run = compile_and_measure({"-d", "60", "--form", "shifted", "1/(1+25*x*x)"},
                                           mpfr_functions::runge, -1, 1);
    EXPECT_TRUE(warns(run)) << run.out;
    EXPECT_LE(run.measured, run.printed + run.bound) << run.out;
}

// On a tiny range the monomial coefficients of the higher powers are rounding noise of huge
// size; the printer leaves them out, and so must every form before its change of basis, or
// they overflow the type there.
TEST(error_report, noise_terms_stay_out_of_every_form)
{
    for (const char *form : {"shifted", "chebyshev"}) {
        cli::result r = cli::run({"-q", "--form", form, "-r", "0:1e-300", "exp(x)"});
        EXPECT_EQ(r.status, 0) << form << "\n" << r.out;
        EXPECT_NE(r.out.find("    return 1.0;\n"), std::string::npos) << form << "\n" << r.out;
    }
}

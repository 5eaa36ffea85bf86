// Both proofs of the README's example as the run would report them: the header line, the
// totals, and the evaluation bound against the printed double code run at many doubles of the
// range and measured exactly in MPFR.
#include "proof/certificate.h"

#include "typed_horner.h"

#include <gtest/gtest.h>
#include <mpfr.h>

#include <cmath>
#include <random>
#include <vector>

namespace {

using zil::real;

// quorvel -d 4 -r -1:1 "atan(exp(1+x))", constant term first.
std::vector<double> const readme = {1.2182747450432581, 3.2605883743727515e-1,
                                    -1.2331099047579183e-1, -2.2809817318626791e-4,
                                    1.5874492841485822e-2};

proof::certify_problem readme_problem(grammar::expression const &f)
{
    proof::certify_problem problem;
    problem.f = &f;
    for (double c : readme) problem.p.coefficients.push(real(c));
    return problem;
}

TEST(certificate, the_readme_example_in_one_line)
{
    grammar::expression f;
    ASSERT_TRUE(f.parse("atan(exp(1+x))"));
    proof::certificate const c = proof::certify_printed(readme_problem(f), double_output, false);
    ASSERT_TRUE(c.error.certified) << c.error.reason;
    ASSERT_TRUE(c.evaluation.certified) << c.evaluation.reason;
    std::string const line = proof::certified_line(c, double_output);
    EXPECT_EQ(line.rfind("Certified: error as printed <= 3.90656e-4, evaluation in double <= ", 0),
              0u)
        << line;
    EXPECT_NE(line.find(" ulp); proved over " + std::to_string(c.error.cells) + " cells"),
              std::string::npos)
        << line;
    EXPECT_GE(c.total, c.error.upper + c.evaluation.absolute);
    EXPECT_LE(double(c.total), double(c.error.upper + c.evaluation.absolute) * (1 + 1e-15));
    EXPECT_TRUE(c.total_ulps.is_marker()); // an absolute error has no ulps of f

    // The printed code at 200000 doubles of the range, exactly in MPFR.
    std::mt19937_64 random(24);
    std::uniform_real_distribution<double> in_range(-1, 1);
    mpfr_t exact, computed;
    mpfr_init2(exact, 300);
    mpfr_init2(computed, 300);
    double observed = 0;
    for (int i = 0; i < 200000; i++) {
        double const x = in_range(random);
        mpfr_set_d(exact, readme.back(), MPFR_RNDN);
        for (size_t k = readme.size() - 1; k-- > 0;) {
            mpfr_mul_d(exact, exact, x, MPFR_RNDN);
            mpfr_add_d(exact, exact, readme[k], MPFR_RNDN);
        }
        mpfr_set_d(
            computed,
            run_code(printed_code::horner, readme.data(), int(readme.size()), 0.0, 1.0, false, x),
            MPFR_RNDN);
        mpfr_sub(computed, computed, exact, MPFR_RNDN);
        observed = std::max(observed, std::fabs(mpfr_get_d(computed, MPFR_RNDN)));
    }
    mpfr_clear(exact);
    mpfr_clear(computed);
    EXPECT_LE(observed, double(c.evaluation.absolute));
    EXPECT_LE(double(c.evaluation.absolute), 4 * observed);
    std::printf("%s\nobserved evaluation error %.3e\n", line.c_str(), observed);
}

TEST(certificate, a_relative_error_totals_in_ulps_and_a_failure_says_why)
{
    grammar::expression f, pole;
    ASSERT_TRUE(f.parse("exp(x)"));
    proof::certify_problem problem;
    problem.f = &f;
    problem.g = &f;
    problem.xmin = 0;
    problem.xmax = 1;
    // A degree-3 Taylor polynomial of exp: about 1e-2 relative at 1.
    for (double c : {1.0, 1.0, 0.5, 1.0 / 6}) problem.p.coefficients.push(real(c));
    proof::certificate const c = proof::certify_printed(problem, double_output, true);
    ASSERT_TRUE(c.error.certified);
    EXPECT_GT(c.total, c.error.upper);
    EXPECT_EQ(c.total_ulps,
              c.total * zil::ldexp(real(1), 53) * (real(1) + zil::ldexp(real(1), -500)));

    ASSERT_TRUE(pole.parse("1/(x-0.5)"));
    problem.f = &pole;
    problem.g = nullptr;
    proof::certificate const failed = proof::certify_printed(problem, double_output, false);
    EXPECT_TRUE(failed.total.is_marker());
    EXPECT_EQ(proof::certified_line(failed, double_output).rfind("Certified: no; ", 0), 0u);
    EXPECT_NE(proof::certified_line(failed, double_output).find("near x = 5e-1"), std::string::npos)
        << proof::certified_line(failed, double_output);
}

} // namespace

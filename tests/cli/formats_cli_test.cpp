// A format per coefficient (--formats, --double-double) as printed. The C compiles under -Wall
// -Wextra -pedantic -Werror; at 1001 points its double-double pair (or hi + lo rounded, with
// --result d) lies within the stated evaluation bound of the printed polynomial, and within
// that bound plus the error as printed of f itself, both evaluated by MPFR in 320 bits from the
// printed literals; every literal is a value of its coefficient's format; the Rust computes
// the same bits and the GLSL compiles.
#include "cli_harness.h"
#include "printed_code.h"

#include <gtest/gtest.h>
#include <mpfr.h>
#include <nlohmann/json.hpp>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <sstream>
#include <string>
#include <vector>

namespace {

// Two helpers look at the arguments by position or spelling: is_float compares args[1] with a
// fixed list, and the pairs test takes args[0] for its stricter bound. The format option therefore
// has to stay first. lo and hi repeat the ends given to -r, since the sample points are computed
// from them and not parsed from the string.
struct format_case
{
    std::vector<std::string> args; // options; the range's ends as decimals; the function last
    double lo, hi;
    // Has the shape of MPFR's own functions: the result goes into the first argument, which must
    // already be initialised, and its precision decides how accurate the value is.
    int (*f)(mpfr_t, mpfr_t const, mpfr_rnd_t);
};

int exp_of(mpfr_t y, mpfr_t const x, mpfr_rnd_t r)
{
    return mpfr_exp(y, x, r);
}

int atan_of(mpfr_t y, mpfr_t const x, mpfr_rnd_t r)
{
    return mpfr_atan(y, x, r);
}

int log1p_of(mpfr_t y, mpfr_t const x, mpfr_rnd_t r)
{
    return mpfr_log1p(y, x, r);
}

// A row's index k names its functions f_k and r_k and fixes where its lines stand in the output of
// both programs, so generating and reading must walk the table in the same order. A list may be
// shorter than the number of coefficients: "dd,dd,d" serves the ten of degree 9.
const format_case cases[] = {
    {{"--double-double", "-d", "12", "-r", "-0.03125:0.03125", "exp(x)"},
     -0.03125,
     0.03125,
     exp_of},
    {{"--formats", "dd,dd,d", "-d", "9", "-r", "0:0.5", "exp(x)"}, 0, 0.5, exp_of},
    {{"--formats", "dd,d", "--result", "d", "-d", "7", "-r", "-1:1", "atan(x)"}, -1, 1, atan_of},
    {{"--formats", "d,dd", "-d", "6", "-r", "0:1", "log1p(x)"}, 0, 1, log1p_of}, // dd from the top
    {{"--formats", "d,f", "-d", "6", "-r", "0:1", "log1p(x)"}, 0, 1, log1p_of},  // float values
    {{"--formats", "d,d,h", "-d", "4", "-r", "-1:1", "exp(x)"}, -1, 1, exp_of},  // binary16 ones
    {{"--formats", "f,h", "-d", "3", "-r", "-1:1", "exp(x)"}, -1, 1, exp_of},    // in float
};

// Counts the intervals, so loops run to it inclusively and give 1001 points. The C loop, the Rust
// loop and the reader share it; if one differed, the reader would fall out of step with the
// output.
constexpr int points = 1000;

// Matches the one list in the table that is computed in float. "d,f" does not count, as its steps
// run in double. A further row computed in float has to be recognised here too, because the
// argument casts, the Rust parameter type and the width of the compared bits follow from it.
bool is_float(format_case const &c)
{
    return c.args[1] == "f,h";
}

// A format list counts when "dd" occurs anywhere in it, so "d,dd" gives a pair as "dd,d" does. The
// mere presence of --result turns the answer to false; its value is not read, which holds while
// the table uses it only with d.
bool gives_pair(format_case const &c)
{
    bool dd = false, result_d = false;
    for (std::string const &a : c.args) {
        dd = dd || a == "--double-double" || (a.find("dd") != std::string::npos && a[0] != '-');
        result_d = result_d || a == "--result";
    }
    return dd && !result_d;
}

// The printed value of each coefficient as the compiler reads it: hi and lo as doubles, or
// the literal as a float in float code.
std::vector<std::vector<double>> printed_values(nlohmann::json const &j, bool in_float)
{
    std::vector<std::vector<double>> values;
    for (auto const &c : j["coefficients"]) {
        // get_ref borrows the string held inside j, so the pointer stays valid after this
        // statement; a copy from get would be destroyed at its end.
        char const *literal = c["literal"].get_ref<std::string const &>().c_str();
        // strtof rounds the decimal once, straight to float. Going through double first could
        // round twice and give another value than the compiler's.
        std::vector<double> parts = {in_float ? std::strtof(literal, nullptr)
                                              : std::strtod(literal, nullptr)};
        if (c.contains("lo"))
            parts.push_back(std::strtod(c["lo"].get<std::string>().c_str(), nullptr));
        values.push_back(parts);
    }
    return values;
}

// Whether v is a value of the format (normal ones only, as the cases' coefficients are).
bool holds(double v, std::string const &format)
{
    if (format != "f" && format != "h") return true;
    // mpfr_set_d returns 0 exactly when nothing was rounded away, so the value fits in 24 or 11
    // significant bits. For example, 1 + 2^-11 needs 12 bits and is no binary16 value. MPFR's
    // exponent range is far wider than either format's, so only the significand is tested here.
    mpfr_t r;
    mpfr_init2(r, format == "f" ? 24 : 11);
    bool const exact = mpfr_set_d(r, v, MPFR_RNDN) == 0;
    mpfr_clear(r);
    return exact;
}

// Writes lowercase digits without prefix or leading zeros, as Rust's {:x} does, so the two can be
// compared as text: 1.0 as a double is 3ff0000000000000. Comparing bits also tells 0 from -0,
// which == would not.
std::string hex(uint64_t bits)
{
    std::ostringstream out;
    out << std::hex << bits;
    return out.str();
}

// The text has to be valid in both C and Rust. showpoint keeps a whole number such as 0 a floating
// literal, which Rust needs to mix it with an f64, and 17 digits bring a double back exactly. The
// spaces matter as well: with lo = -1 the text holds "- -1.0...", which C would read as a
// decrement without them.
std::string point_expression(format_case const &c, std::string const &i)
{
    std::ostringstream lo, hi;
    lo.precision(17);
    hi.precision(17);
    lo << std::showpoint << c.lo;
    hi << std::showpoint << c.hi;
    return lo.str() + " + (" + hi.str() + " - " + lo.str() + ") * " + i + " / " +
           std::to_string(points) + ".0";
}

using printed_code::joined;

} // namespace

// Works in three stages: print every case as C, Rust and JSON, compile all the C and all the Rust
// as one program each, then read both outputs point by point against MPFR. The JSON supplies the
// literals, formats and error figures that the compiled results are judged by.
TEST(printed_formats, pairs_meet_mpfr_within_the_stated_errors)
{
    cli::scratch s("quorvel_formats");
    std::string functions = "#include <math.h>\n\n", main_body, rust_program,
                rust_main = "fn main() {\n";
    std::vector<nlohmann::json> documents;
    for (size_t k = 0; k < std::size(cases); k++) {
        format_case const &c = cases[k];
        std::string const n = std::to_string(k), type = is_float(c) ? "float" : "double";
        std::vector<std::string> args = {"--name", "f_" + n};
        args.insert(args.end(), c.args.begin(), c.args.end());
        std::string code = printed_code::run(args);
        functions += code + "\n";
        std::vector<std::string> json = {"--format", "json"};
        json.insert(json.end(), c.args.begin(), c.args.end());
        documents.push_back(nlohmann::json::parse(printed_code::run(json)));
        // The point is computed in double and then cast, so a float function receives an x already
        // rounded to float, and the same cast expression is what gets printed. MPFR thus evaluates
        // at the argument the function really had.
        std::string const x = joined({"(", type, ")(", point_expression(c, "(double)i"), ")"});
        main_body += "    for (int i = 0; i <= " + std::to_string(points) + "; i++) {\n";
        // A pair prints x, hi and lo; a single result prints a literal 0 in the place of lo. The
        // reader can then take three fields per line for every case.
        if (gives_pair(c))
            main_body += "        struct f_" + n + "_pair r = f_" + n + "(" + x +
                         ");\n        printf(\"%a %a %a\\n\", (double)" + x + ", r.hi, r.lo);\n";
        else
            main_body += "        printf(\"%a %a 0\\n\", (double)" + x + ", (double)f_" + n + "(" +
                         x + "));\n";
        main_body += "    }\n";
        args = {"--name", "r_" + n, "--lang", "rust"};
        args.insert(args.end(), c.args.begin(), c.args.end());
        rust_program += printed_code::run(args) + "\n";
        std::string const rust_x =
            joined({"(", point_expression(c, "(i as f64)"), ") as ", is_float(c) ? "f32" : "f64"});
        // Rust prints only the bits of the result, one field for a single value and two for a
        // pair, without x. The reader must take exactly that many per point.
        rust_main +=
            "    for i in 0..=" + std::to_string(points) + " {\n        let r = r_" + n + "(" +
            rust_x + ");\n" +
            (gives_pair(c) ? "        println!(\"{:x} {:x}\", r.0.to_bits(), r.1.to_bits());\n"
                           : "        println!(\"{:x}\", r.to_bits());\n") +
            "    }\n";
        // The shader is only compiled, not run. Its argument is a double literal, so the float
        // case is left out, and .x takes one component of a pair because float() needs a scalar
        // there.
        if (!is_float(c)) {
            args = {"--lang", "glsl", "--glsl-version", "450"};
            args.insert(args.end(), c.args.begin(), c.args.end());
            std::string const shader = "#version 450\n" + printed_code::run(args) +
                                       "void main()\n{\n    gl_Position = vec4(float(f(0.25lf)" +
                                       (gives_pair(c) ? ".x" : "") + "));\n}\n";
            // The exit status is echoed into the captured text, so one string carries both the
            // compiler's messages and its verdict.
            std::string const log = cli::output_of(
                "glslangValidator " + s.write("shader.vert", shader) + " 2>&1; echo status $?");
            EXPECT_NE(log.find("status 0"), std::string::npos) << shader << log;
        }
    }
    std::string const source =
        s.write("all.c", functions + "#include <stdio.h>\n\nint main(void)\n{\n" + main_body +
                             "    return 0;\n}\n");
    // With contraction allowed, a compiler may fuse a product and a sum into one rounding, which
    // would change the bits compared with Rust's and the errors measured below. Messages go to the
    // captured output, so an empty string means that it compiled without a warning.
    EXPECT_EQ(
        cli::output_of("cc -std=c11 -O2 -ffp-contract=off -Wall -Wextra -pedantic -Werror -o " +
                       s.dir + "/run " + source + " -lm 2>&1"),
        "");
    std::string const rust = s.write("all.rs", rust_program + rust_main + "}\n");
    EXPECT_EQ(cli::output_of("rustc -O -D warnings -o " + s.dir + "/rust_all " + rust + " 2>&1"),
              "");
    std::istringstream from_c(cli::output_of(s.dir + "/run"));
    std::istringstream from_rust(cli::output_of(s.dir + "/rust_all"));

    mpfr_t x, y, exact, poly, term;
    for (mpfr_t *v : {&x, &y, &exact, &poly, &term}) mpfr_init2(*v, 320);
    for (size_t k = 0; k < std::size(cases); k++) {
        format_case const &c = cases[k];
        SCOPED_TRACE(c.args[0] + " " + c.args[1]);
        nlohmann::json const &j = documents[k];
        double const bound = std::stod(j["error"]["evaluation_bound"].get<std::string>());
        double const printed = std::stod(j["error"]["printed"].get<std::string>());
        std::vector<std::vector<double>> const values = printed_values(j, is_float(c));
        // The first part of each coefficient is checked against its format, and a second part must
        // be there exactly when the format is dd.
        for (size_t p = 0; p < values.size(); p++) {
            std::string const format = j["coefficients"][p]["format"];
            EXPECT_TRUE(holds(values[p][0], format)) << "x^" << p << " " << format;
            EXPECT_EQ(values[p].size() == 2, format == "dd") << "x^" << p;
        }
        // 2^-100 is about 7.9e-31, while rounding a double near 1 can already cost about 1.1e-16.
        // A bound this small is therefore out of reach for an evaluation in plain double.
        if (c.args[0] == "--double-double") {
            EXPECT_LT(bound, std::ldexp(1.0, -100));
        }
        double worst_eval = 0, worst_f = 0;
        for (int i = 0; i <= points; i++) {
            std::string xs, hs, ls;
            from_c >> xs >> hs >> ls;
            double const xv = std::strtod(xs.c_str(), nullptr);
            mpfr_set_d(x, xv, MPFR_RNDN);
            // hi and lo are added in 320 bits; adding them as doubles would round lo away.
            mpfr_set_d(y, std::strtod(hs.c_str(), nullptr), MPFR_RNDN);
            mpfr_add_d(y, y, std::strtod(ls.c_str(), nullptr), MPFR_RNDN);
            // The printed polynomial by Horner's rule in 320 bits, exact for these literals to far
            // below the bounds.
            mpfr_set_zero(poly, 1);
            // The index is unsigned, so it is tested before it is decremented: seven coefficients
            // give 6 down to 0, and the loop ends without using a wrapped index.
            for (size_t p = values.size(); p-- > 0;) {
                mpfr_mul(poly, poly, x, MPFR_RNDN);
                for (double part : values[p]) mpfr_add_d(poly, poly, part, MPFR_RNDN);
            }
            // This difference holds only the rounding of the compiled evaluation. The one against
            // f further down adds the error of the polynomial itself, hence the two separate
            // maxima.
            mpfr_sub(term, y, poly, MPFR_RNDN);
            worst_eval = std::max(worst_eval, std::fabs(mpfr_get_d(term, MPFR_RNDN)));
            c.f(exact, x, MPFR_RNDN);
            mpfr_sub(term, y, exact, MPFR_RNDN);
            worst_f = std::max(worst_f, std::fabs(mpfr_get_d(term, MPFR_RNDN)));
            std::string bits_hi, bits_lo;
            from_rust >> bits_hi;
            double h = 0;
            // hs is a float that was widened for printing, so the cast back is exact. The float
            // case has no second field in the Rust output, and continue skips the 64-bit
            // comparison.
            if (is_float(c)) {
                float hf = static_cast<float>(std::strtod(hs.c_str(), nullptr));
                uint32_t b;
                std::memcpy(&b, &hf, sizeof b);
                EXPECT_EQ(bits_hi, hex(b)) << "at " << i;
                continue;
            }
            h = std::strtod(hs.c_str(), nullptr);
            uint64_t b;
            std::memcpy(&b, &h, sizeof b);
            EXPECT_EQ(bits_hi, hex(b)) << "at " << i;
            // The second field is read only for a pair; otherwise this would swallow the next
            // point's result and shift all later comparisons.
            if (gives_pair(c)) {
                from_rust >> bits_lo;
                double const l = std::strtod(ls.c_str(), nullptr);
                std::memcpy(&b, &l, sizeof b);
                EXPECT_EQ(bits_lo, hex(b)) << "at " << i;
            }
        }
        EXPECT_LE(worst_eval, bound);
        // By the triangle inequality, the distance from the result to f is at most its distance to
        // the printed polynomial plus that polynomial's distance to f, which the two stated
        // figures bound.
        EXPECT_LE(worst_f, printed + bound);
    }
    for (mpfr_t *v : {&x, &y, &exact, &poly, &term}) mpfr_clear(*v);
}

TEST(printed_formats, refused_where_they_do_not_fit)
{
    auto error = [](std::string const &text) { return "Error: " + text + "\n" + cli::hint; };
    // Each row expects exit status 1 and the exact message followed by the hint. The limits are
    // met by small margins or clear ones: degree 3 has four coefficients against five formats, and
    // 1e6 is far above 65504, the largest binary16 number.
    const cli::row rows[] = {
        {{"--formats", "dd,dd,d,d,d", "-d", "3", "x"},
         1,
         error("--formats lists 5 formats for the 4 coefficients of degree 3"),
         cli::same_as_out},
        {{"--formats", "dd,q", "x"},
         1,
         error("invalid format list: dd,q (q is none of dd, d, f, ld, h)"),
         cli::same_as_out},
        {{"--formats", "dd,,d", "x"},
         1,
         error("invalid format list: dd,,d (an empty entry is none of dd, d, f, ld, h)"),
         cli::same_as_out},
        {{"--formats", "dd,d", "--form", "estrin", "x"},
         1,
         error("double-double coefficients are printed by Horner's rule: leave out --form estrin"),
         cli::same_as_out},
        {{"--formats", "dd,ld", "x"},
         1,
         error("double-double steps run in double: ld cannot be among the formats with dd"),
         cli::same_as_out},
        {{"--result", "d", "x"},
         1,
         error("--result chooses how a double-double result returns: it needs dd in --formats or "
               "--double-double"),
         cli::same_as_out},
        {{"--double-double", "--result", "hi", "x"},
         1,
         error("invalid result: hi (pair or d)"),
         cli::same_as_out},
        {{"--formats", "dd,d,f", "--rounded", "x"},
         1,
         error("--rounded chooses the coefficients of one machine format beside dd: the list "
               "names two"),
         cli::same_as_out},
        {{"-q", "--double-double", "--odd", "-d", "5", "sin(x)"},
         1,
         error("--formats gives the formats of all powers; chosen terms (--odd, --even, --terms, "
               "--fix) are printed in the type"),
         cli::same_as_out},
        {{"-q", "--formats", "d,h", "-d", "2", "-r", "0:1", "1e6*x + x^2"},
         1,
         error("the coefficient of x^1 is 1.0e+6, beyond the range of _Float16 (h in --formats)"),
         cli::same_as_out},
        {{"--formats", "h", "--lang", "rust", "x"},
         1,
         error("Rust has no f16 in its stable releases: use --float"),
         cli::same_as_out},
    };
    for (auto const &row : rows) cli::expect(row);
}

namespace {

// The largest |p(x) - f(x)| at 2001 points of [lo, hi] in 320 bits, p from the coefficients'
// exact values (their hex, the double-double sum for a pair): a lower bound of the printed
// polynomial's error that MPFR alone measures.
double sampled_error(nlohmann::json const &j, format_case const &c)
{
    mpfr_t x, y, exact, coefficient;
    for (mpfr_t *v : {&x, &y, &exact, &coefficient}) mpfr_init2(*v, 320);
    double worst = 0;
    int const n = 2000;
    for (int i = 0; i <= n; i++) {
        mpfr_set_d(x, c.lo + (c.hi - c.lo) * i / n, MPFR_RNDN);
        mpfr_set_zero(y, 1);
        for (size_t p = j["coefficients"].size(); p-- > 0;) {
            // Base 0 lets MPFR recognise the 0x prefix. Parsing straight into 320 bits keeps the
            // sum of a double-double pair, which a single double could not hold.
            mpfr_set_str(coefficient, j["coefficients"][p]["hex"].get<std::string>().c_str(), 0,
                         MPFR_RNDN);
            mpfr_mul(y, y, x, MPFR_RNDN);
            mpfr_add(y, y, coefficient, MPFR_RNDN);
        }
        c.f(exact, x, MPFR_RNDN);
        mpfr_sub(y, y, exact, MPFR_RNDN);
        worst = std::max(worst, std::fabs(mpfr_get_d(y, MPFR_RNDN)));
    }
    for (mpfr_t *v : {&x, &y, &exact, &coefficient}) mpfr_clear(*v);
    return worst;
}

int sin_of(mpfr_t y, mpfr_t const x, mpfr_rnd_t r)
{
    return mpfr_sin(y, x, r);
}

} // namespace

// --rounded with a format list: the double-double coefficients re-solved around the others,
// which the searches choose in their format. The error as printed is at most what MPFR measures
// of rounding every coefficient to nearest in its format, and MPFR finds no larger error in the
// rounded polynomial than it states.
TEST(printed_formats, rounded_is_no_worse_than_nearest)
{
    const format_case rows[] = {
        {{"--formats", "dd,d", "-d", "9", "-r", "0:0.5", "exp(x)"}, 0, 0.5, exp_of},
        {{"--formats", "f", "-d", "6", "-r", "0:1", "log1p(x)"}, 0, 1, log1p_of},
        // Two double-double coefficients whose best values depend on the doubles chosen.
        {{"--formats", "dd,dd,d", "-d", "12", "-r", "-0.03125:0.03125", "exp(x)"},
         -0.03125,
         0.03125,
         exp_of},
        // binary16, its constant term a subnormal.
        {{"--half", "-d", "5", "-r", "0:1", "sin(x)"}, 0, 1, sin_of},
        // Nothing but double-double: nothing to search, the nearest values themselves.
        {{"--double-double", "-d", "6", "-r", "0:1", "exp(x)"}, 0, 1, exp_of},
    };
    for (format_case const &row : rows) {
        SCOPED_TRACE(row.args[1]);
        // Options go in at the front, so the function stays the last argument and the two runs
        // differ in --rounded alone.
        auto document = [&](bool rounded) {
            std::vector<std::string> args = row.args;
            args.insert(args.begin(), {"--format", "json"});
            if (rounded) args.insert(args.begin(), "--rounded");
            return nlohmann::json::parse(printed_code::run(args));
        };
        nlohmann::json const rounded = document(true), plain = document(false);
        double const stated = std::stod(rounded["error"]["printed"].get<std::string>());
        // Sampling can only miss the peak, so the plain polynomial's sampled error is at most its
        // true one, and the comparison is stricter than one with the true maximum. The next check
        // goes the other way: no sampled point of the rounded polynomial may exceed its stated
        // error by more than one part in 1e9.
        EXPECT_LE(stated, sampled_error(plain, row));
        EXPECT_LE(sampled_error(rounded, row), stated * (1 + 1e-9));
    }
}

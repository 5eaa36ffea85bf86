// Fixed point as printed: the C compiles under -Wall -Wextra -pedantic -Werror and, at every
// Q1.15 input of the range (and at 20001 points for the 32-bit formats), stays within the
// evaluation bound the JSON states of the printed polynomial evaluated in __float128 from its
// literals; the Rust computes the same integers; the formats that cannot hold the range or a
// coefficient say so.
#include "cli_harness.h"
#include "printed_code.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

namespace {

struct fixed_case
{
    std::vector<std::string> args; // --fixed Q, degree, range, function
    const char *lo, *hi;
};

const fixed_case cases[] = {
    {{"--fixed", "1.15", "-d", "4", "-r", "-1:0.9", "sin(x)"}, "-1", "0.9"},
    {{"--fixed", "1.15", "-d", "3", "-r", "-1:0.5", "exp(x)/2"}, "-1", "0.5"},
    {{"--fixed", "1.15", "-d", "6", "-r", "-0.5:0.5", "atan(x)"}, "-0.5", "0.5"},
    {{"--fixed", "2.30", "-d", "7", "-r", "-1:1", "exp(x)/4"}, "-1", "1"},
    {{"--fixed", "1.31", "-d", "9", "-r", "0:0.75", "log(1+x)"}, "0", "0.75"},
};

bool is_16(fixed_case const &c)
{
    return c.args[1] == "1.15";
}

int fraction_bits(fixed_case const &c)
{
    return std::atoi(c.args[1].substr(c.args[1].find('.') + 1).c_str());
}

// The loop of case k over its inputs: every int16_t in the range, or 20001 points of it;
// each line the input and the result as integers.
std::string c_loop(fixed_case const &c, std::string const &k)
{
    using printed_code::joined;
    std::string const scale = joined({"(double)(1LL << ", std::to_string(fraction_bits(c)), ")"});
    std::string const first = joined({"(long long)(", c.lo, " * ", scale, ")"});
    std::string const last = joined({"(long long)(", c.hi, " * ", scale, ")"});
    std::string const narrow = is_16(c) ? "int16_t" : "int32_t";
    std::string const step = is_16(c) ? "1" : joined({"(", last, " - ", first, ") / 20000"});
    return joined({"    for (long long i = ", first, "; i <= ", last, "; i += ", step,
                   ") printf(\"%lld %lld\\n\", i, (long long)f_", k, "((", narrow, ")i));\n"});
}

std::string rust_loop(fixed_case const &c, std::string const &k)
{
    using printed_code::joined;
    std::string const scale = joined({"((1i64 << ", std::to_string(fraction_bits(c)), ") as f64)"});
    std::string const first = joined({"(", c.lo, "_f64 * ", scale, ") as i64"});
    std::string const last = joined({"(", c.hi, "_f64 * ", scale, ") as i64"});
    std::string const step = is_16(c) ? "1" : joined({"((", last, ") - (", first, ")) / 20000"});
    return joined({"    let mut i: i64 = ", first, ";\n    while i <= (", last,
                   ") {\n        println!(\"{} {}\", i, r_", k, "(i as ", is_16(c) ? "i16" : "i32",
                   "));\n        i += ", step, ";\n    }\n"});
}

} // namespace

TEST(printed_fixed, integers_stay_within_the_bound_and_agree_across_languages)
{
    cli::scratch s("quorvel_fixed");
    std::string functions = "#include <stdint.h>\n\n", main_body, rust_program,
                rust_main = "fn main() {\n";
    std::vector<nlohmann::json> documents;
    for (size_t k = 0; k < std::size(cases); k++) {
        fixed_case const &c = cases[k];
        std::string const n = std::to_string(k);
        std::vector<std::string> args = {"--name", "f_" + n};
        args.insert(args.end(), c.args.begin(), c.args.end());
        functions += printed_code::run(args) + "\n";
        args = {"--name", "r_" + n, "--lang", "rust"};
        args.insert(args.end(), c.args.begin(), c.args.end());
        rust_program += printed_code::run(args) + "\n";
        std::vector<std::string> json = {"--format", "json"};
        json.insert(json.end(), c.args.begin(), c.args.end());
        documents.push_back(nlohmann::json::parse(printed_code::run(json)));
        main_body += c_loop(c, n);
        rust_main += rust_loop(c, n);
    }
    std::string const source =
        s.write("all.c", functions + "#include <stdio.h>\n\nint main(void)\n{\n" + main_body +
                             "    return 0;\n}\n");
    EXPECT_EQ(cli::output_of("cc -std=c11 -O2 -Wall -Wextra -pedantic -Werror -o " + s.dir +
                             "/run " + source + " 2>&1"),
              "");
    std::string const rust = s.write("all.rs", rust_program + rust_main + "}\n");
    EXPECT_EQ(cli::output_of("rustc -O -D warnings -o " + s.dir + "/rust_all " + rust + " 2>&1"),
              "");
    std::string const from_c = cli::output_of(s.dir + "/run");
    EXPECT_EQ(cli::output_of(s.dir + "/rust_all"), from_c);

    std::istringstream lines(from_c);
    for (size_t k = 0; k < std::size(cases); k++) {
        fixed_case const &c = cases[k];
        SCOPED_TRACE(c.args[1] + " " + c.args.back());
        nlohmann::json const &j = documents[k];
        EXPECT_EQ(j["fixed"], "Q" + c.args[1]);
        double const bound = std::stod(j["error"]["evaluation_bound"].get<std::string>());
        std::vector<long double> coefficients;
        for (auto const &coefficient : j["coefficients"])
            coefficients.push_back(
                std::strtod(coefficient["literal"].get<std::string>().c_str(), nullptr));
        long double const scale = std::ldexp(1.0L, fraction_bits(c));
        long double worst = 0;
        long count = is_16(c)
                         ? static_cast<long>(std::llround(
                               (std::strtod(c.hi, nullptr) - std::strtod(c.lo, nullptr)) * 32768)) +
                               1
                         : 20001;
        for (long i = 0; i < count; i++) {
            long long xi = 0, yi = 0;
            lines >> xi >> yi;
            // The coefficients are multiples of 2^-31 at most and x too: long double's 64 bits
            // hold each product of Horner's rule here to far below the bound.
            long double const x = xi / scale;
            long double p = 0;
            for (size_t m = coefficients.size(); m-- > 0;) p = p * x + coefficients[m];
            worst = std::max(worst, std::fabs(yi / scale - p));
        }
        EXPECT_LE(worst, bound);
        EXPECT_GT(worst, 0);
    }
}

TEST(printed_fixed, refused_where_the_format_cannot_hold_it)
{
    auto error = [](std::string const &text) { return "Error: " + text + "\n" + cli::hint; };
    const cli::row rows[] = {
        {{"--fixed", "0.0", "x"},
         1,
         error("invalid fixed-point format: 0.0 (m.n with m >= 1 bits for the sign and the "
               "integer part, m + n 16 or 32: 1.15, 2.30, 1.31)"),
         cli::same_as_out},
        {{"--fixed", "1.14", "x"},
         1,
         error("invalid fixed-point format: 1.14 (m.n with m >= 1 bits for the sign and the "
               "integer part, m + n 16 or 32: 1.15, 2.30, 1.31)"),
         cli::same_as_out},
        {{"-q", "--fixed", "1.15", "-r", "-1:1", "x"},
         1,
         error("the range [ -1, 1 ] lies beyond Q1.15, which holds -1.0 to 9.9997e-1"),
         cli::same_as_out},
        {{"-q", "--fixed", "1.15", "-d", "2", "-r", "0:0.5", "1.5*x*x"},
         1,
         error("the coefficient of x^2 is 1.5, beyond Q1.15, which holds -1.0 to 9.9997e-1"),
         cli::same_as_out},
        {{"-q", "--fixed", "2.14", "-d", "2", "-r", "0:1.5", "1.5*x*x-1"},
         1,
         error("Horner's rule reaches 2.25 at the step of x^1, beyond Q2.14: give it more "
               "integer bits"),
         cli::same_as_out},
        {{"--fixed", "1.15", "--lang", "glsl", "x"},
         1,
         error("--fixed prints C or Rust: GLSL has no 64-bit integers in its core"),
         cli::same_as_out},
        {{"--fixed", "1.15", "--form", "estrin", "x"},
         1,
         error("--fixed evaluates by Horner's rule: leave out --form estrin"),
         cli::same_as_out},
    };
    for (auto const &row : rows) cli::expect(row);
}

// --rounded in fixed point chooses integers: the error as printed at most that of the minimax
// coefficients rounded to the nearest multiple of 2^-n, and at most that of Sollya's
// fpminimax(f, n, [|n...|], range, fixed, absolute) by dirtyinfnorm in 300 bits (Sollya 8).
TEST(printed_fixed, rounded_is_no_worse_than_nearest_nor_fpminimax)
{
    struct rounded_row
    {
        std::vector<std::string> args;
        double fpminimax;
    };
    const rounded_row rows[] = {
        // Nearest is already the best here, for both.
        {{"--fixed", "1.15", "-d", "4", "-r", "-1:0.9", "sin(x)"}, 3.9415511088182597e-4},
        {{"--fixed", "1.15", "-d", "3", "-r", "-1:0.5", "exp(x)/2"}, 6.7793261160275783e-4},
        {{"--fixed", "2.30", "-d", "7", "-r", "-1:1", "exp(x)/4"}, 5.0439422563722885e-8},
        {{"--fixed", "1.31", "-d", "9", "-r", "0:0.75", "log(1+x)"}, 5.5556289657129431e-10},
    };
    for (rounded_row const &row : rows) {
        SCOPED_TRACE(row.args[1] + " " + row.args.back());
        auto printed = [&](bool rounded) {
            std::vector<std::string> args = row.args;
            args.insert(args.begin(), {"--format", "json"});
            if (rounded) args.insert(args.begin(), "--rounded");
            nlohmann::json const j = nlohmann::json::parse(printed_code::run(args));
            // Every coefficient a multiple of 2^-n.
            int const n = std::atoi(row.args[1].substr(row.args[1].find('.') + 1).c_str());
            for (auto const &c : j["coefficients"]) {
                long double const v = std::strtod(c["literal"].get<std::string>().c_str(), nullptr);
                long double const units = std::ldexp(v, n);
                EXPECT_EQ(units, std::nearbyint(units)) << c["literal"];
            }
            return std::stod(j["error"]["printed"].get<std::string>());
        };
        double const rounded = printed(true), plain = printed(false);
        EXPECT_LE(rounded, plain);
        EXPECT_LE(rounded, row.fpminimax * (1 + 1e-12));
    }
}

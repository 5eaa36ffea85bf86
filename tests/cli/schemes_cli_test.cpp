// Estrin's scheme and fused multiply-adds as printed: the C compiles under -Wall -Wextra
// -pedantic and, at 2001 points of the range, stays within the evaluation bound the JSON
// states of the same code run in __float128 (the printed function in exact arithmetic, to
// 2^-113); the Rust computes the same bits as the C, and the GLSL compiles where fma exists.
// The depth in the header is checked against chains counted by hand.
#include "cli_harness.h"
#include "printed_code.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

struct scheme_case
{
    bool is_float;
    std::vector<std::string> args; // the scheme, degree, range (lo:hi as integers), function
};

const scheme_case cases[] = {
    {false, {"--form", "estrin", "-d", "8", "-r", "-1:1", "exp(x)"}},
    {true, {"--form", "estrin", "-d", "7", "-r", "0:2", "atan(x)"}},
    {true, {"--form", "estrin", "-d", "1", "-r", "0:1", "exp(x)"}},
    {true, {"--form", "estrin", "-d", "12", "-r", "-1:1", "cos(x)"}}, // zero odd coefficients
    {false, {"--fma", "-d", "10", "-r", "-1:1", "exp(x)"}},
    // Chosen terms: odd ones found in z = x * x, a gap of two powers of z, a top 1 alone in
    // z + c and in z * z + c.
    {true, {"--fma", "-d", "7", "-r", "-1:1", "sin(x)"}},
    {false, {"--fma", "--terms", "1,3,7", "-r", "0:1", "sin(x)"}},
    {false, {"--fma", "--terms", "0,2", "-r", "0:1", "x^2+0.5"}},
    {true, {"--fma", "--terms", "0,4", "-r", "0:1", "x^4+0.25"}},
    {true, {"--fma", "--form", "shifted", "-d", "5", "-r", "2:3", "exp(x)"}},
    {false, {"--fma", "--form", "chebyshev", "-d", "9", "-r", "0:2", "atan(x)"}},
    {true, {"--fma", "--form", "estrin", "-d", "13", "-r", "0:1", "log1p(x)"}},
    {false, {"--fma", "--form", "estrin", "-d", "20", "-r", "-1:1", "atan(x)"}},
};

constexpr int points = 2000;

using cli::output_of;
using printed_code::in_quad;
using printed_code::replace_all;

std::string printed(scheme_case const &c, std::vector<std::string> more)
{
    if (c.is_float) more.push_back("--float");
    more.insert(more.end(), c.args.begin(), c.args.end()); // the function last
    return printed_code::run(more);
}

std::string range_of(scheme_case const &c, bool high)
{
    for (size_t i = 0; i + 1 < c.args.size(); i++)
        if (c.args[i] == "-r") {
            std::string const &r = c.args[i + 1];
            return high ? r.substr(r.find(':') + 1) : r.substr(0, r.find(':'));
        }
    return high ? "1" : "-1";
}

// x at point i of the range, as both the C and the Rust loops compute it.
std::string point_expression(scheme_case const &c, std::string const &i)
{
    std::string lo = range_of(c, false) + ".0", hi = range_of(c, true) + ".0";
    return lo + " + (" + hi + " - " + lo + ") * " + i + " / " + std::to_string(points) + ".0";
}

// For case k: "error <max |f - q|>" and then the bits of f at each point.
std::string c_loop(scheme_case const &c, std::string const &k)
{
    std::string type = c.is_float ? "float" : "double", bits = c.is_float ? "uint32_t" : "uint64_t";
    return "    {\n        long double worst = 0;\n"
           "        for (int i = 0; i <= " +
           std::to_string(points) + "; i++) {\n            " + type + " x = (" + type + ")(" +
           point_expression(c, "(double)i") + ");\n            " + type + " y = f_" + k +
           "(x);\n            __float128 d = (__float128)y - q_" + k +
           "((__float128)x);\n"
           "            long double e = (long double)(d < 0 ? -d : d);\n"
           "            if (e > worst) worst = e;\n        }\n"
           "        printf(\"error %.10Le\\n\", worst);\n"
           "        for (int i = 0; i <= " +
           std::to_string(points) + "; i++) {\n            " + type + " y = f_" + k + "((" + type +
           ")(" + point_expression(c, "(double)i") + "));\n            " + bits +
           " b;\n            memcpy(&b, &y, sizeof b);\n"
           "            printf(\"%llx\\n\", (unsigned long long)b);\n        }\n    }\n";
}

std::string rust_loop(scheme_case const &c, std::string const &k)
{
    return "    for i in 0..=" + std::to_string(points) +
           " {\n        let x: f64 = " + point_expression(c, "(i as f64)") +
           ";\n        println!(\"{:x}\", r_" + k + "(x as " + (c.is_float ? "f32" : "f64") +
           ").to_bits());\n    }\n";
}

std::vector<std::string> lines_of(std::string const &text)
{
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

bool uses_fma(scheme_case const &c)
{
    return c.args[0] == "--fma";
}

} // namespace

TEST(printed_schemes, stay_within_their_evaluation_bound_and_agree_across_languages)
{
    cli::scratch s("quorvel_schemes");
    std::string functions = "#include <math.h>\n\n", declarations, quad, c_main, rust_program,
                rust_main = "fn main() {\n";
    std::vector<double> bounds;
    for (size_t k = 0; k < std::size(cases); k++) {
        scheme_case const &c = cases[k];
        std::string const n = std::to_string(k), type = c.is_float ? "float" : "double";
        std::string code = printed(c, {"--name", "f_" + n});
        functions += code + "\n";
        declarations += type + " f_" + n + "(" + type + " x);\n";
        std::string q = code;
        replace_all(q, " f_" + n + "(", " q_" + n + "(");
        quad += in_quad(q) + "\n";
        c_main += c_loop(c, n);
        std::vector<std::string> args = c.args;
        if (c.is_float) args.insert(args.begin(), "--float");
        bounds.push_back(printed_code::evaluation_bound(args));
        std::string const rust = printed(c, {"--lang", "rust", "--name", "r_" + n});
        rust_program += rust + "\n";
        rust_main += rust_loop(c, n);
        if (uses_fma(c)) {
            // Under the versions that have fma, float in 3.20 es and both types in 4.50.
            std::vector<std::string> versions = {"450"};
            if (c.is_float) versions.push_back("320 es");
            for (std::string const &v : versions) {
                std::string glsl = printed(c, {"--lang", "glsl", "--glsl-version", v});
                std::string shader = "#version " + v + "\nprecision highp float;\n" + glsl +
                                     "void main()\n{\n    gl_Position = vec4(f(0.5));\n}\n";
                std::string file = s.write("shader.vert", shader);
                std::string log = output_of("glslangValidator " + file + " 2>&1; echo status $?");
                EXPECT_NE(log.find("status 0"), std::string::npos) << shader << log;
            }
        }
    }
    std::string const printed_c = s.write("printed.c", functions);
    std::string const main_c =
        s.write("main.c",
                "#include <stdint.h>\n#include <stdio.h>\n#include <string.h>\n\n" + declarations +
                    "static __float128 quad_fused(__float128 a, __float128 b, __float128 c)\n"
                    "{\n    return a * b + c;\n}\n\n" +
                    quad + "int main(void)\n{\n" + c_main + "    return 0;\n}\n");
    EXPECT_EQ(output_of("cc -std=c11 -O2 -ffp-contract=off -Wall -Wextra -pedantic -Werror -c -o " +
                        s.dir + "/printed.o " + printed_c + " 2>&1"),
              "");
    EXPECT_EQ(output_of("cc -O2 -ffp-contract=off -Wall -Werror -o " + s.dir + "/run " + main_c +
                        " " + s.dir + "/printed.o -lm 2>&1"),
              "");
    std::string const rust_source = s.write("all.rs", rust_program + rust_main + "}\n");
    EXPECT_EQ(output_of("rustc -O -D warnings -o " + s.dir + "/rust_all " + rust_source + " 2>&1"),
              "");

    std::vector<std::string> const from_c = lines_of(output_of(s.dir + "/run"));
    std::vector<std::string> const from_rust = lines_of(output_of(s.dir + "/rust_all"));
    ASSERT_EQ(from_c.size(), std::size(cases) * (points + 2));
    ASSERT_EQ(from_rust.size(), std::size(cases) * (points + 1));
    for (size_t k = 0; k < std::size(cases); k++) {
        SCOPED_TRACE(cases[k].args[0] + " " + cases[k].args[1] + " " + cases[k].args.back());
        std::string const &line = from_c[k * (points + 2)];
        ASSERT_EQ(line.substr(0, 6), "error ");
        double const error = std::stod(line.substr(6));
        EXPECT_LE(error, bounds[k]);
        for (int i = 0; i <= points; i++)
            ASSERT_EQ(from_c[k * (points + 2) + 1 + i], from_rust[k * (points + 1) + i])
                << "at point " << i;
    }
}

// The bound of fused multiply-adds leaves out the roundings of the products.
TEST(printed_schemes, fma_bound_is_below_the_plain_one)
{
    auto bound_of = [](std::vector<std::string> args) {
        args.insert(args.begin(), {"-d", "10", "--float"});
        args.push_back("exp(x)");
        return printed_code::evaluation_bound(args);
    };
    for (std::vector<std::string> form :
         {std::vector<std::string>{}, {"--form", "estrin"}, {"--form", "chebyshev"}}) {
        std::vector<std::string> with = form;
        with.push_back("--fma");
        EXPECT_LT(bound_of(with), 0.9 * bound_of(form)) << (form.empty() ? "horner" : form[1]);
    }
}

// The header's depth against chains counted by hand: Horner's rule 2n, n with fma; Estrin's
// scheme a pair (2) and then, for each level, the square that lags one step behind and the
// product and sum that take it.
TEST(printed_schemes, header_names_the_scheme_and_its_depth)
{
    struct depth_case
    {
        std::vector<std::string> args;
        std::string line;
    };
    const depth_case rows[] = {
        {{"--fma", "-d", "6"}, "Evaluated by Horner's rule with fma, depth 6"},
        {{"--form", "estrin", "-d", "8"}, "Evaluated by Estrin's scheme, depth 7"},
        {{"--form", "estrin", "-d", "3"}, "Evaluated by Estrin's scheme, depth 4"},
        {{"--form", "estrin", "--fma", "-d", "5"},
         "Evaluated by Estrin's scheme with fma, depth 3"},
        {{"--form", "estrin", "--fma", "-d", "16"},
         "Evaluated by Estrin's scheme with fma, depth 5"},
        {{"--form", "shifted", "--fma", "-r", "1:2", "-d", "3"},
         "Evaluated by Horner's rule in x - c with fma, depth 4"},
        // t = (x - m) s in 2, then per step the product 2t, the fma and the difference.
        {{"--form", "chebyshev", "--fma", "-r", "0:1", "-d", "4"},
         "Evaluated by Clenshaw's recurrence with fma, depth 10"},
        // On [-1, 1] t is x itself.
        {{"--form", "chebyshev", "--fma", "-d", "4"},
         "Evaluated by Clenshaw's recurrence with fma, depth 8"},
    };
    for (depth_case const &row : rows) {
        std::vector<std::string> args = {"-q"};
        args.insert(args.end(), row.args.begin(), row.args.end());
        args.push_back("exp(x)");
        cli::result r = cli::run(args, 60);
        EXPECT_EQ(r.status, 0);
        EXPECT_NE(r.out.find(" * " + row.line + " (longest dependent chain)."), std::string::npos)
            << r.out;
    }
    // Horner's rule without fma is the classic output, which names no scheme.
    EXPECT_EQ(cli::run({"-q", "-d", "3", "exp(x)"}).out.find("Evaluated by"), std::string::npos);
}

TEST(printed_schemes, refused_where_the_code_cannot_have_them)
{
    auto error = [](std::string const &text) { return "Error: " + text + "\n" + cli::hint; };
    const cli::row rows[] = {
        {{"--fma", "--lang", "glsl", "--float", "x"},
         1,
         error("--fma needs GLSL 4.00 or later, or 3.20 es: give --glsl-version 400 or later"),
         cli::same_as_out},
        {{"--fma", "--lang", "glsl", "--glsl-version", "300 es", "--float", "x"},
         1,
         error("GLSL 300 es has no fma (it needs version 4.00 or later, or 3.20 es): leave out "
               "--fma"),
         cli::same_as_out},
        {{"--fma", "--lang", "glsl", "--glsl-version", "330", "--float", "x"},
         1,
         error("GLSL 330 has no fma (it needs version 4.00 or later, or 3.20 es): leave out --fma"),
         cli::same_as_out},
        {{"--form", "estrin", "--terms", "1,3", "sin(x)"},
         1,
         error("--form estrin prints all powers; chosen terms are printed in their own form"),
         cli::same_as_out},
    };
    for (auto const &row : rows) cli::expect(row);
}

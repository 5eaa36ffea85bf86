// Half precision as printed: the C (_Float16) compiles, and at every binary16 value of the
// range (subnormals and both zeros included) stays within the evaluation bound the JSON states
// of the same code in __float128; every literal is the binary16 value nearest to its coefficient
// (MPFR at 11 bits, subnormals as binary16 has them); the GLSL (float16_t) compiles with the
// extension its header names; and where a language has no half the run says so.
#include "cli_harness.h"
#include "printed_code.h"

#include <gtest/gtest.h>
#include <mpfr.h>
#include <nlohmann/json.hpp>

#include <cctype>
#include <sstream>
#include <string>
#include <vector>

namespace {

// The scheme, degree, range and function, options first.
const std::vector<std::string> cases[] = {
    {"-d", "4", "-r", "-1:1", "exp(x)"},
    {"-d", "5", "-r", "0:2", "atan(x)"},
    {"--form", "estrin", "-d", "6", "-r", "-1:1", "cos(x)"},
    {"--form", "shifted", "-d", "3", "-r", "2:3", "log(x)"},
    {"--form", "chebyshev", "-d", "5", "-r", "-1:1", "exp(x)"},
    {"-d", "3", "-r", "-4:4", "sin(x)"},        // only odd powers, in z = x * x
    {"-d", "1", "-r", "0:1", "3e-5 + 0.5 * x"}, // a subnormal constant
};

std::vector<std::string> with_half(std::vector<std::string> args,
                                   std::vector<std::string> const &more = {})
{
    args.insert(args.begin(), more.begin(), more.end());
    args.insert(args.begin(), "--half");
    return args;
}

std::string range_end(std::vector<std::string> const &args, bool high)
{
    for (size_t i = 0; i + 1 < args.size(); i++)
        if (args[i] == "-r") {
            std::string const &r = args[i + 1];
            return high ? r.substr(r.find(':') + 1) : r.substr(0, r.find(':'));
        }
    return "";
}

// x^k the nearest binary16 value: 11 bits, the exponent range of binary16's normal numbers
// and its subnormals down to 2^-24.
void round_to_half(mpfr_t y, const char *text)
{
    mpfr_exp_t const emin = mpfr_get_emin(), emax = mpfr_get_emax();
    mpfr_set_emin(-23);
    mpfr_set_emax(16);
    int const t = mpfr_set_str(y, text, 10, MPFR_RNDN);
    mpfr_subnormalize(y, t, MPFR_RNDN);
    mpfr_set_emin(emin);
    mpfr_set_emax(emax);
}

// The significant digits of a decimal literal such as 2.8e-1 or 1.0: those of its mantissa
// from the first nonzero one, without the zeros that end its fraction.
int significant_digits(std::string const &literal)
{
    std::string digits;
    for (char c : literal.substr(0, literal.find_first_of("eE")))
        if (isdigit(static_cast<unsigned char>(c))) digits += c;
    digits.erase(0, digits.find_first_not_of('0'));
    while (digits.size() > 1 && digits.back() == '0') digits.pop_back();
    return static_cast<int>(digits.size());
}

} // namespace

TEST(printed_half, every_binary16_input_stays_within_the_bound)
{
    cli::scratch s("quorvel_half");
    std::string functions, quad, main_body;
    std::vector<double> bounds;
    for (size_t k = 0; k < std::size(cases); k++) {
        std::string const n = std::to_string(k);
        std::string code = printed_code::run(with_half(cases[k], {"--name", "f_" + n}));
        functions += code + "\n";
        std::string q = code;
        printed_code::replace_all(q, " f_" + n + "(", " q_" + n + "(");
        quad += "_Float16 f_" + n + "(_Float16 x);\n" + printed_code::in_quad(q) + "\n";
        bounds.push_back(printed_code::evaluation_bound(with_half(cases[k])));
        main_body += "    report(f_" + n + ", q_" + n + ", " + range_end(cases[k], false) + ", " +
                     range_end(cases[k], true) + ");\n";
    }
    std::string const printed_c = s.write("printed.c", functions);
    std::string const main_c = s.write(
        "main.c", "#include <stdint.h>\n#include <stdio.h>\n#include <string.h>\n\n" + quad +
                      R"(
// The largest |f(x) - q(x)| over every finite binary16 x in [lo, hi], and how many there were.
static void report(_Float16 (*f)(_Float16), __float128 (*q)(__float128), double lo, double hi)
{
    long double worst = 0;
    long count = 0;
    for (uint32_t bits = 0; bits < 65536; bits++) {
        uint16_t b = (uint16_t)bits;
        _Float16 x;
        memcpy(&x, &b, sizeof x);
        if ((b & 0x7c00) == 0x7c00 || (double)x < lo || (double)x > hi) continue;
        __float128 d = (__float128)f(x) - q((__float128)x);
        long double e = (long double)(d < 0 ? -d : d);
        if (e > worst) worst = e;
        count++;
    }
    printf("%.10Le %ld\n", worst, count);
}

int main(void)
{
)" + main_body + "    return 0;\n}\n");
    // gcc 12 takes _Float16 and its f16 literals as extensions even under -std=c2x; -pedantic
    // says that of them, and of nothing else.
    std::string const log = cli::output_of("cc -std=c11 -O2 -Wall -Wextra -pedantic -c -o " +
                                           s.dir + "/printed.o " + printed_c + " 2>&1");
    std::istringstream lines(log);
    for (std::string line; std::getline(lines, line);) {
        if (line.find("warning:") == std::string::npos && line.find("error:") == std::string::npos)
            continue;
        EXPECT_TRUE(line.find("ISO C does not support the") != std::string::npos ||
                    line.find("non-standard suffix on floating constant") != std::string::npos)
            << line;
    }
    EXPECT_EQ(cli::output_of("cc -O2 -Wall -Werror -o " + s.dir + "/run " + main_c + " " + s.dir +
                             "/printed.o 2>&1"),
              "");
    std::istringstream out(cli::output_of(s.dir + "/run"));
    for (size_t k = 0; k < std::size(cases); k++) {
        SCOPED_TRACE(cases[k].back());
        long double error = -1;
        long count = 0;
        out >> error >> count;
        EXPECT_GT(count, 500); // 513 in [2, 3]
        EXPECT_GE(error, 0);
        EXPECT_LE(error, bounds[k]);
    }
}

TEST(printed_half, literals_are_the_nearest_binary16_values)
{
    mpfr_t exact, printed;
    mpfr_init2(exact, 11);
    mpfr_init2(printed, 11);
    for (auto const &c : cases) {
        SCOPED_TRACE(c.back());
        std::vector<std::string> args = with_half(c, {"--format", "json"});
        nlohmann::json j = nlohmann::json::parse(printed_code::run(args));
        EXPECT_EQ(j["type"], "_Float16");
        for (auto const &coefficient : j["coefficients"]) {
            std::string const value = coefficient["value"], literal = coefficient["literal"];
            round_to_half(exact, value.c_str());
            round_to_half(printed, literal.c_str());
            EXPECT_TRUE(mpfr_equal_p(exact, printed)) << value << " printed " << literal;
            // The fewest digits that read back: no shorter nearest decimal of the value does.
            for (int shorter = 1; shorter < significant_digits(literal); shorter++) {
                mpfr_exp_t e;
                char *digits = mpfr_get_str(nullptr, &e, 10, shorter, exact, MPFR_RNDN);
                std::string const text = std::string(digits) + "e" + std::to_string(e - shorter);
                mpfr_free_str(digits);
                round_to_half(printed, text.c_str());
                EXPECT_FALSE(mpfr_equal_p(exact, printed))
                    << literal << ", and " << text << " reads back too";
            }
        }
    }
    mpfr_clear(exact);
    mpfr_clear(printed);
}

TEST(printed_half, glsl_compiles_with_the_extension_its_header_names)
{
    cli::scratch s("quorvel_half_glsl");
    const char *const extension = "GL_EXT_shader_explicit_arithmetic_types_float16";
    for (std::string version : {"450", "320 es"})
        for (std::vector<std::string> more :
             {std::vector<std::string>{}, {"--form", "estrin"}, {"--fma"}}) {
            if (version == "320 es" && !more.empty()) continue;
            more.insert(more.end(), {"--lang", "glsl", "--glsl-version", version});
            std::string const code = printed_code::run(with_half(cases[1], more));
            EXPECT_NE(code.find(std::string(" * Needs #extension ") + extension + " : require"),
                      std::string::npos)
                << code;
            std::string const shader = "#version " + version + "\n#extension " + extension +
                                       " : require\nprecision highp float;\n" + code +
                                       "void main()\n{\n    gl_Position = "
                                       "vec4(f(float16_t(0.5)));\n}\n";
            std::string const log = cli::output_of(
                "glslangValidator " + s.write("shader.vert", shader) + " 2>&1; echo status $?");
            EXPECT_NE(log.find("status 0"), std::string::npos) << shader << log;
        }
}

TEST(printed_half, refused_where_the_language_has_no_half)
{
    auto error = [](std::string const &text) { return "Error: " + text + "\n" + cli::hint; };
    const cli::row rows[] = {
        // Neither the rustc of the PATH nor Debian's 1.63 has a stable f16.
        {{"--half", "--lang", "rust", "x"},
         1,
         error("Rust has no f16 in its stable releases: use --float"),
         cli::same_as_out},
        {{"--half", "--lang", "glsl", "x"},
         1,
         error("GLSL has float16_t only through GL_EXT_shader_explicit_arithmetic_types_float16, "
               "from version 4.50 or 3.10 es: give --glsl-version 450 or later"),
         cli::same_as_out},
        {{"--half", "--lang", "glsl", "--glsl-version", "300 es", "x"},
         1,
         error("GLSL 300 es has no float16_t (GL_EXT_shader_explicit_arithmetic_types_float16 "
               "needs version 4.50 or later, or 3.10 es): use --float"),
         cli::same_as_out},
        {{"--half", "--fma", "x"},
         1,
         error("C has no fma for _Float16 (the C library has no fmaf16): leave out --fma"),
         cli::same_as_out},
        {{"-q", "--half", "-r", "0:100000", "x"},
         1,
         error("the range reaches beyond 65504, the largest _Float16"),
         cli::same_as_out},
        {{"-q", "--half", "-d", "2", "-r", "0:1000", "x^2"},
         1,
         error("Horner's rule reaches 1.0e+6 at the step of x^0, beyond 65504, the largest "
               "_Float16: use --float"),
         cli::same_as_out},
        {{"-q", "--half", "-d", "2", "-r", "0:1", "1e6*x"},
         1,
         error("the coefficient of x^1 is 1.0e+6, beyond the range of _Float16; --float holds it"),
         cli::same_as_out},
    };
    for (auto const &row : rows) cli::expect(row);
}

// --rounded in binary16: every coefficient a binary16 value, the error as printed at most that
// of the minimax coefficients rounded to nearest, and at most that of Sollya's
// fpminimax(f, n, [|halfprecision...|], range, absolute or relative) as dirtyinfnorm measures it
// in 300 bits (Sollya 8), except where the row says otherwise.
TEST(printed_half, rounded_is_no_worse_than_nearest_nor_fpminimax)
{
    struct rounded_row
    {
        std::vector<std::string> args;
        double fpminimax; // 0 where ours is not below it yet
    };
    const rounded_row rows[] = {
        {{"-d", "4", "-r", "-1:1", "exp(x)"}, 6.6259527860871365e-4},
        {{"-d", "4", "-r", "0:1", "log1p(x)"}, 6.4728739571774261e-5},
        {{"-d", "5", "-r", "0:1", "atan(x)"}, 2.6986002922058105e-5},
        {{"-d", "4", "-r", "0:1", "exp2(x)", "exp2(x)"}, 1.1433269802041003e-5},
        // fpminimax's 5.4786e-7 has a constant term of -1971 * 2^-33, below binary16's range.
        {{"-d", "5", "-r", "0:1", "sin(x)"}, 0},
    };
    mpfr_t v;
    mpfr_init2(v, 11);
    for (rounded_row const &row : rows) {
        SCOPED_TRACE(row.args.back());
        auto document = [&](bool rounded) {
            std::vector<std::string> args = with_half(row.args, {"--format", "json"});
            if (rounded) args.insert(args.begin(), "--rounded");
            return nlohmann::json::parse(printed_code::run(args));
        };
        nlohmann::json const rounded = document(true), plain = document(false);
        auto printed = [](nlohmann::json const &j) {
            return std::stod(j["error"]["printed"].get<std::string>());
        };
        EXPECT_LE(printed(rounded), printed(plain));
        if (row.fpminimax > 0) {
            EXPECT_LE(printed(rounded), row.fpminimax);
        }
        for (auto const &c : rounded["coefficients"]) {
            std::string const hex = c["hex"];
            // Exact in 11 bits: a binary16 value (these are all normal and below 65504).
            EXPECT_EQ(mpfr_strtofr(v, hex.c_str(), nullptr, 0, MPFR_RNDN), 0) << hex;
            EXPECT_LE(mpfr_cmpabs_ui(v, 65504), 0) << hex;
        }
    }
    mpfr_clear(v);
}

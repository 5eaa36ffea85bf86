// Every printed literal is the value of its type nearest to the 512-bit coefficient: the same
// problem is solved in process, each coefficient goes exactly into MPFR (through its hexadecimal
// text) and MPFR rounds it to float, double or long double; the printed literal, read back by
// strtof, strtod or strtold, must be that very value. A coefficient that is not printed must
// be rounding noise. Coefficients outside a type end the run with an error naming them.
#include "cli_harness.h"

#include "in_process_solve.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <mpfr.h>
#include <sstream>
#include <string>
#include <vector>

namespace {

enum class kind { float_type, double_type, long_double_type };

struct literal_case
{
    kind type;
    int degree;
    const char *xmin, *xmax;
    const char *func;
    const char *weight = nullptr;
};

const char *option(kind k)
{
    return k == kind::float_type    ? "--float"
           : k == kind::double_type ? "--double"
                                    : "--long-double";
}

int digits(kind k)
{
    return k == kind::float_type ? 8 : k == kind::double_type ? 17 : 20;
}

int round_trip_digits(kind k)
{
    return k == kind::float_type ? 9 : k == kind::double_type ? 17 : 21;
}

int significant_digits(std::string const &literal)
{
    std::string mantissa = literal.substr(0, literal.find('e'));
    int count = 0;
    for (char ch : mantissa.substr(mantissa.find_first_of("123456789")))
        count += ch >= '0' && ch <= '9';
    return count;
}

// The printed literals by power; an empty text for a power the Horner chain leaves out.
std::vector<std::string> printed_literals(std::string const &out)
{
    std::vector<std::string> lines;
    std::istringstream in(out);
    bool body = false;
    for (std::string line; std::getline(in, line);) {
        if (line == "{")
            body = true;
        else if (line == "}")
            body = false;
        else if (body && line.find("(void)x") == std::string::npos)
            lines.push_back(line);
    }
    std::vector<std::string> by_power(lines.size());
    for (size_t i = 0; i < lines.size(); i++) {
        std::string const &line = lines[i];
        size_t at = line.find(i == 0 ? "= " : "+ ");
        if (i == 0 && line.find("return ") != std::string::npos) at = line.find("return ") + 5;
        std::string text = at == std::string::npos ? "" : line.substr(at + 2);
        if (!text.empty()) text.erase(text.find_first_of(";"));
        by_power[lines.size() - 1 - i] = text;
    }
    return by_power;
}

// True when the literal reads back to the value MPFR rounds the coefficient to.
bool is_nearest(std::string const &literal, zil::real const &c, kind k)
{
    char hex[160];
    c.write_hex_text(hex);
    mpfr_t m;
    mpfr_init2(m, 600);
    EXPECT_EQ(mpfr_set_str(m, hex, 0, MPFR_RNDN), 0) << hex;
    bool same = false;
    const char *text = literal.c_str();
    if (k == kind::float_type) {
        float nearest = mpfr_get_flt(m, MPFR_RNDN), read = strtof(text, nullptr);
        same = memcmp(&nearest, &read, sizeof read) == 0;
    } else if (k == kind::double_type) {
        double nearest = mpfr_get_d(m, MPFR_RNDN), read = strtod(text, nullptr);
        same = memcmp(&nearest, &read, sizeof read) == 0;
    } else {
        long double nearest = mpfr_get_ld(m, MPFR_RNDN), read = strtold(text, nullptr);
        same = nearest == read && std::signbit(nearest) == std::signbit(read);
    }
    mpfr_clear(m);
    return same;
}

// |c| max|x|^k against max |p| on a coarse grid: what "rounding noise" means, far below any
// type's precision.
double relative_term(zil::polynomial<zil::real> const &p, int k, literal_case const &c)
{
    double reach = std::max(std::fabs(atof(c.xmin)), std::fabs(atof(c.xmax)));
    double largest = 0;
    for (int i = 0; i <= 100; i++) {
        zil::real x = zil::real(c.xmin) + (zil::real(c.xmax) - zil::real(c.xmin)) * i / 100;
        largest = std::max(largest, std::fabs(double(p.eval(x))));
    }
    return std::fabs(double(p[k])) * std::pow(reach, k) / largest;
}

} // namespace

TEST(printed_literals, each_is_the_type_value_nearest_to_the_coefficient)
{
    const literal_case table[] = {
        {kind::double_type, 4, "-1", "1", "atan(exp(1+x))"},
        {kind::float_type, 4, "-1", "1", "atan(exp(1+x))"},
        {kind::long_double_type, 4, "-1", "1", "atan(exp(1+x))"},
        {kind::double_type, 9, "0", "2", "exp(x)"},
        {kind::float_type, 6, "0", "0.5", "log(1+x)"},
        // Not symmetric: odd f on [-1, 1] would print in z = x * x.
        {kind::long_double_type, 11, "-1", "1.25", "sin(3*x)"},
        {kind::double_type, 8, "0", "1", "sin(x)", "sin(x)"},
        {kind::long_double_type, 7, "0.25", "1", "sqrt(x)", "sqrt(x)"},
        {kind::float_type, 3, "-1", "1", "exp(80*x)"},         // near float's top
        {kind::double_type, 3, "0", "1e-3", "1e-300*exp(x)"},  // small normal doubles
        {kind::double_type, 1, "0", "1e290", "1+1e-310*x"},    // a subnormal that does not matter
        {kind::long_double_type, 5, "-1", "1", "exp(5000*x)"}, // beyond double, within x87
    };
    for (literal_case const &c : table) {
        SCOPED_TRACE(std::string(option(c.type)) + " " + c.func);
        std::vector<std::string> args = {"-q",  option(c.type),
                                         "-d",  std::to_string(c.degree),
                                         "-r",  std::string(c.xmin) + ":" + c.xmax,
                                         c.func};
        if (c.weight) args.push_back(c.weight);
        cli::result r = cli::run(args, 60);
        ASSERT_EQ(r.status, 0) << r.out;
        zil::polynomial<zil::real> p =
            solve_in_process(c.func, c.weight, c.xmin, c.xmax, c.degree, digits(c.type)).p;
        std::vector<std::string> literals = printed_literals(r.out);
        ASSERT_LE(int(literals.size()), p.degree() + 1) << r.out;
        for (int k = 0; k <= p.degree(); k++) {
            std::string literal = k < int(literals.size()) ? literals[k] : "";
            if (literal.empty()) {
                // Noise, or a coefficient the type rounds to zero.
                if (!is_nearest("0", p[k], c.type)) {
                    EXPECT_LT(relative_term(p, k, c), 1e-100) << "x^" << k << " left out\n"
                                                              << r.out;
                }
                continue;
            }
            size_t suffix = literal.find_first_not_of("0123456789.e+-");
            std::string digits_only = literal.substr(0, suffix);
            EXPECT_LE(significant_digits(digits_only), round_trip_digits(c.type)) << literal;
            EXPECT_TRUE(is_nearest(digits_only, p[k], c.type)) << "x^" << k << ": " << literal;
        }
    }
}

TEST(printed_literals, coefficients_outside_the_type_are_refused)
{
    const struct
    {
        std::vector<std::string> args;
        std::string message; // the whole "Error: " line
    } rows[] = {
        {{"exp(1000*x)"},
         "the constant coefficient is 9.4004e+433, beyond the range of double; --long-double "
         "holds it"},
        {{"--float", "exp(100*x)"},
         "the constant coefficient is 1.0015e+43, beyond the range of float; --double holds it"},
        {{"--long-double", "exp(20000*x)"},
         "the constant coefficient is 3.8643e+8685, beyond the range of long double"},
        // Rust and GLSL have no long double to suggest.
        {{"--lang", "rust", "exp(1000*x)"},
         "the constant coefficient is 9.4004e+433, beyond the range of double"},
        {{"--lang", "glsl", "--float", "exp(100*x)"},
         "the constant coefficient is 1.0015e+43, beyond the range of float"},
        {{"--lang", "glsl", "--glsl-version", "450", "--float", "exp(100*x)"},
         "the constant coefficient is 1.0015e+43, beyond the range of float; --double holds it"},
        // A subnormal float would keep only 16 of the coefficient's bits, and its term is the
        // whole polynomial.
        {{"--float", "-d", "1", "-r", "0:1e30", "1e-40*x"},
         "the coefficient of x^1 is 1.0e-40, below the smallest normal float, which would lose "
         "its accuracy; --double holds it"},
        {{"-d", "1", "-r", "0:1e300", "1e-310*x"},
         "the coefficient of x^1 is 1.0e-310, below the smallest normal double, which would lose "
         "its accuracy; --long-double holds it"},

    };
    for (auto const &row : rows) {
        std::vector<std::string> args = {"-q"};
        args.insert(args.end(), row.args.begin(), row.args.end());
        cli::expect({args, 1, "Error: " + row.message + "\n" + cli::hint, cli::same_as_out}, 60);
    }
}

namespace {

// The function of a printed result, from its signature to the end.
std::string function_of(std::string const &code, std::string const &type, std::string const &name)
{
    return code.substr(code.find(type + " " + name + "("));
}

} // namespace

// --literals hex states the same values as the decimal literals: compiled side by side, the two
// functions agree bit for bit at points across the range, in every type and form.
TEST(printed_literals, hex_literals_are_the_decimal_values)
{
    struct
    {
        const char *type_option, *type;
        const char *form;
    } const cases[] = {{"--float", "float", "horner"},
                       {"--double", "double", "chebyshev"},
                       {"--long-double", "long double", "shifted"},
                       {"--double", "double", "horner"}};
    std::string program = "#include <stdio.h>\n";
    std::string body = "int main(void)\n{\n";
    int n = 0;
    for (auto const &c : cases) {
        std::string const k = std::to_string(n++);
        std::vector<std::string> args = {"-q", c.type_option, "--form", c.form,  "-d",
                                         "7",  "-r",          "1:3",    "log(x)"};
        std::vector<std::string> hex_args = args, dec_args = args;
        hex_args.insert(hex_args.begin(), {"--literals", "hex", "--name", "h" + k});
        dec_args.insert(dec_args.begin(), {"--name", "d" + k});
        cli::result const hex = cli::run(hex_args), dec = cli::run(dec_args);
        ASSERT_EQ(hex.status, 0) << hex.out;
        ASSERT_EQ(dec.status, 0) << dec.out;
        EXPECT_NE(hex.out.find("0x1."), std::string::npos) << hex.out;
        program += function_of(hex.out, c.type, "h" + k) + function_of(dec.out, c.type, "d" + k);
        body += "    for (int i = 0; i <= 64; i++) {\n        " + std::string(c.type) +
                " x = 1 + i / 32.0;\n        printf(\"%d\\n\", h" + k + "(x) == d" + k +
                "(x));\n    }\n";
    }
    std::vector<long double> const same =
        cli::compile_and_run(program + body + "    return 0;\n}\n");
    ASSERT_EQ(same.size(), 65u * std::size(cases));
    for (long double s : same) EXPECT_EQ(s, 1.0L);
}

TEST(printed_literals, hex_literals_are_for_c_only)
{
    std::string const why = "--literals hex needs --lang c: GLSL and Rust have no hexadecimal "
                            "floating literals";
    const cli::row rows[] = {
        {{"--literals", "hex", "--lang", "rust", "x"},
         1,
         "Error: " + why + "\n" + cli::hint,
         cli::same_as_out},
        {{"--literals", "hex", "--lang", "glsl", "x"},
         1,
         "Error: " + why + "\n" + cli::hint,
         cli::same_as_out},
        {{"--literals", "octal", "x"},
         1,
         "Error: invalid literals: octal (decimal or hex)\n" + cli::hint,
         cli::same_as_out},
    };
    for (auto const &row : rows) cli::expect(row);
}

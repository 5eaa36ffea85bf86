// --rounded and --target from the command line. The printed literals are read back into the
// type as a C compiler reads them and measured in MPFR against MPFR's own f and g; the
// degree a target chose is checked against the errors of its neighbours, measured the same
// way.
#include "cli_harness.h"
#include "mpfr_functions.h"
#include "printed_error.h"
#include "printed_measure.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

enum class c_type { float_type, double_type, long_double_type };

std::string error(std::string const &message)
{
    return "Error: " + message + "\n" + cli::hint;
}

// The coefficients of the printed Horner form, constant term first.
std::vector<std::string> literals(std::string const &out)
{
    std::vector<std::string> const printed = measure::horner_literals(out);
    return std::vector<std::string>(printed.rbegin(), printed.rend());
}

// The literal read into the type, as an exact MPFR value.
mpfr_measure::number in_type(std::string const &literal, c_type type)
{
    mpfr_measure::number v;
    if (type == c_type::float_type)
        mpfr_set_flt(v.v, std::strtof(literal.c_str(), nullptr), MPFR_RNDN);
    else if (type == c_type::double_type)
        mpfr_set_d(v.v, std::strtod(literal.c_str(), nullptr), MPFR_RNDN);
    else
        mpfr_set_ld(v.v, std::strtold(literal.c_str(), nullptr), MPFR_RNDN);
    return v;
}

int significant_digits(std::string const &literal)
{
    int n = 0;
    bool leading = true;
    for (char c : literal) {
        if (c == 'e' || c == 'E') break;
        if (c < '0' || c > '9') continue;
        if (c != '0') leading = false;
        if (!leading) n++;
    }
    return n;
}

// The value the type holds, printed with the literal's number of digits, is the literal's
// number again: the coefficient the tool chose is the value the compiler will use.
bool round_trips(std::string const &literal, c_type type)
{
    mpfr_measure::number const value = in_type(literal, type);
    int const digits = std::max(significant_digits(literal), 1);
    char *text = nullptr;
    mpfr_asprintf(&text, "%.*Re", digits - 1, value.v);
    mpfr_measure::number const reprinted{std::string(text)};
    mpfr_free_str(text);
    mpfr_measure::number const written{literal};
    return mpfr_equal_p(reprinted.v, written.v) != 0;
}

struct printed_run
{
    bool ok = false;
    std::vector<std::string> literals;
    double error = 0;  // measured in MPFR
    double stated = 0; // the header's "error as printed", -1 when it has none
    std::string out, err;
};

// The figure after "error as printed: " in the header.
double stated_error(std::string const &out)
{
    size_t const at = out.find("error as printed: ");
    if (at == std::string::npos) return -1;
    return std::strtod(out.c_str() + at + 18, nullptr);
}

void measure_literals(printed_run &p, c_type type, mpfr_measure::problem const &problem)
{
    std::vector<mpfr_measure::number> coefficients;
    for (auto const &l : p.literals) coefficients.push_back(in_type(l, type));
    p.error = mpfr_measure::measure(problem, coefficients).maximum().value;
    p.ok = !p.literals.empty();
}

// The tool's run, its outputs kept in p; false if it failed.
bool run_tool(std::vector<std::string> const &args, printed_run &p)
{
    cli::result const r = cli::run(args, 120);
    p.out = r.out;
    p.err = r.err;
    EXPECT_EQ(r.status, 0) << r.out;
    return r.status == 0;
}

// The code output: the literals of its Horner form and the header's figure.
printed_run run_and_measure(std::vector<std::string> const &args, c_type type,
                            mpfr_measure::problem const &problem)
{
    printed_run p;
    if (!run_tool(args, p)) return p;
    p.literals = literals(p.out);
    p.stated = stated_error(p.out);
    measure_literals(p, type, problem);
    return p;
}

// The JSON document, which holds the coefficients by power of x whatever form the code
// takes (chosen terms print in z = x * x), and the error as printed.
printed_run run_json_and_measure(std::vector<std::string> args, c_type type,
                                 mpfr_measure::problem const &problem)
{
    args.insert(args.begin(), {"--format", "json"});
    printed_run p;
    if (!run_tool(args, p)) return p;
    nlohmann::json const doc = nlohmann::json::parse(p.out);
    for (auto const &c : doc["coefficients"]) p.literals.push_back(c["literal"]);
    p.stated = std::stod(doc["error"]["printed"].get<std::string>());
    measure_literals(p, type, problem);
    return p;
}

struct rounded_row
{
    std::vector<std::string> args; // without --rounded
    c_type type;
    mpfr_measure::problem problem;
};

const rounded_row rounded_rows[] = {
    {{"-d", "11", "-r", "0:1", "exp2(x)", "exp2(x)"},
     c_type::double_type,
     {mpfr_functions::exp2, mpfr_functions::exp2, 0, 1}},
    {{"--float", "-d", "6", "exp(x)"}, c_type::float_type, {mpfr_functions::exp, nullptr, -1, 1}},
    {{"--float", "-d", "8", "-r", "0:1", "log(1+x)", "log(1+x)"},
     c_type::float_type,
     {mpfr_functions::log1p, mpfr_functions::log1p, 0, 1}},
    {{"--long-double", "-d", "9", "-r", "0:1", "exp(x)", "exp(x)"},
     c_type::long_double_type,
     {mpfr_functions::exp, mpfr_functions::exp, 0, 1}},
};

// Every literal reads back as itself, the stated error is the one MPFR measures, and the
// polynomial is no worse than the minimax coefficients as the same type reads them.
void check_against_plain(printed_run const &rounded, printed_run const &plain, c_type type)
{
    ASSERT_TRUE(rounded.ok) << rounded.out;
    ASSERT_TRUE(plain.ok) << plain.out;
    for (auto const &l : rounded.literals) EXPECT_TRUE(round_trips(l, type)) << l;
    EXPECT_NEAR(rounded.stated, rounded.error, rounded.error * 0.01) << rounded.out;
    EXPECT_LE(rounded.error, plain.error * (1 + 1e-9));
}

TEST(cli_rounded, coefficients_are_representable_and_no_worse_than_rounded_minimax)
{
    for (auto const &row : rounded_rows) {
        std::vector<std::string> args = row.args;
        args.insert(args.begin(), "--rounded");
        SCOPED_TRACE(args.back());
        check_against_plain(run_and_measure(args, row.type, row.problem),
                            run_and_measure(row.args, row.type, row.problem), row.type);
    }
    // Where plain rounding costs most, far better: 3.3e-18 against 2.4e-17 (a factor 7).
    printed_run const exp2 =
        run_and_measure({"--rounded", "-d", "11", "-r", "0:1", "exp2(x)", "exp2(x)"},
                        c_type::double_type, rounded_rows[0].problem);
    printed_run const plain = run_and_measure({"-d", "11", "-r", "0:1", "exp2(x)", "exp2(x)"},
                                              c_type::double_type, rounded_rows[0].problem);
    EXPECT_LT(exp2.error * 4, plain.error);
}

// The printed polynomial from the JSON document, exactly: the literals of the form, times
// each factor (x - r)^k the code multiplies them by; and the roots of those factors.
struct printed_document
{
    bool ok = false;
    std::vector<mpfr_measure::number> coefficients; // of p, constant term first
    std::vector<double> roots;                     // each as often as its order
    double stated = 0;
    bool plain_line = false; // the header's line for the minimax coefficients rounded to nearest
    std::string out;
};

printed_document run_document(std::vector<std::string> args, c_type type)
{
    printed_document d;
    printed_run p;
    if (!run_tool(args, p)) return d;
    args.insert(args.begin(), {"--format", "json"});
    cli::result const r = cli::run(args, 120);
    EXPECT_EQ(r.status, 0) << r.out;
    if (r.status != 0) return d;
    d.out = p.out;
    d.plain_line = p.out.find("The minimax coefficients rounded to nearest: --rounded found none "
                              "better.") != std::string::npos;
    nlohmann::json const doc = nlohmann::json::parse(r.out);
    for (auto const &c : doc["coefficients"]) {
        EXPECT_TRUE(round_trips(c["literal"], type)) << c["literal"];
        d.coefficients.push_back(in_type(c["literal"], type));
    }
    if (doc.contains("factors"))
        for (auto const &f : doc["factors"])
            for (int k = 0; k < f["order"].get<int>(); k++)
                d.roots.push_back(std::strtod(f["root"]["hex"].get<std::string>().c_str(), nullptr));
    // Times (x - r): c_i <- c_(i-1) - r c_i, exact at the measure's precision.
    for (double root : d.roots) {
        std::vector<mpfr_measure::number> times(d.coefficients.size() + 1);
        mpfr_measure::number const r_value(root);
        mpfr_measure::number product;
        for (size_t i = 0; i < d.coefficients.size(); i++) {
            mpfr_add(times[i + 1].v, times[i + 1].v, d.coefficients[i].v, MPFR_RNDN);
            mpfr_mul(product.v, d.coefficients[i].v, r_value.v, MPFR_RNDN);
            mpfr_sub(times[i].v, times[i].v, product.v, MPFR_RNDN);
        }
        d.coefficients = times;
    }
    d.stated = std::stod(doc["error"]["printed"].get<std::string>());
    d.ok = !d.coefficients.empty();
    return d;
}

void log_x(mpfr_ptr out, mpfr_srcptr x)
{
    mpfr_log(out, x, MPFR_RNDN);
}

void tan_x(mpfr_ptr out, mpfr_srcptr x)
{
    mpfr_tan(out, x, MPFR_RNDN);
}

// 1 - cos(x - 1), a double zero at 1.
void one_minus_cos_shifted(mpfr_ptr out, mpfr_srcptr x)
{
    mpfr_sub_ui(out, x, 1, MPFR_RNDN);
    mpfr_cos(out, out, MPFR_RNDN);
    mpfr_ui_sub(out, 1, out, MPFR_RNDN);
}

void quarter_below_square(mpfr_ptr out, mpfr_srcptr x)
{
    mpfr_sqr(out, x, MPFR_RNDN);
    mpfr_sub_d(out, out, 0.25, MPFR_RNDN);
}

// exp(x) (x^2 - 1/4): under the weight x^2 - 1/4, zeros at both -1/2 and 1/2.
void exp_times_quarter(mpfr_ptr out, mpfr_srcptr x)
{
    mpfr_t e;
    mpfr_init2(e, mpfr_get_prec(out));
    mpfr_exp(e, x, MPFR_RNDN);
    quarter_below_square(out, x);
    mpfr_mul(out, out, e, MPFR_RNDN);
    mpfr_clear(e);
}

// The properties of --rounded whatever the problem: every literal reads back as itself, the
// stated error is the one MPFR measures, the error as printed is at most that of the minimax
// coefficients rounded to nearest (the plain run's), and where the plain run prints factors
// (x - r)^k for zeros of the weight the polynomial keeps, --rounded prints the same ones. The
// plain rounding wins only where the header says so.
TEST(cli_rounded, never_worse_than_plain_rounding_and_keeps_its_factors)
{
    const rounded_row rows[] = {
        {{"-d", "5", "-r", "0.5:2", "log(x)", "log(x)"}, c_type::double_type, {log_x, log_x, 0.5, 2}},
        {{"-d", "6", "-r", "0.5:2", "log(x)", "log(x)"}, c_type::double_type, {log_x, log_x, 0.5, 2}},
        {{"--float", "-d", "7", "-r", "0.5:2", "log(x)", "log(x)"},
         c_type::float_type,
         {log_x, log_x, 0.5, 2}},
        {{"-d", "8", "-r", "0.5:1.5", "1-cos(x-1)", "1-cos(x-1)"},
         c_type::double_type,
         {one_minus_cos_shifted, one_minus_cos_shifted, 0.5, 1.5}},
        {{"--float", "-d", "6", "exp(x)*(x^2-0.25)", "x^2-0.25"},
         c_type::float_type,
         {exp_times_quarter, quarter_below_square, -1, 1}},
        // Without factors: where the search gains most, and where it gains nothing.
        {{"-d", "11", "-r", "0:1", "exp2(x)", "exp2(x)"},
         c_type::double_type,
         {mpfr_functions::exp2, mpfr_functions::exp2, 0, 1}},
        {{"-d", "5", "-r", "0:pi/4", "tan(x)", "tan(x)"},
         c_type::double_type,
         {tan_x, tan_x, 0, M_PI / 4}},
        {{"--even", "-d", "14", "-r", "0:pi/2", "cos(x)"},
         c_type::double_type,
         {mpfr_functions::cos, nullptr, 0, M_PI / 2}},
    };
    for (auto const &row : rows) {
        std::vector<std::string> args = row.args;
        args.insert(args.begin(), "--rounded");
        SCOPED_TRACE(args[1] + " " + args[2] + " " + args[args.size() - 1]);
        printed_document const rounded = run_document(args, row.type);
        printed_document const plain = run_document(row.args, row.type);
        ASSERT_TRUE(rounded.ok && plain.ok) << rounded.out << plain.out;
        EXPECT_EQ(rounded.roots, plain.roots) << rounded.out;
        double const ours = mpfr_measure::measure(row.problem, rounded.coefficients).maximum().value;
        double const theirs = mpfr_measure::measure(row.problem, plain.coefficients).maximum().value;
        EXPECT_NEAR(rounded.stated, ours, ours * 0.01) << rounded.out;
        EXPECT_LE(ours, theirs * (1 + 1e-9)) << rounded.out;
        // The line appears exactly where the search found nothing better.
        if (rounded.plain_line) {
            EXPECT_NEAR(ours, theirs, theirs * 1e-9) << rounded.out;
        }
        EXPECT_FALSE(plain.plain_line);
    }
}

// Where the rounding cannot measure even the minimax coefficients rounded to nearest (the
// weight vanishes where f does not, and the literals miss f there), --rounded prints what the
// plain run prints, with the reason in the header, not an error.
TEST(cli_rounded, falls_back_to_plain_rounding_where_it_measures_nothing)
{
    std::vector<std::string> const args = {"-q", "-d", "3", "-r", "0.5:1", "exp(x-0.5)", "x-0.5"};
    std::vector<std::string> rounded_args = args;
    rounded_args.insert(rounded_args.begin(), "--rounded");
    cli::result const plain = cli::run(args, 60), rounded = cli::run(rounded_args, 60);
    ASSERT_EQ(plain.status, 0) << plain.out;
    ASSERT_EQ(rounded.status, 0) << rounded.out;
    EXPECT_EQ(literals(rounded.out), literals(plain.out));
    EXPECT_NE(rounded.out.find(" * The minimax coefficients rounded to nearest: --rounded measured "
                               "none (weight function is zero at x = 5.0e-1: x-0.5). */"),
              std::string::npos)
        << rounded.out;
    EXPECT_NE(rounded.out.find("error as printed: not finite at x = 5.0e-1"), std::string::npos);
}

// The degree named on standard error's last line.
int chosen_degree(std::string const &err)
{
    std::string const tail = " is the smallest whose error reaches the target";
    size_t const end = err.find(tail);
    size_t const start = err.rfind("Degree ", end);
    if (end == std::string::npos || start == std::string::npos) return -1;
    return std::atoi(err.c_str() + start + 7);
}

std::vector<std::string> with_degree(std::vector<std::string> args, int n)
{
    args.insert(args.begin(), {"-d", std::to_string(n)});
    return args;
}

struct target_row
{
    std::vector<std::string> options; // before the target
    std::string target;
    double target_value;
    std::vector<std::string> problem_args; // range, f, g
    c_type type;
    mpfr_measure::problem problem;
    int expected; // the degree, where it is known independently; 0 otherwise
};

TEST(cli_target, picks_the_smallest_degree_within_the_target)
{
    const target_row rows[] = {
        {{},
         "1e-10",
         1e-10,
         {"exp(x)"},
         c_type::double_type,
         {mpfr_functions::exp, nullptr, -1, 1},
         10},
        {{"--float", "--rounded"},
         "2^-23",
         std::ldexp(1.0, -23),
         {"-r", "0:1", "log(1+x)", "log(1+x)"},
         c_type::float_type,
         {mpfr_functions::log1p, mpfr_functions::log1p, 0, 1},
         0},
        {{},
         "1e-6",
         1e-6,
         {"-r", "0:1", "atan(x)"},
         c_type::double_type,
         {mpfr_functions::atan, nullptr, 0, 1},
         0},
        // A degree the search reaches by estimate and halving, far from the first.
        {{},
         "1e-13",
         1e-13,
         {"-r", "0:2", "exp(x)"},
         c_type::double_type,
         {mpfr_functions::exp, nullptr, 0, 2},
         0},
        {{"--rounded"},
         "1e-15",
         1e-15,
         {"-r", "0:1", "exp(x)", "exp(x)"},
         c_type::double_type,
         {mpfr_functions::exp, mpfr_functions::exp, 0, 1},
         0},
    };
    for (auto const &row : rows) {
        std::vector<std::string> args = row.options;
        args.push_back("--target");
        args.push_back(row.target);
        args.insert(args.end(), row.problem_args.begin(), row.problem_args.end());
        SCOPED_TRACE(row.problem_args.back() + " target " + row.target);
        cli::result const r = cli::run(args, 120);
        ASSERT_EQ(r.status, 0) << r.out << r.err;
        int const n = chosen_degree(r.err);
        ASSERT_GT(n, 1) << r.err;
        if (row.expected) {
            EXPECT_EQ(n, row.expected);
        }
        // The same degree, asked for directly, prints the same coefficients; it reaches the
        // target and the degree below does not.
        std::vector<std::string> fixed = row.options;
        fixed.insert(fixed.end(), row.problem_args.begin(), row.problem_args.end());
        printed_run const at = run_and_measure(with_degree(fixed, n), row.type, row.problem);
        printed_run const below = run_and_measure(with_degree(fixed, n - 1), row.type, row.problem);
        EXPECT_EQ(at.literals, literals(r.out));
        // Without --rounded the figure is the error of the polynomial itself, which the
        // printed double carries to well within this margin.
        EXPECT_LE(at.error, row.target_value * (1 + 1e-6));
        EXPECT_GT(below.error, row.target_value);
        // The chosen degree and the one below have their lines.
        EXPECT_NE(r.err.find("Degree " + std::to_string(n - 1) + ": "), std::string::npos);
        EXPECT_NE(r.err.find("Degree " + std::to_string(n) + ": "), std::string::npos);
    }
}

TEST(cli_target, json_holds_the_degrees_tried_and_the_choice)
{
    cli::result const r = cli::run(
        {"--format", "json", "--rounded", "--target", "1e-8", "-r", "0:1", "exp(x)", "exp(x)"},
        120);
    ASSERT_EQ(r.status, 0) << r.out;
    nlohmann::json const doc = nlohmann::json::parse(r.out);
    EXPECT_TRUE(doc["rounded"].get<bool>());
    nlohmann::json const &t = doc["target"];
    EXPECT_EQ(t["text"], "1e-8");
    int const n = t["degree"].get<int>();
    EXPECT_EQ(doc["degree"].get<int>(), n);
    // The degrees tried, ascending, each once; among them the chosen one and the one below.
    nlohmann::json chosen, below;
    for (size_t i = 0; i < t["tried"].size(); i++) {
        int const d = t["tried"][i]["degree"].get<int>();
        if (i > 0) {
            EXPECT_GT(d, t["tried"][i - 1]["degree"].get<int>());
        }
        if (d == n) chosen = t["tried"][i];
        if (d == n - 1) below = t["tried"][i];
    }
    ASSERT_FALSE(chosen.is_null()) << t.dump();
    ASSERT_FALSE(below.is_null()) << t.dump();
    // The chosen degree counts as printed and reaches the target; the one below does not.
    EXPECT_TRUE(chosen["as_printed"].get<bool>());
    EXPECT_LE(std::stod(chosen["error"].get<std::string>()), 1e-8);
    EXPECT_GT(std::stod(below["error"].get<std::string>()), 1e-8);
    // The document's error is that of the rounded polynomial, as printed.
    EXPECT_EQ(doc["error"]["printed"], chosen["error"]);
}

TEST(cli_rounded, works_in_chosen_terms)
{
    const rounded_row rows[] = {
        {{"--float", "--odd", "-d", "7", "-r", "0:pi/4", "sin(x)", "sin(x)"},
         c_type::float_type,
         {mpfr_functions::sin, mpfr_functions::sin, 0, M_PI / 4}},
        // A symmetric range, sampled on its half by the rounding, measured on all of it.
        {{"--even", "-d", "8", "cos(x)"},
         c_type::double_type,
         {mpfr_functions::cos, nullptr, -1, 1}},
        {{"--fix", "0=1", "-d", "6", "-r", "0:1", "exp(x)", "exp(x)"},
         c_type::double_type,
         {mpfr_functions::exp, mpfr_functions::exp, 0, 1}},
    };
    for (auto const &row : rows) {
        std::vector<std::string> args = row.args;
        args.insert(args.begin(), "--rounded");
        SCOPED_TRACE(args[2]);
        printed_run const rounded = run_json_and_measure(args, row.type, row.problem);
        check_against_plain(rounded, run_json_and_measure(row.args, row.type, row.problem),
                            row.type);
        // Only the chosen terms: the even powers, or the odd ones, and a fixed term as given.
        for (size_t k = 0; k < rounded.literals.size(); k++) {
            bool const odd_only = args[2] == "--odd", even_only = args[2] == "--even";
            if ((odd_only && k % 2 == 0) || (even_only && k % 2 == 1)) {
                EXPECT_EQ(std::strtod(rounded.literals[k].c_str(), nullptr), 0.0) << k;
            }
        }
        if (args[2] == "--fix") {
            EXPECT_EQ(std::strtod(rounded.literals[0].c_str(), nullptr), 1.0);
        }
    }
}

TEST(cli_target, steps_over_the_odd_degrees_of_odd_terms)
{
    cli::result const r = cli::run(
        {"--float", "--rounded", "--odd", "--target", "1e-8", "-r", "0:pi/4", "sin(x)", "sin(x)"},
        120);
    ASSERT_EQ(r.status, 0) << r.out;
    std::string const err = cli::without_counter(r.err);
    EXPECT_EQ(err.find("Degree 2:"), std::string::npos) << err;
    int const n = chosen_degree(err);
    ASSERT_EQ(n % 2, 1) << err;
    mpfr_measure::problem const problem{mpfr_functions::sin, mpfr_functions::sin, 0, M_PI / 4};
    auto fixed = [&](int degree) {
        return run_json_and_measure({"--float", "--rounded", "--odd", "-d", std::to_string(degree),
                                     "-r", "0:pi/4", "sin(x)", "sin(x)"},
                                    c_type::float_type, problem);
    };
    EXPECT_LE(fixed(n).error, 1e-8);
    EXPECT_GT(fixed(n - 2).error, 1e-8);
}

TEST(cli_rounded, needs_the_horner_form)
{
    cli::expect({{"--rounded", "--form", "chebyshev", "exp(x)"},
                 1,
                 error("--rounded chooses the coefficients of the powers of x: it needs --form "
                       "horner"), cli::same_as_out});
}

TEST(cli_target, refuses_bad_targets)
{
    const cli::row rows[] = {
        {{"--target", "2^", "exp(x)"}, 1, cli::any, cli::any},
        {{"--target", "x", "exp(x)"}, 1, error("invalid target: must be constant"), cli::same_as_out},
        {{"--target", "0", "exp(x)"}, 1, error("invalid target: must be positive and finite"), cli::same_as_out},
        {{"--target", "-1e-3", "exp(x)"},
         1,
         error("invalid target: must be positive and finite"), cli::same_as_out},
        {{"--target", "1/0", "exp(x)"},
         1,
         error("invalid target: must be positive and finite"), cli::same_as_out},
        {{"-d", "4", "--target", "1e-3", "exp(x)"},
         1,
         error("--target and --degree cannot be used together"), cli::same_as_out},
        {{"--terms", "1,3", "--target", "1e-3", "sin(x)"},
         1,
         error("--target chooses the degree; --terms fixes the powers"), cli::same_as_out},
    };
    for (auto const &row : rows) cli::expect(row);
    cli::result const r = cli::run({"--target", "2^", "exp(x)"});
    EXPECT_NE(r.out.find(error("invalid target syntax: 2^")), std::string::npos) << r.out;
}

TEST(cli_target, a_failure_at_every_degree_ends_the_search_with_it)
{
    std::string const why = "function is not finite at x = 0.0: log(x)";
    std::string err;
    for (int n = 1; n <= 4; n++)
        err += "Degree " + std::to_string(n) + ": no result: " + why + "\n";
    cli::result const r = cli::run({"--target", "1e-3", "-r", "0:1", "log(x)"});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, error(why));
    // The counter's lines come first in each solve; what is left are the degree lines, then
    // the error again, standard output being a pipe.
    EXPECT_EQ(cli::without_counter(r.err), err + error(why));
}

} // namespace

// The approximation run as a library: the result of approximate() against the tool run as a
// process with the same settings. The code it returns is the tool's standard output byte for
// byte, the picture is the --plot file, a failure is a value with the message the tool prints,
// and nothing of a run reaches standard output or standard error.
#include "cli/cli_harness.h"
#include "support/scratch_dir.h"

#include "engine/minimax.h"
#include "output/error_report.h"
#include "run/approximate.h"
#include "terms/term_choice.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

namespace {

using option = run_settings::term_option;

// One run: the options, f and g as typed (g null for none), and what those options make of
// the settings; f, g and the command line are filled in from the rest.
struct run_case
{
    std::vector<std::string> options;
    const char *f;
    const char *g;
    std::function<void(run_settings &)> set;
};

std::vector<std::string> arguments_of(run_case const &c)
{
    std::vector<std::string> args = c.options;
    args.push_back(c.f);
    if (c.g) args.push_back(c.g);
    return args;
}

std::string describe(std::vector<std::string> const &args)
{
    std::string text = "quorvel";
    for (std::string const &a : args) text += " '" + a + "'";
    return text;
}

run_settings settings_of(run_case const &c, std::vector<std::string> const &args)
{
    run_settings s;
    s.f_text = c.f;
    s.weighted = c.g != nullptr;
    if (c.g) s.g_text = c.g;
    std::vector<std::string> words = {"quorvel"};
    words.insert(words.end(), args.begin(), args.end());
    std::vector<char *> argv;
    for (std::string &w : words) argv.push_back(w.data());
    s.command = quoted_command(static_cast<int>(argv.size()), argv.data());
    if (c.set) c.set(s);
    return s;
}

minimax_engine &engine()
{
    static minimax_engine e;
    return e;
}

std::string text(zil::String const &s)
{
    return std::string(s.c_str(), static_cast<size_t>(s.count()));
}

void set_terms(run_settings &s, const char *list)
{
    s.terms = option::list;
    s.term_powers = read_term_list(list, minimax_engine::max_degree).powers;
}

void add_fix(run_settings &s, const char *fix)
{
    s.fixes.push(read_fix(fix, minimax_engine::max_degree));
}

void set_glsl(run_settings &s, const char *version)
{
    s.target.kind = language::glsl;
    ASSERT_TRUE(read_glsl_version(version, &s.target.glsl_version));
    s.glsl_version_given = true;
}

} // namespace

// Every form, language, type and way of choosing the terms that reaches the printed code.
TEST(approximate, code_is_the_tools_standard_output)
{
    const run_case cases[] = {
        {{"-d", "3"}, "exp(x)", nullptr, [](run_settings &s) { s.degree = 3; }},
        // Found odd on a symmetric range: printed in odd terms.
        {{"-d", "5", "--float"},
         "sin(x)",
         nullptr,
         [](run_settings &s) {
             s.degree = 5;
             s.type = float_output;
         }},
        {{"-d", "3", "--long-double", "-r", "1:2"},
         "sqrt(x)",
         nullptr,
         [](run_settings &s) {
             s.degree = 3;
             s.type = long_double_output;
             s.xmin_text = "1";
             s.xmax_text = "2";
         }},
        {{"-d", "3", "--lang", "rust", "--name", "approx"},
         "cos(x)",
         nullptr,
         [](run_settings &s) {
             s.degree = 3;
             s.target.kind = language::rust;
             s.name = "approx";
         }},
        {{"-d", "3", "--lang", "glsl", "--glsl-version", "300 es", "--float"},
         "exp(x)",
         nullptr,
         [](run_settings &s) {
             s.degree = 3;
             set_glsl(s, "300 es");
             s.type = float_output;
         }},
        {{"-d", "4", "--form", "chebyshev", "-r", "0:2"},
         "log(1+x)",
         nullptr,
         [](run_settings &s) {
             s.degree = 4;
             s.form = print_form::chebyshev;
             s.xmin_text = "0";
             s.xmax_text = "2";
         }},
        {{"-d", "3", "--form", "shifted", "-r", "2:3"},
         "exp(x)",
         nullptr,
         [](run_settings &s) {
             s.degree = 3;
             s.form = print_form::shifted;
             s.xmin_text = "2";
             s.xmax_text = "3";
         }},
        {{"-d", "3", "--format", "json"},
         "exp(x)",
         nullptr,
         [](run_settings &s) {
             s.degree = 3;
             s.json = true;
         }},
        {{"-d", "3", "--rounded", "--float"},
         "exp(x)",
         nullptr,
         [](run_settings &s) {
             s.degree = 3;
             s.rounded = true;
             s.type = float_output;
         }},
        {{"-d", "5", "--terms", "1,3,5"},
         "sin(x)",
         nullptr,
         [](run_settings &s) {
             s.degree = 5;
             set_terms(s, "1,3,5");
         }},
        {{"-d", "4", "--fix", "0=1"},
         "exp(x)",
         nullptr,
         [](run_settings &s) {
             s.degree = 4;
             add_fix(s, "0=1");
         }},
        // The relative error: the weight is f itself, spaces apart.
        {{"-d", "3"}, "exp(x)", " exp( x )", [](run_settings &s) { s.degree = 3; }},
        {{"-d", "3", "-r", "0:1"},
         "x^4",
         "1+x^2",
         [](run_settings &s) {
             s.degree = 3;
             s.xmin_text = "0";
             s.xmax_text = "1";
         }},
        {{"--target", "1e-6"},
         "exp(x)",
         nullptr,
         [](run_settings &s) { s.target_error_text = "1e-6"; }},
        {{"--target", "1e-5", "--odd", "--rounded", "--format", "json"},
         "sin(x)",
         nullptr,
         [](run_settings &s) {
             s.target_error_text = "1e-5";
             s.terms = option::odd;
             s.rounded = true;
             s.json = true;
         }},
    };
    for (run_case const &c : cases) {
        std::vector<std::string> args = arguments_of(c);
        SCOPED_TRACE(describe(args));
        run_result const r = approximate(engine(), settings_of(c, args));
        // Standard error holds the counter and the degrees tried; the code is all of stdout.
        cli::result const tool = cli::run(args, 60);
        ASSERT_EQ(tool.status, 0) << tool.out;
        EXPECT_TRUE(r.ok) << r.message.c_str();
        EXPECT_EQ(r.code, tool.out);
        EXPECT_EQ(r.search.present, !c.options.empty() && c.options[0] == "--target");
        EXPECT_TRUE(r.plot.empty());
    }
}

// The picture of --plot is the file the tool writes, and the code beside it is unchanged.
TEST(approximate, plot_is_the_tools_file)
{
    std::string const dir = scratch_dir("run_plot");
    ASSERT_FALSE(dir.empty());
    std::string const path = dir + "/errors.svg";
    const run_case c = {{"-d", "4", "--plot", path}, "exp(x)", nullptr, [](run_settings &s) {
                            s.degree = 4;
                            s.plot = true;
                        }};
    std::vector<std::string> args = arguments_of(c);
    run_result const r = approximate(engine(), settings_of(c, args));
    cli::result const tool = cli::run(args, 60);
    ASSERT_EQ(tool.status, 0);
    std::ifstream file(path, std::ios::binary);
    std::stringstream svg;
    svg << file.rdbuf();
    EXPECT_TRUE(r.ok);
    EXPECT_FALSE(r.plot.empty());
    EXPECT_EQ(r.plot, svg.str());
    EXPECT_EQ(r.code, tool.out);
    std::remove(path.c_str());
    std::remove(dir.c_str());
}

// Each kind of failure, from the settings to the printed coefficients: the message is the
// tool's, and the parser's line, where a text does not parse, comes first as the tool prints it.
TEST(approximate, failures_are_values_with_the_tools_message)
{
    struct failure_case
    {
        run_case run;
        std::string message;
        bool parser_line;
    };
    const failure_case cases[] = {
        {{{"--glsl-version", "300 es"},
          "x",
          nullptr,
          [](run_settings &s) {
              ASSERT_TRUE(read_glsl_version("300 es", &s.target.glsl_version));
              s.glsl_version_given = true;
          }},
         "--glsl-version needs --lang glsl",
         false},
        {{{"--rounded", "--form", "shifted"},
          "x",
          nullptr,
          [](run_settings &s) {
              s.rounded = true;
              s.form = print_form::shifted;
          }},
         "--rounded chooses the coefficients of the powers of x: it needs --form horner",
         false},
        {{{"-r", "0:1+"}, "x", nullptr, [](run_settings &s) { s.xmax_text = "1+"; }},
         "invalid range xmax syntax: 1+",
         true},
        {{{"-r", "x:1"}, "x", nullptr, [](run_settings &s) { s.xmin_text = "x"; }},
         "invalid range: xmin must be constant",
         false},
        {{{"-r", "1:1"}, "x", nullptr, [](run_settings &s) { s.xmin_text = "1"; }},
         "invalid range: xmin >= xmax",
         false},
        {{{}, "sin(", nullptr, nullptr}, "invalid function: sin(", true},
        // An empty weight is a weight, one that does not parse.
        {{{}, "x", "", nullptr}, "invalid weight function: ", true},
        {{{"-d", "3"}, "1/x", nullptr, [](run_settings &s) { s.degree = 3; }},
         "function is not finite at x = 0.0: 1/x",
         false},
        {{{"-d", "3", "--target", "1e-6"},
          "exp(x)",
          nullptr,
          [](run_settings &s) {
              s.degree = 3;
              s.target_error_text = "1e-6";
          }},
         "--target and --degree cannot be used together",
         false},
        {{{"--target", "1e-6+"},
          "x",
          nullptr,
          [](run_settings &s) { s.target_error_text = "1e-6+"; }},
         "invalid target syntax: 1e-6+",
         true},
        {{{"--target", "0"}, "x", nullptr, [](run_settings &s) { s.target_error_text = "0"; }},
         "invalid target: must be positive and finite",
         false},
        {{{"--target", "1e-6", "--terms", "1,3"},
          "x",
          nullptr,
          [](run_settings &s) {
              s.target_error_text = "1e-6";
              set_terms(s, "1,3");
          }},
         "--target chooses the degree; --terms fixes the powers",
         false},
        // Faults of the terms found at the first degree the search tries end it there.
        {{{"--target", "1e-5", "--odd", "--fix", "2=1"},
          "sin(x)",
          nullptr,
          [](run_settings &s) {
              s.target_error_text = "1e-5";
              s.terms = option::odd;
              add_fix(s, "2=1");
          }},
         "invalid fixed coefficient: x^2 is not among the terms",
         false},
        {{{"--target", "1e-5", "--fix", "1=1+"},
          "x",
          nullptr,
          [](run_settings &s) {
              s.target_error_text = "1e-5";
              add_fix(s, "1=1+");
          }},
         "invalid fixed coefficient syntax: 1+",
         true},
        {{{"-d", "3", "--odd", "--form", "shifted"},
          "sin(x)",
          nullptr,
          [](run_settings &s) {
              s.degree = 3;
              s.terms = option::odd;
              s.form = print_form::shifted;
          }},
         "--form shifted prints all powers; chosen terms are printed in their own form",
         false},
        {{{"-d", "3", "--float"},
          "1e39*x",
          nullptr,
          [](run_settings &s) {
              s.degree = 3;
              s.type = float_output;
          }},
         "the coefficient of x^1 is 1.0e+39, beyond the range of float; --double holds it",
         false},
    };
    for (failure_case const &c : cases) {
        std::vector<std::string> args = arguments_of(c.run);
        SCOPED_TRACE(describe(args));
        run_result const r = approximate(engine(), settings_of(c.run, args));
        cli::result const tool = cli::run(args, 60);
        EXPECT_FALSE(r.ok);
        EXPECT_EQ(text(r.message), c.message);
        EXPECT_EQ(r.parser_line.count() > 0, c.parser_line);
        std::string const before = c.parser_line ? text(r.parser_line) + "\n" : "";
        EXPECT_EQ(tool.status, 1);
        EXPECT_EQ(tool.out, before + "Error: " + c.message + "\n" + cli::hint);
        EXPECT_TRUE(r.code.empty());
        EXPECT_FALSE(r.search.present);
    }
}

// A search that ends without a degree fails with what it tried, which the tool lists on
// standard error, one line a degree, before its error.
TEST(approximate, failed_search_returns_the_degrees_tried)
{
    const run_case c = {{"--rounded", "--float", "--target", "1e-16", "-r", "0:1"},
                        "exp(x)",
                        nullptr,
                        [](run_settings &s) {
                            s.rounded = true;
                            s.type = float_output;
                            s.target_error_text = "1e-16";
                            s.xmin_text = "0";
                            s.xmax_text = "1";
                        }};
    std::vector<std::string> args = arguments_of(c);
    run_result const r = approximate(engine(), settings_of(c, args));
    args.insert(args.begin(), "-q");
    cli::result const tool = cli::run(args, 60);
    EXPECT_FALSE(r.ok);
    EXPECT_EQ(tool.out, "Error: " + text(r.message) + "\n" + cli::hint);
    EXPECT_EQ(text(r.message).rfind("no degree reaches the target error 1.0e-16", 0), 0u);
    ASSERT_TRUE(r.search.present);
    EXPECT_EQ(r.search.chosen, 0);
    ASSERT_GT(r.search.tried.m_count, 0);
    EXPECT_EQ(r.search.tried[0].degree, 1);
    std::string lines;
    for (degree_trial_text const &t : r.search.tried)
        lines += "Degree " + std::to_string(t.degree) + ": " +
                 (t.as_printed ? "error as printed " : "error ");
    std::string listed;
    std::istringstream err(tool.err);
    for (std::string line; std::getline(err, line) && line.rfind("Degree ", 0) == 0;)
        listed += line.substr(0, line.rfind(' ') + 1);
    EXPECT_EQ(listed, lines);
    // The error follows the degrees on standard error too, standard output being a pipe.
    EXPECT_EQ(tool.err.substr(tool.err.size() - std::min(tool.err.size(), tool.out.size())), tool.out);
}

// Nothing of a run, its failures and its parser lines included, is written to either
// descriptor: the caller alone decides what the terminal shows.
TEST(approximate, writes_nothing_to_the_terminal)
{
    const run_case cases[] = {
        {{},
         "exp(x)",
         nullptr,
         [](run_settings &s) {
             s.degree = 3;
             s.plot = true;
             s.json = true;
         }},
        {{}, "exp(x)", nullptr, [](run_settings &s) { s.target_error_text = "1e-5"; }},
        {{}, "sin(", nullptr, nullptr},
        {{}, "x", nullptr, [](run_settings &s) { s.xmin_text = "(("; }},
        {{}, "x", nullptr, [](run_settings &s) { add_fix(s, "0=)"); }},
        {{}, "1/x", nullptr, nullptr},
    };
    for (run_case const &c : cases) {
        std::vector<std::string> args = arguments_of(c);
        SCOPED_TRACE(describe(args));
        run_settings const s = settings_of(c, args);
        testing::internal::CaptureStdout();
        testing::internal::CaptureStderr();
        run_result const checked = check_settings(s);
        run_result const parsed = check_functions(s);
        run_result const r = approximate(engine(), s);
        std::string const out = testing::internal::GetCapturedStdout();
        std::string const err = testing::internal::GetCapturedStderr();
        EXPECT_EQ(out, "");
        EXPECT_EQ(err, "");
        // Where the checks alone find the fault, they find the run's own.
        run_result const &first = checked.ok ? parsed : checked;
        if (!first.ok) {
            EXPECT_EQ(text(first.message), text(r.message));
            EXPECT_EQ(text(first.parser_line), text(r.parser_line));
        }
    }
}

// The public API against the tool run as a process: the code a problem gives is the tool's
// standard output for the same options byte for byte, printed again in another language or
// form it is the tool's output with those options, a failure is a value with the tool's
// message, many threads solving at once get what one at a time gets, progress follows the
// iterations and a cancel flag stops a solve, and the printed function evaluated by the
// library is what the compiled C computes.
#include "cli/cli_harness.h"
#include "support/scratch_dir.h"

#include <quorvel/quorvel.hpp>

#include <gtest/gtest.h>

#include <atomic>
#include <cstdio>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace {

// One problem as the API takes it and as the tool's arguments say it, in the order the API
// writes them into the result's header.
struct api_case
{
    std::vector<std::string> args;
    std::function<void(quorvel::problem &)> set;
    quorvel::code_options code = {};
};

quorvel::problem problem_of(api_case const &c)
{
    quorvel::problem p;
    c.set(p);
    return p;
}

std::string described(std::vector<std::string> const &args)
{
    std::string text = "quorvel";
    for (std::string const &a : args) text += " '" + a + "'";
    return text;
}

// The problems of the table, from the plain one to weights, types, terms, fixed and rounded
// coefficients and the degree search.
std::vector<api_case> const &table()
{
    static std::vector<api_case> const cases = {
        {{"-d", "6", "exp(x)"}, [](quorvel::problem &p) { p.f = "exp(x)", p.degree = 6; }},
        {{"-d", "4", "-r", "0:pi/4", "atan(exp(1+x))", "exp(1+x)"},
         [](quorvel::problem &p) {
             p.f = "atan(exp(1+x))", p.weight = "exp(1+x)", p.degree = 4;
             p.xmin = "0", p.xmax = "pi/4";
         }},
        {{"-d", "7", "-r", "0:pi/4", "--float", "--odd", "--fix", "1=1", "sin(x)", "sin(x)"},
         [](quorvel::problem &p) {
             p.f = "sin(x)", p.weight = "sin(x)", p.degree = 7, p.xmin = "0", p.xmax = "pi/4";
             p.type = "float", p.terms = quorvel::terms::odd, p.fixed = {{1, "1"}};
         }},
        {{"-d", "9", "--long-double", "cos(x)+x"},
         [](quorvel::problem &p) { p.f = "cos(x)+x", p.degree = 9, p.type = "long double"; }},
        {{"-d", "5", "-r", "1:2", "--form", "chebyshev", "log(x)"},
         [](quorvel::problem &p) { p.f = "log(x)", p.degree = 5, p.xmin = "1", p.xmax = "2"; },
         {"c", "chebyshev", "f"}},
        {{"-d", "6", "-r", "0:1", "--lang", "rust", "--name", "kernel", "--terms", "0,2,3,6",
          "exp(x)"},
         [](quorvel::problem &p) {
             p.f = "exp(x)", p.degree = 6, p.xmin = "0", p.xmax = "1";
             p.terms = quorvel::terms::list, p.powers = {0, 2, 3, 6};
         },
         {"rust", "horner", "kernel"}},
        {{"-d", "5", "-r", "0:1", "--float", "--rounded", "exp(x)"},
         [](quorvel::problem &p) {
             p.f = "exp(x)", p.degree = 5, p.xmin = "0", p.xmax = "1", p.type = "float";
             p.rounded = true;
         }},
        {{"--target", "1e-9", "atan(x)"},
         [](quorvel::problem &p) { p.f = "atan(x)", p.target = "1e-9"; }},
    };
    return cases;
}

TEST(api_cli, code_is_the_tools_output)
{
    for (api_case const &c : table()) {
        SCOPED_TRACE(described(c.args));
        quorvel::solve_options options;
        options.code = c.code;
        auto const a = quorvel::minimax(problem_of(c), options);
        ASSERT_TRUE(a.ok()) << a.error().message;
        cli::result const tool = cli::run(c.args, 60);
        ASSERT_EQ(tool.status, 0) << tool.out;
        EXPECT_EQ(a->code(), tool.out);
    }
}

// Printed again from the kept solve: the tool's output with the other options, in their place
// among the arguments.
TEST(api_cli, code_printed_again_is_the_tools_output_with_those_options)
{
    struct again
    {
        api_case base;
        std::vector<std::string> args;
    };
    auto exp6 = [](quorvel::problem &p) { p.f = "exp(x)", p.degree = 6, p.xmin = "2"; p.xmax = "3"; };
    again const cases[] = {
        {{{}, exp6, {"glsl", "horner", "f", "450"}},
         {"-d", "6", "-r", "2:3", "--double", "--lang", "glsl", "--glsl-version", "450",
          "exp(x)"}},
        {{{}, exp6, {"c", "shifted", "g"}},
         {"-d", "6", "-r", "2:3", "--form", "shifted", "--name", "g", "exp(x)"}},
        {{{}, exp6, {"rust", "chebyshev", "f"}},
         {"-d", "6", "-r", "2:3", "--lang", "rust", "--form", "chebyshev", "exp(x)"}},
        {{{}, exp6, {"c", "estrin", "f"}}, {"-d", "6", "-r", "2:3", "--form", "estrin", "exp(x)"}},
    };
    auto const a = quorvel::minimax(problem_of({{}, exp6}));
    ASSERT_TRUE(a.ok()) << a.error().message;
    for (again const &c : cases) {
        SCOPED_TRACE(described(c.args));
        auto const code = a->code(c.base.code);
        ASSERT_TRUE(code.ok()) << code.error().message;
        cli::result const tool = cli::run(c.args, 60);
        EXPECT_EQ(*code, tool.out);
    }
}

TEST(api_cli, json_and_svg_are_the_tools)
{
    std::string const dir = scratch_dir("api_plot");
    ASSERT_FALSE(dir.empty());
    std::string const plot = dir + "/plot.svg";
    auto const a = quorvel::minimax(problem_of(table()[1]));
    ASSERT_TRUE(a.ok());
    auto const svg = a->svg();
    ASSERT_TRUE(svg.ok());
    std::vector<std::string> args = table()[1].args;
    args.insert(args.begin(), {"--plot", plot});
    ASSERT_EQ(cli::run(args, 60).status, 0);
    EXPECT_EQ(*svg, file_text(plot));
    // The document names the command; the rest is the tool's.
    auto const json = a->json();
    ASSERT_TRUE(json.ok());
    args = table()[1].args;
    args.insert(args.end() - 2, {"--format", "json"});
    std::string tool = cli::run(args, 60).out;
    std::string const mine = "\"command\": \"quorvel -d 4 -r 0:pi/4 'atan(exp(1+x))' 'exp(1+x)'\"";
    std::string const theirs =
        "\"command\": \"quorvel -d 4 -r 0:pi/4 --format json 'atan(exp(1+x))' 'exp(1+x)'\"";
    ASSERT_NE(tool.find(theirs), std::string::npos) << tool;
    tool.replace(tool.find(theirs), theirs.size(), mine);
    EXPECT_EQ(*json, tool);
    remove(plot.c_str());
    rmdir(dir.c_str());
}

// The tool's error output: the parser's line where there is one, then the message.
std::string tool_error(quorvel::failure const &f)
{
    std::string out = f.parser_line.empty() ? "" : f.parser_line + "\n";
    return out + "Error: " + f.message + "\n" + cli::hint;
}

TEST(api_errors, come_back_as_values_with_the_tools_messages)
{
    std::vector<api_case> const cases = {
        {{"-d", "3", "exp(x"}, [](quorvel::problem &p) { p.f = "exp(x", p.degree = 3; }},
        {{"-d", "3", "exp(x)", "1/"},
         [](quorvel::problem &p) { p.f = "exp(x)", p.weight = "1/", p.degree = 3; }},
        {{"-r", "1:0", "exp(x)"}, [](quorvel::problem &p) { p.f = "exp(x)", p.xmin = "1", p.xmax = "0"; }},
        {{"-r", "x:1", "exp(x)"}, [](quorvel::problem &p) { p.f = "exp(x)", p.xmin = "x"; }},
        {{"-d", "201", "x^3"}, [](quorvel::problem &p) { p.f = "x^3", p.degree = 201; }},
        {{"--long-double", "--lang", "glsl", "x^3"},
         [](quorvel::problem &p) { p.f = "x^3", p.type = "long double"; },
         {"glsl", "horner", "f"}},
        {{"--name", "int", "x^3"}, [](quorvel::problem &p) { p.f = "x^3"; }, {"c", "horner", "int"}},
        {{"--terms", "1,1", "x^3"},
         [](quorvel::problem &p) { p.f = "x^3", p.terms = quorvel::terms::list, p.powers = {1, 1}; }},
        {{"--fix", "1=y", "x^3"}, [](quorvel::problem &p) { p.f = "x^3", p.fixed = {{1, "y"}}; }},
        {{"-d", "3", "--target", "1e-9", "x^3"},
         [](quorvel::problem &p) { p.f = "x^3", p.degree = 3, p.target = "1e-9"; }},
        {{"-d", "2", "-r", "0:1", "1/x"}, [](quorvel::problem &p) {
             p.f = "1/x", p.degree = 2, p.xmin = "0";
         }},
    };
    for (api_case const &c : cases) {
        SCOPED_TRACE(described(c.args));
        quorvel::solve_options options;
        options.code = c.code;
        auto const a = quorvel::minimax(problem_of(c), options);
        ASSERT_FALSE(a.ok());
        cli::result const tool = cli::run(c.args, 60);
        EXPECT_EQ(tool.status, 1);
        EXPECT_EQ(tool_error(a.error()), tool.out);
    }
    quorvel::problem p;
    p.f = "x^3";
    p.type = "half";
    auto const half = quorvel::minimax(p);
    ASSERT_FALSE(half.ok());
    EXPECT_EQ(half.error().message, "invalid type: half (float, double or long double)");
    // A form the kept result cannot be printed in, and names no language has.
    p.type = "long double";
    auto const a = quorvel::minimax(p);
    ASSERT_TRUE(a.ok());
    EXPECT_EQ(tool_error(a->code({"glsl", "horner", "f"}).error()),
              cli::run({"--long-double", "--lang", "glsl", "x^3"}).out);
    EXPECT_EQ(tool_error(a->code({"glsl", "horner", "f", "4.5"}).error()),
              cli::run({"--long-double", "--lang", "glsl", "--glsl-version", "4.5", "x^3"}).out);
    EXPECT_EQ(a->code({"fortran", "horner", "f"}).error().message,
              "invalid language: fortran (c, glsl or rust)");
    EXPECT_EQ(a->code({"c", "clenshaw", "f"}).error().message,
              "invalid form: clenshaw (horner, shifted, chebyshev or estrin)");
}

// With certify, the result carries the proofs the tool's --certify states: the same header and
// the same enclosure as its document, which holds the measured maximum and is at most 2^-20
// wide, with a proven evaluation bound; without it there are none. A form the proofs do not
// model is refused, with the tool's message.
TEST(api_certified, are_the_tools_and_hold_the_measured_maximum)
{
    for (api_case const &c : table()) {
        if (c.code.form == "estrin" || c.args[0] == "--target") continue;
        SCOPED_TRACE(described(c.args));
        quorvel::solve_options options;
        options.code = c.code;
        quorvel::problem p = problem_of(c);
        auto const plain = quorvel::minimax(p, options);
        ASSERT_TRUE(plain.ok()) << plain.error().message;
        EXPECT_FALSE(plain->certified().has_value());
        p.certify = true;
        auto const a = quorvel::minimax(p, options);
        ASSERT_TRUE(a.ok()) << a.error().message;
        std::vector<std::string> args = c.args;
        size_t const arguments = p.weight ? 2 : 1;
        args.insert(args.end() - long(arguments), "--certify");
        cli::result const tool = cli::run(args, 60);
        ASSERT_EQ(tool.status, 0) << tool.out;
        EXPECT_EQ(a->code(), tool.out);
        ASSERT_TRUE(a->certified().has_value());
        quorvel::certified_figures const &cert = *a->certified();
        ASSERT_TRUE(cert.certified) << cert.reason;
        long double const stated = a->figures().as_printed.value;
        EXPECT_LE(cert.lower.value, stated * (1 + 0x1p-10L));
        EXPECT_LE(stated, cert.upper.value);
        EXPECT_LE(cert.upper.value - cert.lower.value, cert.upper.value * 0x1p-20L);
        EXPECT_GT(cert.evaluation.value, 0);
        // The total is absent (an empty text) where the proof states no sum.
        if (!cert.total.text.empty()) {
            EXPECT_GE(cert.total.value, cert.upper.value);
        }
        EXPECT_GE(cert.cells, 1);
        args.insert(args.end() - long(arguments), {"--format", "json"});
        std::string const document = cli::run(args, 60).out;
        for (std::string const &text :
             {cert.lower.text, cert.upper.text, cert.evaluation.text, cert.total.text})
            if (!text.empty()) {
                EXPECT_NE(document.find("\"" + text + "\""), std::string::npos) << text;
            }
    }
    quorvel::problem p;
    p.f = "exp(x)";
    p.certify = true;
    quorvel::solve_options options;
    options.code.form = "estrin";
    auto const refused = quorvel::minimax(p, options);
    ASSERT_FALSE(refused.ok());
    EXPECT_EQ(refused.error().message, "--certify proves the Horner, shifted and Chebyshev forms "
                                       "in float, double or long double; it cannot certify "
                                       "--form estrin yet");
}

TEST(api_calc, is_the_tools_calculator)
{
    for (std::string text : {"atan2(1,1)*4", "exp(1)^2", "1/0", "x+1", "2*"}) {
        SCOPED_TRACE(text);
        auto const value = quorvel::calc(text);
        cli::result const tool = cli::run({"--calc", text});
        if (value.ok())
            EXPECT_EQ(*value + "\n", tool.out);
        else
            EXPECT_EQ(tool_error(value.error()), tool.out);
    }
}

// Different problems on 16 threads at once: each gets what it gets alone, the code and the
// coefficients.
TEST(api_threads, sixteen_at_once_equal_one_at_a_time)
{
    std::vector<quorvel::problem> problems;
    const char *functions[] = {"exp(x)", "sin(x)+x^2", "atan(x)", "log(2+x)"};
    for (int i = 0; i < 16; i++) {
        quorvel::problem p;
        p.f = functions[i % 4];
        p.degree = 3 + i / 4;
        if (i % 3 == 0) p.type = "float";
        problems.push_back(p);
    }
    std::vector<std::string> alone;
    for (quorvel::problem const &p : problems) {
        auto const a = quorvel::minimax(p);
        ASSERT_TRUE(a.ok()) << a.error().message;
        alone.push_back(a->code() + a->coefficients().back().exact.text);
    }
    std::vector<std::string> together(problems.size());
    std::vector<std::thread> threads;
    for (size_t i = 0; i < problems.size(); i++)
        threads.emplace_back([&, i] {
            auto const a = quorvel::minimax(problems[i]);
            together[i] = a.ok() ? a->code() + a->coefficients().back().exact.text
                                 : a.error().message;
        });
    for (std::thread &t : threads) t.join();
    for (size_t i = 0; i < problems.size(); i++) EXPECT_EQ(together[i], alone[i]) << i;
}

TEST(api_progress, follows_each_iteration)
{
    quorvel::problem p;
    p.f = "exp(x)";
    p.degree = 8;
    std::vector<int> iterations;
    std::vector<double> errors;
    quorvel::solve_options options;
    options.progress = [&](int n, double e) {
        iterations.push_back(n);
        errors.push_back(e);
    };
    auto const a = quorvel::minimax(p, options);
    ASSERT_TRUE(a.ok());
    ASSERT_EQ(static_cast<int>(iterations.size()), a->iterations());
    for (size_t i = 0; i < iterations.size(); i++) EXPECT_EQ(iterations[i], static_cast<int>(i));
    // The last search for the extrema finds the error the result states.
    EXPECT_NEAR(errors.back() / static_cast<double>(a->figures().computed.value), 1, 1e-6);
}

TEST(api_cancel, stops_a_solve_before_its_next_iteration)
{
    quorvel::problem p;
    p.f = "exp(x)";
    p.degree = 8;
    std::atomic<bool> cancel{false};
    int calls = 0;
    quorvel::solve_options options;
    options.cancel = &cancel;
    options.progress = [&](int, double) {
        calls++;
        cancel = true;
    };
    auto const stopped = quorvel::minimax(p, options);
    ASSERT_FALSE(stopped.ok());
    EXPECT_EQ(stopped.error().message, "cancelled");
    EXPECT_EQ(calls, 1);
    // Set before the solve, from another thread's point of view the same: no iteration runs,
    // and a degree search ends at its first degree.
    calls = 0;
    p.degree = 0;
    p.target = "1e-30";
    auto const search = quorvel::minimax(p, options);
    ASSERT_FALSE(search.ok());
    EXPECT_EQ(search.error().message, "cancelled");
    EXPECT_EQ(calls, 0);
    // A flag left clear changes nothing.
    cancel = false;
    options.progress = nullptr;
    p.target.reset();
    p.degree = 8;
    auto const solved = quorvel::minimax(p, options);
    ASSERT_TRUE(solved.ok());
    EXPECT_EQ(solved->code(), cli::run({"-d", "8", "exp(x)"}).out);
}

// The printed code compiled as C, at points across the range: its values, in long double,
// are those the library's evaluation gives, in every form and type.
TEST(api_evaluate, equals_the_compiled_code)
{
    struct evaluate_case
    {
        api_case c;
        const char *type;
        double xmin, xmax;
    };
    std::vector<evaluate_case> const cases = {
        {table()[0], "double", -1, 1},
        {table()[2], "float", 0, 0.785},
        {table()[3], "long double", -1, 1},
        {table()[4], "double", 1, 2},
        {{{}, [](quorvel::problem &p) { p.f = "exp(x)", p.degree = 6, p.xmin = "2", p.xmax = "3"; },
          {"c", "shifted", "f"}},
         "double", 2, 3},
        {{{}, [](quorvel::problem &p) {
              p.f = "x*exp(x)", p.degree = 6, p.weight = "x*exp(x)", p.xmin = "1/2";
              p.xmax = "2";
          }},
         "double", 0.5, 2},
    };
    int const points = 201;
    for (evaluate_case const &e : cases) {
        quorvel::solve_options options;
        options.code = e.c.code;
        auto const a = quorvel::minimax(problem_of(e.c), options);
        ASSERT_TRUE(a.ok()) << a.error().message;
        SCOPED_TRACE(a->code());
        std::ostringstream program;
        program << "#include <stdio.h>\n" << a->code() << "int main(void)\n{\n"
                << "    for (int i = 0; i < " << points << "; i++) {\n"
                << "        " << e.type << " x = (" << e.type << ")(" << e.xmin << " + ("
                << e.xmax - e.xmin << ") * i / " << points - 1 << ".0L);\n"
                << "        printf(\"%La\\n\", (long double)f(x));\n    }\n    return 0;\n}\n";
        std::vector<long double> const compiled = cli::compile_and_run(program.str());
        ASSERT_EQ(static_cast<int>(compiled.size()), points);
        for (int i = 0; i < points; i++) {
            long double const x = e.xmin + (e.xmax - e.xmin) * i / (points - 1.0L);
            ASSERT_EQ((*a)(x), compiled[i]) << "at " << static_cast<double>(x);
        }
    }
}

} // namespace

// --check FILE end to end: a function quorvel printed, read back, gets the proven figures of the
// run that printed it; a coefficient list is read as the type reads it; a polynomial moved off
// the best is proven worse than it by what it was moved; and every fault of the file is a
// clear error.
#include "cli_harness.h"
#include "support/scratch_dir.h"

#include <nlohmann/json.hpp>

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

using nlohmann::json;

namespace {

std::string write_file(std::string const &dir, std::string const &name, std::string const &text)
{
    std::string const path = dir + "/" + name;
    std::ofstream(path) << text;
    return path;
}

// The header's line that starts with `start`, without its comment marks; empty where none does.
std::string line_starting(std::string const &text, std::string const &start)
{
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) {
        size_t const at = line.find(start);
        if (at != std::string::npos && at <= 3) return line.substr(at);
    }
    return std::string();
}

// The "Maximum ... as printed: ..." line.
std::string as_printed_line(std::string const &text)
{
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) {
        size_t const at = line.find("Maximum ");
        if (at != std::string::npos && at <= 3 && line.find(" as printed: ") != std::string::npos)
            return line.substr(at);
    }
    return std::string();
}

std::vector<std::string> with(std::vector<std::string> args, std::vector<std::string> const &more)
{
    args.insert(args.begin(), more.begin(), more.end());
    return args;
}

json certified_of(cli::result const &r)
{
    return json::parse(r.out)["error"]["certified"];
}

} // namespace

// Every form the printers have, each type, absolute and relative (through log's zero at 1,
// carried as the factor (x - 1)), fma and hexadecimal literals: the check of the printed file
// states the run's own "as printed" and Certified lines, and the same certified object.
TEST(check, printed_functions_keep_the_figures_of_the_run_that_printed_them)
{
    std::string const dir = scratch_dir("check");
    ASSERT_FALSE(dir.empty());
    std::vector<std::vector<std::string>> const runs = {
        {"-d", "4", "-r", "0.5:1", "exp(x)"},
        {"--float", "--form", "shifted", "-d", "3", "-r", "1:2", "log(x)", "log(x)"},
        {"--form", "chebyshev", "-d", "5", "-r", "2:3", "exp(x)"},
        {"--form", "chebyshev", "--fma", "-d", "3", "exp(x)"},
        {"-d", "5", "--odd", "sin(x)", "sin(x)"},
        {"-d", "6", "--even", "cos(x)"},
        {"-d", "4", "-r", "0.5:2", "log(x)^2", "log(x)^2"},
        {"--long-double", "--fma", "-d", "3", "-r", "0.5:1", "exp(x)"},
        {"--literals", "hex", "-d", "3", "-r", "0:1", "atan(x)"},
        {"-d", "8", "-r", "1:3", "sqrt(x)", "x"},
    };
    char name[] = "f0.c";
    for (auto const &args : runs) {
        SCOPED_TRACE(testing::PrintToString(args));
        cli::result const printed = cli::run(with(args, {"-q", "--certify"}));
        ASSERT_EQ(printed.status, 0) << printed.out << printed.err;
        std::string const file = write_file(dir, name, printed.out);
        name[1]++;
        cli::result const checked = cli::run(with(args, {"-q", "--check", file}));
        ASSERT_EQ(checked.status, 0) << checked.out << checked.err;
        EXPECT_EQ(checked.err, "");
        std::string const certified = line_starting(printed.out, "Certified:");
        ASSERT_FALSE(certified.empty());
        EXPECT_EQ(line_starting(checked.out, "Certified:"), certified);
        ASSERT_FALSE(as_printed_line(printed.out).empty());
        EXPECT_EQ(as_printed_line(checked.out), as_printed_line(printed.out));
        cli::result const run_json = cli::run(with(args, {"-q", "--certify", "--format", "json"}));
        cli::result const check_json =
            cli::run(with(args, {"-q", "--check", file, "--format", "json"}));
        ASSERT_EQ(check_json.status, 0) << check_json.out;
        EXPECT_EQ(certified_of(check_json), certified_of(run_json));
        json const check = json::parse(check_json.out)["check"];
        EXPECT_EQ(check["file"], file);
        // The printed best is the best rounded: within its own rounding of the minimax error.
        double const ratio = std::stod(check["ratio"].get<std::string>());
        EXPECT_GE(ratio, 0.999);
        EXPECT_LE(ratio, 1.01);
    }
}

// The coefficients of the printed Horner function, one per line, constant first, with a blank
// line and the type's suffix: the same proof as the function. Moved by 4.5e-5 in the constant,
// the polynomial is proven at least that much minus the best's 1.08e-6 away from f, and the
// check says how many times the best that is.
TEST(check, coefficient_lists_and_a_moved_polynomial)
{
    std::string const dir = scratch_dir("check");
    ASSERT_FALSE(dir.empty());
    std::vector<std::string> const args = {"-q", "-d", "4", "-r", "0.5:1", "exp(x)"};
    cli::result const printed = cli::run(with(args, {"--certify"}));
    ASSERT_EQ(printed.status, 0);
    std::string const list = "1.0032448843056436\n9.775830641462218e-1\n\n5.602998764090142e-1\n"
                             "8.862252054395975e-2\n8.853040301678199e-2\n";
    cli::result const same = cli::run(with(args, {"--check", write_file(dir, "list", list)}));
    ASSERT_EQ(same.status, 0) << same.out;
    EXPECT_EQ(line_starting(same.out, "Certified:"), line_starting(printed.out, "Certified:"));

    std::string const moved = "1.0032\n9.775830641462218e-1\n5.602998764090142e-1\n"
                              "8.862252054395975e-2\n8.853040301678199e-2\n";
    cli::result const off =
        cli::run(with(args, {"--check", write_file(dir, "moved", moved), "--format", "json"}));
    ASSERT_EQ(off.status, 0) << off.out;
    json const doc = json::parse(off.out);
    json const c = doc["error"]["certified"];
    double const lower = std::stod(c["lower"].get<std::string>());
    double const upper = std::stod(c["upper"].get<std::string>());
    double const best = std::stod(doc["check"]["best"]["error"].get<std::string>());
    EXPECT_NEAR(best, 1.08e-6, 1e-8);
    EXPECT_GE(lower, 4.48843056436e-5 - best);
    // The best's error reaches its peak at the ends, where the shift adds to it; the enclosure
    // is 2^-20 wide.
    EXPECT_LE(upper, (4.48843056436e-5 + best) * (1 + 0x1p-19));
    EXPECT_GT(std::stod(doc["check"]["ratio"].get<std::string>()), 40);

    // In float, with the suffix: 0.1f is not a float, and the note says what it is read as.
    cli::result const floats =
        cli::run({"-q", "--float", "--check", write_file(dir, "floats", "1.0f\n0.1f\n"), "exp(x)"});
    EXPECT_EQ(floats.status, 0) << floats.out;
    EXPECT_NE(floats.out.find("Checked "), std::string::npos);
    EXPECT_EQ(floats.err, "");
    cli::result const inexact = cli::run(
        {"-q", "--check", write_file(dir, "inexact", "0.10000000000000001\n1\n"), "exp(x)"});
    EXPECT_EQ(inexact.status, 0) << inexact.out;
    EXPECT_EQ(inexact.err, "Note: " + dir +
                               "/inexact line 1: 0.10000000000000001 is not a "
                               "double; it is read as the type reads it, 1.0e-1\n");
}

TEST(check, faults_of_the_file_are_clear_errors)
{
    std::string const dir = scratch_dir("check");
    ASSERT_FALSE(dir.empty());
    auto file = [&](std::string const &name, std::string const &text) {
        return write_file(dir, name, text);
    };
    std::string const four = file("four", "1\n2\n3\n4\n5\n");
    std::string const horner = file("horner.c", "double f(double x)\n{\n    double u = 2.0;\n"
                                                "    return u * x + 1.0;\n}\n");
    auto error = [](std::string const &message) {
        std::string text = "Error: ";
        text += message;
        text += "\n";
        text += cli::hint;
        return text;
    };
    std::vector<cli::row> const rows = {
        {{"--check", dir + "/none", "exp(x)"},
         1,
         error("cannot read " + dir + "/none: No such file or directory"),
         cli::same_as_out},
        {{"--check", dir, "exp(x)"},
         1,
         error("cannot read " + dir + ": Is a directory"),
         cli::same_as_out},
        {{"--check", file("word", "1.5\n2..5\n"), "exp(x)"},
         1,
         error(dir + "/word: line 2: \"2..5\" is not a number"),
         cli::same_as_out},
        {{"--check", file("empty", "\n \n"), "exp(x)"},
         1,
         error(dir + "/empty: no coefficients"),
         cli::same_as_out},
        {{"--check", file("one", "3\n"), "exp(x)"},
         1,
         error(dir + "/one holds a constant; --check needs a degree of at least 1"),
         cli::same_as_out},
        {{"--check", four, "-d", "3", "exp(x)"},
         1,
         error(four + " is of degree 4, above the 3 of -d"),
         cli::same_as_out},
        {{"--check", file("huge", "1\n1e309\n"), "exp(x)"},
         1,
         error(dir + "/huge: line 2: 1e309 is beyond the range of double"),
         cli::same_as_out},
        {{"--check", horner, "--float", "exp(x)"},
         1,
         error(horner + ": the function is in double, the check in float: give the type's option"),
         cli::same_as_out},
        {{"--check",
          file("suffix.c", "double f(double x)\n{\n    double u = 2.0f;\n"
                           "    return u * x + 1.0;\n}\n"),
          "exp(x)"},
         1,
         error(dir + "/suffix.c: line 3: 2.0f is not a double literal"),
         cli::same_as_out},
        {{"--check", file("other.c", "double f(double x)\n{\n    return x * x * 3.0 + 1.0;\n}\n"),
          "exp(x)"},
         1,
         error(dir + "/other.c: not a form quorvel prints (Horner's rule, shifted, Chebyshev, or "
                     "odd or even terms); give the coefficients one per line instead"),
         cli::same_as_out},
        {{"--check", file("open.c", "double f(double x)\n{\n    return x * 2.0;\n"), "exp(x)"},
         1,
         error(dir + "/open.c: line 3: the function's body does not end"),
         cli::same_as_out},
        {{"--check", horner, "--target", "1e-3", "exp(x)"},
         1,
         error("--check reads the coefficients and their form from the file: leave out --target"),
         cli::same_as_out},
        {{"--check", horner, "-d", "1/1", "exp(x)"},
         1,
         error("--check reads the coefficients and their form from the file: leave out a "
               "rational type (-d M/N)"),
         cli::same_as_out},
        {{"--check", "", "exp(x)"}, 1, error("--check needs a file name"), cli::same_as_out},
        {{"--check", horner, "--lang", "rust", "exp(x)"},
         1,
         error("--check reads C functions and coefficient lists: leave out --lang"),
         cli::same_as_out},
    };
    for (cli::row const &r : rows) cli::expect(r);
}

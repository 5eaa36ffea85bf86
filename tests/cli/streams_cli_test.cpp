// Where the tool's lines go: a failure's lines stay on standard output and reach standard
// error as well unless standard output is a terminal; the counter rewrites itself on a
// terminal, blanks itself at the end, and is whole lines anywhere else.
#include "cli_harness.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

std::string error(std::string const &message)
{
    return "Error: " + message + "\n" + cli::hint;
}

struct stream_row
{
    std::vector<std::string> args;
    cli::output_to output;
    cli::terminal_for terminal;
    std::string out;
    std::string err;
};

TEST(cli_streams, failures_reach_standard_error_unless_standard_output_is_a_terminal)
{
    using cli::output_to;
    using cli::terminal_for;
    std::vector<std::string> const bad_degree = {"-d", "0", "x"};
    std::string const degree = error("invalid degree: must be at least 1");
    std::vector<std::string> const bad_weight = {"-q", "x", "1/0"};
    std::string const weight = error("weight function is not finite at x = -1.0: 1/0");
    const stream_row rows[] = {
        {bad_degree, output_to::pipe, terminal_for::none, degree, degree},
        {bad_degree, output_to::file, terminal_for::none, degree, degree},
        {bad_degree, output_to::file, terminal_for::standard_error, degree, degree},
        {bad_degree, output_to::pipe, terminal_for::standard_output, degree, ""},
        {bad_weight, output_to::file, terminal_for::none, weight, weight},
        {bad_weight, output_to::pipe, terminal_for::standard_output, weight, ""},
        // The option parser's own line is on standard error already; the hint follows it.
        {{"--degreee", "3", "x"},
         output_to::file,
         terminal_for::none,
         cli::hint,
         std::string(QUORVEL_BINARY) + ": unrecognized option '--degreee'\n" + cli::hint},
    };
    for (auto const &row : rows) {
        SCOPED_TRACE(row.args[0] + " " + row.args[1] + ", case " + std::to_string(&row - rows));
        cli::result const r = row.terminal == terminal_for::none
                                  ? cli::run(row.args, 20, row.output)
                                  : cli::run_at_terminal(row.args, row.terminal);
        EXPECT_EQ(r.status, 1);
        EXPECT_EQ(r.out, row.out);
        EXPECT_EQ(r.err, row.err);
    }
}

TEST(cli_streams, a_result_leaves_standard_error_to_the_counter)
{
    cli::result const r = cli::run({"-q", "-d", "3", "exp(x)"}, 20, cli::output_to::file);
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out.rfind("/* Approximation of f(x) = exp(x)\n", 0), 0u) << r.out;
    EXPECT_EQ(r.err, "");
}

// "Iteration: 0<end>Iteration: 1<end>..." for as many counts as the text holds; -1 when the
// text is anything else.
int counts(std::string const &text, char end)
{
    std::string expected;
    for (int k = 0; k < 1000; k++) {
        if (expected == text) return k;
        expected += "Iteration: " + std::to_string(k) + end;
    }
    return -1;
}

TEST(cli_streams, counter_rewrites_itself_only_on_a_terminal)
{
    std::vector<std::string> const args = {"-d", "4", "-r", "-1:1", "atan(exp(1+x))"};
    cli::result const piped = cli::run(args);
    ASSERT_EQ(piped.status, 0);
    int const iterations = counts(piped.err, '\n');
    EXPECT_GE(iterations, 3) << piped.err;

    cli::result const terminal = cli::run_at_terminal(args, cli::terminal_for::standard_error);
    ASSERT_EQ(terminal.status, 0);
    EXPECT_EQ(terminal.out, piped.out);
    // The last count is blanked out, the cursor left at the start of the empty line.
    std::string const last = "Iteration: " + std::to_string(iterations - 1) + "\r";
    std::string const blank = std::string(last.size() - 1, ' ') + "\r";
    ASSERT_GE(terminal.err.size(), blank.size());
    EXPECT_EQ(terminal.err.substr(terminal.err.size() - blank.size()), blank);
    EXPECT_EQ(counts(terminal.err.substr(0, terminal.err.size() - blank.size()), '\r'), iterations)
        << terminal.err;

    // A failure on a terminal starts on the blanked line.
    cli::result const failed =
        cli::run_at_terminal({"-d", "3", "-r", "0:1", "--target", "1e-300", "exp(x)"},
                             cli::terminal_for::standard_error);
    EXPECT_EQ(failed.status, 1);
    EXPECT_EQ(failed.err.find("Iteration: 0\n"), std::string::npos) << failed.err;
}

} // namespace

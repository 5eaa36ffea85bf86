// Whatever a user types, the tool answers promptly with a result or a clear error and status 1:
// no crash, no hang. Each row names the line standard output must hold.
#include "cli_harness.h"

#include <gtest/gtest.h>

namespace {

struct bad_input
{
    std::vector<std::string> args;
    int status;
    // Matched as a substring, so a row may give just the stable beginning of a message.
    std::string line; // must appear in standard output
};

std::string repeated(std::string const &piece, size_t times)
{
    std::string text;
    for (size_t i = 0; i < times; i++) text += piece;
    return text;
}

// Runs the tool once per row, and the time limit applies to each run separately. The checks do not
// stop the loop, so one failing row does not hide the later ones.
void expect_rows(std::vector<bad_input> const &rows, double seconds)
{
    for (auto const &row : rows) {
        // Labels failures with the last argument, cut to 40 bytes because some inputs are 100000
        // bytes long. It needs at least one argument in the row.
        std::string shown = row.args.back().substr(0, 40);
        SCOPED_TRACE(shown);
        cli::result r = cli::run(row.args, seconds);
        EXPECT_FALSE(r.timed_out) << "still running after " << seconds << " s";
        // A crash shows up as a signal, apart from the exit status checked next.
        EXPECT_EQ(r.signal, 0) << r.err.substr(0, 2000);
        EXPECT_EQ(r.status, row.status);
        EXPECT_NE(r.out.find(row.line), std::string::npos) << r.out.substr(0, 2000);
    }
}

} // namespace

TEST(cli_bad_input, texts_that_do_not_parse)
{
    // Far deeper than the 256 levels the tool accepts. Recursive parsing without such a limit
    // could exhaust the stack.
    const std::string deep_parens(100000, '(');
    const std::string deep_signs(100000, '-');
    // A row checks one line, so the empty text appears twice to check two. The "--" ends the
    // options, so that the run of minus signs is read as a function. Bytes that are not valid
    // UTF-8 must come back unchanged in the message, and inf and nan are refused as syntax, not as
    // values.
    expect_rows(
        {
            {{""}, 1, "parse error: expression:1:0(0): parse error matching tao::pegtl::pad<"},
            {{""}, 1, "Error: invalid function: \n"},
            {{"     "}, 1, "parse error: expression:1:5(5): "},
            {{deep_parens}, 1, "nesting deeper than 256 levels\nError: invalid function: (((("},
            {{"--", deep_signs},
             1,
             "nesting deeper than 256 levels\nError: invalid function: ----"},
            {{"\xff\xfe\x80"}, 1, "Error: invalid function: \xff\xfe\x80\n"},
            {{"\xcf"}, 1, "Error: invalid function: \xcf\n"},
            {{"x", "\xcf\x80\xcf"}, 1, "Error: invalid weight function: "},
            {{"-r", "-inf:1", "x"}, 1, "Error: invalid range xmin syntax: -inf\n"},
            {{"-r", "0:infinity", "x"}, 1, "Error: invalid range xmax syntax: infinity\n"},
            {{"-r", "nan:1", "x"}, 1, "Error: invalid range xmin syntax: nan\n"},
            {{"--calc", deep_parens}, 1, "Error: invalid range syntax: (((("},
        },
        10);
}

TEST(cli_bad_input, numbers_beyond_the_range)
{
    // Results too small to represent, such as exp(-1e10), are refused like those too large. The
    // degree 2147483648 is one more than a 32-bit int holds: if it wrapped to a negative number,
    // the message would say "at least" and not "at most".
    expect_rows(
        {
            {{"-r", "1e999999999:1e1000000000", "x"},
             1,
             "Error: invalid range: xmin is not finite\n"},
            {{"-r", "0:1/0", "x"}, 1, "Error: invalid range: xmax is not finite\n"},
            {{"-r", "log(0):1", "x"}, 1, "Error: invalid range: xmin is not finite\n"},
            {{"-r", "-1e999999999:-1e999999998", "x"},
             1,
             "Error: invalid range: xmin is not finite\n"},
            {{"-d", "2147483648", "x"}, 1, "Error: invalid degree: must be at most "},
            {{"-d", "999999999", "x"}, 1, "Error: invalid degree: must be at most "},
            {{"-d", "-1", "x"}, 1, "Error: invalid degree: must be at least 1\n"},
            {{"--calc", "1e99999999999"}, 1, "Error: value is not finite: 1e99999999999\n"},
            {{"--calc", "0x1p99999999999"}, 1, "Error: value is not finite: 0x1p99999999999\n"},
            {{"--calc", "exp(1e10)"}, 1, "Error: value is not finite: exp(1e10)\n"},
            {{"--calc", "pow(2,1e20)"}, 1, "Error: value is not finite: pow(2,1e20)\n"},
            {{"--calc", "1/0"}, 1, "Error: value is not finite: 1/0\n"},
            {{"--calc", "log(0)"}, 1, "Error: value is not finite: log(0)\n"},
            {{"--calc", "asin(2)"}, 1, "Error: value is not finite: asin(2)\n"},
            {{"--calc", "exp(-1e10)"}, 1, "Error: value is not finite: exp(-1e10)\n"},
            {{"--calc", "1e-99999999999"}, 1, "Error: value is not finite: 1e-99999999999\n"},
            {{"-r", "1e-99999999999:1", "x"}, 1, "Error: invalid range: xmin is not finite\n"},
        },
        10);
}

TEST(cli_bad_input, functions_that_are_not_finite_on_the_range)
{
    // The rows cover a pole at the end of the range, one inside it, a weight of zero and a
    // constant that overflows. Only the "Error: " prefix is required, so the wording after it may
    // change.
    expect_rows(
        {
            {{"-r", "0:1", "log(x)"}, 1, "Error: "},
            {{"-r", "-1:1", "1/x"}, 1, "Error: "},
            {{"x", "0"}, 1, "Error: "},
            {{"1e99999999999"}, 1, "Error: "},
        },
        20);
}

TEST(cli_bad_input, texts_that_are_valid_but_extreme)
{
    // 120 KB of x+x+...: one argument holds up to 128 KiB; the sum is 60001 x, a line.
    std::string long_sum = "x";
    // One x and 60000 times "+x" make 120001 bytes, below the 131072 that one argument may hold.
    long_sum += repeated("+x", 60000);
    // These runs must succeed with status 0. The long sum is flat, so its 60001 terms must not
    // count towards the nesting limit.
    expect_rows(
        {
            // x+x+... is odd: printed in its one term.
            {{"-d", "1", long_sum}, 0, "with a polynomial of degree 1 in the terms x. */\n"},
            {{"-d", "2", "x*x"}, 0, "with a polynomial of degree 2 in the terms x^2. */\n"},
        },
        60);
}

// Standard output that cannot be written makes the run a failure: status 1 and the reason on
// standard error, for every path that ends successfully otherwise.
#include "cli_harness.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>

namespace {

struct failing_output
{
    std::vector<std::string> args;
    cli::output_to output;
    int reason; // the errno the write fails with
};

std::string ends_of(std::string const &text, size_t length)
{
    return text.size() <= length ? text : text.substr(text.size() - length);
}

} // namespace

TEST(cli_output, write_failures_end_with_status_1)
{
    const std::vector<std::string> result = {"-d", "4", "exp(x)"};
    const std::vector<std::string> calc = {"--calc", "pi"};
    const std::vector<std::string> help = {"--help"};
    const std::vector<std::string> version = {"--version"};
    // The JSON document goes to the original standard output, kept apart from stdout.
    const std::vector<std::string> json = {"--format", "json", "-d", "3", "exp(x)"};
    const failing_output rows[] = {
        {result, cli::output_to::full_device, ENOSPC},
        {calc, cli::output_to::full_device, ENOSPC},
        {help, cli::output_to::full_device, ENOSPC},
        {version, cli::output_to::full_device, ENOSPC},
        {json, cli::output_to::full_device, ENOSPC},
        {result, cli::output_to::closed, EBADF},
        {calc, cli::output_to::closed, EBADF},
        {help, cli::output_to::closed, EBADF},
        {version, cli::output_to::closed, EBADF},
        {result, cli::output_to::broken_pipe, EPIPE},
        {calc, cli::output_to::broken_pipe, EPIPE},
        {help, cli::output_to::broken_pipe, EPIPE},
        {version, cli::output_to::broken_pipe, EPIPE},
        {json, cli::output_to::broken_pipe, EPIPE},
    };
    for (auto const &row : rows) {
        SCOPED_TRACE(row.args[0] + " with output " + std::to_string(int(row.output)));
        cli::result r = cli::run(row.args, 20, row.output);
        EXPECT_EQ(r.signal, 0);
        EXPECT_EQ(r.status, 1);
        std::string line =
            std::string("Error: cannot write to standard output: ") + strerror(row.reason) + "\n";
        EXPECT_EQ(ends_of(r.err, line.size()), line) << r.err;
    }
}

TEST(cli_output, errors_keep_their_status_when_the_output_fails)
{
    for (auto output : {cli::output_to::full_device, cli::output_to::closed}) {
        cli::result r = cli::run({"--calc", "0/0"}, 20, output);
        EXPECT_EQ(r.status, 1);
        EXPECT_EQ(r.signal, 0);
    }
}

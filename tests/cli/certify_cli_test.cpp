// --certify and --certificate end to end: the run goes on in quorvel-certify, the header and
// the document carry the proven figures, Gappa proves every script, and a feature the samples
// missed ends the run with an error that names it.
#include "cli_harness.h"
#include "printed_measure.h"
#include "support/scratch_dir.h"

#include <nlohmann/json.hpp>

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <sstream>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

using nlohmann::json;

namespace {

std::vector<std::string> lines_of(std::string const &text)
{
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

// Gappa's exit status on the script, its messages on failure.
int gappa_status(std::string const &script, std::string *messages)
{
    std::string const command = std::string(GAPPA_BINARY) + " " + script + " 2>&1";
    FILE *pipe = popen(command.c_str(), "r");
    if (!pipe) return -1;
    char buffer[512];
    while (fgets(buffer, sizeof buffer, pipe)) *messages += buffer;
    int const status = pclose(pipe);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

struct certified_run
{
    std::vector<std::string> args;
};

// The document's error object of a certified run of `args`, whose certified interval must be
// at most 2^-20 wide and hold the stated maximum; null where the run or its proof failed.
json certified_error_of(std::vector<std::string> const &args, int timeout = 60)
{
    std::vector<std::string> all = {"-q", "--certify", "--format", "json"};
    all.insert(all.end(), args.begin(), args.end());
    cli::result const document = cli::run(all, timeout);
    EXPECT_EQ(document.status, 0) << document.out << document.err;
    if (document.status != 0) return json();
    json const error = json::parse(document.out)["error"];
    EXPECT_TRUE(error["certified"].is_object()) << error.dump();
    if (!error["certified"].is_object()) return json();
    auto figure = [](json const &text) {
        return std::strtold(text.get<std::string>().c_str(), nullptr);
    };
    long double const lower = figure(error["certified"]["lower"]);
    long double const upper = figure(error["certified"]["upper"]);
    long double const stated = figure(error["printed"]);
    EXPECT_LE(lower, upper);
    EXPECT_LE((upper - lower) / lower, std::ldexp(1.0L, -20));
    EXPECT_LE(stated, upper);
    EXPECT_GE(stated, lower * (1 - std::ldexp(1.0L, -10)));
    return error;
}

} // namespace

// Each type and each form, absolute and relative (through the zero of log at 1, carried as a
// factor), odd terms in z = x * x: the header's line sits after the error lines, the document's
// enclosure holds the figure the samples found, and Gappa proves the script's bound.
TEST(certify, proves_every_type_and_form_and_gappa_agrees)
{
    std::string const dir = scratch_dir("certify");
    ASSERT_FALSE(dir.empty());
    std::vector<certified_run> const runs = {
        {{"--float", "-d", "4", "-r", "0:1", "exp(x)"}},
        {{"--float", "--form", "chebyshev", "-d", "5", "-r", "-1:1", "atan(x)"}},
        {{"-d", "4", "-r", "-1:1", "atan(exp(1+x))"}},
        {{"--form", "shifted", "-d", "6", "-r", "1:2", "exp(x)", "exp(x)"}},
        {{"--form", "chebyshev", "-d", "8", "-r", "0:2", "cos(x)"}},
        {{"-d", "6", "-r", "0.5:2", "log(x)", "log(x)"}},
        {{"--float", "--odd", "-d", "7", "-r", "-1:1", "sin(x)", "sin(x)"}},
        {{"--long-double", "-d", "5", "-r", "0:1", "exp(x)"}},
        {{"--long-double", "--form", "shifted", "-d", "6", "-r", "1:3", "log(x)"}},
        {{"--long-double", "--form", "chebyshev", "-d", "5", "-r", "-1:1", "atan(x)"}},
    };
    int k = 0;
    for (certified_run const &run : runs) {
        std::string label;
        for (std::string const &a : run.args) label += a + " ";
        SCOPED_TRACE(label);
        std::string const script = dir + "/run" + std::to_string(k++) + ".g";
        std::vector<std::string> args = {"-q", "--certificate", script};
        args.insert(args.end(), run.args.begin(), run.args.end());
        cli::result const code = cli::run(args, 60);
        ASSERT_EQ(code.status, 0) << code.out << code.err;
        std::vector<std::string> const lines = lines_of(code.out);
        size_t certified = 0, made = 0, printed = 0;
        for (size_t i = 0; i < lines.size(); i++) {
            if (lines[i].rfind(" * Certified: error as printed <= ", 0) == 0) certified = i;
            if (lines[i].rfind(" * Made by quorvel ", 0) == 0) made = i;
            if (lines[i].find(" as printed: ") != std::string::npos) printed = i;
        }
        EXPECT_GT(certified, printed) << code.out;
        EXPECT_EQ(certified + 1, made) << code.out;
        EXPECT_NE(lines[certified].find(" cell"), std::string::npos);

        json const error = certified_error_of(run.args);
        ASSERT_FALSE(error.is_null());
        EXPECT_GT(error["certified"]["cells"].get<int>(), 0);
        EXPECT_TRUE(error["certified"]["evaluation"].is_string());

        std::string messages;
        EXPECT_EQ(gappa_status(script, &messages), 0) << messages;
        std::remove(script.c_str());
    }
    rmdir(dir.c_str());
}

// What the samples miss, the proof finds, and each run ends in the truth or an error naming
// the place. A spike narrower than any grid, or a comb of narrow bumps, joins the exchange at
// the point the proof found and the next solve levels it: the figure stated is then the proven
// one. A pole hidden under a steep trend cannot be levelled and ends the run; a pole at a
// sample point is refused before any proof. Powers of a ball stay tight enough to prove an
// error of 1e-113 beside an f of 36.
TEST(certify, a_feature_the_samples_missed_is_levelled_or_an_error)
{
    std::string const unbounded = "Error: the error as printed is not bounded near x = 3.0e-1: "
                                  "a feature the samples missed (a pole or a spike)\n";
    std::vector<cli::row> const errors = {
        {{"-q", "--certify", "-d", "4", "-r", "0:1", "100*exp(5*x)+1e-8/(x-0.3)"},
         1,
         unbounded + cli::hint,
         cli::same_as_out},
        {{"-q", "--certify", "-d", "1", "-r", "-1.2:2", "(x)*-685+29+110/555/x"},
         1,
         "Error: function is not finite at x = 0.0: (x)*-685+29+110/555/x\n" + cli::hint,
         cli::same_as_out},
    };
    for (cli::row const &r : errors) cli::expect(r, 60);

    struct levelled
    {
        std::vector<std::string> args;
        const char *stated, *certified; // the figures as the header prints them
    } const truths[] = {
        {{"-d", "4", "-r", "0:1", "exp(x)+1e-3*exp(-1e14*(x-0.3)^2)"}, "5.0e-4", "5.00001e-4"},
        {{"-d", "2", "-r", "-2:6", "cos(x)^28426/34e111+x*x"}, "1.4706e-113", "1.47063e-113"},
        {{"-d", "4", "-r", "-46:5813", "cos(x)^23^411+x^3"}, "1.0", "1.00001"},
    };
    for (levelled const &t : truths) {
        SCOPED_TRACE(t.args.back());
        EXPECT_FALSE(certified_error_of(t.args, 180).is_null());

        std::vector<std::string> args = {"-q", "--certify"};
        args.insert(args.end(), t.args.begin(), t.args.end());
        cli::result const text = cli::run(args, 180);
        ASSERT_EQ(text.status, 0) << text.err;
        EXPECT_NE(text.out.find(" * Maximum error as printed: " + std::string(t.stated) + "\n"),
                  std::string::npos)
            << text.out;
        EXPECT_NE(text.out.find(" * Certified: error as printed <= " + std::string(t.certified) +
                                ", evaluation in double <= "),
                  std::string::npos)
            << text.out;
    }

    cli::result const document = cli::run({"-q", "--certify", "--format", "json", "-d", "4", "-r",
                                           "0:1", "100*exp(5*x)+1e-8/(x-0.3)"},
                                          60);
    EXPECT_EQ(document.status, 1);
    json const failure = json::parse(document.out);
    EXPECT_FALSE(failure["ok"].get<bool>());
    EXPECT_EQ("Error: " + failure["message"].get<std::string>() + "\n", unbounded);

    // The run itself states the relative error through pi not finite: no literals of double
    // vanish there. The proof agrees, and says so rather than end the run.
    cli::result const through_pi =
        cli::run({"-q", "--certify", "-d", "5", "-r", "2:4", "sin(x)", "sin(x)"}, 60);
    EXPECT_EQ(through_pi.status, 0);
    EXPECT_NE(through_pi.out.find(" * Maximum relative error as printed: not finite at x = "
                                  "3.1415926535897932\n * Certified: no; "),
              std::string::npos)
        << through_pi.out;
    cli::result const unproven = cli::run(
        {"-q", "--certify", "--format", "json", "-d", "5", "-r", "2:4", "sin(x)", "sin(x)"}, 60);
    ASSERT_EQ(unproven.status, 0);
    json const error = json::parse(unproven.out)["error"];
    EXPECT_TRUE(error["certified"].is_null()) << error.dump();
    EXPECT_FALSE(error["reason"].get<std::string>().empty());
    EXPECT_TRUE(error["reason_at"].is_string());
}

// With the proofs on, the evaluation warning quotes the certified bound of the printed code,
// and its advice the certified bound of the form it names: each the figure that form's own
// certified run states, to the five digits the warning prints.
TEST(certify, the_warning_and_its_advice_quote_certified_bounds)
{
    struct warned
    {
        std::vector<std::string> args;
        const char *other, *advice; // the form the advice names, and the words before its figure
    } const cases[] = {
        {{"-d", "8", "-r", "10:11", "exp(x)"}, "shifted", "avoids it (bound "},
        {{"-d", "6", "-r", "100:101", "log(x)"}, "shifted", "reduces it to "},
    };
    auto certified_evaluation = [](std::vector<std::string> const &args) {
        json const error = certified_error_of(args);
        return error.is_null() ? NAN
                               : std::stod(error["certified"]["evaluation"].get<std::string>());
    };
    for (warned const &c : cases) {
        SCOPED_TRACE(c.args.back());
        std::vector<std::string> args = {"-q", "--certify"};
        args.insert(args.end(), c.args.begin(), c.args.end());
        cli::result const text = cli::run(args, 60);
        ASSERT_EQ(text.status, 0) << text.err;
        double const own = measure::figure_after(text.out, "can lose up to ");
        double const advised = measure::figure_after(text.out, c.advice);
        EXPECT_NEAR(own, certified_evaluation(c.args), 1e-4 * own) << text.out;
        std::vector<std::string> in_other = {"--form", c.other};
        in_other.insert(in_other.end(), c.args.begin(), c.args.end());
        EXPECT_NEAR(advised, certified_evaluation(in_other), 1e-4 * advised) << text.out;
    }
}

// --certificate writes its file as -o does: a directory that cannot hold it fails before the
// work. A tool without its helper says so rather than print figures without proofs.
// A scheme or a format the proofs do not model is refused before any work, never certified
// with the figures of another code.
TEST(certify, schemes_and_formats_it_cannot_prove_are_refused)
{
    auto refused = [](const char *what) {
        return std::string("Error: --certify proves the Horner, shifted and Chebyshev forms in "
                           "float, double or long double; it cannot certify ") +
               what + " yet\n" + cli::hint;
    };
    std::vector<cli::row> const rows = {
        {{"-q", "--certify", "--form", "estrin", "-d", "6", "exp(x)"},
         1,
         refused("--form estrin"),
         cli::same_as_out},
        {{"-q", "--certify", "--half", "-d", "4", "exp(x)"},
         1,
         refused("--half"),
         cli::same_as_out},
        {{"-q", "--certify", "--double-double", "-d", "6", "-r", "0:0.1", "exp(x)"},
         1,
         refused("--formats or --double-double"),
         cli::same_as_out},
        {{"-q", "--certify", "--fixed", "1.15", "-d", "4", "-r", "0:0.5", "exp(x)-1"},
         1,
         refused("--fixed"),
         cli::same_as_out},
        {{"-q", "--certify", "--form", "shifted", "-d", "3/2", "exp(x)"},
         1,
         std::string("Error: --certify proves p / q by Horner's rule in x; it cannot certify "
                     "--form shifted for -d M/N yet\n") +
             cli::hint,
         cli::same_as_out},
    };
    for (cli::row const &r : rows) cli::expect(r, 60);
}

TEST(certify, errors_of_the_file_and_the_helper)
{
    cli::expect({{"-q", "--certificate", "/nonexistent-dir/c.g", "-d", "2", "exp(x)"},
                 1,
                 "Error: cannot write the certificate to /nonexistent-dir/c.g: No such file or "
                 "directory\n" +
                     cli::hint,
                 cli::same_as_out});
    cli::expect({{"--certificate", "", "exp(x)"},
                 1,
                 "Error: --certificate needs a file name\n" + cli::hint,
                 cli::same_as_out});

    // The static tool alone in a folder, with nothing on PATH: no quorvel-certify anywhere.
    std::string const dir = scratch_dir("certify_alone");
    ASSERT_FALSE(dir.empty());
    std::string const tool = dir + "/quorvel", out = dir + "/out";
    ASSERT_EQ(std::system(("cp " + std::string(QUORVEL_BINARY) + " " + tool).c_str()), 0);
    int const status = std::system(
        ("cd " + dir + " && PATH=" + dir + "/none ./quorvel -q --certify -d 2 'exp(x)' >out 2>err")
            .c_str());
    EXPECT_EQ(WEXITSTATUS(status), 1);
    auto file_text = [](std::string const &path) {
        std::string text;
        if (FILE *f = fopen(path.c_str(), "r")) {
            char buffer[512];
            while (fgets(buffer, sizeof buffer, f)) text += buffer;
            fclose(f);
        }
        return text;
    };
    std::string const expected = "Error: --certify needs quorvel-certify, which is neither "
                                 "installed with quorvel nor on PATH: No such file or directory\n" +
                                 cli::hint;
    EXPECT_EQ(file_text(out), expected);
    EXPECT_EQ(file_text(dir + "/err"), expected);
    std::remove((dir + "/err").c_str());
    std::remove(tool.c_str());
    std::remove(out.c_str());
    rmdir(dir.c_str());
}

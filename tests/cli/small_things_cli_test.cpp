// The small things that used to mislead: a degree text with more than an integer, empty
// values of --plot and --target, --calc as a JSON document, reserved names, exact fits.
#include "cli_harness.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <string>
#include <vector>

namespace {

// The tests below run the command-line program through the harness and check its exit status,
// standard output and standard error. Where no fixed text is practical, a second run with simpler
// options supplies the expected output. This helper builds the text of a refusal, the prefix, the
// message and then the shared hint, so a caller passes its message without a final newline.
std::string error(std::string const &message)
{
    return "Error: " + message + "\n" + cli::hint;
}

TEST(cli_small_things, degree_text_beyond_the_integer_is_read_with_a_warning)
{
    // Here read and ignored together must spell out degree: "1e2" splits into 1 and "e2", so the
    // exponent is dropped and the degree is 1, not 100.
    struct
    {
        const char *degree;
        int read;
        const char *ignored;
    } const rows[] = {{"1e2", 1, "e2"}, {"5.5", 5, ".5"}, {"5abc", 5, "abc"}, {"3 ", 3, " "}};
    for (auto const &row : rows) {
        SCOPED_TRACE(row.degree);
        cli::result const r = cli::run({"-q", "-d", row.degree, "exp(x)"});
        // The same fit with the degree written cleanly is the reference, so the test holds no
        // coefficients of its own.
        cli::result const plain = cli::run({"-q", "-d", std::to_string(row.read), "exp(x)"});
        EXPECT_EQ(r.status, 0);
        // The whole of standard error is compared, which works because -q keeps the iteration
        // counter out of it.
        EXPECT_EQ(r.err, std::string("Warning: the degree ") + row.degree + " is read as " +
                             std::to_string(row.read) + "; \"" + row.ignored + "\" is ignored\n");
        // The "Made by" line quotes the command, and the two commands differ in their degree text,
        // so both outputs are cut before it.
        EXPECT_EQ(r.out.substr(0, r.out.find("Made by")),
                  plain.out.substr(0, plain.out.find("Made by")));
    }
    // A leading plus sign belongs to the integer, so nothing is left over to warn about.
    cli::result const whole = cli::run({"-q", "-d", "+5", "exp(x)"});
    EXPECT_EQ(whole.err, "");
}

TEST(cli_small_things, empty_values_and_reserved_names_are_refused)
{
    // Each row holds the arguments, the exit status, standard output and standard error;
    // same_as_out expects the error text on both streams.
    const cli::row rows[] = {
        {{"--plot", "", "x"}, 1, error("--plot needs a file name"), cli::same_as_out},
        {{"--target", "", "x"},
         1,
         error("--target needs an error, such as 1e-10 or 2^-24"),
         cli::same_as_out},
        {{"--name", "asm", "x"}, 1, error("invalid name: asm is reserved in C"), cli::same_as_out},
        {{"--name", "__attribute__", "x"},
         1,
         error("invalid name: __attribute__ is reserved in C"),
         cli::same_as_out},
        {{"--name", "_Pragma", "x"},
         1,
         error("invalid name: _Pragma is reserved in C"),
         cli::same_as_out},
        {{"--lang", "glsl", "--name", "a__b", "x"},
         1,
         error("invalid name: a__b is reserved in GLSL"),
         cli::same_as_out},
        {{"--lang", "rust", "--name", "yield", "x"},
         1,
         error("invalid name: yield is reserved in Rust"),
         cli::same_as_out},
    };
    for (auto const &row : rows) cli::expect(row);
    // One underscore before a small letter is the program's own.
    EXPECT_EQ(cli::run({"-q", "--name", "_f", "x"}).status, 0);
}

TEST(cli_small_things, calculator_in_json_is_a_document)
{
    // Both orders of the options and both spellings, "--format json" and "--format=json", must
    // give the same document. The first list names its type because the loop cannot deduce one
    // from nested braces alone.
    for (std::vector<std::string> args :
         {std::vector<std::string>{"--format", "json", "--calc", "atan2(1,1)*4"},
          {"--calc", "atan2(1,1)*4", "--format=json"}}) {
        cli::result const r = cli::run(args);
        ASSERT_EQ(r.status, 0) << r.out;
        // The parser throws on text before or after the document, so a stray line on standard
        // output fails the test.
        nlohmann::json const doc = nlohmann::json::parse(r.out);
        EXPECT_EQ(doc["ok"], true);
        EXPECT_EQ(doc["expression"], "atan2(1,1)*4");
        // The value is a JSON string, since a number read back as a double would lose most of
        // these 40 digits of pi.
        EXPECT_EQ(doc["value"], "3.141592653589793238462643383279502884197");
    }
    // A failed calculation still prints a document that parses; both the exit status and "ok"
    // report the failure.
    cli::result const bad = cli::run({"--format", "json", "--calc", "1/0"});
    EXPECT_EQ(bad.status, 1);
    EXPECT_EQ(nlohmann::json::parse(bad.out)["ok"], false);
}

TEST(cli_small_things, exact_fits_say_so)
{
    // Degree 3 can represent each of these functions without error, including the constant.
    for (const char *f : {"x", "x*x+1", "3"}) {
        cli::result const r = cli::run({"-q", "-d", "3", f});
        ASSERT_EQ(r.status, 0) << r.out;
        EXPECT_NE(r.out.find(" The fit is exact: the error as printed is 0\n"), std::string::npos)
            << r.out;
        // With an exact fit, the report must not add a separate figure for the computed
        // polynomial.
        EXPECT_EQ(r.out.find("computed polynomial"), std::string::npos) << r.out;
    }
    // return x; does no arithmetic, so nothing can be lost evaluating it.
    cli::result const identity = cli::run({"-q", "-d", "3", "x"});
    EXPECT_EQ(identity.out.find("Warning"), std::string::npos) << identity.out;
    // The second x is the weight function; equal to f, it makes the reported error relative.
    cli::result const relative = cli::run({"-q", "-d", "3", "x", "x"});
    EXPECT_NE(relative.out.find("The fit is exact: the relative error as printed is 0\n"),
              std::string::npos)
        << relative.out;
}

} // namespace

namespace {

std::string body_of(std::string const &code)
{
    // The search starts at the newline before the brace, and the 1 skips it. If no body is found,
    // npos + 1 wraps to 0 and the whole text is returned, so a comparison shows what was printed.
    return code.substr(code.find("\n{\n") + 1);
}

} // namespace

// A form's steps that do nothing are left out: a centre of 0, a scale of 1, a coefficient of 0.
TEST(cli_small_things, forms_leave_out_what_does_nothing)
{
    // x^3 is 0.75 T1 + 0.25 T3, so the T2 and T0 coefficients are 0 and their additions vanish
    // from the recurrence. At x = 2 the lines give u = 0.25, v = 1, u = 4.5 and return 9 - 1 = 8.
    cli::result const odd = cli::run({"-q", "--form", "chebyshev", "-d", "3", "x*x*x"});
    EXPECT_EQ(body_of(odd.out), "{\n"
                                "    double u = 2.5e-1;\n"
                                "    double v = 2.0 * x * u;\n"
                                "    u = 7.5e-1 + 2.0 * x * v - u;\n"
                                "    return x * u - v;\n"
                                "}\n");
    // The range -2:2 has centre 0 and half-width 2, so only the scaling by 1/2 remains.
    cli::result const scaled =
        cli::run({"-q", "--form", "chebyshev", "-d", "2", "-r", "-2:2", "x*x"});
    EXPECT_NE(scaled.out.find("    double t = x * 5.0e-1;\n"), std::string::npos) << scaled.out;
    // The range 0:2 has centre 1 and half-width 1, so only the shift remains.
    cli::result const moved =
        cli::run({"-q", "--form", "chebyshev", "-d", "2", "-r", "0:2", "x*x"});
    EXPECT_NE(moved.out.find("    double t = x - 1.0;\n"), std::string::npos) << moved.out;
    // Without -r the range is -1 to 1, whose centre is 0, so the shifted form must reduce to the
    // plain one.
    cli::result const shifted = cli::run({"-q", "--form", "shifted", "-d", "2", "exp(x)"});
    cli::result const horner = cli::run({"-q", "-d", "2", "exp(x)"});
    EXPECT_EQ(body_of(shifted.out), body_of(horner.out));
}

// --target below what the type prints: the computed polynomial reaches it, the printed one
// does not, and a wider type is named where its own rounding stays below the target.
TEST(cli_small_things, target_missed_as_printed_is_noted)
{
    // The last two rows are the contrast: there the printed function meets the target too, so the
    // last line is the usual one about the degree.
    struct
    {
        std::vector<std::string> args;
        std::string note; // the last line of standard error
    } const rows[] = {
        {{"--target", "1e-18", "-r", "0:1", "exp(x)"},
         "Note: the computed polynomial reaches the target, but the function as printed in "
         "double does not: its error is 2.9573e-17; try --long-double"},
        {{"--target", "1e-20", "-r", "0:1", "exp(x)", "exp(x)"},
         "Note: the computed polynomial reaches the target, but the function as printed in "
         "double does not: its relative error is 2.073e-17"},
        {{"--float", "--target", "1e-10", "-r", "0:1", "exp(x)"},
         "Note: the computed polynomial reaches the target, but the function as printed in "
         "float does not: its error is 2.6975e-8; try --double"},
        {{"--lang", "rust", "--target", "1e-18", "-r", "0:1", "exp(x)"},
         "Note: the computed polynomial reaches the target, but the function as printed in "
         "double does not: its error is 2.9573e-17"},
        // binary16 names the narrowest type that holds the target; --formats and fixed point
        // are no type a type option widens.
        {{"--half", "--target", "1e-6", "-r", "0:1", "exp(x)"},
         "Note: the computed polynomial reaches the target, but the function as printed in "
         "_Float16 does not: its error is 1.0213e-4; try --float"},
        {{"--half", "--target", "1e-9", "-r", "0:1", "exp(x)"},
         "Note: the computed polynomial reaches the target, but the function as printed in "
         "_Float16 does not: its error is 2.9587e-5; try --double"},
        {{"--formats", "d,f", "--target", "1e-12", "-r", "0:1", "exp(x)"},
         "Note: the computed polynomial reaches the target, but the function as printed in "
         "double does not: its error is 2.159e-9"},
        {{"--fixed", "1.15", "--target", "1e-9", "-r", "0:0.5", "exp(x)/4"},
         "Note: the computed polynomial reaches the target, but the function as printed in "
         "Q1.15 does not: its error is 8.4761e-7"},
        {{"--long-double", "--target", "1e-18", "-r", "0:1", "exp(x)"},
         "Degree 13 is the smallest whose error reaches the target 1e-18"},
        {{"--rounded", "--float", "--target", "1e-7", "-r", "0:1", "exp(x)"},
         "Degree 6 is the smallest whose error reaches the target 1e-7"},
    };
    for (auto const &row : rows) {
        std::vector<std::string> args = row.args;
        args.insert(args.begin(), "-q");
        cli::result const r = cli::run(args, 60);
        // Missing the target only as printed earns a note, not a failure, so the status stays 0.
        EXPECT_EQ(r.status, 0) << r.out;
        // The final newline is dropped first, or rfind would stop at it and leave an empty last
        // line. With a single line, rfind returns npos and adding 1 wraps to 0, which keeps the
        // whole line.
        std::string const err = r.err.substr(0, r.err.size() - 1);
        EXPECT_EQ(err.substr(err.rfind('\n') + 1), row.note) << r.err;
    }
}

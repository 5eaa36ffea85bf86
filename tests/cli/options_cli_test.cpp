// The option loop: help, version, option errors and the order in which options act.
#include "cli_harness.h"

#include "run/quorvel_version.h"

#include <gtest/gtest.h>

namespace {

// The full text expected on standard output from --help, -h and the abbreviation --he, with status
// 0 and nothing on standard error. The adjacent literals join into one string, so each line needs
// its own \n, and a change to an option, a default or the wording of the help has to be made here
// as well.
const std::string help_text =
    "Usage: quorvel [options] [-d degree] [-r xmin:xmax] x-expression [x-error]\n"
    "       quorvel [-o file] --calc <expression>\n"
    "       quorvel -h | --help\n"
    "       quorvel -V | --version\n"
    "Find a polynomial approximation for x-expression, with x-error as the weight.\n"
    "\n"
    "Mandatory arguments to long options are mandatory for short options too.\n"
    "\n"
    "The problem:\n"
    "  -d, --degree <degree>      degree of the polynomial, 1 to 200 (default 4)\n"
    "  -d M/N                     a rational function p(x)/q(x), deg p <= M and\n"
    "                               deg q <= N; with --odd x*P(x^2)/Q(x^2)\n"
    "  -r, --range <xmin>:<xmax>  range over which to approximate (default -1:1)\n"
    "      --odd                  only the odd powers up to the degree\n"
    "      --even                 only the even powers up to the degree\n"
    "      --terms <k>,<k>,...    only these powers; the degree is the largest\n"
    "      --fix <k>=<value>      coefficient of x^k fixed at a constant, rounded\n"
    "                               to the type; the others optimised around it\n"
    "      --target <error>       choose the smallest degree whose error reaches\n"
    "                               <error> (a constant expression such as 2^-24)\n"
    "                               with -d M/N: the cheapest type up to M/N\n"
    "      --pieces <n>           n equal pieces of the range, one polynomial in\n"
    "                               x - centre each, printed as one table\n"
    "      --split                with --target and -d: the fewest pieces, by\n"
    "                               halving, whose errors all reach the target\n"
    "      --continuous           with --pieces or --split: neighbouring pieces\n"
    "                               take the same value in the type at their ends\n"
    "\n"
    "The output:\n"
    "  -o, --output <file>        write the result to file, replacing it only when\n"
    "                               complete (default: standard output)\n"
    "      --lang <language>      output language: c, glsl or rust (default c)\n"
    "      --glsl-version <v>     GLSL version the result must compile under: 100,\n"
    "                               300 es, 450... (default: any)\n"
    "      --name <name>          name of the printed function (default f)\n"
    "      --float                coefficients and arithmetic in float (the default\n"
    "                               for GLSL)\n"
    "      --double               coefficients and arithmetic in double (the default\n"
    "                               for C and Rust)\n"
    "      --long-double          long double coefficients and arithmetic, C only\n"
    "      --half                 binary16 coefficients and arithmetic: C _Float16,\n"
    "                               GLSL float16_t (4.50, 3.10 es); not Rust\n"
    "      --formats <f>,<f>,...  format of each coefficient from the constant up\n"
    "                               (dd double-double, d, f, ld, h; the last repeats)\n"
    "      --double-double        every coefficient double-double (--formats dd)\n"
    "      --result <r>           pair (default) or d: a double-double result as the\n"
    "                               pair hi, lo or as hi + lo rounded to double\n"
    "      --fixed <m>.<n>        fixed point Qm.n (1.15, 2.30, 1.31): x, coefficients\n"
    "                               and result integers times 2^-n; C and Rust\n"
    "      --literals <style>     decimal (default: the fewest digits that read\n"
    "                               back) or hex (C99 hexadecimal constants, C only)\n"
    "      --format <format>      code (default), or json for a JSON document\n"
    "\n"
    "The evaluation:\n"
    "      --form <form>          horner (default), shifted (Horner in x - c) or\n"
    "                               chebyshev (Clenshaw), c the centre of the range\n"
    "                               or estrin (Estrin's scheme, a shorter chain)\n"
    "      --rounded              coefficients exactly representable in the type,\n"
    "                               chosen for the smallest error as printed\n"
    "      --fma                  fused multiply-adds (fma, mul_add) in every form;\n"
    "                               GLSL from 4.00 or 3.20 es\n"
    "\n"
    "The reporting:\n"
    "  -q, --quiet                no iteration counter on standard error\n"
    "      --progress             print the polynomial after each iteration\n"
    "                               (p and q as (p)/(q) with -d M/N)\n"
    "      --stats                print timing statistics\n"
    "      --plot <file.svg>      draw the weighted error over the range as SVG\n"
    "      --plot-scale <scale>   linear (default), or log for errors by decades\n"
    "      --certify              prove the error as printed and the error of its\n"
    "                               evaluation in the type (a Certified line)\n"
    "      --certificate <file.g> --certify, and write a Gappa script that checks\n"
    "                               the evaluation bound\n"
    "\n"
    "Other modes:\n"
    "      --calc <expression>    evaluate an expression, print 40 digits, exit\n"
    "      --check <file>         no solve: prove the figures of the polynomial in\n"
    "                               file (a C function quorvel printed, or one\n"
    "                               literal per line: the coefficients of the\n"
    "                               powers of x, constant first, in the type), and\n"
    "                               compare them with the best of its degree\n"
    "  -h, --help                 display this help and exit\n"
    "  -V, --version              output version information and exit\n"
    "  -v                         the same as -V\n"
    "\n"
    "Examples:\n"
    "  quorvel -d 4 -r -1:1 \"atan(exp(1+x))\"\n"
    "  quorvel -d 4 -r -1:1 \"atan(exp(1+x))\" \"exp(1+x)\"\n"
    "  quorvel --float --odd --fix 1=1 -d 7 -r 0:pi/4 \"sin(x)\" \"sin(x)\"\n"
    "  quorvel --calc \"atan2(1,1)*4\"\n"
    "  quorvel -d 5/4 --odd -r -1:1 \"atan(x)\" \"atan(x)\"\n"
    "\n"
    "Errors go to standard output, and to standard error too unless standard output\n"
    "is a terminal. See README.md and the manual page quorvel(1) for the expressions,\n"
    "the output and more examples.\n"
    "Written by the quorvel developers; report bugs to the project's issue tracker.\n";

// QUORVEL_VERSION is joined in by the compiler as a neighbouring literal, so it must be a string
// literal and not a number. A new version number therefore needs no edit here, while the other
// lines are pinned word for word.
const std::string version_text =
    "quorvel " QUORVEL_VERSION "\n"
    "Copyright (C) 2026 the quorvel developers.\n"
    "This is free software: you may use, copy, modify and redistribute it under the\n"
    "terms of the MIT licence, provided the copyright notice is kept.\n"
    "There is NO WARRANTY, to the extent permitted by law; the software is provided\n"
    "as is, without warranty of any kind.\n"
    "\n"
    "Written by the quorvel developers; report bugs to the project's issue tracker.\n";

// Builds the whole text of a refused run: the prefix, the message, a newline, then the shared
// hint. The message is passed without its own newline; error("invalid range") gives "Error:
// invalid range", a line end and the hint.
std::string error(std::string const &message)
{
    return "Error: " + message + "\n" + cli::hint;
}

// Rows that expect this text show that their options were accepted: the run got through them and
// stopped only for want of an expression. It serves both the empty command line and -d 3abc.
const std::string no_function = error("too few arguments: no function specified");
// One message covers zero, a negative number and text with no leading digits, so abc is refused
// just as 0 is. 3abc is different, since its leading 3 is a usable degree.
const std::string bad_degree = error("invalid degree: must be at least 1");

} // namespace

// Each row gives the arguments, the exit status, the expected standard output and the expected
// standard error. No row names a function to approximate, so each run ends in the option loop or
// in the checks after it, and no solve is started.
TEST(cli_options, table)
{
    // Options act from left to right, and the rows with two options pin that. -h before --bogus or
    // -d 0 prints the help and succeeds, because the rest is not acted on; -d 0 before -h fails
    // first. --he works as an abbreviation because the other long option in h, --half, already
    // differs at its second letter. With -d 3abc the warning is on standard error only, so the two
    // streams differ there. The -r : row quotes the parser's rule names, so renaming a grammar
    // rule changes its expected text.
    const cli::row rows[] = {
        {{"--help"}, 0, help_text, ""},
        {{"-h"}, 0, help_text, ""},
        {{"--he"}, 0, help_text, ""},
        {{"-v"}, 0, version_text, ""},
        {{"-V"}, 0, version_text, ""},
        {{"--version"}, 0, version_text, ""},
        {{"--vers"}, 0, version_text, ""},
        {{"-d", "0"}, 1, bad_degree, cli::same_as_out},
        {{"-d", "abc"}, 1, bad_degree, cli::same_as_out},
        {{"-d", "-1"}, 1, bad_degree, cli::same_as_out},
        {{"--degree=0"}, 1, bad_degree, cli::same_as_out},
        {{"-d", "3abc"}, 1, no_function,
         "Warning: the degree 3abc is read as 3; \"abc\" is ignored\n" + no_function},
        {{"-r", "1"}, 1, error("invalid range"), cli::same_as_out},
        {{"-r", "1:2:3"}, 1, error("invalid range"), cli::same_as_out},
        {{"-r", ":"},
         1,
         "parse error: expression:1:0(0): parse error matching tao::pegtl::pad<grammar::"
         "expression::r_expr, tao::pegtl::ascii::space, tao::pegtl::ascii::space>\n" +
             error("invalid range xmin syntax: "), cli::diagnosed},
        {{"-h", "--bogus"}, 0, help_text, ""},
        {{"-h", "-d", "0"}, 0, help_text, ""},
        {{"-d", "0", "-h"}, 1, bad_degree, cli::same_as_out},
        {{}, 1, no_function, cli::same_as_out},
        {{"--float", "--double", "-r", "1:1"}, 1, error("invalid range: xmin >= xmax"), cli::same_as_out},
    };
    // A new case needs only a new row above, as long as both streams can be stated in the form a
    // row takes.
    for (auto const &row : rows) cli::expect(row);
}

// A degree that wrapped round would come out negative or small and get the "at least 1" message or
// none, so the test asks for the "at most" message.
TEST(cli_options, degree_beyond_int_is_refused_without_overflow)
{
    // 2147483648 is 2^31, one more than a 32-bit int holds; the twenty nines exceed even 64 bits,
    // whose largest unsigned value is about 1.8e19; 999999999 fits an int and must be stopped by
    // the limit on the degree itself.
    for (const char *degree : {"2147483648", "99999999999999999999", "999999999"}) {
        // The function x is supplied here, so a status of 1 cannot come from a missing argument.
        cli::result r = cli::run({"-d", degree, "x"});
        EXPECT_EQ(r.status, 1) << degree;
        // rfind with position 0 matches only at the start of the text. The limit's own number is
        // left out, so raising or lowering it does not break this test.
        EXPECT_EQ(r.out.rfind("Error: invalid degree: must be at most ", 0), 0u) << r.out;
        // The refusal must appear in full on both streams, hint included.
        EXPECT_EQ(r.err, r.out);
    }
}

// The option parser's own diagnostic goes to standard error; the tool adds only the hint.
TEST(cli_options, parser_diagnostics_then_only_the_hint)
{
    // These cases have a table of their own because only part of standard error is known in
    // advance.
    const struct
    {
        // Must hold at least one argument, since the first one labels a failure below.
        std::vector<std::string> args;
        // A fragment of the message in getopt_long's own wording, without the program name that
        // getopt_long puts in front.
        std::string diagnostic;
    } rows[] = {
        {{"--bogus"}, "unrecognized option '--bogus'"},
        {{"-x"}, "invalid option -- 'x'"},
        {{"-d"}, "option requires an argument -- 'd'"},
        {{"--range"}, "option '--range' requires an argument"},
        {{"--help=3"}, "option '--help' doesn't allow an argument"},
        {{"--bogus", "-h"}, "unrecognized option '--bogus'"},
    };
    // The last row is the reverse of -h --bogus in the table above: the unknown option comes
    // first, so the run fails and no help is printed.
    for (auto const &row : rows) {
        cli::result r = cli::run(row.args);
        EXPECT_EQ(r.status, 1) << row.args[0];
        // An exact comparison: an added "Error: " line would repeat what the parser has already
        // reported, and would fail here.
        EXPECT_EQ(r.out, cli::hint);
        // Searched for anywhere in the text, because the program name precedes it and depends on
        // how the binary was started.
        EXPECT_NE(r.err.find(row.diagnostic), std::string::npos) << r.err;
    }
}

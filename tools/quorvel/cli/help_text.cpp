/*
 * Prints the fixed texts a user can ask for, usage and version, to standard output through stdio,
 * and supplies the version string to other code. The two printing functions share one closing
 * line, kept as a constant, and each writes it last. The version printed here comes from the same
 * accessor that the JSON error path in fatal_error.cpp calls, so the two agree. Neither printing
 * function flushes or exits: control goes back to the caller, which decides the exit status.
 */
#include "cli/help_text.h"

#include "run/quorvel_version.h"

#include <cstdio>

namespace {

// Two adjacent literals that the compiler joins into one line. The space before the first closing
// quote is needed, or the words would run together as "project'sissue". The newline is part of the
// constant, so its users add none.
const char *const author_line = "Written by the quorvel developers; report bugs to the project's "
                                "issue tracker.\n";

} // namespace

void print_help()
{
    // The groups follow the README's table of options: the problem, the printed output, how
    // the printed function evaluates, and what the run reports.
    printf("Usage: quorvel [options] [-d degree] [-r xmin:xmax] x-expression [x-error]\n"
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
           "the output and more examples.\n");
    // Passed as an argument and not as the format, so a percent sign in the constant would be
    // printed as it stands.
    printf("%s", author_line);
}

// Lets a caller such as json_error get the version without including run/quorvel_version.h itself.
// The callers shown read the string and pass it straight on, without changing or freeing it.
const char *tool_version()
{
    // The macro has to give a null-terminated string: print_version hands the result to a %s
    // conversion, which reads up to the terminator and has no check for a null pointer.
    return QUORVEL_VERSION;
}

// The program name and version stand alone on the first line, so with version "0.4" a script can
// read "quorvel 0.4" there without parsing the licence notice that follows.
void print_version()
{
    // Asks the accessor instead of naming the macro, so that a change to how the version is formed
    // reaches this line and the JSON document together.
    printf("quorvel %s\n", tool_version());
    // Also a format without arguments, so the rule about percent signs in print_help holds here
    // too. The year is literal text and does not follow the clock. The final empty line sets the
    // notice apart from the closing line.
    printf("Copyright (C) 2026 the quorvel developers.\n"
           "This is free software: you may use, copy, modify and redistribute it under the\n"
           "terms of the MIT licence, provided the copyright notice is kept.\n"
           "There is NO WARRANTY, to the extent permitted by law; the software is provided\n"
           "as is, without warranty of any kind.\n"
           "\n");
    // The same constant that ends the help, so an edit to the contact text shows in both outputs.
    printf("%s", author_line);
}

/*
 * Turns the command line into two records, run_settings for the problem and the code to print,
 * front_settings for files and messages, and starts the job they ask for. run_command_line takes
 * what it needs from argv as typed, then loops over the options; small helpers check the values
 * and either store them or end the program through fatal_error. Help, version and --calc finish
 * inside the loop. Everything else waits for the end of the options, when the process is handed to
 * quorvel-certify or goes on through start_check or start_run, which read f and g last.
 */
#include "cli/command_line.h"
#include "cli/approximation_run.h"
#include "cli/calculator.h"
#include "cli/certify_handoff.h"
#include "cli/check_run.h"
#include "cli/fatal_error.h"
#include "cli/help_text.h"
#include "cli/result_output.h"
#include "engine/minimax.h"
#include "output/error_report.h"
#include "run/certify_hook.h"
#include "run/pieces.h"
#include "run/run_settings.h"

#include "zil/base/getopt.h"

#include <cctype>
#include <climits>
#include <cstdio>
#include <cstring>
#include <vector>

namespace {

// The codes the parser returns and the switch in run_command_line tells apart, so no two may be
// equal. Options with a short form use its letter; those with a long name only are numbered from
// 200, above every ASCII letter, so that neither kind can run into the other.
enum option_code {
    opt_help = 'h',
    opt_version = 'v',
    opt_version_alias = 'V', // the help text advertises -V
    opt_degree = 'd',
    opt_range = 'r',
    opt_output = 'o',
    opt_quiet = 'q',
    opt_float = 200,
    opt_double,
    opt_long_double,
    opt_stats,
    opt_progress,
    opt_calc,
    opt_name,
    opt_lang,
    opt_glsl_version,
    opt_odd,
    opt_even,
    opt_terms,
    opt_fix,
    opt_form = 220,
    opt_format,
    opt_plot,
    opt_rounded,
    opt_target,
    opt_fma,
    opt_half,
    opt_formats,
    opt_double_double,
    opt_result,
    opt_fixed,
    opt_literals,
    opt_plot_scale,
    opt_certify,
    opt_certificate,
    opt_pieces,
    opt_split,
    opt_check,
    opt_continuous,
};

// The last argument says whether the option takes a value. It has to agree with the switch in
// run_command_line: the cases that read parser.arg are the ones registered here with true.
void register_options(zil::getopt &parser)
{
    parser.add_opt(opt_help, "help", false);
    parser.add_opt(opt_version, "version", false);
    parser.add_opt(opt_degree, "degree", true);
    parser.add_opt(opt_range, "range", true);
    parser.add_opt(opt_float, "float", false);
    parser.add_opt(opt_double, "double", false);
    parser.add_opt(opt_long_double, "long-double", false);
    parser.add_opt(opt_stats, "stats", false);
    parser.add_opt(opt_progress, "progress", false);
    parser.add_opt(opt_calc, "calc", true);
    parser.add_opt(opt_output, "output", true);
    parser.add_opt(opt_quiet, "quiet", false);
    parser.add_opt(opt_name, "name", true);
    parser.add_opt(opt_lang, "lang", true);
    parser.add_opt(opt_glsl_version, "glsl-version", true);
    parser.add_opt(opt_odd, "odd", false);
    parser.add_opt(opt_even, "even", false);
    parser.add_opt(opt_terms, "terms", true);
    parser.add_opt(opt_fix, "fix", true);
    parser.add_opt(opt_form, "form", true);
    parser.add_opt(opt_format, "format", true);
    parser.add_opt(opt_plot, "plot", true);
    parser.add_opt(opt_rounded, "rounded", false);
    parser.add_opt(opt_fma, "fma", false);
    parser.add_opt(opt_half, "half", false);
    parser.add_opt(opt_formats, "formats", true);
    parser.add_opt(opt_double_double, "double-double", false);
    parser.add_opt(opt_result, "result", true);
    parser.add_opt(opt_fixed, "fixed", true);
    parser.add_opt(opt_target, "target", true);
    parser.add_opt(opt_literals, "literals", true);
    parser.add_opt(opt_plot_scale, "plot-scale", true);
    parser.add_opt(opt_certify, "certify", false);
    parser.add_opt(opt_certificate, "certificate", true);
    parser.add_opt(opt_pieces, "pieces", true);
    parser.add_opt(opt_split, "split", false);
    parser.add_opt(opt_check, "check", true);
    parser.add_opt(opt_continuous, "continuous", false);
    // -V has no long name of its own; its case shares the code of --version.
    parser.add_short_opt(opt_version_alias, false);
}

// The text after the leading integer that read_integer_clamped reads.
const char *after_integer(const char *text)
{
    while (isspace(static_cast<unsigned char>(*text))) text++;
    // One sign at most is skipped, so the rest of "+-3" is "-3".
    if (*text == '-' || *text == '+') text++;
    while (*text >= '0' && *text <= '9') text++;
    // The result points into text itself. It is at the closing null when the integer was all there
    // was, which is what the callers test for.
    return text;
}

// The clamp to INT_MAX comes before the cast, so a number too large for an int cannot wrap round
// to a small or negative degree and slip past the limits below.
int read_degree(const char *text)
{
    int degree = int(zil::read_integer_clamped(text, INT_MAX));
    if (degree < 1) fatal_error("invalid degree: must be at least 1");
    // Beyond this the linear systems and the job scheme of the searches stop being sound.
    if (degree > minimax_engine::max_degree)
        fatal_error("invalid degree: must be at most %d", minimax_engine::max_degree);
    // The degree is the leading integer alone, so 1e2 is 1: a surprise worth a line.
    const char *rest = after_integer(text);
    // Text left over is only warned about here: 8x runs at degree 8. read_pieces is stricter and
    // refuses it.
    if (*rest != '\0')
        fprintf(stderr, "Warning: the degree %s is read as %d; \"%s\" is ignored\n", text, degree,
                rest);
    return degree;
}

// --pieces N: a whole number of pieces, from 1 to the most a table holds.
int read_pieces(const char *text)
{
    // Clamping to one more than the limit keeps a number that is too large distinguishable from
    // the limit itself, which is allowed. The LL makes the addition in long long, where it cannot
    // overflow an int.
    long long const n = zil::read_integer_clamped(text, max_pieces + 1LL);
    if (n < 1 || n > max_pieces || *after_integer(text) != '\0')
        fatal_error("invalid --pieces: must be a whole number from 1 to %d", max_pieces);
    return int(n);
}

// An option whose value names something must not be given an empty one, which would
// otherwise pass as "none given".
const char *non_empty(const char *text, const char *option, const char *what)
{
    // An empty --check, for example, would leave check_path empty, and run_command_line would
    // start an ordinary run instead of a check. The same pointer comes back, so the call can stand
    // inside an assignment.
    if (*text == '\0') fatal_error("%s needs %s", option, what);
    return text;
}

// -d M/N: a rational type, numerator degree M >= 0 and denominator degree N >= 1.
void read_rational_type(run_settings &settings, const char *text)
{
    // The caller has already found a slash in the text; without one this pointer would be null and
    // the next line would fail. The first slash is the one that divides the two degrees.
    const char *slash = strchr(text, '/');
    zil::String numerator(text, static_cast<int>(slash - text));
    int m = int(zil::read_integer_clamped(numerator.c_str(), INT_MAX));
    int n = int(zil::read_integer_clamped(slash + 1, INT_MAX));
    // A degree of 0 is allowed for the numerator, but only when its text starts with the digit 0.
    // So 0/3 passes, while a zero read from an empty numerator, as in /3, is refused.
    if (m < 0 || (m == 0 && numerator.c_str()[0] != '0'))
        fatal_error("invalid degree: the numerator's must be at least 0");
    if (n < 1) fatal_error("invalid degree: the denominator's must be at least 1");
    if (m > minimax_engine::max_rational_degree || n > minimax_engine::max_rational_degree)
        fatal_error("invalid degree: each of a rational type's must be at most %d",
                    minimax_engine::max_rational_degree);
    // degree now means the numerator's degree. A denominator of 0 or more is what marks the type
    // as rational, for instance in refuse_check_options.
    settings.degree = m;
    settings.denominator = n;
}

// Both ends stay as text here and are not evaluated yet. -1:1 gives "-1" and "1"; 0:1:2 splits
// into three pieces and is refused.
void read_range(run_settings &settings, const char *text)
{
    zil::array<zil::String> pieces = zil::String(text).split(':');
    if (pieces.m_count != 2) fatal_error("invalid range");
    settings.xmin_text = pieces[0];
    settings.xmax_text = pieces[1];
}

// --odd, --even and --terms each choose all the terms; two different ones contradict.
void set_terms(run_settings &settings, run_settings::term_option option)
{
    // The same choice twice is no contradiction, so --odd --odd passes. A second --terms passes
    // too, and its list replaces the first one in read_terms.
    if (settings.terms != run_settings::term_option::none && settings.terms != option)
        fatal_error("choose the terms with one of --odd, --even and --terms");
    settings.terms = option;
}

// The choice is recorded before the list is read, so --odd with --terms is reported as a
// contradiction even when the list is wrong as well.
void read_terms(run_settings &settings, const char *text)
{
    set_terms(settings, run_settings::term_option::list);
    term_list list = read_term_list(text, minimax_engine::max_degree);
    if (!list.ok) fatal_error("%s", list.message.c_str());
    settings.term_powers = list.powers;
}

// Unlike most options, --fix adds up: each use appends one more entry to settings.fixes.
void read_fix_option(run_settings &settings, const char *text)
{
    fix_text fix = read_fix(text, minimax_engine::max_degree);
    if (!fix.ok) fatal_error("%s", fix.message.c_str());
    settings.fixes.push(fix);
}

// Also serves --double-double, which passes "dd". The type of the code is not set here but at the
// end of the options, from the formats' arithmetic. An empty bad after a failure means that the
// entry itself was empty.
void read_formats(run_settings &settings, const char *text)
{
    zil::String bad;
    if (!read_format_list(text, &settings.formats, &bad))
        fatal_error("invalid format list: %s (%s is none of dd, d, f, ld, h)", text,
                    bad.count() > 0 ? bad.c_str() : "an empty entry");
}

// form has no value until read_form_name succeeds; that is sound because fatal_error does not
// return.
print_form read_form(const char *text)
{
    print_form form;
    if (!read_form_name(text, &form))
        fatal_error("invalid form: %s (horner, shifted, chebyshev or estrin)", text);
    return form;
}

literal_style read_literals(const char *text)
{
    if (strcmp(text, "hex") == 0) return literal_style::hex;
    if (strcmp(text, "decimal") != 0) fatal_error("invalid literals: %s (decimal or hex)", text);
    return literal_style::decimal;
}

// True for log, false for linear; any other word ends the program.
bool read_plot_scale(const char *text)
{
    if (strcmp(text, "log") == 0) return true;
    if (strcmp(text, "linear") != 0) fatal_error("invalid plot scale: %s (linear or log)", text);
    return false;
}

// True for json. This is where the value is checked and chosen for the result; asks_for_json has
// looked at it earlier, for the errors alone, and lets a wrong word pass.
bool read_format(const char *text)
{
    if (strcmp(text, "json") == 0) return true;
    if (strcmp(text, "code") != 0) fatal_error("invalid format: %s (code or json)", text);
    return false;
}

// Whether the last --format before the end of the options asks for JSON, looked up before the
// options are read, so that a mistake in any of them is already reported as a document.
bool asks_for_json(int argc, char **argv)
{
    // The last --format wins. With --format=json --format code the first sets json to true, the
    // second steps on to its value "code" and sets it back to false. Stepping over the value keeps
    // it from being taken for an option in the next round.
    bool json = false;
    for (int i = 1; i < argc; i++) {
        if (strcmp(argv[i], "--") == 0) break;
        if (strcmp(argv[i], "--format=json") == 0) json = true;
        if (strncmp(argv[i], "--format=", 9) == 0 && strcmp(argv[i] + 9, "json") != 0) json = false;
        if (strcmp(argv[i], "--format") == 0 && i + 1 < argc) json = strcmp(argv[++i], "json") == 0;
    }
    return json;
}

void read_language(run_settings &settings, const char *text)
{
    if (!read_language_name(text, &settings.target.kind))
        fatal_error("invalid language: %s (c, glsl or rust)", text);
}

// The flag records that a version was given at all, which the version alone could not show if it
// equals the default.
void read_version(run_settings &settings, const char *text)
{
    if (!read_glsl_version(text, &settings.target.glsl_version))
        fatal_error("invalid GLSL version: %s (100, 300 es, 310 es, 320 es, or 110 to 460)", text);
    settings.glsl_version_given = true;
}

// The arguments after the options: f, and the weight g if there is one.
void read_arguments(run_settings &settings, int argc, char **argv, int first)
{
    if (first >= argc) fatal_error("too few arguments: no function specified");
    // f and g are the most there can be. With first at 3, an argc of 4 means f alone, 5 means f
    // and g, and 6 is refused.
    if (first + 2 < argc) fatal_error("too many arguments");
    settings.f_text = argv[first];
    settings.weighted = first + 1 < argc;
    if (settings.weighted) settings.g_text = argv[first + 1];
}

// The run once the options are read. Its settings are checked before the arguments are
// counted, and f and g are read after.
int start_run(minimax_engine &engine, run_settings &settings, front_settings const &front, int argc,
              char **argv, int first)
{
    // Every GLSL version has float; double needs 4.00, so it is only ever asked for.
    if (!front.type_given && settings.target.kind == language::glsl) settings.type = float_output;
    // The workers start while the settings and the texts are read.
    engine.start();
    check_run_settings(settings);
    read_arguments(settings, argc, argv, first);
    return run_approximation(engine, settings, front);
}

// --check: the same order of checks, with its own refusals first.
int start_check(minimax_engine &engine, run_settings &settings, front_settings const &front,
                int argc, char **argv, int first)
{
    engine.start();
    // An option that --check cannot take is reported as such before the general checks can object
    // to it. A language other than C ends here too, which is why start_run's default type for GLSL
    // is not needed.
    refuse_check_options(settings);
    check_run_settings(settings);
    read_arguments(settings, argc, argv, first);
    return run_check(engine, settings, front);
}

} // namespace

int run_command_line(minimax_engine &engine, int argc, char **argv)
{
    run_settings settings;
    front_settings front;
    // Before the option parser reorders argv.
    settings.command = quoted_command(argc, argv);
    // Must come before the parser is built, so that even an unknown option is reported as JSON,
    // with the command in the document.
    if (asks_for_json(argc, argv)) use_json_errors(settings.command);
    // The arguments as typed, for quorvel-certify.
    std::vector<char *> typed(argv, argv + argc + 1);
    zil::getopt parser(argc, argv);
    register_options(parser);

    // Options take effect in the order they come, so the later of two types wins: --float --double
    // gives double. It also means that --help ends the program before a mistake further on is
    // seen.
    for (;;) {
        int code = parser.parse();
        switch (code) {
        case -1:
            // The formats' arithmetic is the type of the code, whatever type option came too.
            if (!settings.formats.empty()) settings.type = settings.formats.arithmetic();
            // run_certifier is null where the proofs are not linked, and hand_to_certifier does
            // not return. The new process reads the whole command line again, hence typed, copied
            // before argv could be reordered and with its closing null pointer, by which execv
            // finds the end.
            if (settings.certify && !run_certifier) hand_to_certifier(typed.data());
            if (front.check_path.count() > 0)
                return start_check(engine, settings, front, argc, argv, parser.index);
            return start_run(engine, settings, front, argc, argv, parser.index);
        case opt_degree:
            // The slash is looked for first, because read_degree would take 3/4 as degree 3 with a
            // warning.
            if (strchr(parser.arg, '/'))
                read_rational_type(settings, parser.arg);
            else
                settings.degree = read_degree(parser.arg);
            break;
        case opt_range:
            read_range(settings, parser.arg);
            break;
        case opt_float:
            settings.type = float_output;
            // Keeps start_run from replacing the type by float when the language is GLSL; every
            // option that chooses a type sets it.
            front.type_given = true;
            break;
        case opt_double:
            settings.type = double_output;
            front.type_given = true;
            break;
        case opt_half:
            settings.type = half_output;
            front.type_given = true;
            break;
        case opt_formats:
            read_formats(settings, parser.arg);
            front.type_given = true;
            break;
        case opt_double_double:
            read_formats(settings, "dd");
            front.type_given = true;
            break;
        case opt_fixed:
            if (!read_fixed_format(parser.arg, &settings.fixed))
                fatal_error("invalid fixed-point format: %s (m.n with m >= 1 bits for the sign "
                            "and the integer part, m + n 16 or 32: 1.15, 2.30, 1.31)",
                            parser.arg);
            break;
        case opt_result:
            if (strcmp(parser.arg, "d") != 0 && strcmp(parser.arg, "pair") != 0)
                fatal_error("invalid result: %s (pair or d)", parser.arg);
            settings.pair_result = strcmp(parser.arg, "pair") == 0;
            settings.result_given = true;
            break;
        case opt_long_double:
            settings.type = long_double_output;
            front.type_given = true;
            break;
        case opt_output:
            // An empty name is let through, since an empty path stands for standard output.
            front.output_path = parser.arg;
            break;
        case opt_quiet:
            front.quiet = true;
            break;
        case opt_name:
            settings.name = parser.arg;
            break;
        case opt_lang:
            read_language(settings, parser.arg);
            break;
        case opt_glsl_version:
            read_version(settings, parser.arg);
            break;
        case opt_stats:
            front.show_stats = true;
            break;
        case opt_progress:
            front.show_progress = true;
            break;
        case opt_odd:
            set_terms(settings, run_settings::term_option::odd);
            break;
        case opt_even:
            set_terms(settings, run_settings::term_option::even);
            break;
        case opt_terms:
            read_terms(settings, parser.arg);
            break;
        case opt_fix:
            read_fix_option(settings, parser.arg);
            break;
        case opt_form:
            settings.form = read_form(parser.arg);
            break;
        case opt_format:
            settings.json = read_format(parser.arg);
            break;
        case opt_plot_scale:
            settings.plot_log = read_plot_scale(parser.arg);
            break;
        case opt_literals:
            settings.literals = read_literals(parser.arg);
            break;
        case opt_plot:
            front.plot_path = non_empty(parser.arg, "--plot", "a file name");
            // The path belongs to the front end, but functions that get only run_settings, such as
            // refuse_check_options, still have to know that a plot is wanted.
            settings.plot = true;
            break;
        case opt_help:
            print_help();
            return 0;
        case opt_version:
        case opt_version_alias:
            print_version();
            return 0;
        case opt_calc:
            // Runs at once with what has been read so far, so an -o after --calc has no effect on
            // it.
            return run_calculator(parser.arg, front.output_path);
        case opt_rounded:
            settings.rounded = true;
            break;
        case opt_fma:
            settings.fma = true;
            break;
        case opt_certify:
            settings.certify = true;
            break;
        case opt_certificate:
            front.certificate_path = non_empty(parser.arg, "--certificate", "a file name");
            // A certificate is the script of a proof, so asking for one asks for the proof as
            // well.
            settings.certify = settings.certificate = true;
            break;
        case opt_check:
            // The proofs are the check's figures, so it runs where they are linked.
            front.check_path = non_empty(parser.arg, "--check", "a file name");
            // Setting certify makes the end of the options hand the check to quorvel-certify when
            // the proofs are missing here. best_settings turns it off again for the polynomial
            // solved as a comparison.
            settings.certify = true;
            break;
        case opt_pieces:
            settings.pieces = read_pieces(parser.arg);
            break;
        case opt_split:
            settings.split = true;
            break;
        case opt_continuous:
            settings.continuous = true;
            break;
        case opt_target:
            settings.target_error_text =
                non_empty(parser.arg, "--target", "an error, such as 1e-10 or 2^-24");
            break;
        default:
            // getopt_long has already said what is wrong on standard error.
            fatal_error(nullptr);
        }
    }
}

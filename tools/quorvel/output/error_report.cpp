// The error lines of the header comment and the figures they quote.
#include "output/error_report.h"

#include <cstring>

using zil::real;
using zil::String;

namespace {

String number_text(real const &e, int digits)
{
    return zil::text_of(e, digits);
}

// Works from a list of characters that need no quoting, so one missing from it, such as a space,
// $, * or ~, only costs a pair of quotes.
bool needs_quotes(const char *word)
{
    // An empty argument left bare would vanish from the command line and shift the words after it.
    if (!*word) return true;
    for (const char *c = word; *c; c++)
        if (!std::strchr(
                "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789_-+=.,/:@%^", *c))
            return true;
    return false;
}

// The warning, in two lines to keep the comment narrow. Another form is named only when its
// bound is well below this one's; otherwise the rounding of the type itself is the limit.
void push_warning(zil::array<String> &lines, error_figures const &figures, output_type const &type)
{
    // With the marker there is no finite loss to quote or compare, so one line replaces the usual
    // two.
    if (figures.bound.value.is_marker()) {
        lines.push(String::format("Warning: a printed coefficient lies beyond the range of %s",
                                  type.name));
        return;
    }
    // This line ends in a comma and is half a sentence: each branch below must push exactly one
    // line that completes it.
    lines.push(String::format("Warning: evaluating this in %s can lose up to %s (running error "
                              "bound),",
                              type.name, figure_text(figures.bound.value).c_str()));
    // Another form has to more than halve the bound: against 5e-16, a best bound of 3e-16 goes
    // unnamed (6e-16 is not below 5e-16), while 2e-16 is named.
    evaluation_bound const &best = figures.best_bound;
    bool better = best.form != figures.bound.form &&
                  (figures.bound.value.is_marker() || best.value * 2 < figures.bound.value);
    // The reverse of the comparison in warn(): at or below the computed error the other form would
    // bring no warning itself, so it "avoids" the loss rather than reducing it.
    if (better && best.value <= figures.computed)
        lines.push(String::format("  more than the approximation error; --form %s avoids it "
                                  "(bound %s)",
                                  form_name(best.form), figure_text(best.value).c_str()));
    else if (better)
        lines.push(String::format("  more than the approximation error; no form avoids it in "
                                  "%s, --form %s reduces it to %s",
                                  type.name, form_name(best.form),
                                  figure_text(best.value).c_str()));
    else
        lines.push(String::format("  more than the approximation error; no form avoids it in %s",
                                  type.name));
}

} // namespace

// The marker is tested by itself, so a bound that is not finite warns whatever the computed error
// is. A bound equal to the error does not warn.
bool error_figures::warn() const
{
    return bound.value.is_marker() || bound.value > computed;
}

// The names are lower-case noun phrases because report_lines sets them in mid-sentence, after
// "Maximum" or "the".
const char *error_name(error_kind kind)
{
    switch (kind) {
    case error_kind::weighted:
        return "weighted error";
    case error_kind::relative:
        return "relative error";
    default:
        return "error";
    }
}

String figure_text(real const &e)
{
    if (e.is_marker()) return "not finite";
    return number_text(e, 5);
}

// Goes by the type's C name, so long double and _Float16 give an empty text. For double epsilon is
// 2^-52, and an error of 2^-55 becomes "0.125 DBL_EPSILON".
String epsilon_units(real const &e, output_type const &type, error_kind kind)
{
    if (kind != error_kind::relative || e.is_marker()) return "";
    const char *name = nullptr;
    if (std::strcmp(type.name, "float") == 0) name = "FLT_EPSILON";
    if (std::strcmp(type.name, "double") == 0) name = "DBL_EPSILON";
    if (!name) return "";
    // A multiple of epsilon reads best as a plain number, which double holds well enough here.
    real epsilon = ldexp(real(1), 1 - type.precision);
    return String::format("%.5g %s", static_cast<double>(e / epsilon), name);
}

String quoted_command(int argc, char **argv)
{
    String command;
    for (int i = 0; i < argc; i++) {
        if (i > 0) command += ' ';
        // The program's own word is fixed, so the path it was started by does not reach the
        // output.
        const char *word = i == 0 ? "quorvel" : argv[i];
        if (!needs_quotes(word)) {
            command = command + word;
            continue;
        }
        command += '\'';
        // Nothing can be escaped inside single quotes, so a quote in the word closes the quoting,
        // adds an escaped quote and opens it again: it's becomes 'it'\''s'.
        for (const char *c = word; *c; c++) {
            if (*c == '\'')
                command = command + "'\\''";
            else
                command += *c;
        }
        command += '\'';
    }
    return command;
}

zil::array<String> report_lines(error_figures const &figures, output_type const &type,
                                String const &version, String const &command)
{
    zil::array<String> lines;
    const char *name = error_name(figures.kind);
    // A polynomial f is met exactly as printed; what the 512-bit solve leaves (7e-155 and the
    // like) is its own rounding, which only misleads as a figure.
    if (!figures.printed.is_marker() && !figures.printed) {
        lines.push(String::format("The fit is exact: the %s as printed is 0", name));
        // warn() compares the bound with the computed error, not the printed one, so even an exact
        // fit can carry the warning.
        if (figures.warn()) push_warning(lines, figures, type);
        lines.push(String::format("Made by quorvel %s: %s", version.c_str(), command.c_str()));
        return lines;
    }
    lines.push(String::format("Maximum %s of the computed polynomial: %s", name,
                              figure_text(figures.computed).c_str()));
    String printed =
        String::format("Maximum %s as printed: %s", name, figure_text(figures.printed).c_str());
    // Here the point tells where the printed function stops being finite; epsilon_units returns
    // nothing for the marker, so the two additions never meet on one line.
    if (figures.printed.is_marker()) {
        printed = printed + " at x = " + zil::text_of(figures.printed_at, type.digits);
    }
    String units = epsilon_units(figures.printed, type, figures.kind);
    if (units.count() > 0) printed = printed + " (" + units + ")";
    lines.push(printed);
    if (figures.warn()) push_warning(lines, figures, type);
    lines.push(String::format("Made by quorvel %s: %s", version.c_str(), command.c_str()));
    return lines;
}

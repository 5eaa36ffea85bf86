// The result printer: Horner's rule written through a language back end, and the progress
// line.
#include "result_printer.h"

#include "zil/base/assert.h"

using zil::polynomial;
using zil::real;

namespace {

// u * x, or u * x + c for a nonzero c.
zil::String horner_step(language_syntax const &syntax, printed_function const &f, int k)
{
    real const &c = f.coefficients[k];
    if (c.is_zero()) return zil::String("u * x");
    return zil::String("u * x + ") + syntax.literal(c, f.type);
}

// Horner's rule needs at least two coefficients. A constant, and the zero polynomial with no
// coefficient at all, become a single result of that constant, printed by the literal writer
// too so that it carries the type's suffix.
void print_body(FILE *out, language_syntax const &syntax, printed_function const &f)
{
    int const n = f.degree() + 1;
    if (n < 2) {
        real const c = n == 1 ? f.coefficients[0] : real();
        syntax.give(out, syntax.literal(c, f.type).c_str());
        return;
    }
    syntax.declare(out, f.type, "u", syntax.literal(f.coefficients[n - 1], f.type).c_str());
    for (int k = n - 2; k > 0; k--) syntax.assign(out, "u", horner_step(syntax, f, k).c_str());
    syntax.give(out, horner_step(syntax, f, 0).c_str());
}

} // namespace

void print_function(FILE *out, printed_function const &f, target_language const &target)
{
    std::unique_ptr<language_syntax> syntax = syntax_of(target);
    syntax->comment(out, f.header);
    syntax->open(out, f, f.degree() >= 1);
    print_body(out, *syntax, f);
    syntax->close(out);
}

void print_progress(FILE *out, polynomial<real> const &p, int digits)
{
    char text[128];
    zil_assert(digits >= 1 && digits + 42 <= int(sizeof text));
    // The zero polynomial has no coefficient to print; its line still shows a value.
    if (p.degree() < 0) {
        zil::real_zero().write_text(text, digits);
        fputs(text, out);
    }
    for (int i = 0; i <= p.degree(); i++) {
        real c = p[i];
        if (i > 0 && c >= zil::real_zero()) fputc('+', out);
        c.write_text(text, digits);
        fputs(text, out);
        if (i == 1)
            fputs("*x", out);
        else if (i >= 2)
            fprintf(out, "*x**%d", i);
    }
    fputc('\n', out);
    fflush(out);
}

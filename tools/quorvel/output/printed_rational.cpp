// The printed rational function: Horner's rule or Estrin's scheme per side, then the quotient.
#include "output/printed_rational.h"

#include "output/form_statements.h"
#include "formats/type_rounding.h"

#include "zil/base/assert.h"
#include "zil/math/real_math.h"

#include <algorithm>
#include <cstdlib>

using zil::polynomial;
using zil::real;

namespace {

// The step of a side's powers: 2 where every nonzero coefficient has a power of one parity.
int parity_step(polynomial<real> const &p)
{
    bool odd = false, even = false;
    for (int k = 0; k <= p.degree(); k++)
        if (!p[k].is_zero()) (k % 2 ? odd : even) = true;
    return odd && even ? 1 : 2;
}

// Horner's rule over p in one expression of `v` (x or t = x - m, or z = x * x with step 2),
// times x where the powers are odd.
std::string horner_text(polynomial<real> const &p, int step, const char *variable,
                        const char *suffix, output_type const &type)
{
    auto literal = [&](real const &c) { return std::string(literal_text(c, type).c_str()) + suffix; };
    int const low = step == 2 && p.degree() % 2 ? 1 : 0;
    if (p.degree() <= low) return p.degree() < 0 ? literal(real()) : literal(p[p.degree()]);
    const char *v = step == 2 ? "z" : variable;
    std::string text = literal(p[p.degree()]);
    for (int k = p.degree() - step; k >= low; k -= step) {
        text = (k + step == p.degree() ? text : "(" + text + ")") + " * " + v;
        if (p[k].is_zero()) continue;
        std::string c = literal(p[k]);
        text += c[0] == '-' ? " - " + c.substr(1) : " + " + c;
    }
    if (low == 1) text = "(" + text + ") * x";
    return text;
}

// Estrin's scheme over one side into the local `side`, its entries named after it (p0, q2 ...),
// the powers of x declared once for both sides.
void estrin_text(FILE *out, language_syntax const &syntax, output_type const &type,
                 polynomial<real> const &s, const char *side, int *declared)
{
    printed_polynomial p;
    p.form = print_form::estrin;
    p.type = type;
    for (int k = 0; k <= std::max(s.degree(), 0); k++)
        p.coefficients.push({real(), zil::String(), k <= s.degree() ? s[k] : real()});
    const char *suffix = syntax.literal_suffix(type);
    auto literal = [&](real const &c) { return literal_text(c, type) + suffix; };
    for (form_statement const &step : estrin_side(p, side, declared, literal)) {
        if (step.kind == form_statement::give)
            syntax.declare(out, type, side, step.value.c_str());
        else if (step.kind == form_statement::declare)
            syntax.declare(out, type, step.name.c_str(), step.value.c_str());
        else
            syntax.assign(out, step.name.c_str(), step.value.c_str());
    }
}

} // namespace

void print_rational(FILE *out, printed_function const &f, polynomial<real> const &denominator,
                    target_language const &target, real const *centre, print_form form)
{
    std::unique_ptr<language_syntax> syntax = syntax_of(target);
    syntax->comment(out, f.header);
    if (f.report.m_count > 0) syntax->comment(out, f.report);
    syntax->open(out, f, true);
    if (form == print_form::estrin) {
        int declared = 0;
        estrin_text(out, *syntax, f.type, f.coefficients, "p", &declared);
        estrin_text(out, *syntax, f.type, denominator, "q", &declared);
        syntax->give(out, "p / q");
        syntax->close(out);
        return;
    }
    // Powers of x - m have no parity to use.
    int const step =
        centre ? 1 : std::min(parity_step(f.coefficients), parity_step(denominator));
    const char *suffix = syntax->literal_suffix(f.type);
    if (step == 2) syntax->declare(out, f.type, "z", "x * x");
    if (centre) {
        zil::String const m = literal_text(zil::fabs(*centre), f.type);
        zil::String const t =
            centre->is_zero() ? zil::String("x")
                              : zil::String::format("x %c %s%s", centre->is_negative() ? '+' : '-',
                                                    m.c_str(), suffix);
        syntax->declare(out, f.type, "t", t.c_str());
    }
    const char *v = centre ? "t" : "x";
    syntax->declare(out, f.type, "p",
                    horner_text(f.coefficients, step, v, suffix, f.type).c_str());
    syntax->declare(out, f.type, "q", horner_text(denominator, step, v, suffix, f.type).c_str());
    syntax->give(out, "p / q");
    syntax->close(out);
}

std::string rational_code(printed_function const &f, polynomial<real> const &denominator,
                          target_language const &target, real const *centre, print_form form)
{
    char *text = nullptr;
    size_t size = 0;
    FILE *out = open_memstream(&text, &size);
    zil_assert(out && "no memory for the printed function");
    print_rational(out, f, denominator, target, centre, form);
    fclose(out);
    std::string code(text, size);
    free(text);
    return code;
}

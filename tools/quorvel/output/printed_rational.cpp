// The printed rational function: Horner's rule per side, then the quotient.
#include "output/printed_rational.h"

#include "formats/type_rounding.h"

#include "zil/base/assert.h"
#include "zil/math/real_math.h"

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

} // namespace

void print_rational(FILE *out, printed_function const &f, polynomial<real> const &denominator,
                    target_language const &target, real const *centre)
{
    std::unique_ptr<language_syntax> syntax = syntax_of(target);
    syntax->comment(out, f.header);
    if (f.report.m_count > 0) syntax->comment(out, f.report);
    syntax->open(out, f, true);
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
                          target_language const &target, real const *centre)
{
    char *text = nullptr;
    size_t size = 0;
    FILE *out = open_memstream(&text, &size);
    zil_assert(out && "no memory for the printed function");
    print_rational(out, f, denominator, target, centre);
    fclose(out);
    std::string code(text, size);
    free(text);
    return code;
}

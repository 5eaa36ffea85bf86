// The result printer: Horner's rule written through a language back end, and the progress
// line.
#include "output/result_printer.h"

#include "output/fixed_printer.h"
#include "output/form_statements.h"
#include "formats/type_rounding.h"

#include "zil/base/assert.h"

using zil::polynomial;
using zil::real;

namespace {

// Horner's rule over the coefficients alone, for a description that names no form.
printed_polynomial horner_of(printed_function const &f)
{
    printed_polynomial p;
    p.type = f.type;
    for (int k = 0; k <= f.degree(); k++)
        p.coefficients.push({f.coefficients[k], "", f.coefficients[k]});
    if (p.coefficients.m_count == 0) p.coefficients.push({real(), "", real()});
    return p;
}

// The form's statements in the language. A constant, and the zero polynomial, become a single
// result of that constant, printed by the literal writer too so that it carries the type's
// suffix. The digits of a value are written once: the form's numbers carry theirs already
// (the digits of their values), and any other value's are kept for its next use (Clenshaw's 2
// in every step).
void print_body(FILE *out, language_syntax const &syntax, printed_function const &f,
                printed_polynomial const &p)
{
    struct digits_of
    {
        real value;
        zil::String digits;
    };
    zil::array<digits_of> known;
    auto remember = [&](printed_number const &n) {
        if (n.literal.count() > 0 && !n.value.is_marker()) known.push({n.value, n.literal});
    };
    for (printed_number const &c : p.coefficients) remember(c);
    remember(p.centre);
    remember(p.scale);
    const char *suffix = syntax.literal_suffix(p.type);
    auto literal = [&](real const &v) {
        for (digits_of const &k : known)
            if (same_bits(k.value, v)) return k.digits + suffix;
        known.push({v, literal_text(v, p.type, p.literals)});
        return known.last().digits + suffix;
    };
    auto fused = [&](zil::String const &a, zil::String const &b, zil::String const &c) {
        return syntax.fused(p.type, a, b, c);
    };
    for (form_statement const &s : form_statements(p, literal, fused)) {
        switch (s.kind) {
        case form_statement::declare:
            syntax.declare(out, p.type, s.name.c_str(), s.value.c_str());
            break;
        case form_statement::assign:
            syntax.assign(out, s.name.c_str(), s.value.c_str());
            break;
        case form_statement::give:
            syntax.give(out, s.value.c_str());
            break;
        case form_statement::give_pair:
            syntax.give_pair(out, f, s.name.c_str(), s.value.c_str());
            break;
        }
    }
}

} // namespace

void print_function(FILE *out, printed_function const &f, target_language const &target)
{
    std::unique_ptr<language_syntax> syntax = syntax_of(target);
    printed_polynomial const body = f.form.coefficients.m_count > 0 ? f.form : horner_of(f);
    // Horner's rule without fma, the classic scheme, goes unnamed; every other names itself and
    // its depth.
    zil::array<zil::String> header = f.header;
    if (body.form == print_form::estrin || body.fma || body.highest_double_double() >= 0)
        header.push(zil::String::format("Evaluated by %s, depth %d (longest dependent chain).",
                                        scheme_name(body).c_str(), form_depth(body)));
    if (body.fixed.present())
        header.push(fixed_name(body.fixed) +
                    zil::String::format(" fixed point: x, the coefficients and the "
                                        "result are integers times 2^-%d.",
                                        body.fixed.fraction_bits));
    zil::String const needs = syntax->needs(body.type);
    if (needs.count() > 0) header.push(needs);
    syntax->comment(out, header);
    // A comment of its own, so that the header's lines stay exactly as they were.
    if (f.report.m_count > 0) syntax->comment(out, f.report);
    if (body.fixed.present()) {
        print_fixed(out, f, body, target.kind);
        return;
    }
    syntax->open(out, f, form_uses_x(body));
    print_body(out, *syntax, f, body);
    syntax->close(out);
}

namespace {

void put_polynomial(FILE *out, polynomial<real> const &p, int digits)
{
    // The zero polynomial has no coefficient to print; its line still shows a value.
    if (p.degree() < 0) fputs(zil::text_of(zil::real_zero(), digits).c_str(), out);
    for (int i = 0; i <= p.degree(); i++) {
        real c = p[i];
        if (i > 0 && c >= zil::real_zero()) fputc('+', out);
        fputs(zil::text_of(c, digits).c_str(), out);
        if (i == 1)
            fputs("*x", out);
        else if (i >= 2)
            fprintf(out, "*x**%d", i);
    }
}

} // namespace

void print_progress(FILE *out, polynomial<real> const &p, int digits)
{
    zil_assert(digits >= 1);
    put_polynomial(out, p, digits);
    fputc('\n', out);
    fflush(out);
}

void print_rational_progress(FILE *out, polynomial<real> const &p, polynomial<real> const &q,
                             int digits)
{
    zil_assert(digits >= 1);
    fputc('(', out);
    put_polynomial(out, p, digits);
    fputs(")/(", out);
    put_polynomial(out, q, digits);
    fputs(")\n", out);
    fflush(out);
}

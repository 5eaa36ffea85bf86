#include "output/form_statements.h"

#include "output/term_layout.h"

#include <cstring>

using zil::String;

namespace {

using statements = zil::array<form_statement>;

void add(statements &out, form_statement::kind_t kind, const char *name, String const &value)
{
    out.push({kind, String(name), value});
}

// Horner's rule in the variable v over the coefficients; a zero below the top adds nothing
// to its step.
void horner(statements &out, printed_polynomial const &p, const char *v,
            literal_writer const &literal)
{
    int n = p.degree();
    add(out, form_statement::declare, "u", literal(p.coefficients[n].value));
    for (int k = n - 1; k >= 0; k--) {
        String step = String("u * ") + v;
        if (!p.coefficients[k].value.is_zero())
            step = step + " + " + literal(p.coefficients[k].value);
        add(out, k > 0 ? form_statement::assign : form_statement::give, "u", step);
    }
}

// "a + rest", or the rest alone where a is zero and adding it does nothing.
String plus(printed_number const &a, String const &rest, literal_writer const &literal)
{
    return a.value.is_zero() ? rest : literal(a.value) + " + " + rest;
}

// b_n in u; then each b_k overwrites the older of the two, which is b_(k+2). t is the variable.
void clenshaw(statements &out, printed_polynomial const &p, const char *t,
              literal_writer const &literal)
{
    int n = p.degree();
    add(out, form_statement::declare, "u", literal(p.coefficients[n].value));
    const char *newer = "u", *older = "v";
    for (int k = n - 1; k >= 1; k--) {
        String value =
            plus(p.coefficients[k], literal(zil::real(2)) + " * " + t + " * " + newer, literal);
        if (k < n - 1) value = value + " - " + older;
        add(out, k == n - 1 ? form_statement::declare : form_statement::assign, older, value);
        std::swap(newer, older);
    }
    String result = plus(p.coefficients[0], String(t) + " * " + newer, literal);
    if (n >= 2) result = result + " - " + older;
    add(out, form_statement::give, "", result);
}

// The Chebyshev form's variable t = (x - m) * s, without the parts that do nothing: x itself
// on [-1, 1], where no local is needed.
const char *chebyshev_variable(statements &out, printed_polynomial const &p,
                               literal_writer const &literal)
{
    bool const centred = p.centre.value.is_zero(), unscaled = p.scale.value == zil::real(1);
    if (centred && unscaled) return "x";
    String value = centred ? String("x") : String("x - ") + literal(p.centre.value);
    if (!unscaled) value = (centred ? value : "(" + value + ")") + " * " + literal(p.scale.value);
    add(out, form_statement::declare, "t", value);
    return "t";
}

} // namespace

bool form_uses_x(printed_polynomial const &p)
{
    if (p.form == print_form::terms) return p.powers.m_count > 0 && p.powers.last() > 0;
    return p.degree() >= 1 || p.roots.m_count > 0;
}

namespace {

statements quotient_statements(printed_polynomial const &p, literal_writer const &literal);

} // namespace

zil::array<form_statement> form_statements(printed_polynomial const &p,
                                           literal_writer const &literal)
{
    statements out = quotient_statements(p, literal);
    if (p.roots.m_count == 0) return out;
    // The factors multiply the quotient's value: (x - r) * ... * (value).
    String value = out.last().value;
    if (std::strchr(value.c_str(), ' ')) value = String("(") + value + ")";
    String product;
    for (int64_t i = 0; i < p.roots.m_count; i++)
        for (int k = 0; k < p.root_orders[i]; k++)
            product = product +
                      (p.roots[i].value.is_negative() ? "(x + " + literal(-p.roots[i].value)
                                                      : "(x - " + literal(p.roots[i].value)) +
                      ") * ";
    out.last().value = product + value;
    return out;
}

namespace {

statements quotient_statements(printed_polynomial const &p, literal_writer const &literal)
{
    if (p.form == print_form::terms) return terms_statements(p, literal);
    statements out;
    if (p.degree() < 1) {
        add(out, form_statement::give, "", literal(p.coefficients[0].value));
        return out;
    }
    switch (p.form) {
    case print_form::horner:
        horner(out, p, "x", literal);
        break;
    case print_form::shifted:
        // A centre of 0 shifts nothing: Horner's rule in x.
        if (p.centre.value.is_zero()) {
            horner(out, p, "x", literal);
            break;
        }
        add(out, form_statement::declare, "y", String("x - ") + literal(p.centre.value));
        horner(out, p, "y", literal);
        break;
    case print_form::chebyshev:
        clenshaw(out, p, chebyshev_variable(out, p, literal), literal);
        break;
    case print_form::terms:
        break; // handled above, before the constant
    }
    return out;
}

} // namespace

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

// b_n in u; then each b_k overwrites the older of the two, which is b_(k+2).
void clenshaw(statements &out, printed_polynomial const &p, literal_writer const &literal)
{
    int n = p.degree();
    add(out, form_statement::declare, "u", literal(p.coefficients[n].value));
    const char *newer = "u", *older = "v";
    for (int k = n - 1; k >= 1; k--) {
        String value =
            literal(p.coefficients[k].value) + " + " + literal(zil::real(2)) + " * t * " + newer;
        if (k < n - 1) value = value + " - " + older;
        add(out, k == n - 1 ? form_statement::declare : form_statement::assign, older, value);
        std::swap(newer, older);
    }
    String result = literal(p.coefficients[0].value) + " + t * " + newer;
    if (n >= 2) result = result + " - " + older;
    add(out, form_statement::give, "", result);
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
        add(out, form_statement::declare, "y", String("x - ") + literal(p.centre.value));
        horner(out, p, "y", literal);
        break;
    case print_form::chebyshev:
        add(out, form_statement::declare, "t",
            String("(x - ") + literal(p.centre.value) + ") * " + literal(p.scale.value));
        clenshaw(out, p, literal);
        break;
    case print_form::terms:
        break; // handled above, before the constant
    }
    return out;
}

} // namespace

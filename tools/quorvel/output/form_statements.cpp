#include "output/form_statements.h"

#include "output/term_layout.h"

#include "zil/base/assert.h"

#include <algorithm>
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
            literal_writer const &literal, fused_writer const &fused)
{
    int n = p.degree();
    add(out, form_statement::declare, "u", literal(p.coefficients[n].value));
    for (int k = n - 1; k >= 0; k--) {
        zil::real const &c = p.coefficients[k].value;
        String step = String("u * ") + v;
        if (!c.is_zero()) step = p.fma ? fused("u", v, literal(c)) : step + " + " + literal(c);
        add(out, k > 0 ? form_statement::assign : form_statement::give, "u", step);
    }
}

// Horner's rule with double-double steps, as form_statements.h writes them. Each local is
// declared where first set. The low part of u is zero until the first double-double step.
void double_double_horner(statements &out, printed_polynomial const &p,
                          literal_writer const &literal, fused_writer const &fused)
{
    int const n = p.degree(), h = p.highest_double_double();
    zil::array<String> declared;
    auto set = [&](const char *name, String const &value) {
        bool known = false;
        for (String const &d : declared) known = known || std::strcmp(d.c_str(), name) == 0;
        if (!known) declared.push(String(name));
        add(out, known ? form_statement::assign : form_statement::declare, name, value);
    };
    auto parts = [&](int k, String *hi, String *lo) {
        zil::real h_value = p.coefficients[k].value, l_value;
        if (p.formats.of(k) == coefficient_format::double_double)
            split_double_double(p.coefficients[k].value, &h_value, &l_value);
        *hi = literal(h_value);
        *lo = l_value.is_zero() ? String() : literal(l_value);
    };
    String hi, lo;
    parts(n, &hi, &lo);
    set("uh", hi);
    bool low = lo.count() > 0;
    if (low) set("ul", lo);
    for (int k = n - 1; k >= 0; k--) {
        zil::real const &c = p.coefficients[k].value;
        if (k > h) {
            String step = "uh * x";
            if (!c.is_zero())
                step = p.fma ? fused("uh", "x", literal(c)) : step + " + " + literal(c);
            set("uh", step);
            continue;
        }
        parts(k, &hi, &lo);
        set("p", "uh * x");
        set("pe", fused("uh", "x", "-p"));
        if (low) set("pe", fused("ul", "x", "pe"));
        set("s", "p + " + hi);
        set("bb", "s - p");
        set("e", "(p - (s - bb)) + (" + hi + " - bb)");
        set("e", lo.count() > 0 ? "e + (pe + " + lo + ")" : String("e + pe"));
        set("uh", "s + e");
        set("ul", "e - (uh - s)");
        low = true;
    }
    if (p.pair_result)
        add(out, form_statement::give_pair, "uh", low ? String("ul") : literal(zil::real()));
    else
        add(out, form_statement::give, "", low ? "uh + ul" : "uh");
}

// "a + rest", or the rest alone where a is zero and adding it does nothing.
String plus(printed_number const &a, String const &rest, literal_writer const &literal)
{
    return a.value.is_zero() ? rest : literal(a.value) + " + " + rest;
}

// b_n in u; then each b_k overwrites the older of the two, which is b_(k+2). t is the variable.
void clenshaw(statements &out, printed_polynomial const &p, const char *t,
              literal_writer const &literal, fused_writer const &fused)
{
    int n = p.degree();
    add(out, form_statement::declare, "u", literal(p.coefficients[n].value));
    const char *newer = "u", *older = "v";
    for (int k = n - 1; k >= 1; k--) {
        printed_number const &a = p.coefficients[k];
        String const twice_t = literal(zil::real(2)) + " * " + t;
        String value = p.fma && !a.value.is_zero() ? fused(newer, twice_t, literal(a.value))
                                                   : plus(a, twice_t + " * " + newer, literal);
        if (k < n - 1) value = value + " - " + older;
        add(out, k == n - 1 ? form_statement::declare : form_statement::assign, older, value);
        std::swap(newer, older);
    }
    String result = p.fma && !p.coefficients[0].value.is_zero()
                        ? fused(newer, t, literal(p.coefficients[0].value))
                        : plus(p.coefficients[0], String(t) + " * " + newer, literal);
    if (n >= 2) result = result + " - " + older;
    add(out, form_statement::give, "", result);
}

// lo + hi * v, or the fused multiply-add of the two; a zero lo adds nothing.
String pair_sum(printed_polynomial const &p, String const &lo, bool lo_zero, String const &hi,
                String const &v, fused_writer const &fused)
{
    if (lo_zero) return v + " * " + hi;
    return p.fma ? fused(v, hi, lo) : lo + " + " + hi + " * " + v;
}

// Entry i of every level lives in a_i, i the lowest power whose pair it holds, so an odd last
// entry moves up a level without a statement. A zero coefficient of an odd power leaves its
// pair the even one alone.
// The entries are named from `prefix`; the powers x2, x4 ... are declared only above
// *declared, the highest stride already declared, which is raised to this side's.
void estrin(statements &out, printed_polynomial const &p, literal_writer const &literal,
            fused_writer const &fused, const char *prefix = "a", int *declared = nullptr)
{
    int const n = p.degree();
    auto name = [prefix](int i) { return String::format("%s%d", prefix, i); };
    auto c = [&](int k) { return p.coefficients[k].value; };
    if (n == 1) {
        add(out, form_statement::give, "",
            pair_sum(p, literal(c(0)), c(0).is_zero(), literal(c(1)), "x", fused));
        return;
    }
    for (int i = 0; i <= n; i += 2) {
        String value = literal(c(i));
        if (i + 1 <= n && !c(i + 1).is_zero())
            value = pair_sum(p, value, c(i).is_zero(), literal(c(i + 1)), "x", fused);
        add(out, form_statement::declare, name(i).c_str(), value);
    }
    String power = "x";
    for (int stride = 2; stride <= n; stride *= 2) {
        String const square = String::format("x%d", stride);
        if (!declared || stride > *declared)
            add(out, form_statement::declare, square.c_str(), power + " * " + power);
        if (declared) *declared = std::max(*declared, stride);
        power = square;
        for (int i = 0; i + stride <= n; i += 2 * stride) {
            String const value = pair_sum(p, name(i), false, name(i + stride), power, fused);
            if (2 * stride > n)
                add(out, form_statement::give, "", value);
            else
                add(out, form_statement::assign, name(i).c_str(), value);
        }
    }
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

zil::array<form_statement> estrin_side(printed_polynomial const &p, const char *prefix,
                                       int *declared, literal_writer const &literal)
{
    statements out;
    if (p.degree() < 1)
        add(out, form_statement::give, "", literal(p.coefficients[0].value));
    else
        estrin(out, p, literal, fused_writer(), prefix, declared);
    return out;
}

bool form_uses_x(printed_polynomial const &p)
{
    if (p.form == print_form::terms) return p.powers.m_count > 0 && p.powers.last() > 0;
    // A root's factor contains x even when the quotient is constant.
    return p.degree() >= 1 || p.roots.m_count > 0;
}

namespace {

statements quotient_statements(printed_polynomial const &p, literal_writer const &literal,
                               fused_writer const &fused);

} // namespace

zil::array<form_statement> form_statements(printed_polynomial const &p,
                                           literal_writer const &literal, fused_writer const &fused)
{
    zil_assert((!p.fma && p.highest_double_double() < 0) || fused);
    statements out = quotient_statements(p, literal, fused);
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

statements quotient_statements(printed_polynomial const &p, literal_writer const &literal,
                               fused_writer const &fused)
{
    if (p.form == print_form::terms) return terms_statements(p, literal, fused);
    statements out;
    if (p.degree() < 1 && p.highest_double_double() < 0) {
        add(out, form_statement::give, "", literal(p.coefficients[0].value));
        return out;
    }
    switch (p.form) {
    case print_form::horner:
        if (p.highest_double_double() >= 0)
            double_double_horner(out, p, literal, fused);
        else
            horner(out, p, "x", literal, fused);
        break;
    case print_form::estrin:
        estrin(out, p, literal, fused);
        break;
    case print_form::shifted:
        // A centre of 0 shifts nothing: Horner's rule in x.
        if (p.centre.value.is_zero()) {
            horner(out, p, "x", literal, fused);
            break;
        }
        add(out, form_statement::declare, "y", String("x - ") + literal(p.centre.value));
        horner(out, p, "y", literal, fused);
        break;
    case print_form::chebyshev:
        clenshaw(out, p, chebyshev_variable(out, p, literal), literal, fused);
        break;
    case print_form::terms:
        break; // handled above, before the constant
    }
    return out;
}

} // namespace

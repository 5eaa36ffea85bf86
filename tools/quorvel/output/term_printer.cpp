// A polynomial in chosen terms: its printed form, the statements of its Horner scheme in x or
// z = x * x, and the header line that names the terms.
#include "output/term_layout.h"

#include <string>

using zil::polynomial;
using zil::real;

namespace {

// v * v * ... * v, n >= 1 factors.
std::string product(const char *v, int n)
{
    // Starting from v rather than an empty product means n = 0 would still give one v, so callers
    // have to handle a zero power themselves.
    std::string out = v;
    for (int i = 1; i < n; i++) out = out + " * " + v;
    return out;
}

// x^p as the body writes it, empty for p = 0.
std::string power_of_x(int p, bool in_z)
{
    // The empty text tells terms_statements that there is no factor to write in front.
    if (p == 0) return "";
    if (!in_z) return product("x", p);
    if (p % 2 == 0) return product("z", p / 2);
    // Integer division leaves one x over for an odd power: p = 7 gives x * z * z * z. p = 1 is
    // split off because product cannot write zero factors.
    return p == 1 ? "x" : "x * " + product("z", p / 2);
}

std::string term_name(int p)
{
    if (p == 0) return "1";
    if (p == 1) return "x";
    return "x^" + std::to_string(p);
}

std::string names(zil::array<int> const &powers)
{
    // Commas between the names and "and" before the last: powers 1, 3, 5 read "x, x^3 and x^5".
    std::string out;
    for (int64_t i = 0; i < powers.m_count; i++) {
        if (i > 0) out += i + 1 == powers.m_count ? " and " : ", ";
        out += term_name(powers[i]);
    }
    return out;
}

} // namespace

zil::array<form_statement> terms_statements(printed_polynomial const &form,
                                            literal_writer const &written,
                                            fused_writer const &fused_text)
{
    zil::array<form_statement> out;
    auto literal = [&](real const &c) { return std::string(written(c).c_str()); };
    auto add = [&](form_statement::kind_t kind, const char *name, std::string const &value) {
        out.push({kind, zil::String(name), zil::String(value.c_str())});
    };
    auto give = [&](std::string const &value) { add(form_statement::give, "", value); };
    auto p = [&](int k) { return form.coefficients[k].value; };
    zil::array<int> const &powers = form.powers;
    int64_t const m = powers.m_count - 1;
    if (m < 0) {
        give(literal(real()));
        return out;
    }
    bool const in_z = form.in_z;
    int const step = in_z ? 2 : 1;
    const char *v = in_z ? "z" : "x";
    std::string const prefix = power_of_x(powers[0], in_z);
    real const &one = zil::real_one();
    if (in_z && (m > 0 || powers[0] > 1)) add(form_statement::declare, "z", "x * x");
    if (m == 0) {
        real const a = p(powers[0]);
        if (prefix.empty())
            give(literal(a));
        else if (a == one)
            give(prefix);
        else
            give(literal(a) + " * " + prefix);
        return out;
    }
    // u holds a_m + ... so far; a top coefficient 1 is never stored, only its power of v.
    bool u_is_one = p(powers[m]) == one;
    bool declared = false;
    auto assign = [&](std::string const &value) {
        add(declared ? form_statement::assign : form_statement::declare, "u", value);
        declared = true;
        u_is_one = false;
    };
    if (!u_is_one) assign(literal(p(powers[m])));
    auto times_u = [&](int64_t i) {
        std::string power = product(v, (powers[i + 1] - powers[i]) / step);
        return u_is_one ? power : "u * " + power;
    };
    if (form.fma) {
        // u * v ... * v + c with the last product fused with the sum; a top coefficient 1 makes
        // the first step v ... * v + c, a plain sum where the gap is one power.
        auto step_of = [&](int64_t i) {
            int const gap = (powers[i + 1] - powers[i]) / step;
            std::string const c = literal(p(powers[i]));
            if (u_is_one && gap == 1) return std::string(v) + " + " + c;
            std::string a = u_is_one ? product(v, gap - 1) : "u";
            for (int j = 1; j < gap && !u_is_one; j++) a += std::string(" * ") + v;
            return std::string(fused_text(a.c_str(), v, c.c_str()).c_str());
        };
        for (int64_t i = m - 1; i > 0; i--) assign(step_of(i));
        if (prefix.empty()) {
            give(step_of(0));
        } else {
            assign(step_of(0));
            give(prefix + " * u");
        }
        return out;
    }
    for (int64_t i = m - 1; i > 0; i--) assign(times_u(i) + " + " + literal(p(powers[i])));
    real const a0 = p(powers[0]);
    std::string const rest = times_u(0);
    if (a0 == one) {
        // rest is "u * v^k" or "v^k"; written as v^k * u after the prefix.
        std::string const tail =
            u_is_one ? rest : product(v, (powers[1] - powers[0]) / step) + " * u";
        give(prefix.empty() ? literal(one) + " + " + tail : prefix + " + " + prefix + " * " + tail);
    } else if (prefix.empty()) {
        give(rest + " + " + literal(a0));
    } else {
        assign(rest + " + " + literal(a0));
        give(prefix + " * u");
    }
    return out;
}

// Dropping terms leaves the parity of the others unchanged, so in_z carries over. The fixed powers
// pass the same test, so they stay among the printed ones.
term_layout printed_terms(term_layout const &layout, polynomial<real> const &p)
{
    term_layout out;
    out.in_z = layout.in_z;
    for (int k : layout.powers)
        if (!p[k].is_zero()) out.powers.push(k);
    for (int k : layout.fixed)
        if (!p[k].is_zero()) out.fixed.push(k);
    return out;
}

zil::String terms_header_line(term_layout const &layout)
{
    zil::array<int> const &powers = layout.powers;
    std::string list;
    for (int64_t i = 0; i < powers.m_count; i++) list += (i ? ", " : "") + term_name(powers[i]);
    // A long run of every or every second power, with nothing fixed inside it, is named by its
    // first two terms and its last.
    bool run = powers.m_count > 6 && layout.fixed.m_count == 0;
    // The first gap is the pattern and later ones must equal it. Powers 1, 3, ..., 13 make seven
    // terms, enough to shorten to "x, x^3, ..., x^13".
    for (int64_t i = 2; run && i < powers.m_count; i++)
        run = powers[i] - powers[i - 1] == powers[1] - powers[0] && powers[1] - powers[0] <= 2;
    if (run)
        list = term_name(powers[0]) + ", " + term_name(powers[1]) + ", ..., " +
               term_name(powers.last());
    // The powers ascend, so the last is the degree; an empty layout reads as degree 0 with
    // "(none)".
    int degree = layout.powers.m_count ? layout.powers[layout.powers.m_count - 1] : 0;
    std::string line = "with a polynomial of degree " + std::to_string(degree) + " in the terms " +
                       (layout.powers.m_count ? list : "(none)");
    if (layout.fixed.m_count) line += ", with " + names(layout.fixed) + " fixed";
    return zil::String((line + ".").c_str());
}

printed_polynomial make_bounded_in_terms(polynomial<real> const &p, term_layout const &layout,
                                         output_type const &type, real const &xmin,
                                         real const &xmax, polynomial<real> const *rounded)
{
    // Built as a Horner form first, then relabelled. Powers are chosen from the resulting
    // coefficients, not from p, so one that became zero there gets no term. The degree check must
    // come before the index.
    printed_polynomial r = make_bounded(p, print_form::horner, type, xmin, xmax, rounded);
    r.form = print_form::terms;
    r.in_z = layout.in_z;
    for (int k : layout.powers)
        if (k <= r.degree() && !r.coefficients[k].value.is_zero()) r.powers.push(k);
    return r;
}

printed_polynomial make_printed_in_terms(polynomial<real> const &p, term_layout const &layout,
                                         output_type const &type, real const &xmin,
                                         real const &xmax, polynomial<real> const *rounded)
{
    printed_polynomial r = make_bounded_in_terms(p, layout, type, xmin, xmax, rounded);
    for (int64_t k = 0; k < literal_count(r); k++) write_literal(&r, k);
    return r;
}

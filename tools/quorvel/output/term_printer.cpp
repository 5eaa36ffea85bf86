// The C function of a polynomial in chosen terms. With powers P_0 < ... < P_m and v = x or
// z = x * x, the polynomial is x^P_0 (a_0 + v^k_1 (a_1 + v^(k_2 - k_1) (a_2 + ...))), which
// Horner's rule evaluates from a_m down; the final step leaves x^P_0 and a_0 = 1 unmultiplied.
#include "result_printer.h"
#include "term_layout.h"

#include <cstdio>
#include <string>

using zil::polynomial;
using zil::real;

namespace {

std::string literal(real const &c, output_type const &type)
{
    char text[128];
    c.write_text(text, type.digits);
    std::string out = text;
    for (const char *s = type.line_end; *s && *s != ';'; s++) out += *s;
    return out;
}

// v * v * ... * v, n >= 1 factors.
std::string product(const char *v, int n)
{
    std::string out = v;
    for (int i = 1; i < n; i++) out = out + " * " + v;
    return out;
}

// x^p as the body writes it, empty for p = 0.
std::string power_of_x(int p, bool in_z)
{
    if (p == 0) return "";
    if (!in_z) return product("x", p);
    if (p % 2 == 0) return product("z", p / 2);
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
    std::string out;
    for (int64_t i = 0; i < powers.m_count; i++) {
        if (i > 0) out += i + 1 == powers.m_count ? " and " : ", ";
        out += term_name(powers[i]);
    }
    return out;
}

void print_header_terms(term_layout const &layout)
{
    std::string list;
    for (int64_t i = 0; i < layout.powers.m_count; i++)
        list += (i ? ", " : "") + term_name(layout.powers[i]);
    int degree = layout.powers.m_count ? layout.powers[layout.powers.m_count - 1] : 0;
    printf(" * with a polynomial of degree %d in the terms %s", degree,
           layout.powers.m_count ? list.c_str() : "(none)");
    if (layout.fixed.m_count) printf(", with %s fixed", names(layout.fixed).c_str());
    printf(". */\n");
}

void print_line(std::string const &text)
{
    printf("    %s;\n", text.c_str());
}

void print_body(polynomial<real> const &p, term_layout const &layout, output_type const &type)
{
    zil::array<int> const &powers = layout.powers;
    int64_t const m = powers.m_count - 1;
    if (m < 0) {
        print_line("return " + literal(real(), type));
        return;
    }
    bool const in_z = layout.in_z;
    int const step = in_z ? 2 : 1;
    const char *v = in_z ? "z" : "x";
    std::string const type_name = type.name;
    std::string const prefix = power_of_x(powers[0], in_z);
    real const &one = zil::real_one();
    if (in_z && (m > 0 || powers[0] > 1)) print_line(type_name + " z = x * x");
    if (m == 0) {
        real const a = p[powers[0]];
        if (prefix.empty())
            print_line("return " + literal(a, type));
        else if (a == one)
            print_line("return " + prefix);
        else
            print_line("return " + literal(a, type) + " * " + prefix);
        return;
    }
    // u holds a_m + ... so far; a top coefficient 1 is never stored, only its power of v.
    bool u_is_one = p[powers[m]] == one;
    bool declared = false;
    if (!u_is_one) {
        print_line(type_name + " u = " + literal(p[powers[m]], type));
        declared = true;
    }
    auto times_u = [&](int64_t i) {
        std::string power = product(v, (powers[i + 1] - powers[i]) / step);
        return u_is_one ? power : "u * " + power;
    };
    auto assign = [&](std::string const &value) {
        print_line((declared ? "u = " : type_name + " u = ") + value);
        declared = true;
        u_is_one = false;
    };
    for (int64_t i = m - 1; i > 0; i--) assign(times_u(i) + " + " + literal(p[powers[i]], type));
    real const a0 = p[powers[0]];
    std::string const rest = times_u(0);
    if (a0 == one) {
        // rest is "u * v^k" or "v^k"; written as v^k * u after the prefix.
        std::string const tail =
            u_is_one ? rest : product(v, (powers[1] - powers[0]) / step) + " * u";
        print_line(prefix.empty() ? "return " + literal(one, type) + " + " + tail
                                  : "return " + prefix + " + " + prefix + " * " + tail);
    } else if (prefix.empty()) {
        print_line("return " + rest + " + " + literal(a0, type));
    } else {
        assign(rest + " + " + literal(a0, type));
        print_line("return " + prefix + " * u");
    }
}

} // namespace

void print_c_code_in_terms(polynomial<real> const &p, term_layout const &layout,
                           output_type const &type, const char *func, const char *weight,
                           const char *xmin, const char *xmax)
{
    print_problem_lines(func, weight, xmin, xmax);
    print_header_terms(layout);
    printf("%s f(%s x)\n{\n", type.name, type.name);
    print_body(p, layout, type);
    printf("}\n");
}

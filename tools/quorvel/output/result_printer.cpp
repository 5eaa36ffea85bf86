// The result printer. Coefficients go through real's own decimal writer, which shares standard
// output's buffer with the printf calls around it.
#include "result_printer.h"

#include "form_statements.h"

#include <cstdio>

using zil::polynomial;
using zil::real;

namespace {

// A C comment ends at the first */ and warns at a nested /*; a text quoted inside one, such
// as the command line, keeps both pairs apart.
zil::String comment_safe(zil::String const &text)
{
    zil::String safe;
    for (int i = 0; i < text.count(); i++) {
        safe += text[i];
        char next = text[i + 1];
        if ((text[i] == '*' && next == '/') || (text[i] == '/' && next == '*')) safe += ' ';
    }
    return safe;
}

void print_header(int n, const char *func, const char *weight, const char *xmin, const char *xmax)
{
    printf("/* Approximation of f(x) = %s\n", func);
    if (weight) printf(" * with weight function g(x) = %s\n", weight);
    printf(" * on interval [ %s, %s ]\n", xmin, xmax);
    // The zero polynomial is printed as the constant 0 below, so it is announced as degree 0
    // rather than as the -1 its empty coefficient list would suggest.
    printf(" * with a polynomial of degree %d. */\n", n > 0 ? n - 1 : 0);
}

// The form's statements in C. A constant, and the zero polynomial, become a single return of
// that constant, printed by the literal writer too so that it carries the type's suffix.
void print_body(printed_polynomial const &p)
{
    const char *suffix = literal_suffix(p.type);
    auto literal = [suffix](printed_number const &c) { return c.literal + suffix; };
    for (form_statement const &s : form_statements(p, literal)) {
        switch (s.kind) {
        case form_statement::declare:
            printf("    %s %s = %s;\n", p.type.name, s.name.c_str(), s.value.c_str());
            break;
        case form_statement::assign:
            printf("    %s = %s;\n", s.name.c_str(), s.value.c_str());
            break;
        case form_statement::give:
            printf("    return %s;\n", s.value.c_str());
            break;
        }
    }
}

void print_comment(zil::array<zil::String> const &lines)
{
    for (int64_t i = 0; i < lines.m_count; i++)
        printf("%s%s%s", i == 0 ? "/* " : " * ", comment_safe(lines[i]).c_str(),
               i + 1 == lines.m_count ? " */\n" : "\n");
}

} // namespace

void print_c_function(printed_polynomial const &p, const char *func, const char *weight,
                      const char *xmin, const char *xmax, zil::array<zil::String> const &report)
{
    print_header(p.degree() + 1, func, weight, xmin, xmax);
    print_comment(report);
    printf("%s f(%s x)\n{\n", p.type.name, p.type.name);
    print_body(p);
    printf("}\n");
}

void print_c_code(polynomial<real> const &p, output_type const &type, const char *func,
                  const char *weight, const char *xmin, const char *xmax)
{
    print_c_function(make_printed(p, print_form::horner, type, real(-1), real(1)), func, weight,
                     xmin, xmax, {});
}

void print_progress(polynomial<real> const &p, int digits)
{
    // The zero polynomial has no coefficient to print; its line still shows a value.
    if (p.degree() < 0) zil::real_zero().print(digits);
    for (int i = 0; i <= p.degree(); i++) {
        real c = p[i];
        if (i > 0 && c >= zil::real_zero()) printf("+");
        c.print(digits);
        if (i == 1)
            printf("*x");
        else if (i >= 2)
            printf("*x**%d", i);
    }
    printf("\n");
    fflush(stdout);
}

// The result printer. Coefficients go through real's own decimal writer, which shares standard
// output's buffer with the printf calls around it.
#include "result_printer.h"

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

void print_coefficient_line(const char *start, printed_number const &c, output_type const &type)
{
    printf("    %s%s%s", start, c.literal.c_str(), type.line_end);
}

// Horner's rule needs at least two coefficients. A constant, and the zero polynomial with no
// coefficient at all, become a single return of that constant so that the function is still
// valid C; the zero is printed by real's writer too, so that it carries the type's suffix.
void print_horner(printed_polynomial const &p)
{
    output_type const &type = p.type;
    int n = p.degree() + 1;
    if (n < 2) {
        print_coefficient_line("return ", p.coefficients[0], type);
        return;
    }
    char declaration[64];
    snprintf(declaration, sizeof declaration, "%s u = ", type.name);
    print_coefficient_line(declaration, p.coefficients[n - 1], type);
    for (int i = n - 2; i > 0; i--) print_coefficient_line("u = u * x + ", p.coefficients[i], type);
    print_coefficient_line("return u * x + ", p.coefficients[0], type);
}

// Clenshaw's recurrence over a table of the coefficients; the loop is left out where it
// would not run.
void print_clenshaw(printed_polynomial const &p)
{
    output_type const &type = p.type;
    const char *suffix = literal_suffix(type);
    int n = p.degree();
    if (n < 1) {
        print_coefficient_line("return ", p.coefficients[0], type);
        return;
    }
    printf("    static const %s a[%d] = {\n", type.name, n + 1);
    for (printed_number const &c : p.coefficients)
        printf("        %s%s,\n", c.literal.c_str(), suffix);
    printf("    };\n");
    printf("    %s t = (x - %s%s) * %s%s;\n", type.name, p.centre.literal.c_str(), suffix,
           p.scale.literal.c_str(), suffix);
    printf("    %s b2 = 0.0%s, b1 = a[%d];\n", type.name, suffix, n);
    if (n > 1) {
        printf("    for (int k = %d; k > 0; k--) {\n", n - 1);
        printf("        %s b0 = a[k] + 2.0%s * t * b1 - b2;\n", type.name, suffix);
        printf("        b2 = b1;\n        b1 = b0;\n    }\n");
    }
    printf("    return a[0] + t * b1 - b2;\n");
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
    if (p.form == print_form::shifted) print_coefficient_line("x = x - ", p.centre, p.type);
    if (p.form == print_form::chebyshev)
        print_clenshaw(p);
    else
        print_horner(p);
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

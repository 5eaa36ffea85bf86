// The result printer. Coefficients go through real's own decimal writer, which shares standard
// output's buffer with the printf calls around it.
#include "result_printer.h"

#include <cstdio>

using zil::polynomial;
using zil::real;

void print_problem_lines(const char *func, const char *weight, const char *xmin, const char *xmax)
{
    printf("/* Approximation of f(x) = %s\n", func);
    if (weight) printf(" * with weight function g(x) = %s\n", weight);
    printf(" * on interval [ %s, %s ]\n", xmin, xmax);
}

namespace {

void print_header(int n, const char *func, const char *weight, const char *xmin, const char *xmax)
{
    print_problem_lines(func, weight, xmin, xmax);
    // The zero polynomial is printed as the constant 0 below, so it is announced as degree 0
    // rather than as the -1 its empty coefficient list would suggest.
    printf(" * with a polynomial of degree %d. */\n", n > 0 ? n - 1 : 0);
}

void print_coefficient_line(const char *start, real const &c, output_type const &type)
{
    printf("    %s", start);
    c.print(type.digits);
    printf("%s", type.line_end);
}

// Horner's rule needs at least two coefficients. A constant, and the zero polynomial with no
// coefficient at all, become a single return of that constant so that the function is still
// valid C; the zero is printed by real's writer too, so that it carries the type's suffix.
void print_body(polynomial<real> const &p, output_type const &type)
{
    int n = p.degree() + 1;
    if (n < 2) {
        print_coefficient_line("return ", p[0], type);
        return;
    }
    char declaration[64];
    snprintf(declaration, sizeof declaration, "%s u = ", type.name);
    print_coefficient_line(declaration, p[n - 1], type);
    for (int i = n - 2; i > 0; i--) print_coefficient_line("u = u * x + ", p[i], type);
    print_coefficient_line("return u * x + ", p[0], type);
}

} // namespace

void print_c_code(polynomial<real> const &p, output_type const &type, const char *func,
                  const char *weight, const char *xmin, const char *xmax)
{
    print_header(p.degree() + 1, func, weight, xmin, xmax);
    printf("%s f(%s x)\n{\n", type.name, type.name);
    print_body(p, type);
    printf("}\n");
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

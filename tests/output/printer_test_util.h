// Helpers for the printer tests: a printed_function from a polynomial, and the text a
// printer writes, caught in memory.
#pragma once

#include "output/printed_function.h"
#include "output/printed_language.h"
#include "output/result_printer.h"
#include "formats/type_rounding.h"

#include <cstdio>
#include <cstdlib>
#include <string>

// Every coefficient rounded to the type on its own, with the classic header.
inline printed_function printed_from(zil::polynomial<zil::real> const &p, output_type const &type,
                                     const char *func = "exp(x)", const char *weight = nullptr,
                                     const char *xmin = "-1", const char *xmax = "1")
{
    printed_function f;
    f.type = type;
    for (int i = 0; i <= p.degree(); i++)
        f.coefficients.m_coefficients.push(round_to_type(p[i], type));
    while (f.coefficients.m_coefficients.m_count > 0 &&
           f.coefficients.m_coefficients.last().is_zero())
        f.coefficients.m_coefficients.pop();
    f.header = result_header(func, weight, xmin, xmax, f.degree());
    return f;
}

// What `write` puts on its stream.
template <class Writer> std::string written(Writer write)
{
    char *buffer = nullptr;
    size_t size = 0;
    FILE *stream = open_memstream(&buffer, &size);
    write(stream);
    fclose(stream);
    std::string text(buffer, size);
    free(buffer);
    return text;
}

inline std::string printed_text(printed_function const &f, target_language target = {})
{
    return written([&](FILE *out) { print_function(out, f, target); });
}

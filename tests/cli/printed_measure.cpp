/*
 * Scans printed C code line by line for the constants of its Horner steps, as text, so that
 * max_weighted_error can read them at a chosen precision and measure the polynomial against f and
 * g.
 */
#include "printed_measure.h"

#include <cmath>
#include <cstdlib>
#include <sstream>

namespace measure {

std::vector<std::string> horner_literals(std::string const &c_code)
{
    std::vector<std::string> found;
    size_t start = 0;
    for (size_t end; (end = c_code.find('\n', start)) != std::string::npos; start = end + 1) {
        std::string const line = c_code.substr(start, end - start);
        if (line.empty() || line.back() != ';') continue;
        std::string literal;
        size_t at;
        // The longer patterns go first: "u = u * x + 2.5;" also contains "u = ", which would yield
        // "u * x + 2.5" instead of "2.5". The 9 is the pattern's 8 characters plus the semicolon.
        if ((at = line.rfind("u * x + ")) != std::string::npos)
            literal = line.substr(at + 8, line.size() - at - 9);
        else if (line.size() >= 6 && line.compare(line.size() - 6, 6, "u * x;") == 0)
            literal = "0";
        else if ((at = line.rfind("u = ")) != std::string::npos)
            literal = line.substr(at + 4, line.size() - at - 5);
        else if ((at = line.rfind("return ")) != std::string::npos)
            literal = line.substr(at + 7, line.size() - at - 8);
        else
            continue;
        // Drops the C type suffix, so "1.5f" becomes "1.5".
        if (!literal.empty() && (literal.back() == 'f' || literal.back() == 'l'))
            literal.pop_back();
        found.push_back(literal);
    }
    return found;
}

double figure_after(std::string const &text, std::string const &label)
{
    size_t at = text.find(label);
    if (at == std::string::npos) return NAN;
    // A label with no number after it gives 0, not NaN.
    return std::strtod(text.c_str() + at + label.size(), nullptr);
}

double max_weighted_error(std::vector<std::string> const &coefficients, mpfr_prec_t precision,
                          function const &f, function const &g, double xmin, double xmax)
{
    mpfr_measure::problem const problem{f, g, xmin, xmax};
    return mpfr_measure::measure(problem, mpfr_measure::typed_literals(coefficients, precision))
        .maximum(4000)
        .value;
}

} // namespace measure

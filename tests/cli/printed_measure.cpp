#include "printed_measure.h"

#include <cmath>
#include <cstdlib>
#include <regex>
#include <sstream>

namespace measure {

std::vector<std::string> horner_literals(std::string const &c_code)
{
    std::vector<std::string> out;
    std::regex line(R"((?:u = |u \* x \+ |return )(-?[0-9][0-9.e+-]*)[fl]?;)");
    for (std::sregex_iterator i(c_code.begin(), c_code.end(), line), end; i != end; ++i)
        out.push_back((*i)[1]);
    return out;
}

double figure_after(std::string const &text, std::string const &label)
{
    size_t at = text.find(label);
    if (at == std::string::npos) return NAN;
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

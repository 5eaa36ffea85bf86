#include "printed_measure.h"

#include <cmath>
#include <cstdlib>
#include <memory>
#include <regex>
#include <sstream>

namespace measure {

namespace {

struct polynomial_error
{
    std::vector<std::unique_ptr<mp>> c; // highest power first
    function const &f, &g;

    double operator()(double x_value) const
    {
        mp x(x_value), p, fx;
        mpfr_set_zero(p, 1);
        for (auto const &ci : c) {
            mpfr_mul(p, p, x, MPFR_RNDN);
            mpfr_add(p, p, *ci, MPFR_RNDN);
        }
        f(fx, x);
        mpfr_sub(p, p, fx, MPFR_RNDN);
        if (g) {
            mp gx;
            g(gx, x);
            mpfr_div(p, p, gx, MPFR_RNDN);
        }
        return std::fabs(mpfr_get_d(p, MPFR_RNDN));
    }
};

// The largest value of e on [a, b] near a maximum inside, by golden-section search.
double refine(polynomial_error const &e, double a, double b)
{
    const double r = (std::sqrt(5.0) - 1) / 2;
    double c = b - r * (b - a), d = a + r * (b - a);
    double ec = e(c), ed = e(d);
    for (int i = 0; i < 60 && b - a > 0; i++) {
        if (ec > ed) {
            b = d, d = c, ed = ec;
            c = b - r * (b - a), ec = e(c);
        } else {
            a = c, c = d, ec = ed;
            d = a + r * (b - a), ed = e(d);
        }
    }
    return std::fmax(std::fmax(ec, ed), std::fmax(e(a), e(b)));
}

} // namespace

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
    polynomial_error e{{}, f, g};
    for (std::string const &text : coefficients) {
        // The literal rounded once to the type, as the compiler does, then held exactly.
        mpfr_t typed;
        mpfr_init2(typed, precision);
        mpfr_set_str(typed, text.c_str(), 10, MPFR_RNDN);
        e.c.push_back(std::make_unique<mp>());
        mpfr_set(*e.c.back(), typed, MPFR_RNDN);
        mpfr_clear(typed);
    }
    const int n = 4000;
    std::vector<double> x(n + 1), v(n + 1);
    double top = 0;
    for (int i = 0; i <= n; i++) {
        x[i] = xmin + (xmax - xmin) * i / n;
        v[i] = e(x[i]);
        top = std::fmax(top, v[i]);
    }
    double best = top;
    for (int i = 0; i <= n; i++) {
        if (v[i] < top / 2) continue;
        if ((i > 0 && v[i - 1] > v[i]) || (i < n && v[i + 1] > v[i])) continue;
        best = std::fmax(best, refine(e, x[i > 0 ? i - 1 : i], x[i < n ? i + 1 : i]));
    }
    return best;
}

} // namespace measure

// An independent measurement of a printed function with MPFR: the literals of the C output
// read as the compiler reads them (nearest value of the type), the weighted error on a dense
// grid, every large local maximum refined by golden-section search. Also the pieces of the
// report the tests compare with it.
#pragma once

#include <mpfr.h>

#include <functional>
#include <string>
#include <vector>

namespace measure {

// Working precision of the measurement: far beyond every output type.
constexpr mpfr_prec_t bits = 256;

struct mp
{
    mpfr_t v;
    mp() { mpfr_init2(v, bits); }
    explicit mp(double d) : mp() { mpfr_set_d(v, d, MPFR_RNDN); }
    mp(mp const &) = delete;
    mp &operator=(mp const &) = delete;
    ~mp() { mpfr_clear(v); }
    operator mpfr_ptr() { return v; }
    operator mpfr_srcptr() const { return v; }
};

// out = f(x) for a reference function in MPFR.
using function = std::function<void(mpfr_ptr out, mpfr_srcptr x)>;

// The coefficient literals of a Horner function in the order printed (highest power first).
std::vector<std::string> horner_literals(std::string const &c_code);

// The number that follows `label` in the text, such as a figure of the report; NaN if none.
double figure_after(std::string const &text, std::string const &label);

// max |p - f| / |g| over [xmin, xmax] for p with the given coefficients, highest power
// first, each read as a value of `precision` bits; g may be empty for absolute error.
double max_weighted_error(std::vector<std::string> const &coefficients, mpfr_prec_t precision,
                          function const &f, function const &g, double xmin, double xmax);

} // namespace measure

// The language-neutral description of a printed result: its header and its coefficients as
// the printed literals will stand for them.
#include "output/printed_function.h"

#include "formats/type_rounding.h"
#include "output/enclosure.h"

#include "zil/base/assert.h"

#include <algorithm>
#include <cfenv>

using zil::polynomial;
using zil::real;

zil::array<zil::String> result_header(const char *func, const char *weight, const char *xmin,
                                      const char *xmax, int degree)
{
    zil::array<zil::String> lines;
    lines.push(zil::String("Approximation of f(x) = ") + func);
    if (weight) lines.push(zil::String("with weight function g(x) = ") + weight);
    lines.push(zil::String("on interval [ ") + xmin + ", " + xmax + " ]");
    // The zero polynomial is printed as the constant 0, so it is announced as degree 0 rather
    // than as the -1 its empty coefficient list would suggest.
    lines.push(zil::String::format("with a polynomial of degree %d.", degree > 0 ? degree : 0));
    return lines;
}

namespace {

// Beyond this the monomial coefficients carry too little of the solve to tell noise from
// terms; no term is dropped on a larger ground.
real const &ceiling()
{
    static real const value = zil::ldexp(zil::real_one(), -256);
    return value;
}

// Slices of the samples for a runner's threads.
constexpr int slices = 16;

// max |p| over the range, sampled densely: a lower bound of the true maximum, which can only
// make fewer terms count as noise. p is evaluated in real only at the samples whose long
// double enclosure reaches the largest lower end; the others lie below that sample's value.
// The enclosures are taken in slices, on the runner's threads where there is one (the
// exception flags each slice reads are its own thread's).
real largest_value(polynomial<real> const &p, real const &xmin, real const &xmax,
                   parallel_runner const *run)
{
    int const samples = 8 * (p.degree() + 1) + 256;
    zil::array<enclosure> c;
    c.resize(p.degree() + 1);
    enclosure lo, hi;
    bool held = p.degree() >= 0 && enclose(xmin, &lo) && enclose(xmax, &hi);
    for (int k = 0; held && k <= p.degree(); k++) held = enclose(p[k], &c[k]);
    zil::array<long double> top;
    top.resize(samples + 1);
    long double floor = -1;
    if (held) {
        // Four samples at a time, each lane as one alone (the last group repeats the last).
        using lanes = enclosure_lanes<double>;
        zil::array<lanes> c4;
        for (enclosure const &v : c) c4.push(lanes(v));
        int const groups = (samples + lanes::count) / lanes::count;
        zil::array<long double> floors;
        floors.resize(slices, -1);
        zil::array<bool> slice_held;
        slice_held.resize(slices, false);
        auto slice = [&](int s) {
            std::feclearexcept(FE_ALL_EXCEPT);
            for (int g = s; g < groups; g += slices) {
                int const first = g * lanes::count;
                lanes x;
                for (int j = 0; j < lanes::count; j++) {
                    int i = std::min(first + j, samples);
                    x.lane[j] = i == samples ? hi : lo + (hi - lo) * enclosure(i) / samples;
                }
                lanes acc = c4[p.degree()];
                for (int k = p.degree() - 1; k >= 0; k--) acc = acc * x + c4[k];
                acc = fabs(acc);
                for (int j = 0; j < lanes::count && first + j <= samples; j++) {
                    top[first + j] = acc.lane[j].hi;
                    floors[s] = std::max<long double>(floors[s], acc.lane[j].lo);
                }
            }
            slice_held[s] = !std::fetestexcept(FE_OVERFLOW | FE_INVALID | FE_DIVBYZERO);
        };
        // Below degree 8 the whole sampling costs less than handing it to other threads.
        if (run && p.degree() >= 8)
            (*run)(slices, slice);
        else
            for (int s = 0; s < slices; s++) slice(s);
        for (int s = 0; s < slices; s++) {
            held = held && slice_held[s];
            floor = std::max(floor, floors[s]);
        }
    }
    real largest;
    for (int i = 0; i <= samples; i++) {
        if (held && top[i] < floor) continue;
        real const x = i == samples ? xmax : xmin + (xmax - xmin) * real(i) / real(samples);
        largest = zil::max(largest, zil::fabs(p.eval(x)));
    }
    return largest;
}

// |c_k| max|x|^k over the range.
real term_size(real const &c, int k, real const &reach)
{
    real size = zil::fabs(c);
    for (int i = 0; i < k; i++) size = size * reach;
    return size;
}

} // namespace

real working_precision(int degree, real const &xmin, real const &xmax)
{
    // The rounding noise of the solve grows like (1 + sqrt 2)^2n in the monomial coefficients
    // (measured: 2.3 bits a degree on [-1, 1]); the change of variable t = (x - centre) /
    // half_width multiplies a term's error by at most ((|centre| + reach) / half_width)^n.
    // 24 bits of margin on top.
    real const centre = (xmin + xmax) / 2;
    real const half_width = (xmax - xmin) / 2;
    real const reach = zil::max(zil::fabs(xmin), zil::fabs(xmax));
    real const growth = real(5.8284271247461901) * (zil::fabs(centre) + reach) / half_width;
    real precision = zil::ldexp(zil::real_one(), -488);
    for (int i = 0; i < degree && precision < ceiling(); i++) precision = precision * growth;
    return zil::min(precision, ceiling());
}

bool fits_normally(real const &c, output_type const &type)
{
    real const r = round_to_type(c, type);
    return !r.is_marker() && (r.is_zero() || zil::fabs(r) >= smallest_normal(type));
}

bool is_noise_term(polynomial<real> const &p, int k, real const &xmin, real const &xmax,
                   real const &largest)
{
    real const reach = zil::max(zil::fabs(xmin), zil::fabs(xmax));
    return term_size(p[k], k, reach) < working_precision(p.degree(), xmin, xmax) * largest;
}

real largest_over_range(polynomial<real> const &p, real const &xmin, real const &xmax)
{
    return largest_value(p, xmin, xmax, nullptr);
}

unfit_coefficient unfit_in_form(printed_polynomial const &form, real const &xmin, real const &xmax,
                                real const &largest)
{
    unfit_coefficient unfit;
    unfit.largest = largest;
    real const reach = form.form == print_form::chebyshev ? zil::real_one() : (xmax - xmin) / 2;
    real const visible = unit_roundoff(form.type) * largest;
    int const count = static_cast<int>(form.coefficients.m_count + form.unprinted.m_count);
    for (int k = 0; k < count; k++) {
        printed_number const &c =
            k <= form.degree() ? form.coefficients[k] : form.unprinted[k - form.degree() - 1];
        bool const below_normal = zil::fabs(c.value) < smallest_normal(form.type);
        if (c.value.is_marker() ||
            (below_normal && term_size(c.exact - c.value, k, reach) >= visible)) {
            unfit.power = k;
            unfit.value = c.exact;
            unfit.too_large = c.value.is_marker();
            return unfit;
        }
    }
    return unfit;
}

unfit_coefficient nearest_coefficients(polynomial<real> const &p, real const &xmin,
                                       real const &xmax, output_type const &type,
                                       polynomial<real> *rounded, parallel_runner const *run,
                                       format_list const *formats)
{
    unfit_coefficient unfit;
    real const largest = largest_value(p, xmin, xmax, run);
    unfit.largest = largest;
    real const reach = zil::max(zil::fabs(xmin), zil::fabs(xmax));
    real const noise = working_precision(p.degree(), xmin, xmax) * largest;
    real const visible = unit_roundoff(type) * largest;
    zil_assert(rounded->degree() < 0);
    for (int k = 0; k <= p.degree(); k++) {
        real const size = term_size(p[k], k, reach);
        bool const own = formats && !formats->empty();
        output_type const format_type = own ? type_of(formats->of(k)) : type;
        real value = size < noise ? real()
                     : own        ? round_to_format(p[k], formats->of(k))
                                  : round_to_type(p[k], type);
        bool const below_normal = zil::fabs(value) < smallest_normal(format_type) && size >= noise;
        // A subnormal or vanished coefficient is harmless while the error of its rounding,
        // carried through its term, stays below the type's own rounding of the result.
        bool const lost = below_normal && term_size(p[k] - value, k, reach) >= visible;
        if (unfit.power < 0 && (value.is_marker() || lost)) {
            unfit.power = k;
            unfit.value = p[k];
            unfit.too_large = value.is_marker();
        }
        rounded->m_coefficients.push(value);
    }
    while (rounded->m_coefficients.m_count > 0 && rounded->m_coefficients.last().is_zero())
        rounded->m_coefficients.pop();
    return unfit;
}

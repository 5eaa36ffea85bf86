// fplll works on integer matrices of GMP integers. The reals are scaled, rounded and moved
// into mpz_t through their fraction words, exactly; the coordinates come back the same way.
// fplll reduces the basis; the nearest plane step is done here, since fplll's exact
// enumeration spends about half a second on the ill-conditioned lattices of polynomial
// coefficients that the nearest plane and the walk after it settle in a millisecond.
#include "rounding/lattice_step.h"

#include "zil/math/real_math.h"

#include <fplll.h>

#include <cmath>

using zil::real;

namespace rounding {

namespace {

using integer = fplll::Z_NR<mpz_t>;

// The integer nearest to x * 2^shift, exactly: the 513-bit significand 1.fraction shifted.
void to_integer(real const &x, int shift, mpz_t out)
{
    real const v = zil::round(zil::ldexp(x, shift));
    mpz_set_ui(out, 0);
    if (v.is_zero()) return;
    mpz_import(out, real::words, 1, sizeof v.m_mantissa[0], 0, 0, v.m_mantissa);
    mpz_setbit(out, 32 * real::words);
    int64_t const e = int64_t(v.exponent_field()) - int64_t(real::bias) - 32 * real::words;
    if (e >= 0)
        mpz_mul_2exp(out, out, mp_bitcnt_t(e));
    else
        mpz_fdiv_q_2exp(out, out, mp_bitcnt_t(-e));
    if (v.is_negative()) mpz_neg(out, out);
}

// Built from 32-bit pieces, most significant first; exact while the value fits the fraction,
// which the coordinates of a rounding problem do by far.
real from_integer(mpz_t const in)
{
    size_t const bits = mpz_sizeinbase(in, 2);
    size_t const pieces = (bits + 31) / 32;
    mpz_t magnitude, piece;
    mpz_init(magnitude);
    mpz_init(piece);
    mpz_abs(magnitude, in);
    real r;
    for (size_t i = pieces; i-- > 0;) {
        mpz_fdiv_q_2exp(piece, magnitude, mp_bitcnt_t(32 * i));
        mpz_fdiv_r_2exp(piece, piece, 32);
        r = zil::ldexp(r, 32) + real(static_cast<unsigned long>(mpz_get_ui(piece)));
    }
    bool const negative = mpz_sgn(in) < 0;
    mpz_clear(magnitude);
    mpz_clear(piece);
    return negative ? -r : r;
}

long double to_long_double(integer const &z)
{
    long e = 0;
    double const m = mpz_get_d_2exp(&e, z.get_data());
    return std::ldexp(static_cast<long double>(m), int(e));
}

// Babai's nearest plane on the reduced basis: from the last Gram-Schmidt vector to the first,
// the multiple of each basis vector that brings the target nearest to the plane of the ones
// before it. The projections are in long double, which a reduced basis tolerates; the target
// is updated in exact integers, so nothing accumulates. A target far from the origin (large
// coordinates) loses the low bits of its projections; the pass is then repeated on what is
// left of the target, until a pass moves nothing.
std::vector<integer> nearest_plane(fplll::ZZ_mat<mpz_t> const &b, std::vector<integer> t)
{
    int const k = b.get_rows(), m = b.get_cols();
    std::vector<std::vector<long double>> star(k, std::vector<long double>(m));
    std::vector<long double> norm(k);
    for (int j = 0; j < k; j++) {
        for (int i = 0; i < m; i++) star[j][i] = to_long_double(b[j][i]);
        for (int l = 0; l < j; l++) {
            long double dot = 0;
            for (int i = 0; i < m; i++) dot += to_long_double(b[j][i]) * star[l][i];
            long double const mu = dot / norm[l];
            for (int i = 0; i < m; i++) star[j][i] -= mu * star[l][i];
        }
        norm[j] = 0;
        for (int i = 0; i < m; i++) norm[j] += star[j][i] * star[j][i];
    }
    std::vector<integer> c(k);
    for (auto &z : c) z = 0;
    integer step, product;
    for (int pass = 0; pass < 16; pass++) {
        bool moved = false;
        for (int j = k - 1; j >= 0; j--) {
            long double dot = 0;
            for (int i = 0; i < m; i++) dot += to_long_double(t[i]) * star[j][i];
            long double const q = std::nearbyint(dot / norm[j]);
            if (std::fabs(q) < 0x1p62L)
                step = static_cast<long>(q);
            else
                mpz_set_d(step.get_data(), static_cast<double>(q));
            if (step.sgn() == 0) continue;
            moved = true;
            c[j].add(c[j], step);
            for (int i = 0; i < m; i++) {
                product.mul(step, b[j][i]);
                t[i].sub(t[i], product);
            }
        }
        if (!moved) break;
    }
    return c;
}

int scale_shift(real const &resolution)
{
    int e = 0;
    zil::frexp(resolution, &e);
    return 1 - e;
}

} // namespace

bool nearby_lattice_vector(std::vector<std::vector<real>> const &basis,
                           std::vector<real> const &target, real const &resolution,
                           std::vector<real> &coordinates,
                           std::vector<std::vector<real>> *reduced_basis)
{
    int const k = int(basis.size());
    int const m = int(target.size());
    if (k == 0 || m < k || resolution.is_zero()) return false;
    int const shift = scale_shift(resolution);

    fplll::ZZ_mat<mpz_t> b(k, m);
    for (int j = 0; j < k; j++) {
        if (int(basis[j].size()) != m) return false;
        for (int i = 0; i < m; i++) to_integer(basis[j][i], shift, b[j][i].get_data());
    }
    std::vector<integer> t(m);
    for (int i = 0; i < m; i++) to_integer(target[i], shift, t[i].get_data());

    // u records the reduction, so that the coordinates found in the reduced basis can be
    // carried back to the vectors given; fplll needs it to start as the identity.
    fplll::ZZ_mat<mpz_t> u(k, k);
    u.gen_identity(k);
    if (fplll::lll_reduction(b, u) != fplll::RED_SUCCESS) return false;
    // A dependent basis reduces to zero rows, which the enumeration cannot use.
    for (int j = 0; j < k; j++) {
        bool zero = true;
        for (int i = 0; i < m && zero; i++) zero = b[j][i].sgn() == 0;
        if (zero) return false;
    }
    std::vector<integer> reduced = nearest_plane(b, t);
    coordinates = {};
    integer sum, product;
    for (int j = 0; j < k; j++) {
        sum = 0;
        for (int i = 0; i < k; i++) {
            product.mul(reduced[i], u[i][j]);
            sum.add(sum, product);
        }
        coordinates.push_back(from_integer(sum.get_data()));
    }
    if (reduced_basis) {
        reduced_basis->clear();
        for (int i = 0; i < k; i++) {
            std::vector<real> row;
            for (int j = 0; j < k; j++) row.push_back(from_integer(u[i][j].get_data()));
            reduced_basis->push_back(row);
        }
    }
    return true;
}

} // namespace rounding

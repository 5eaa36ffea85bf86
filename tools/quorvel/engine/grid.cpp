// The sample points of the engine's scans and the sizes of its grids.
#include "engine/grid.h"

#include "zil/math/real_math.h"

#include <algorithm>
#include <mutex>

using zil::real;

namespace {

zil::array<real> compute_chebyshev_grid(int n)
{
    zil::array<real> t;
    t.resize(n + 1);
    // cos(i theta) by rotation through theta, one cosine and one sine in all; the rounding of
    // the rotations grows like i 2^-512, far below anything a grid point needs.
    real theta = zil::real_pi() / real(n);
    real c1 = zil::cos(theta), s1 = zil::sin(theta);
    real c = zil::real_one(), s;
    for (int i = 0; i <= n / 2; i++) {
        t[n - i] = c;
        t[i] = -c;
        real next_c = c * c1 - s * s1;
        s = s * c1 + c * s1;
        c = next_c;
    }
    if (n % 2 == 0) t[n / 2] = real();
    return t;
}

} // namespace

zil::array<real> chebyshev_grid(int n)
{
    // A solve asks for the same few grids several times (first look, scans, final check), and
    // the cosine and sine at 512 bits cost more than a scan of a cheap f: the grids are kept.
    static std::mutex lock;
    static zil::array<int> sizes;
    static zil::array<zil::array<real>> grids;
    std::lock_guard<std::mutex> guard(lock);
    for (int64_t i = 0; i < sizes.m_count; i++)
        if (sizes[i] == n) return grids[i];
    if (sizes.m_count >= 16) {
        sizes.remove(0, 1);
        grids.remove(0, 1);
    }
    sizes.push(n);
    grids.push(compute_chebyshev_grid(n));
    return grids[grids.m_count - 1];
}

int top_power(minimax_problem const &problem)
{
    return problem.powers.m_count > 0 ? problem.powers[problem.powers.m_count - 1] : problem.degree;
}

int scan_grid_count(int n)
{
    // 32 samples per alternation, and no fewer than 128 in all.
    return n < 2 ? 128 : 32 * (n + 2);
}

int peak_limit(int samples, int n)
{
    return std::max(2 * n + 12, samples / 3);
}

zil::polynomial<real> polynomial_in_x(zil::polynomial<real> const &p, real const &xmin,
                                      real const &xmax)
{
    real center = (xmax + xmin) / 2;
    real half = (xmax - xmin) / 2;
    // t = k1 + k2 x, substituted by Horner's rule on polynomials.
    zil::polynomial<real> q;
    q.m_coefficients.push((-center) / half);
    q.m_coefficients.push(zil::real_one() / half);
    q.reduce_degree();
    int count = static_cast<int>(p.m_coefficients.m_count);
    zil::polynomial<real> r;
    if (count > 0) r.m_coefficients.push(p[count - 1]);
    r.reduce_degree();
    for (int i = count - 2; i >= 0; i--) {
        r = r * q;
        zil::polynomial<real> c;
        c.m_coefficients.push(p[i]);
        c.reduce_degree();
        r += c;
    }
    return r;
}

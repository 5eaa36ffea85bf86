// The state of the first look (first_look.cpp), shared by the files of its checks: the samples
// and what the checks found, the reduced problem it builds, and the checks themselves, those of
// values that are not finite or vary too fast (first_look_poles.cpp) and those of the weight's
// zeros, the powers and symmetry (first_look.cpp). Internal to the engine; its callers see
// first_look.h.
#pragma once

#include "engine/function_limits.h"
#include "engine/messages.h"
#include "engine/problem.h"
#include "engine/reduced_problem.h"
#include "engine/thresholds.h"
#include "engine/weight_dips.h"
#include "engine/workers.h"

#include "zil/math/real_math.h"

#include <utility>

namespace first_look_detail {

using zil::real;

class preparation
{
  public:
    preparation(minimax_problem const &problem, worker_pool &pool)
        : m_names(names_of(problem)), m_problem(problem), m_pool(pool)
    {
        m_width = problem.xmax - problem.xmin;
        m_snap =
            thresholds::rounding_of(zil::max(zil::fabs(problem.xmin), zil::fabs(problem.xmax)));
    }

    // False with the message when the problem cannot be solved as posed.
    bool run(zil::array<int> const &powers);
    // What the look found, when it is done.
    void take(zil::String &message, reduced_problem &reduced, sampled_values &samples)
    {
        message = m_message;
        reduced = std::move(m_out);
        samples = std::move(m_grid);
    }

  private:
    zil::String m_message;
    problem_names m_names;
    // The problem for the exchange and what turns its result into the user's polynomial.
    reduced_problem m_out;
    real f_at(real const &x) const
    {
        return finite_value(*m_problem.f, x, m_problem.xmin, m_problem.xmax);
    }
    real g_at(real const &x) const
    {
        if (!m_problem.g) return zil::real_one();
        return finite_value(*m_problem.g, x, m_problem.xmin, m_problem.xmax);
    }
    bool fail(zil::String const &message)
    {
        m_message = message;
        return false;
    }
    bool fail_not_finite(real const &x, real const &snap)
    {
        return fail(not_finite_message(m_names, x, snap));
    }
    bool sample();
    bool check_poles(zil::array<real> const &values, bool weight);
    // The peaks a pole may hide behind, the lines they are measured from (a constant, or the
    // chord of the neighbours from first_bend on), and the sixth differences standing out.
    struct pole_suspects
    {
        zil::array<int> top;
        zil::array<real> at, slope;
        int64_t first_bend = 0;
        zil::array<real> sharp_sixth;
    };
    pole_suspects suspects_of(zil::array<real> const &values, bool weight);
    int pole_near(zil::array<real> const &values, bool weight, pole_suspects const &suspects, int k,
                  real &where) const;
    // Whether |f| (or |g|) still grows at a pole found near `where`, or levels off there.
    bool grows_without_bound(bool weight, real const &where) const;
    bool check_hidden_poles(zil::array<real> const &values, bool weight,
                            zil::array<real> const &sharp);
    bool zooms_to_pole(bool weight, real lo, real hi, real &where,
                       zil::array<real> *seen = nullptr) const;
    bool check_sign_changes(bool weight);
    bool check_origin();
    bool check_resolution(bool weight);
    bool find_weight_zeros();
    bool sample_near_dips();
    // False with the message where f has no derivatives of the zero's order there; `no_zero`,
    // when given, is set where the values do not fall towards a after all.
    bool add_zero(real const &a, bool *no_zero = nullptr);
    int order_at(bool weight, real const &a) const;
    // How many conditions p must meet at a zero a of g: the order of the zero, rounded up
    // where it is fractional (sqrt(x) at 0 needs p(0) = f(0)); 0 where g does not fall to a.
    int conditions_at(real const &a, bool &fractional) const;
    // p meets f and its first k - 1 derivatives at a: false, with the message, where f has
    // no such derivatives there.
    bool add_conditions(real const &a, int k);
    void build_interpolant();
    // F and W at the roots from the series of f and g there, for where the limit rule sees
    // only rounding.
    void store_root_limits();
    bool choose_powers(zil::array<int> const &powers);
    int symmetry(real_function const &f) const;

    minimax_problem const &m_problem;
    worker_pool &m_pool;
    real m_width, m_snap;
    sampled_values m_grid;
    // f and g at points towards each end, 2^-10 to 2^-70 of the width from it.
    sampled_values m_ends;
    // f at 0, when 0 is inside the range, on no sample, and f is finite there; the index of
    // the first sample above it.
    int64_t m_origin_index = -1;
    real m_origin_value;
    // f's own value at 0 (no limit), when the range holds 0.
    real m_origin_raw;
    // Where p must meet f's Taylor coefficients f(a), f'(a), f''(a) / 2, ... (a zero of g
    // where f does not vanish as fast): the first look ends by forming H from them.
    struct interpolation_condition
    {
        real x;
        zil::array<real> taylor;
    };
    zil::array<interpolation_condition> m_conditions;
    // Dips of |g| to a small value that is not a zero.
    zil::array<weight_dip> m_dips;
    // Where the zooms of the hidden-pole look found a feature of f narrower than the grid that
    // is no pole (a spike between samples under a trend with no fourth differences of its own,
    // cos(x)^5343 + x^2): the points around it of each zoom, for the scans.
    zil::array<real> m_features;
    // The departures of the samples of f and of g from the chords of their neighbours.
    zil::array<real> m_bends_f, m_bends_g;
    // Their sixth differences over the local spacing, and what rounding leaves of those.
    zil::array<real> m_sixth_f, m_sixth_g;
    real m_sixth_noise_f, m_sixth_noise_g;
    // The largest |f| and |g| on the grid.
    real m_size_f, m_size_g;
    // The grid in t, chebyshev_grid of its count.
    zil::array<real> m_ts;
    // Grids of fewer samples have no sixth differences worth a look.
    static constexpr int64_t hidden_pole_samples = 16;
};

} // namespace first_look_detail

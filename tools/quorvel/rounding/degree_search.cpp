#include "rounding/degree_search.h"

#include "engine/thresholds.h"

#include "zil/math/real_math.h"

#include <algorithm>
#include <cmath>

using zil::real;

namespace rounding {

namespace {

// Degrees in a row without a new smallest error after which the search gives up: the
// minimax error of an even or odd function stays put for every other degree, and a rounded
// error reaches the floor the type's precision sets and stays there.
constexpr int patience = 4;

zil::String error_text(real const &e)
{
    return zil::text_of(e, 5);
}

// The smallest error found up to each degree tried, in the order tried.
struct best_so_far
{
    int degree;
    real error;
};

// The smallest error at a degree up to n; false before the first.
bool best_up_to(std::vector<best_so_far> const &history, int n, real *error)
{
    bool found = false;
    for (best_so_far const &b : history)
        if (b.degree <= n) {
            *error = b.error;
            found = true;
        }
    return found;
}

// Degrees below this tell too little of the rate at which the error falls.
constexpr int least_rate_degree = 24;

// How much the slope of a power law may steepen from one quarter of the degrees to the next
// (sqrt(x + 1) nears its 1 from below, by 1e-4 at degree 24); a geometric fall steepens by
// 7/5 (its slope grows like the degree), the turn of log(x + 1.0001) towards one by 1.19.
constexpr double steady_slope = 1.05;

// log(a / b) / log(c / d), the slope of the error against the degree on logarithmic scales.
double slope(real const &a, real const &b, int c, int d)
{
    return static_cast<double>(zil::log(a / b)) / std::log(static_cast<double>(c) / d);
}

// An error that falls like a power of the degree (abs(x) like 1/n, abs(x)^3 like 1/n^3: a
// singularity on the range) keeps its slope on logarithmic scales, where the error of an
// analytic function, falling geometrically or faster, steepens without end, and one before
// its features are resolved (sin(60 x)) barely falls and then steepens. Over the last two
// quarters of the degrees, a slope of at least 1/2 that has hardly steepened, kept up to the last
// degree, gives what the power law leaves there. The law may still turn geometric beyond
// the degrees measured (log(x + 1.0001) turns at about 70: the singularity's distance), which
// gains up to e^(last / n - 1) by the last degree: only an error above the target by more
// than that stops the search, with the message; empty where the search goes on.
zil::String out_of_reach(std::vector<best_so_far> const &history, real const &target,
                         degree_steps const &steps)
{
    if (history.empty()) return zil::String();
    int const n = history.back().degree;
    int const w = n / 4;
    real const &now = history.back().error;
    real earlier, earliest;
    if (n < least_rate_degree || n >= steps.last || !best_up_to(history, n - w, &earlier) ||
        !best_up_to(history, n - 2 * w, &earliest))
        return zil::String();
    if (!(now < earlier) || !(earlier < earliest) || now.is_zero()) return zil::String();
    // An error that has fallen to the rounding of the arithmetic (exp(x) by degree 90, near
    // 1e-153 of an error that began near 1) levels off there whatever its law: no rate.
    if (now < thresholds::rounding_of(history.front().error)) return zil::String();
    double const recent = slope(earlier, now, n, n - w);
    double const before = slope(earliest, earlier, n - w, n - 2 * w);
    if (!(recent >= 0.5) || recent > before * steady_slope) return zil::String();
    double const ratio = static_cast<double>(steps.last) / n;
    real const hoped = now / real(std::pow(ratio, std::max(recent, before)));
    if (!(hoped > target * real(std::exp(ratio - 1)))) return zil::String();
    return zil::String::format(
        "no degree up to %d reaches the target error %s: the error falls too slowly, from %s "
        "at degree %d to %s at degree %d, like a power of the degree, which would leave "
        "about %s at degree %d",
        steps.last, error_text(target).c_str(), error_text(earliest).c_str(), n - 2 * w,
        error_text(now).c_str(), n, error_text(hoped).c_str(), steps.last);
}

} // namespace

degree_choice choose_degree(real const &target, degree_steps const &steps,
                            std::function<degree_attempt(int)> const &solve,
                            std::function<degree_attempt(int)> const &round)
{
    degree_choice out;
    real best;
    int best_degree = 0, since_best = 0;
    zil::String last_failure;
    std::vector<best_so_far> history;
    for (int n = steps.first; n <= steps.last && since_best < patience; n += steps.step) {
        degree_attempt a = solve(n);
        if (a.ends_search) {
            out.message = a.message;
            return out;
        }
        bool as_printed = false;
        if (a.ok && round && a.error <= target) {
            a = round(n);
            as_printed = true;
        }
        out.tried.push_back({n, a.ok, a.message, a.error, as_printed});
        if (!a.ok) {
            last_failure = a.message;
            since_best++;
            continue;
        }
        if (a.error <= target) {
            out.ok = true;
            out.degree = n;
            out.p = a.p;
            out.error = a.error;
            return out;
        }
        if (best_degree == 0 || a.error < best) {
            best = a.error;
            best_degree = n;
            since_best = 0;
        } else {
            since_best++;
        }
        history.push_back({n, best});
        out.message = out_of_reach(history, target, steps);
        if (out.message.count() > 0) return out;
    }
    if (best_degree == 0) {
        out.message = last_failure;
        return out;
    }
    out.message =
        zil::String::format("no degree reaches the target error %s: the smallest "
                            "error is %s, at degree %d",
                            error_text(target).c_str(), error_text(best).c_str(), best_degree);
    return out;
}

} // namespace rounding

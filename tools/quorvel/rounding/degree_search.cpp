#include "rounding/degree_search.h"

#include "engine/thresholds.h"

#include "zil/math/real_math.h"

#include <algorithm>
#include <cmath>
#include <map>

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

// The solves of a search, each degree at most once, with the trials in the order solved.
struct solves
{
    std::function<degree_attempt(int)> const &solve;
    std::map<int, degree_attempt> known;
    std::vector<degree_trial> tried;
    bool ended = false; // a failure that ends the search: `last` holds it
    degree_attempt last;

    // The attempt at degree n; null after a failure that ends the search.
    degree_attempt const *at(int n)
    {
        auto it = known.find(n);
        if (it != known.end()) return &it->second;
        degree_attempt a = solve(n);
        if (a.ends_search) {
            ended = true;
            last = a;
            return nullptr;
        }
        tried.push_back({n, a.ok, a.message, a.error, false});
        return &(known[n] = a);
    }
};

// One degree of the ascending search: rounded where its minimax error is within the target,
// then judged. True where the search ends with `out` as it stands.
struct ascending
{
    real const &target;
    degree_steps const &steps;
    std::function<degree_attempt(int)> const &round;
    real best;
    int best_degree = 0, since_best = 0;
    zil::String last_failure;
    std::vector<best_so_far> history;

    bool take(int n, degree_attempt a, std::vector<degree_trial> &tried, degree_choice &out)
    {
        bool as_printed = false;
        if (a.ok && round && a.error <= target) {
            a = round(n);
            as_printed = true;
        }
        degree_trial const trial{n, a.ok, a.message, a.error, as_printed};
        bool replaced = false;
        for (degree_trial &t : tried)
            if (t.degree == n) t = trial, replaced = true;
        if (!replaced) tried.push_back(trial);
        if (!a.ok) {
            last_failure = a.message;
            since_best++;
            return false;
        }
        if (a.error <= target) {
            out.ok = true;
            out.degree = n;
            out.p = a.p;
            out.error = a.error;
            return true;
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
        return out.message.count() > 0;
    }

    // The search from degree n up, until a degree reaches the target or the search gives up.
    degree_choice from(int n, solves &s, std::vector<degree_trial> &tried)
    {
        degree_choice out;
        for (; n <= steps.last && since_best < patience; n += steps.step) {
            degree_attempt const *a = s.at(n);
            if (!a) {
                out.message = s.last.message;
                out.tried = tried;
                return out;
            }
            if (take(n, *a, tried, out)) {
                out.tried = tried;
                return out;
            }
        }
        out.tried = tried;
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
};

// The degree on the steps' grid at or above n.
int on_grid(degree_steps const &steps, double n)
{
    if (!(n > steps.first)) return steps.first;
    if (!(n < steps.last)) return steps.last;
    int const k = int(std::ceil((n - steps.first) / steps.step - 1e-9));
    return std::min(steps.first + k * steps.step, steps.last);
}

// The smallest degree whose minimax error is within the target, from an estimate and a
// bracket: each degree tried tells the geometric rate of the fall since the one before, and
// the next degree is where that rate reaches the target, at most twice as far from the first
// degree; a degree within the target and the last one above it are then halved down to one
// step. The minimax error never rises with the degree, so the degree found is the one the
// ascending search finds. 0 where the bracket is no guide: a degree without a result, an
// error that stops falling, or, from degree 24 on, a rate that flattens (a power law,
// perhaps) and would not reach the target within twice the degree: the ascending search,
// which judges such a fall, needs every degree.
int bracketed(real const &target, degree_steps const &steps, solves &s)
{
    if (steps.first > steps.last) return 0;
    int below = 0, n = steps.first;
    double rate_before = 0;
    for (;;) {
        degree_attempt const *a = s.at(n);
        if (!a || !a->ok) return 0;
        if (a->error <= target) break;
        int const cap = on_grid(steps, n + std::max(steps.step, n - steps.first + steps.step));
        int next = cap;
        if (below > 0) {
            real const &before = s.known[below].error;
            // The error of an odd or even f with every power stays put from one degree to
            // the next; anything else that does not fall ends the bracket.
            if (!(a->error < before) && !(a->error == before && n - below == steps.step))
                return 0;
            if (a->error == before) {
                next = n + steps.step;
            } else {
                int larger = 0;
                for (auto const &[d, t] : s.known)
                    if (d < n && t.ok && t.error > a->error) larger = d;
                double const rate =
                    static_cast<double>(zil::log(a->error / s.known[larger].error)) / (n - larger);
                double const reach = n + static_cast<double>(zil::log(target / a->error)) / rate;
                bool const flattens = rate_before < 0 && rate > rate_before * 0.9;
                if (reach > cap && flattens && n >= least_rate_degree) return 0;
                rate_before = rate;
                // The nearest degree: a fall faster than geometric lands short of it, one
                // slower beyond, and the bracket mends either.
                next = std::min(cap, on_grid(steps, reach - steps.step / 2.0));
            }
        }
        if (n == steps.last) return 0;
        below = n;
        n = std::max(next, n + steps.step);
    }
    int above = n;
    while (below > 0 && above - below > steps.step) {
        int const mid = below + (above - below) / (2 * steps.step) * steps.step;
        degree_attempt const *a = s.at(mid);
        if (!a || !a->ok) return 0;
        if (a->error <= target)
            above = mid;
        else
            below = mid;
    }
    return above;
}

} // namespace

degree_choice choose_degree(real const &target, degree_steps const &steps,
                            std::function<degree_attempt(int)> const &solve,
                            std::function<degree_attempt(int)> const &round)
{
    auto by_degree = [](degree_choice &c) {
        // Reported by degree, as the ascending search reports them.
        std::stable_sort(
            c.tried.begin(), c.tried.end(),
            [](degree_trial const &a, degree_trial const &b) { return a.degree < b.degree; });
    };
    solves s{solve, {}, {}, false, {}};
    int const start = bracketed(target, steps, s);
    if (s.ended) {
        degree_choice out;
        out.message = s.last.message;
        out.tried = s.tried;
        by_degree(out);
        return out;
    }
    ascending search{target, steps, round, {}, 0, 0, {}, {}};
    if (start == 0) {
        // Every degree from the first, as the bracket could not say which to skip.
        std::vector<degree_trial> tried;
        return search.from(steps.first, s, tried);
    }
    // The degrees below the start missed the target: they count as the ascending search would
    // have seen them.
    for (auto const &[n, a] : s.known) {
        if (n >= start || !a.ok) continue;
        if (search.best_degree == 0 || a.error < search.best) {
            search.best = a.error;
            search.best_degree = n;
        }
        search.history.push_back({n, search.best});
    }
    std::vector<degree_trial> tried = s.tried;
    degree_choice out = search.from(start, s, tried);
    by_degree(out);
    return out;
}

} // namespace rounding

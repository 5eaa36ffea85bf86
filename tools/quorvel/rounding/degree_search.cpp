#include "rounding/degree_search.h"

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

} // namespace

degree_choice choose_degree(real const &target, degree_steps const &steps,
                            std::function<degree_attempt(int)> const &solve,
                            std::function<degree_attempt(int)> const &round)
{
    degree_choice out;
    real best;
    int best_degree = 0, since_best = 0;
    zil::String last_failure;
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

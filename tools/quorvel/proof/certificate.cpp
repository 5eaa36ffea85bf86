// The sum of the two proofs: computed - f = (computed - p) + (p - f). For relative figures
// |computed - p| / |f| <= |computed - p| / |p| * |p| / |f| and |p| / |f| <= 1 + |p - f| / |f|.
#include "proof/certificate.h"

#include "proof/bound_text.h"

namespace proof {
namespace {

using zil::real;

real marker()
{
    real m;
    m.set_marker(0);
    return m;
}

// Products and sums of reals truncate; the totals take one unit of 2^-500 more, far beyond
// what the truncation can lose, so that they stay upper bounds.
real outwards(real const &x)
{
    return x + x * zil::ldexp(real(1), -500);
}

} // namespace

certificate certify_printed(certify_problem const &problem, output_type const &type, bool relative,
                            certify_settings const &settings)
{
    certificate c;
    c.error = certify_error(problem, settings);
    c.evaluation = certify_evaluation(problem.p, type, problem.xmin, problem.xmax);
    add_totals(c, type, relative);
    return c;
}

void add_totals(certificate &c, output_type const &type, bool relative)
{
    c.total = marker();
    c.total_ulps = marker();
    if (!c.error.certified || !c.evaluation.certified) return;
    if (!relative) {
        c.total = outwards(c.error.upper + c.evaluation.absolute);
        return;
    }
    if (c.evaluation.relative.is_marker()) return;
    real const e = c.error.upper;
    c.total = outwards(e + c.evaluation.relative * (real(1) + e));
    c.total_ulps = outwards(zil::ldexp(c.total, type.precision));
}

std::string certified_line(certificate const &c, output_type const &type)
{
    if (!c.error.certified)
        return "Certified: no; " + c.error.reason +
               " near x = " + bound_text(c.error.where, 6, rounding::up);
    std::string line =
        "Certified: error as printed <= " + bound_text(c.error.upper, 6, rounding::up);
    if (c.evaluation.certified) {
        line += ", evaluation in " + std::string(type.name) +
                " <= " + bound_text(c.evaluation.absolute, 2, rounding::up);
        if (!c.evaluation.ulps.is_marker())
            line += " (" + bound_text(c.evaluation.ulps, 2, rounding::up) + " ulp)";
    }
    return line + "; proved over " + std::to_string(c.error.cells) +
           (c.error.cells == 1 ? " cell" : " cells");
}

} // namespace proof

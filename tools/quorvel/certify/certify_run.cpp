#include "certify/certify_run.h"

#include "engine/expression_function.h"
#include "proof/bound_text.h"
#include "proof/certificate.h"
#include "proof/gappa_script.h"

using zil::real;

namespace {

// 40 significant digits, rounded away from the figure's inside.
std::string digits_of(real const &x, proof::rounding direction)
{
    return proof::bound_text(x, 40, direction);
}

grammar::expression const *program_of(real_function const *f)
{
    auto const *e = dynamic_cast<expression_function const *>(f);
    return e ? &e->expression() : nullptr;
}

// Whether the run's own arithmetic sees the error at x above the stated maximum, or not finite:
// the evidence that a proof that found no finite bound there met a feature of f, not a limit
// of its balls (a power of a ball that reaches below 0).
bool sampled_beyond(certify_request const &request, real const &x)
{
    minimax_problem const &problem = *request.problem;
    real const f = problem.f->value(x);
    real const g = problem.g ? problem.g->value(x) : real(1);
    real const p = request.printed->eval(x);
    if (f.is_marker() || g.is_marker() || p.is_marker() || !g) return true;
    real const e = abs((p - f) / g);
    return e.is_marker() || e > request.stated;
}

// The bound in the error's own terms, or the marker.
real evaluation_in_kind(proof::evaluation_bound const &b, certify_request const &request)
{
    real none;
    none.set_marker(0);
    if (!b.certified) return none;
    if (!request.problem->g) return b.absolute;
    return request.relative ? b.relative : none;
}

} // namespace

proof::exact_polynomial exact_of(printed_polynomial const &printed)
{
    proof::exact_polynomial p;
    p.coefficients = printed.values();
    switch (printed.form) {
    case print_form::horner:
    case print_form::estrin:
        break;
    case print_form::terms:
        p.in_square = printed.in_z;
        break;
    case print_form::shifted:
        p.basis = proof::polynomial_basis::shifted;
        p.centre = printed.centre.value;
        break;
    case print_form::chebyshev:
        p.basis = proof::polynomial_basis::chebyshev;
        p.centre = printed.centre.value;
        p.scale = printed.scale.value;
        break;
    }
    for (int64_t i = 0; i < printed.roots.m_count; i++) {
        p.roots.push(printed.roots[i].value);
        p.root_orders.push(printed.root_orders[i]);
    }
    return p;
}

certify_answer certify_run(certify_request const &request)
{
    certify_answer a;
    minimax_problem const &problem = *request.problem;
    proof::certify_problem c;
    c.f = program_of(problem.f);
    c.g = problem.g ? program_of(problem.g) : nullptr;
    if (!c.f || (problem.g && !c.g)) return a;
    a.ran = true;
    c.xmin = problem.xmin;
    c.xmax = problem.xmax;
    c.p = exact_of(*request.printed);
    c.hints = request.result->peaks;
    for (carried_zero const &z : request.result->carried) c.zeros.push(z.x);
    proof::certify_settings settings;
    settings.parallel = request.parallel;
    proof::certificate const proved =
        proof::certify_printed(c, request.type, request.relative, settings);
    a.line = proof::certified_line(proved, request.type);
    a.evaluation = evaluation_in_kind(proved.evaluation, request);
    a.other_evaluation.set_marker(0);
    if (request.other)
        a.other_evaluation = evaluation_in_kind(
            proof::certify_evaluation(exact_of(*request.other), request.type, c.xmin, c.xmax),
            request);
    certified_figures &t = a.figures;
    t.present = true;
    t.certified = proved.error.certified;
    t.cells = proved.error.cells;
    if (t.certified) {
        t.lower = digits_of(proved.error.lower, proof::rounding::down);
        t.upper = digits_of(proved.error.upper, proof::rounding::up);
        if (proved.evaluation.certified)
            t.evaluation = digits_of(proved.evaluation.absolute, proof::rounding::up);
        if (!proved.total.is_marker()) t.total = digits_of(proved.total, proof::rounding::up);
        // A stated maximum the proof puts below its upper bound by more than the enclosure's
        // own width missed part of the error. The stated figure is a sampled peak refined to
        // about its five printed digits, so it may lie a hair below the proven lower bound; a
        // shortfall beyond 2^-10 of it is a feature the samples did not see.
        real const width = proved.error.upper - proved.error.lower;
        real const slack = ldexp(request.stated, -10);
        if (!request.stated.is_marker() &&
            proved.error.upper - request.stated > (width > slack ? width : slack)) {
            a.verdict = certify_answer::verdict::exceeded;
            a.at = proved.error.upper_at;
        }
    } else {
        // Where the run states the error as printed not finite itself, the proof agrees.
        if (proved.error.unbounded && !request.stated.is_marker() &&
            sampled_beyond(request, proved.error.where)) {
            a.verdict = certify_answer::verdict::unbounded;
            a.at = proved.error.where;
        }
        t.reason = proved.error.reason;
        t.where = digits_of(proved.error.where, proof::rounding::up);
    }
    if (request.script && proved.evaluation.certified)
        a.script = proof::gappa_script(c.p, request.type, c.xmin, c.xmax, proved.evaluation);
    return a;
}

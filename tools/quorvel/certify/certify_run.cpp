#include "certify/certify_run.h"

#include "engine/expression_function.h"
#include "proof/arb_values.h"
#include "proof/bound_text.h"
#include "proof/certificate.h"
#include "proof/gappa_script.h"
#include "proof/rational_bound.h"

#include "formats/type_rounding.h"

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
    real p = request.printed->eval(x);
    if (request.denominator) p = p / request.denominator->eval(x);
    if (f.is_marker() || g.is_marker() || p.is_marker() || !g) return true;
    real const e = abs((p - f) / g);
    return e.is_marker() || e > request.stated;
}

// A side of p / q as the proofs take it: Horner's rule in x, or in z = x * x (times x for odd
// powers) where both sides have powers of one parity, as the printer writes them.
bool one_parity(printed_polynomial const &s, int *parity)
{
    for (int k = 0; k <= s.degree(); k++) {
        if (s.coefficients[k].value.is_zero()) continue;
        if (*parity >= 0 && *parity != k % 2) return false;
        *parity = k % 2;
    }
    return true;
}

// q in x with its literals exact, as an expression of the language.
std::string expression_of(zil::array<real> const &q)
{
    std::string text;
    for (int64_t k = q.m_count - 1; k >= 0; k--) {
        std::string const c = std::string("(") + hex_text(q[k]).c_str() + ")";
        text = text.empty() ? c : "(" + text + ")*x+" + c;
    }
    return "(" + text + ")";
}

// The proofs of p / q: the error of p against f q weighted by g q, in expressions made here.
proof::certificate prove_rational(certify_request const &request, proof::certify_problem c,
                                  grammar::expression *fq, grammar::expression *gq)
{
    minimax_problem const &problem = *request.problem;
    proof::exact_polynomial q = exact_of(*request.denominator);
    int p_parity = -1, q_parity = -1;
    c.p.in_square = q.in_square =
        one_parity(*request.printed, &p_parity) && one_parity(*request.denominator, &q_parity);
    std::string const q_text = expression_of(q.coefficients);
    std::string const f_text = std::string("(") + problem.f_text.c_str() + ")*" + q_text;
    std::string const g_text =
        problem.g ? std::string("(") + problem.g_text.c_str() + ")*" + q_text : q_text;
    if (!fq->parse(f_text.c_str()) || !gq->parse(g_text.c_str())) {
        proof::certificate none;
        none.error.reason = "f q does not parse";
        return none;
    }
    c.f = fq;
    c.g = gq;
    return proof::certify_rational(c, q, request.type, request.relative);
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
    proof::release_caches_at_thread_exit();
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
    grammar::expression fq, gq;
    proof::certify_settings settings;
    settings.parallel = request.parallel;
    proof::certificate const proved =
        request.denominator ? prove_rational(request, c, &fq, &gq)
                            : proof::certify_printed(c, request.type, request.relative, settings);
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
        t.upper_value = proved.error.upper;
        t.upper_figure = proof::bound_text(proved.error.upper, 6, proof::rounding::up);
        t.evaluation_value.set_marker(0);
        if (proved.evaluation.certified) {
            t.evaluation = digits_of(proved.evaluation.absolute, proof::rounding::up);
            t.evaluation_value = proved.evaluation.absolute;
            t.evaluation_figure = proof::bound_text(proved.evaluation.absolute, 2, proof::rounding::up);
        }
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
    if (request.script && proved.evaluation.certified && !request.denominator)
        a.script = proof::gappa_script(c.p, request.type, c.xmin, c.xmax, proved.evaluation);
    return a;
}

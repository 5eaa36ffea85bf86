// The approximation run in chosen terms.
#include "run/term_run.h"

#include "expression/expression.h"
#include "formats/type_rounding.h"
#include "output/term_layout.h"
#include "terms/chosen_terms.h"

using zil::real;

// Each test guards the next: the text must parse before it is asked whether it is constant, and be
// constant before it is evaluated. *value is untouched by the first three failures but already
// written when the last one, the range of the type, is reported, so a caller reads it only when
// the result is ok.
run_result fixed_value(zil::String const &text, output_type const &type, real *value)
{
    grammar::expression e;
    grammar::parse_result const parsed = e.parse(text.c_str());
    if (!parsed)
        return run_parse_failed(parsed, text, "invalid fixed coefficient syntax: %s",
                                text.c_str());
    if (!e.is_constant())
        return run_failed("invalid fixed coefficient: %s must be constant", text.c_str());
    // A constant does not depend on x, so the zero passed here is arbitrary.
    real const exact = e.eval(zil::real_zero());
    if (exact.is_marker())
        return run_failed("invalid fixed coefficient: %s is not finite", text.c_str());
    *value = round_to_type(exact, type);
    // A value can be finite as a real and still overflow the type: 1e400 passes the test above but
    // has no finite double.
    if (value->is_marker())
        return run_failed("invalid fixed coefficient: %s is beyond the range of %s", text.c_str(),
                          type.name);
    return run_passed();
}

namespace {

// The text of the last fix before fixes[k] of the same power.
zil::String earlier_text(run_settings const &settings, int64_t k)
{
    zil::String text;
    // The scan runs forward and keeps overwriting, so the match nearest to k wins.
    for (int64_t j = 0; j < k; j++)
        if (settings.fixes[j].power == settings.fixes[k].power) text = settings.fixes[j].value;
    return text;
}

// in_terms stays false here, just as for an ordinary run, so only fault.ok tells the two apart and
// has to be looked at first.
term_decision faulty(run_result const &fault)
{
    term_decision d;
    d.fault = fault;
    return d;
}

// A list is taken as it stands, without regard to degree; the other options build their powers
// from it.
term_choice listed_terms(run_settings const &settings, int degree)
{
    using option = run_settings::term_option;
    switch (settings.terms) {
    case option::odd:
        return parity_terms(term_parity::odd, degree);
    case option::even:
        return parity_terms(term_parity::even, degree);
    case option::list: {
        term_choice c;
        c.powers = settings.term_powers;
        return c;
    }
    case option::none:
        break;
    }
    return all_terms(degree);
}

chosen_problem chosen_from(minimax_problem const &problem, term_choice const &terms)
{
    chosen_problem chosen;
    chosen.original = problem;
    chosen.terms = terms;
    return chosen;
}

} // namespace

// Without term options or fixes, parity decides, and nothing found there is ever a fault;
// otherwise the options are checked in turn and the first fault ends the choice. The terms can be
// filled in while in_terms is false, so in_terms is what says whether to use them.
term_decision choose_terms(minimax_engine &engine, run_settings const &settings,
                           minimax_problem const &problem)
{
    using option = run_settings::term_option;
    term_decision d;
    if (settings.terms == option::none && !settings.fixes.m_count) {
        // An odd or even f on a symmetric range: its best polynomial has only odd or only even
        // powers, solved and printed as such rather than with vanishing noise terms.
        // --form asks for its own form of all the powers.
        if (problem.xmin != -problem.xmax || settings.form != print_form::horner ||
            !settings.formats.empty() || settings.fixed.present())
            return d;
        // xmin equals -xmax by now, so xmax alone gives the range.
        term_parity parity = detect_parity(engine, *problem.f, problem.g, problem.xmax);
        if (parity == term_parity::mixed) return d;
        d.terms = parity_terms(parity, problem.degree);
        d.terms.known_f_parity = parity;
        // Where the terms cannot take it (1/x is odd), the ordinary run says what is wrong.
        d.in_terms = plan_terms(engine, chosen_from(problem, d.terms)).ok;
        return d;
    }
    // The last power is taken as the largest, which needs a list that is not empty and is in
    // ascending order. A degree of 0 means none was given: powers 1, 3, 5 pass without one and
    // fail with degree 7.
    if (settings.terms == option::list && settings.degree > 0 &&
        settings.degree != settings.term_powers[settings.term_powers.m_count - 1])
        return faulty(run_failed("invalid terms: the largest power is %d but the degree is %d",
                                 settings.term_powers[settings.term_powers.m_count - 1],
                                 settings.degree));
    d.terms = listed_terms(settings, problem.degree);
    // Odd terms at degree 0 end here, as the smallest odd power is 1.
    if (!d.terms.powers.m_count)
        return faulty(run_failed("invalid terms: no power up to the degree"));
    for (int64_t k = 0; k < settings.fixes.m_count; k++) {
        fix_text const &fix = settings.fixes[k];
        if (!d.terms.has(fix.power))
            return faulty(
                run_failed("invalid fixed coefficient: x^%d is not among the terms", fix.power));
        real value;
        // Rounding comes before the comparison below, so texts that differ only beyond the type's
        // precision agree: as doubles, 1 and 1 + 2^-60 are the same fix.
        run_result const read = fixed_value(fix.value, settings.type, &value);
        if (!read.ok) return faulty(read);
        // A power fixed twice to one value is the same request; to two, neither can be meant.
        for (fixed_term const &t : d.terms.fixed)
            if (t.power == fix.power && t.value != value)
                return faulty(run_failed("invalid fixed coefficient: x^%d is fixed to both %s "
                                         "and %s",
                                         fix.power, earlier_text(settings, k).c_str(),
                                         fix.value.c_str()));
        d.terms.fix(fix.power, value);
    }
    d.in_terms = true;
    return d;
}

bool solve_in_terms(minimax_engine &engine, minimax_problem const &problem,
                    term_choice const &terms, solve_observer *observer, chosen_result *result)
{
    *result = solve_chosen_terms(engine, chosen_from(problem, terms), observer);
    return result->ok;
}

// The exact opposite of the test that opens choose_terms; the two have to change together, or
// terms found by symmetry would be taken for requested ones.
bool asked_for_terms(run_settings const &settings)
{
    return settings.terms != run_settings::term_option::none || settings.fixes.m_count;
}

// Powers 1, 3, 5 with 3 fixed at 0 and 5 fixed at 2 give the printed powers 1, 5 and the fixed
// list 5.
term_layout layout_of(term_choice const &terms)
{
    term_layout layout;
    for (int p : terms.powers) {
        bool zero = false;
        for (fixed_term const &t : terms.fixed)
            if (t.power == p) {
                zero = t.value.is_zero();
                if (!zero) layout.fixed.push(p);
            }
        if (!zero) layout.powers.push(p);
    }
    // Parity is taken from the powers left after the zeros are dropped: 0, 1, 2 is mixed, but with
    // 1 fixed at 0 it becomes 0, 2, which is even.
    layout.in_z = parity_of(layout.powers) != term_parity::mixed;
    return layout;
}

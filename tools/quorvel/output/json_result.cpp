// The JSON documents, built with nlohmann::json, which owns all quoting and escaping.
#include "output/json_result.h"
#include "output/json_certified.h"

#include "output/fixed_printer.h"
#include "output/form_statements.h"
#include "formats/type_rounding.h"

#include <nlohmann/json.hpp>

using json = nlohmann::ordered_json;
using zil::real;

namespace {

// Every real passes through here on its way into a document. The marker stands for an infinity,
// which JSON numbers cannot express, so it becomes the string "inf" or "-inf" and the field
// remains a string in either case.
json decimal(real const &v)
{
    if (v.is_marker()) return v.is_negative() ? "-inf" : "inf";
    return zil::text_of(v, 40).c_str();
}

json decimals(zil::array<real> const &values)
{
    // Created as an array from the start: a default json value is null, and an empty list would
    // then be written as null instead of [].
    json list = json::array();
    for (real const &v : values) list.push_back(decimal(v));
    return list;
}

// The value is the number before rounding, while hex is the number after it, so the two differ
// when rounding changed it. For 0.1 in float, value is 0.1 to 40 digits and hex is 0x1.99999ap-4.
json number(printed_number const &n)
{
    return {{"value", decimal(n.exact)},
            {"literal", n.literal.c_str()},
            {"hex", hex_literal(n.value).c_str()}};
}

json bound(evaluation_bound const &b)
{
    return {{"form", form_name(b.form)}, {"bound", decimal(b.value)}};
}

json errors(run_description const &run)
{
    error_figures const &e = run.figures;
    json errors = {{"kind", e.kind == error_kind::absolute   ? "absolute"
                            : e.kind == error_kind::weighted ? "weighted"
                                                             : "relative"},
                   {"level", decimal(e.level)},
                   {"computed", decimal(e.computed)},
                   {"printed", decimal(e.printed)},
                   {"printed_at", decimal(e.printed_at)},
                   {"evaluation_bound", decimal(e.bound.value)},
                   {"evaluation_warning", e.warn()},
                   {"best_form", bound(e.best_bound)}};
    // Asked only whether this kind of error has a reading in epsilons; its text is not used. When
    // it is empty, printed_epsilons is left out of the object.
    zil::String units = epsilon_units(e.printed, run.printed.type, e.kind);
    if (units.count() > 0) {
        // The spacing of the type just above 1, 2^(1 - precision). With a precision of 24 that is
        // 2^-23, so a printed error of 2^-22 is reported as 2.
        real epsilon = ldexp(real(1), 1 - run.printed.type.precision);
        errors["printed_epsilons"] = decimal(e.printed / epsilon);
    }
    put_certified(errors, run.certified);
    return errors;
}

json range_end(zil::String const &text, real const &value)
{
    return {{"text", text.c_str()}, {"value", decimal(value)}};
}

// A command line may hold bytes that are not UTF-8; they become U+FFFD rather than an
// exception.
std::string text_of(json const &doc)
{
    return doc.dump(2, ' ', false, json::error_handler_t::replace) + "\n";
}

// Each trial carries either error and as_printed or message, never both, and ok itself is not
// written: a reader tells a failed degree by its message. A negative denominator degree means a
// polynomial, and the key is then absent.
json degree_search(degree_search_text const &search)
{
    json tried = json::array();
    for (degree_trial_text const &t : search.tried) {
        json trial = {{"degree", t.degree}};
        if (t.denominator >= 0) trial["denominator_degree"] = t.denominator;
        if (t.ok) {
            trial["error"] = decimal(t.error);
            trial["as_printed"] = t.as_printed;
        } else {
            trial["message"] = t.message.c_str();
        }
        tried.push_back(trial);
    }
    json out = {{"text", search.target_text.c_str()},
                {"value", decimal(search.target)},
                {"degree", search.chosen},
                {"tried", tried}};
    if (search.chosen_denominator >= 0) out["denominator_degree"] = search.chosen_denominator;
    return out;
}

} // namespace

zil::String hex_literal(real const &v)
{
    return hex_text(v);
}

// Three outcomes stay distinguishable: an object for a proof, null with a reason for a failed one,
// and no key at all when none was asked for. Keys are only added, so whatever the caller put in
// the object before stays.
void put_certified(json &errors, certified_figures const &c)
{
    if (c.present && c.certified) {
        // The enclosure can be proven while the evaluation bound is not; the unproven parts then
        // read null beside a valid lower and upper. Both arms are wrapped in json to give the
        // conditional one type.
        auto text_or_null = [](std::string const &t) {
            return t.empty() ? json(nullptr) : json(t);
        };
        errors["certified"] = {{"lower", c.lower},
                               {"upper", c.upper},
                               {"evaluation", text_or_null(c.evaluation)},
                               {"total", text_or_null(c.total)},
                               {"cells", c.cells}};
    } else if (c.present) {
        errors["certified"] = nullptr;
        errors["reason"] = c.reason;
        errors["reason_at"] = c.where;
    }
}

// Builds the part common to all results first, then adds or replaces keys by form and options. The
// keys are ordered by insertion, so moving a step changes the layout of the document.
std::string json_result(run_description const &run)
{
    json coefficients = json::array();
    format_list const &formats = run.printed.formats;
    // The index is the power or Chebyshev index of the coefficient and also selects its format, so
    // no entry may be skipped, not even a zero.
    for (int k = 0; k < run.printed.coefficients.m_count; k++) {
        printed_number const &c = run.printed.coefficients[k];
        json entry = number(c);
        if (!formats.empty()) entry["format"] = format_name(formats.of(k));
        if (!formats.empty() && formats.of(k) == coefficient_format::double_double) {
            // The code's two literals: the double nearest the value and the rest.
            real hi, lo;
            split_double_double(c.value, &hi, &lo);
            // Replaces the single literal from number, while value and hex go on describing the
            // whole coefficient. For 0.1, literal is the double 0.1 and lo is about -5.55e-18.
            entry["literal"] = literal_text(hi, double_output).c_str();
            entry["lo"] = literal_text(lo, double_output).c_str();
        }
        coefficients.push_back(entry);
    }
    json doc = {{"ok", true},
                {"version", run.version.c_str()},
                {"command", run.command.c_str()},
                {"f", run.f_text.c_str()},
                {"g", run.g_text.count() > 0 ? json(run.g_text.c_str()) : json(nullptr)},
                {"range",
                 {{"xmin", range_end(run.xmin_text, run.xmin)},
                  {"xmax", range_end(run.xmax_text, run.xmax)}}},
                {"degree", run.degree},
                {"type", run.printed.type.name},
                {"form", form_name(run.printed.form)},
                {"coefficients", coefficients},
                {"error", errors(run)},
                {"reference", decimals(run.reference)},
                {"iterations", run.iterations},
                {"rounded", run.rounded}};
    // The list built above holds p's coefficients here, so it moves to "numerator" and the
    // "coefficients" key is removed; a reader must not take p alone for the result.
    if (run.rational) {
        json denominator = json::array();
        for (printed_number const &c : run.denominator) denominator.push_back(number(c));
        doc.erase("coefficients");
        doc["numerator"] = coefficients;
        doc["denominator"] = denominator;
        doc["denominator_degree"] = run.denominator_degree;
    }
    if (run.degree_search.present) doc["target"] = degree_search(run.degree_search);
    if (run.printed.form == print_form::terms) {
        // The coefficients stay by power of x; these are the ones the code prints.
        json powers = json::array();
        for (int k : run.printed.powers) powers.push_back(k);
        doc["powers"] = powers;
        doc["variable"] = run.printed.in_z ? "z = x * x" : "x";
    } else if (!in_powers_of_x(run.printed.form)) {
        doc["centre"] = number(run.printed.centre);
    }
    // With the centre this gives the variable t = (x - centre) * scale, which maps the range to
    // [-1, 1]: on [0, 4] the centre is 2 and the scale 0.5, so x = 4 gives t = 1.
    if (run.printed.form == print_form::chebyshev) doc["scale"] = number(run.printed.scale);
    // As the header of the code, only a scheme other than the classic one says what it is.
    if (run.printed.highest_double_double() >= 0) doc["pair"] = run.printed.gives_pair();
    if (run.printed.fixed.present()) doc["fixed"] = fixed_name(run.printed.fixed).c_str();
    // The depth of one polynomial's chain; a quotient's two sides and division have none here.
    if (!run.rational && (run.printed.fma || run.printed.form == print_form::estrin ||
                          run.printed.highest_double_double() >= 0)) {
        doc["fma"] = run.printed.fma;
        doc["depth"] = form_depth(run.printed);
    }
    // roots and root_orders run in parallel. A root 2 of order 2 means that the listed
    // coefficients describe only the quotient, and the function is that times (x - 2)^2.
    if (run.printed.roots.m_count > 0) {
        // The code multiplies the form's value by (x - root)^order for each.
        json factors = json::array();
        for (int64_t i = 0; i < run.printed.roots.m_count; i++)
            factors.push_back(
                {{"root", number(run.printed.roots[i])}, {"order", run.printed.root_orders[i]}});
        doc["factors"] = factors;
    }
    return text_of(doc);
}

// Goes through the same text_of as a result, so a command with invalid UTF-8 still yields a
// readable document. Scripts can branch on "ok", which every document has.
std::string json_failure(zil::String const &version, zil::String const &command,
                         const char *message)
{
    json doc = {{"ok", false},
                {"version", version.c_str()},
                {"command", command.c_str()},
                {"message", message},
                {"status", 1}};
    return text_of(doc);
}

// The value arrives as finished text and is stored as a string unchanged, so its digits are the
// caller's choice.
std::string json_calculation(zil::String const &version, zil::String const &command,
                             const char *expression, const char *value)
{
    json doc = {{"ok", true},
                {"version", version.c_str()},
                {"command", command.c_str()},
                {"expression", expression},
                {"value", value}};
    return text_of(doc);
}

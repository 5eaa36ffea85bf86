// The public API over the run layer: a problem becomes the run's settings (checked with the
// tool's messages), the run is made on an engine of the shared pool, and what it gives is kept
// as plain values, with the kept solve for printing again.
#include "quorvel/quorvel.hpp"

#include "api/engine_pool.h"
#include "api/form_program.h"
#include "certify/certify_run.h"
#include "api/piece_program.h"
#include "output/error_report.h"
#include "run/approximate.h"
#include "run/calculation.h"
#include "run/pieces.h"
#include "run/quorvel_version.h"

#include <climits>
#include <cstring>
#include <mutex>

using zil::real;

// All that an approximation's accessors read. It is filled once in minimax and then held through a
// pointer to const, so copies of an approximation share it and printing again cannot change it.
struct quorvel::approximation::state
{
    // Filled by the solve; its settings are the starting point of every later print.
    kept_run kept;
    // As asked for, so that a result printed again says how to reproduce it.
    problem asked;
    code_options printed;
    std::string type;
    std::string code;
    int degree = 0;
    std::vector<coefficient> coefficients;
    error_figures figures;
    std::vector<number> reference;
    int iterations = 0;
    std::optional<certified_figures> certified;
    form_program program;
    // The significant bits of the result's type, by which evaluate_one picks the machine type to
    // compute in.
    int precision = 53;
    printed_pieces table; // a piecewise result's, with no pieces otherwise
    std::vector<piece> pieces;
    std::size_t table_bytes = 0;
    piece_program table_program;
};

namespace quorvel {
namespace {

failure failed(zil::String const &message, zil::String const &parser_line = {})
{
    return failure{message.c_str(), parser_line.c_str()};
}

failure failure_of(run_result const &r) { return failed(r.message, r.parser_line); }

// The text has 40 digits; the long double is converted from v itself, not read back from that
// text.
number number_of(real const &v)
{
    char text[40 + 42];
    v.write_text(text, 40);
    return number{text, static_cast<long double>(v)};
}

// The name must match exactly, and *type is left alone when none does.
bool read_type(std::string const &name, output_type *type)
{
    for (output_type const &t : {float_output, double_output, long_double_output})
        if (name == t.name) {
            *type = t;
            return true;
        }
    return false;
}

// The printing settings of `options` into *s; a failure where a name is unknown.
std::optional<failure> read_code_options(code_options const &options, run_settings *s)
{
    // Stops at the first unknown name, which can leave *s partly written; both callers then return
    // the failure and drop their settings.
    if (!read_language_name(options.lang.c_str(), &s->target.kind))
        return failed(zil::String::format("invalid language: %s (c, glsl or rust)",
                                          options.lang.c_str()));
    if (!read_form_name(options.form.c_str(), &s->form))
        return failed(zil::String::format("invalid form: %s (horner, shifted, chebyshev or estrin)",
                                          options.form.c_str()));
    s->name = options.name.c_str();
    // Cleared before reading, because code() starts from the kept settings, which may hold the
    // version of the first printing.
    s->glsl_version_given = !options.glsl_version.empty();
    s->target.glsl_version = 0;
    if (s->glsl_version_given &&
        !read_glsl_version(options.glsl_version.c_str(), &s->target.glsl_version))
        return failed(zil::String::format("invalid GLSL version: %s (100, 300 es, 310 es, 320 "
                                          "es, or 110 to 460)",
                                          options.glsl_version.c_str()));
    return std::nullopt;
}

// "1,3,5", as --terms reads it.
std::string power_list(std::vector<int> const &powers)
{
    std::string list;
    for (int k : powers) {
        if (!list.empty()) list.push_back(',');
        list.append(std::to_string(k));
    }
    return list;
}

// The tool's arguments for the same run, which the result's header gives as the way to
// reproduce it.
std::vector<std::string> arguments_of(problem const &p, code_options const &options)
{
    // Mostly just what differs from the defaults is written: degree 5 for sin(x) in double on -1
    // to 1, as C, gives quorvel -d 5 "sin(x)". A new option in problem or code_options needs its
    // line here, or the header's command would no longer reproduce the run.
    std::vector<std::string> a{"quorvel"};
    auto add = [&](std::initializer_list<std::string> words) { a.insert(a.end(), words); };
    if (p.degree > 0) add({"-d", std::to_string(p.degree)});
    // Both ends are written as soon as one differs: 0 and 1 give -r 0:1.
    if (p.xmin != "-1" || p.xmax != "1") add({"-r", p.xmin + ":" + p.xmax});
    if (p.type == "float") add({"--float"});
    if (p.type == "long double") add({"--long-double"});
    // The tool's GLSL means float unless told otherwise.
    if (p.type == "double" && options.lang == "glsl") add({"--double"});
    if (options.lang != "c") add({"--lang", options.lang});
    if (!options.glsl_version.empty()) add({"--glsl-version", options.glsl_version});
    if (options.form != "horner") add({"--form", options.form});
    if (options.name != "f") add({"--name", options.name});
    if (p.terms == terms::odd) add({"--odd"});
    if (p.terms == terms::even) add({"--even"});
    if (p.terms == terms::list) {
        add({"--terms", power_list(p.powers)});
    }
    for (fixed_coefficient const &fix : p.fixed)
        add({"--fix", std::to_string(fix.power) + "=" + fix.value});
    if (p.rounded) add({"--rounded"});
    if (p.certify) add({"--certify"});
    if (p.target) add({"--target", *p.target});
    if (p.pieces > 0) add({"--pieces", std::to_string(p.pieces)});
    if (p.split) add({"--split"});
    if (p.continuous) add({"--continuous"});
    // The function and then the weight are positional, so their order matters.
    add({p.f});
    if (p.weight) add({*p.weight});
    return a;
}

zil::String command_of(std::vector<std::string> const &arguments)
{
    // The pointers lead into the strings of `arguments`, which outlive the call; the cast only
    // fits them to the argv type.
    std::vector<char *> argv;
    for (std::string const &word : arguments) argv.push_back(const_cast<char *>(word.c_str()));
    return quoted_command(static_cast<int>(argv.size()), argv.data());
}

// The problem as the tool's options would set it, checked as the options are.
std::optional<failure> read_problem(problem const &p, code_options const &options,
                                    run_settings *s)
{
    // 0 passes as a degree not given, and arguments_of then writes no -d.
    if (p.degree < 0) return failed("invalid degree: must be at least 1");
    if (p.degree > minimax_engine::max_degree)
        return failed(zil::String::format("invalid degree: must be at most %d",
                                          minimax_engine::max_degree));
    s->degree = p.degree;
    if (!read_type(p.type, &s->type))
        return failed(zil::String::format("invalid type: %s (float, double or long double)",
                                          p.type.c_str()));
    if (auto f = read_code_options(options, s)) return f;
    s->f_text = p.f.c_str();
    s->weighted = p.weight.has_value();
    if (p.weight) s->g_text = p.weight->c_str();
    s->xmin_text = p.xmin.c_str();
    s->xmax_text = p.xmax.c_str();
    // automatic leaves the term option as run_settings sets it by default.
    switch (p.terms) {
    case terms::automatic:
        break;
    case terms::odd:
        s->terms = run_settings::term_option::odd;
        break;
    case terms::even:
        s->terms = run_settings::term_option::even;
        break;
    case terms::list: {
        s->terms = run_settings::term_option::list;
        // The powers are turned into text and read back so that a list given here meets the same
        // checks and messages as one given to --terms.
        term_list const list =
            read_term_list(power_list(p.powers).c_str(), minimax_engine::max_degree);
        if (!list.ok) return failed(list.message);
        s->term_powers = list.powers;
        break;
    }
    }
    // Fixed coefficients also go through the option's text: power 3 with value "-0.5" is read as
    // "3=-0.5". The first one refused ends the reading.
    for (fixed_coefficient const &fix : p.fixed) {
        std::string const text = std::to_string(fix.power) + "=" + fix.value;
        fix_text const read = read_fix(text.c_str(), minimax_engine::max_degree);
        if (!read.ok) return failed(read.message);
        s->fixes.push(read);
    }
    s->rounded = p.rounded;
    s->certify = p.certify;
    if (p.target) s->target_error_text = p.target->c_str();
    // As with the degree, 0 means not given, though the message counts from 1.
    if (p.pieces < 0 || p.pieces > max_pieces)
        return failed(zil::String::format("invalid --pieces: must be a whole number from 1 to %d",
                                          max_pieces));
    s->pieces = p.pieces;
    s->split = p.split;
    s->continuous = p.continuous;
    // Made last, when the names and numbers it repeats have passed the checks above.
    s->command = command_of(arguments_of(p, options));
    return std::nullopt;
}

// Follows the solve for solve_options: the iteration's number is known before its error.
class api_observer : public solve_observer
{
  public:
    // Keeps a reference, so the options must outlive the observer; in minimax both last through
    // the solve.
    explicit api_observer(solve_options const &options) : m_options(options) {}
    void iteration(int n) override { m_iteration = n; }
    void error(real const &e) override
    {
        // Pairs the error with the number that the latest iteration() call stored; without a
        // progress callback the error is dropped.
        if (m_options.progress) m_options.progress(m_iteration, static_cast<double>(e));
    }
    bool cancelled() override
    {
        // Relaxed order is enough, as the flag announces no other data. With no flag given the
        // solve is not cancelled.
        return m_options.cancel && m_options.cancel->load(std::memory_order_relaxed);
    }

  private:
    solve_options const &m_options;
    int m_iteration = 0;
};

// The leading :: names the run layer's struct; without it the name would mean the API's own struct
// of the same name, which is what this returns, with kind and form turned into their printed
// names.
error_figures figures_of(::error_figures const &e)
{
    error_figures out;
    out.kind = error_name(e.kind);
    out.level = number_of(e.level);
    out.computed = number_of(e.computed);
    out.as_printed = number_of(e.printed);
    out.at = number_of(e.printed_at);
    out.evaluation_bound = number_of(e.bound.value);
    out.best_evaluation_bound = number_of(e.best_bound.value);
    out.best_form = form_name(e.best_bound.form);
    return out;
}

// The run's 40-digit texts, read back for their nearest long double.
number number_of_text(std::string const &text)
{
    // An empty text stands for a figure that was not set and gives 0 without reaching the parser.
    return number{text, text.empty() ? 0.0L : static_cast<long double>(real(text.c_str()))};
}

std::optional<certified_figures> certified_of(::certified_figures const &c)
{
    // Nothing is returned only if no proof was tried; one that was tried and failed comes back
    // with certified false and its reason.
    if (!c.present) return std::nullopt;
    certified_figures out;
    out.certified = c.certified;
    out.lower = number_of_text(c.lower);
    out.upper = number_of_text(c.upper);
    out.evaluation = number_of_text(c.evaluation);
    out.total = number_of_text(c.total);
    out.cells = c.cells;
    out.reason = c.reason;
    out.where = number_of_text(c.where);
    return out;
}

// A piecewise result: the table kept for printing again and evaluating, the worst piece's
// figures as the header states them.
void take_table(run_result const &r, approximation::state *s)
{
    // Called only with at least one piece, which the worst piece below relies on. The result's own
    // coefficients and reference stay empty here, as each piece carries its coefficients.
    printed_pieces const &t = r.table;
    s->code = r.code;
    s->table = t;
    s->degree = t.degree;
    s->table_bytes = static_cast<std::size_t>(table_bytes(t));
    for (printed_piece const &p : t.pieces) {
        piece out{number_of(p.lo), number_of(p.hi), number_of(p.centre), {},
                  number_of(p.computed), number_of(p.printed), number_of(p.printed_at),
                  p.iterations};
        for (real const &c : p.coefficients) out.coefficients.push_back(static_cast<long double>(c));
        s->pieces.push_back(out);
        // The total over the pieces: 4, 5 and 3 iterations give 12.
        s->iterations += p.iterations;
    }
    s->figures.kind = error_name(t.kind);
    printed_piece const &worst = t.pieces[worst_piece(t)];
    // The largest computed error is sought over all the pieces, since the piece that is worst as
    // printed need not be the one with the largest computed error. The level and the evaluation
    // bounds are not set for a table.
    real computed = 0;
    for (printed_piece const &p : t.pieces)
        if (p.computed > computed) computed = p.computed;
    s->figures.computed = number_of(computed);
    s->figures.as_printed = number_of(worst.printed);
    s->figures.at = number_of(worst.printed_at);
    // Once this holds a table, evaluate_one uses it in place of the polynomial's program.
    s->table_program = piece_program(t);
    s->precision = t.type.precision;
}

void take_result(run_result const &r, approximation::state *s)
{
    // Taken before the branch, so that a table keeps its proof as well.
    s->certified = certified_of(r.certified);
    if (r.table.pieces.m_count > 0) {
        take_table(r, s);
        return;
    }
    s->code = r.code;
    // The computed and the rounded polynomial can differ in degree, for instance when a leading
    // coefficient rounds to 0: 5 and 4 give 5, so that no coefficient is lost. The next line keeps
    // at least the constant term when both degrees are below 0.
    s->degree = std::max(r.computed.degree(), r.coefficients.degree());
    s->degree = std::max(s->degree, 0);
    for (int k = 0; k <= s->degree; k++)
        s->coefficients.push_back(
            coefficient{k, number_of(r.computed[k]), static_cast<long double>(r.coefficients[k])});
    s->figures = figures_of(r.figures);
    for (real const &x : r.reference) s->reference.push_back(number_of(x));
    s->iterations = r.iterations;
    // Built from the printed form rather than from the coefficients, so that evaluation follows
    // the operations of the printed code, whatever form was chosen.
    s->program = form_program(r.printed);
    s->precision = r.printed.type.precision;
}

// The kept run printed with other settings, on an engine of the pool.
outcome<std::string> print(approximation::state const &s, run_settings const &settings)
{
    // May wait for an idle engine; the lease ends on return, on failure too.
    engine_pool::lease lease(engine_pool::shared());
    // A piecewise result is printed from its table, any other from the kept solve. Neither path
    // goes back to the problem's texts.
    run_result const r = s.table.pieces.m_count > 0
                             ? print_pieces_again(lease.engine(), s.table, settings)
                             : print_again(lease.engine(), s.kept, settings);
    if (!r.ok) return failure_of(r);
    // The plot flag picks the text returned; JSON arrives in r.code like source code, so json()
    // must clear the flag.
    return settings.plot ? r.plot : r.code;
}

} // namespace

outcome<approximation> minimax(problem const &p, solve_options const &options)
{
    // The library links the proofs, which the tool leaves to quorvel-certify.
    static std::once_flag proofs;
    // run_certifier is shared by the whole process. call_once sets it a single time, and callers
    // arriving meanwhile wait until it is set, so no solve starts without it or reads it while it
    // is written.
    std::call_once(proofs, [] { run_certifier = certify_run; });
    auto s = std::make_shared<approximation::state>();
    run_settings settings;
    // Checked before the lease, so a malformed problem fails without waiting for an engine.
    if (auto f = read_problem(p, options.code, &settings)) return *f;
    s->type = p.type;
    s->asked = p;
    s->printed = options.code;
    api_observer observer(options);
    run_result r;
    {
        // The inner block gives the engine back as soon as the solve ends, so other callers need
        // not wait while the result is converted below.
        engine_pool::lease lease(engine_pool::shared());
        r = approximate(lease.engine(), settings, &observer, &s->kept);
    }
    if (!r.ok) return failure_of(r);
    take_result(r, s.get());
    // From here on the state is reached through a pointer to const.
    return approximation(std::move(s));
}

outcome<std::string> calc(std::string const &expression)
{
    // Takes no engine from the pool; the answer comes as text in r.code.
    run_result const r = calculate(expression.c_str());
    if (!r.ok) return failure_of(r);
    return r.code;
}

std::string version() { return QUORVEL_VERSION; }

approximation::approximation(std::shared_ptr<state const> s) : m_state(std::move(s)) {}

int approximation::degree() const { return m_state->degree; }
std::string const &approximation::type() const { return m_state->type; }
// Empty for a piecewise result, whose coefficients are in pieces().
std::vector<coefficient> const &approximation::coefficients() const
{
    return m_state->coefficients;
}
error_figures const &approximation::figures() const { return m_state->figures; }
std::vector<number> const &approximation::reference() const { return m_state->reference; }
int approximation::iterations() const { return m_state->iterations; }
std::optional<certified_figures> const &approximation::certified() const
{
    return m_state->certified;
}
// Empty unless the result is piecewise; table_bytes() is then 0 too.
std::vector<piece> const &approximation::pieces() const { return m_state->pieces; }
std::size_t approximation::table_bytes() const { return m_state->table_bytes; }
std::string const &approximation::code() const { return m_state->code; }

outcome<std::string> approximation::code(code_options const &options) const
{
    // A copy, so the kept settings stay as they were and one call's options do not leak into the
    // next.
    run_settings settings = m_state->kept.settings;
    if (auto f = read_code_options(options, &settings)) return *f;
    // The header must give the command for these options, so it is built anew from the problem as
    // first asked.
    settings.command = command_of(arguments_of(m_state->asked, options));
    settings.json = false;
    settings.plot = false;
    return print(*m_state, settings);
}

outcome<std::string> approximation::json() const
{
    // Language, form and name stay those of the kept run; only the kind of output changes.
    run_settings settings = m_state->kept.settings;
    settings.json = true;
    settings.plot = false;
    return print(*m_state, settings);
}

outcome<std::string> approximation::svg() const
{
    run_settings settings = m_state->kept.settings;
    settings.json = false;
    // Makes print return r.plot instead of r.code.
    settings.plot = true;
    return print(*m_state, settings);
}

namespace {

// x rounded to the result's type, evaluated in it, and the value widened or narrowed to T.
template <class T> T evaluate_one(approximation::state const &s, T x)
{
    // The result's precision decides the type computed in, not T. For a float result a double x is
    // first rounded to float, the steps run in float and the value is widened; for a double result
    // a float x is widened, and the value is rounded to float at the end.
    if (s.table_program.present()) {
        if (s.precision == float_output.precision)
            return static_cast<T>(s.table_program.run(static_cast<float>(x)));
        if (s.precision == double_output.precision)
            return static_cast<T>(s.table_program.run(static_cast<double>(x)));
        // Any precision other than float's or double's is computed in long double.
        return static_cast<T>(s.table_program.run(static_cast<long double>(x)));
    }
    if (s.precision == float_output.precision)
        return static_cast<T>(s.program.run(static_cast<float>(x)));
    if (s.precision == double_output.precision)
        return static_cast<T>(s.program.run(static_cast<double>(x)));
    return static_cast<T>(s.program.run(static_cast<long double>(x)));
}

} // namespace

// Long double holds a float or double result exactly, so nothing is rounded again on the way out.
long double approximation::operator()(long double x) const { return evaluate_one(*m_state, x); }

// Each x[i] is read before y[i] is written, so y may be the same array as x; with n = 0 neither is
// touched.
void approximation::evaluate(float const *x, float *y, std::size_t n) const
{
    for (std::size_t i = 0; i < n; i++) y[i] = evaluate_one(*m_state, x[i]);
}

void approximation::evaluate(double const *x, double *y, std::size_t n) const
{
    // For a float result these values are floats widened to double, not a more precise evaluation.
    for (std::size_t i = 0; i < n; i++) y[i] = evaluate_one(*m_state, x[i]);
}

void approximation::evaluate(long double const *x, long double *y, std::size_t n) const
{
    for (std::size_t i = 0; i < n; i++) y[i] = evaluate_one(*m_state, x[i]);
}

} // namespace quorvel

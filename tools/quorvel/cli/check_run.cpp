// The check reads the polynomial, solves the same problem at its degree for the best there is,
// measures the written polynomial as a run measures what it prints (on the best run's samples
// and peaks, so that a function quorvel printed gets the figures of the run that printed it)
// and proves its error through the run's certifier.
#include "cli/check_run.h"

#include "cli/fatal_error.h"
#include "cli/result_file.h"
#include "cli/written_polynomial.h"
#include "output/json_result.h"
#include "run/approximate.h"
#include "run/certify_hook.h"
#include "run/printed_figures.h"
#include "run/quorvel_version.h"

#include <nlohmann/json.hpp>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <optional>

using zil::real;

namespace {

} // namespace

// The file fixes the coefficients and their form, and the proofs model float, double and long
// double code only.
void refuse_check_options(run_settings const &settings)
{
    const char *what = settings.denominator >= 0                ? "a rational type (-d M/N)"
                       : settings.target_error_text.count() > 0 ? "--target"
                       : settings.pieces > 0 || settings.split  ? "--pieces and --split"
                       : settings.rounded                       ? "--rounded"
                       : settings.fixed.present()               ? "--fixed"
                       : !settings.formats.empty()              ? "--formats"
                       : settings.plot                          ? "--plot"
                                                                : nullptr;
    if (what)
        fatal_error("--check reads the coefficients and their form from the file: leave out %s",
                    what);
    if (settings.target.kind != language::c)
        fatal_error("--check reads C functions and coefficient lists: leave out --lang");
    if (settings.type.precision == half_output.precision)
        fatal_error("--check proves code in float, double or long double: leave out --half");
}

namespace {

std::string contents_of(zil::String const &path)
{
    FILE *in = fopen(path.c_str(), "rb");
    if (!in) fatal_error("cannot read %s: %s", path.c_str(), strerror(errno));
    std::string text;
    char buffer[4096];
    size_t n;
    while ((n = fread(buffer, 1, sizeof buffer, in)) > 0) text.append(buffer, n);
    bool const failed = ferror(in) != 0;
    int const error = errno;
    fclose(in);
    if (failed) fatal_error("cannot read %s: %s", path.c_str(), strerror(error));
    return text;
}

// The highest power the written polynomial has, in the form's own variable (the terms form
// lists powers of x, so its degree is that of its last coefficient).
int degree_of(printed_polynomial const &p)
{
    int const quotient = p.degree();
    int roots = 0;
    for (int order : p.root_orders) roots += order;
    return quotient + roots;
}

// The written polynomial in powers of x: the form's polynomial in its variable v = (x - m) s.
zil::polynomial<real> in_x(printed_polynomial const &p)
{
    zil::polynomial<real> v;
    v.m_coefficients.push(p.variable(real()));
    v.m_coefficients.push(p.variable(real(1)) - p.variable(real()));
    zil::polynomial<real> x = p.in_variable().eval(v);
    x.reduce_degree();
    return x;
}

// The best is solved in the terms the file uses, in its form where that is one of --form's.
run_settings best_settings(run_settings const &given, printed_polynomial const &p, int degree)
{
    run_settings best = given;
    best.certify = best.certificate = best.json = false;
    best.degree = degree;
    best.form = p.form == print_form::terms ? print_form::horner : p.form;
    if (p.form != print_form::terms) return best;
    bool odd = true, even = true;
    for (int k : p.powers) (k % 2 ? even : odd) = false;
    best.terms = odd    ? run_settings::term_option::odd
                 : even ? run_settings::term_option::even
                        : run_settings::term_option::list;
    best.term_powers = p.powers;
    return best;
}

const char *form_text(printed_polynomial const &p)
{
    switch (p.form) {
    case print_form::shifted:
        return "the shifted form";
    case print_form::chebyshev:
        return "the Chebyshev form";
    case print_form::terms:
        return "chosen terms";
    default:
        return p.fma ? "Horner's rule with fma" : "Horner's rule";
    }
}

struct check_figures
{
    error_figures written;
    certify_answer proved;
    real best, best_printed; // the best polynomial's minimax error and its error as printed
    real ratio;              // the written one's proven (else measured) error over the best's
};

check_figures measure(minimax_engine &engine, kept_run const &kept, run_result const &best,
                      printed_polynomial const &p, run_settings const &settings)
{
    check_figures c;
    minimax_result result = kept.result;
    result.p = in_x(p);
    printed_polynomial unlettered = p;
    sample_set s;
    c.written =
        figures_of(engine, kept.problem, result, p, result.p, &unlettered, settings.json, &s);
    certify_request request;
    request.problem = &kept.problem;
    request.result = &result;
    request.printed = &p;
    request.type = settings.type;
    request.relative = kept.problem.g && kept.problem.g == kept.problem.f;
    request.script = settings.certificate;
    request.stated = c.written.printed;
    c.proved = run_certifier(request);
    if (!c.proved.ran)
        fatal_error("--check proves the error of f as an expression, which it is not");
    c.best = best.figures.computed;
    c.best_printed = best.figures.printed;
    real const own =
        c.proved.figures.certified ? real(c.proved.figures.upper.c_str()) : c.written.printed;
    if (c.best && !own.is_marker()) c.ratio = own / c.best;
    return c;
}

zil::String best_line(check_figures const &c, int degree, error_kind kind, zil::String const &file)
{
    zil::String line = zil::String::format("Best of degree %d: maximum %s %s (as printed %s)",
                                           degree, error_name(kind), figure_text(c.best).c_str(),
                                           figure_text(c.best_printed).c_str());
    if (!c.ratio) return line;
    return line + zil::String::format("; %s is %s times the best", file.c_str(),
                                      figure_text(c.ratio).c_str());
}

std::string text_report(check_figures const &c, printed_polynomial const &p, int degree,
                        run_settings const &settings, zil::String const &file)
{
    zil::array<zil::String> lines;
    lines.push(zil::String::format("Checked %s: %s of degree %d in %s", file.c_str(), form_text(p),
                                   degree_of(p), settings.type.name));
    zil::array<zil::String> const report =
        report_lines(c.written, settings.type, QUORVEL_VERSION, settings.command);
    // Without the computed polynomial's line, which is the best's, and the line of the run.
    bool const exact = report[0].c_str()[0] == 'T';
    for (int64_t i = exact ? 0 : 1; i + 1 < report.m_count; i++) lines.push(report[i]);
    lines.push(zil::String(c.proved.line.c_str()));
    if (c.proved.verdict != certify_answer::verdict::agrees)
        lines.push(zil::String::format("Note: the samples missed part of the error near x = %s; "
                                       "the proof's figure is the one to trust",
                                       zil::text_of(c.proved.at, 6).c_str()));
    lines.push(best_line(c, degree, c.written.kind, file));
    std::string text;
    for (zil::String const &l : lines) text += std::string(l.c_str()) + "\n";
    return text;
}

std::string json_report(check_figures const &c, kept_run const &kept, printed_polynomial const &p,
                        int degree, run_settings const &settings, zil::String const &file)
{
    run_description run;
    run.version = QUORVEL_VERSION;
    run.command = settings.command;
    run.f_text = kept.problem.f_text;
    if (kept.problem.g) run.g_text = kept.problem.g_text;
    run.xmin_text = settings.xmin_text;
    run.xmax_text = settings.xmax_text;
    run.xmin = kept.problem.xmin;
    run.xmax = kept.problem.xmax;
    run.degree = degree;
    run.printed = p;
    run.figures = c.written;
    run.certified = c.proved.figures;
    nlohmann::json doc = nlohmann::json::parse(json_result(run));
    nlohmann::json check = {{"file", file.c_str()},
                            {"best",
                             {{"error", zil::text_of(c.best, 40).c_str()},
                              {"as_printed", zil::text_of(c.best_printed, 40).c_str()}}}};
    check["ratio"] = c.ratio ? nlohmann::json(zil::text_of(c.ratio, 40).c_str()) : nlohmann::json();
    doc["check"] = check;
    return doc.dump(2, ' ', false, nlohmann::json::error_handler_t::replace) + "\n";
}

} // namespace

int run_check(minimax_engine &engine, run_settings const &settings, front_settings const &front)
{
    end_on_failure(check_functions(settings));
    zil::String const &file = front.check_path;
    written_polynomial const w = read_written(contents_of(file), settings.type);
    if (!w.ok) fatal_error("%s: %s", file.c_str(), w.message.c_str());
    for (zil::String const &note : w.notes)
        fprintf(stderr, "Note: %s %s\n", file.c_str(), note.c_str());
    int const degree = degree_of(w.p);
    if (degree < 1)
        fatal_error("%s holds a constant; --check needs a degree of at least 1", file.c_str());
    // -d may be above the file's degree where the top power is not printed (odd terms of an
    // even degree): the best is then that of -d.
    if (settings.degree > 0 && settings.degree < degree)
        fatal_error("%s is of degree %d, above the %d of -d", file.c_str(), degree,
                    settings.degree);
    int const best_degree = settings.degree > 0 ? settings.degree : degree;
    result_file out(front.output_path);
    std::optional<result_file> script;
    if (front.certificate_path.count() > 0)
        script.emplace(front.certificate_path, result_file::kind::certificate);
    kept_run kept;
    run_result const best =
        approximate(engine, best_settings(settings, w.p, best_degree), nullptr, &kept);
    if (!best.ok)
        fatal_error("no best polynomial of degree %d to compare with: %s", best_degree,
                    best.message.c_str());
    check_figures const c = measure(engine, kept, best, w.p, settings);
    std::string const text = settings.json ? json_report(c, kept, w.p, best_degree, settings, file)
                                           : text_report(c, w.p, best_degree, settings, file);
    if (script) {
        if (c.proved.script.empty())
            fatal_error("no certificate: the evaluation error of the printed code is not proven");
        fwrite(c.proved.script.data(), 1, c.proved.script.size(), script->stream());
        script->commit();
    }
    fwrite(text.data(), 1, text.size(), out.stream());
    out.commit();
    return 0;
}

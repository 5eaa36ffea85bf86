// The approximation run at the terminal: the run itself is a value (run/approximate.h); here
// the -o file is opened before the work, the counter, --stats and --progress follow the solve,
// and what the run gives is printed, written to the files, or ends the program as its error.
#include "cli/approximation_run.h"

#include "cli/fatal_error.h"
#include "cli/parse_diagnostic.h"
#include "cli/result_file.h"
#include "cli/result_output.h"
#include "formats/type_rounding.h"
#include "output/error_report.h"
#include "output/fixed_printer.h"
#include "output/result_printer.h"
#include "run/approximate.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <optional>
#include <unistd.h>

using zil::real;

namespace {

// The counter (unless --quiet), and with --stats and --progress the phase lines and the
// polynomial after each iteration, all on the terminal whatever -o says.
class run_observer : public solve_observer
{
  public:
    run_observer(front_settings const &front, int digits)
        : m_front(front), m_digits(digits), m_terminal(isatty(STDERR_FILENO) == 1)
    {
    }

    // On a terminal the counter rewrites itself; in a file or a pipe a trail of carriage
    // returns would be one unreadable line, so each count is a line of its own there.
    void iteration(int n) override
    {
        if (m_front.quiet) return;
        m_width = fprintf(stderr, m_terminal ? "Iteration: %d\r" : "Iteration: %d\n", n);
        fflush(stderr);
    }
    // Blanks the counter's last text on a terminal, so that what follows starts on a clean line.
    void finish()
    {
        if (!m_terminal || m_width <= 0) return;
        fprintf(stderr, "%*s\r", m_width - 1, "");
        fflush(stderr);
        m_width = 0;
    }
    void phase(const char *name, double ms) override
    {
        if (m_front.show_stats) printf(" -:- timing for %s: %f ms\n", name, ms);
    }
    void error(real const &e) override
    {
        if (!m_front.show_stats) return;
        printf(" -:- error: ");
        e.print(m_digits);
        printf("\n");
    }
    void estimate(zil::polynomial<real> const &p) override
    {
        if (m_front.show_progress) print_progress(stdout, p, m_digits);
    }
    void rational_estimate(zil::polynomial<real> const &p, zil::polynomial<real> const &q) override
    {
        if (m_front.show_progress) print_rational_progress(stdout, p, q, m_digits);
    }

  private:
    front_settings const &m_front;
    int m_digits;
    bool m_terminal;
    int m_width = 0;
};

void print_error_value(real const &e)
{
    char text[64];
    e.write_text(text, 5);
    fprintf(stderr, "%s", text);
}

// Standard error: one line per degree tried, then the choice.
void report_degrees(degree_search_text const &search)
{
    if (!search.present) return;
    for (auto const &t : search.tried) {
        if (!t.ok) {
            fprintf(stderr, "Degree %d: no result: %s\n", t.degree, t.message.c_str());
            continue;
        }
        fprintf(stderr, "Degree %d: %s ", t.degree, t.as_printed ? "error as printed" : "error");
        print_error_value(t.error);
        fprintf(stderr, "\n");
    }
    if (search.chosen == 0) return;
    fprintf(stderr, "Degree %d is the smallest whose error reaches the target %s\n", search.chosen,
            search.target_text.c_str());
}

// The option of a wider type whose own rounding stays below the target, which may then print
// a function that reaches it; null where there is none. The formats of --formats and --fixed
// are not the type's, and a wider type would not change them.
const char *wider_type(run_settings const &settings, real const &target)
{
    if (!settings.formats.empty() || settings.fixed.present()) return nullptr;
    bool const c = settings.target.kind == language::c;
    if (settings.type.precision == half_output.precision && target >= unit_roundoff(float_output))
        return "--float";
    if (settings.type.precision < double_output.precision && target >= unit_roundoff(double_output))
        return "--double";
    if (settings.type.precision < long_double_output.precision && c &&
        target >= unit_roundoff(long_double_output))
        return "--long-double";
    return nullptr;
}

// --target chooses by the computed polynomial's error unless --rounded: the printed function
// may still miss a target below what the type can print, which the degree lines do not show.
void note_target_missed_as_printed(run_settings const &settings, run_result const &r)
{
    if (!r.search.present || r.search.chosen == 0 || settings.rounded) return;
    real const printed = r.figures.printed;
    if (!printed.is_marker() && printed <= r.search.target) return;
    fprintf(stderr,
            "Note: the computed polynomial reaches the target, but the function as printed in %s "
            "does not: its %s is %s",
            settings.fixed.present() ? fixed_name(settings.fixed).c_str() : settings.type.name,
            error_name(r.figures.kind), figure_text(printed).c_str());
    const char *wider = wider_type(settings, r.search.target);
    if (wider) fprintf(stderr, "; try %s", wider);
    fprintf(stderr, "\n");
}

// --stats and --progress of a piecewise run, whose pieces are solved side by side without
// following their iterations: a line for each piece once all are solved, in the order of the
// range (--stats: its iterations, the time of its solves and its error as printed; --progress:
// its computed polynomial in x - centre), and with --stats the table's figures.
void report_pieces(printed_pieces const &table, front_settings const &front, int digits)
{
    int64_t const n = table.pieces.m_count;
    if (n == 0 || !(front.show_stats || front.show_progress)) return;
    double sum = 0;
    for (int64_t i = 0; i < n; i++) {
        printed_piece const &piece = table.pieces[i];
        sum += static_cast<double>(piece.printed);
        if (front.show_stats)
            printf(" -:- piece %lld [%s, %s]: %d iterations, %f ms, %s as printed %s\n",
                   (long long)i, zil::text_of(piece.lo, 8).c_str(),
                   zil::text_of(piece.hi, 8).c_str(), piece.iterations, piece.ms,
                   error_name(table.kind), figure_text(piece.printed).c_str());
        if (front.show_progress) {
            printf(" -:- piece %lld in x - %s: ", (long long)i,
                   zil::text_of(piece.centre, 8).c_str());
            print_progress(stdout, piece.exact, digits);
        }
    }
    if (!front.show_stats) return;
    int64_t const w = worst_piece(table);
    printf(" -:- pieces: %lld, worst %s as printed %s (piece %lld), mean %s, tables %lld bytes\n",
           (long long)n, error_name(table.kind), figure_text(table.pieces[w].printed).c_str(),
           (long long)w, figure_text(real(sum / double(n))).c_str(),
           (long long)table_bytes(table));
}

// Written as -o writes: a failed write leaves an existing plot or script as it was.
void write_file(zil::String const &path, std::string const &text, result_file::kind kind)
{
    result_file file(path, kind);
    fwrite(text.data(), 1, text.size(), file.stream());
    file.commit();
}

} // namespace

// A text that does not parse is shown on standard error with the place and the fault.
void end_on_failure(run_result const &r)
{
    if (r.ok) return;
    if (r.parser_line.count() > 0)
        fputs(parse_diagnostic(r.parsed_text.c_str(), r.parse_position, r.parse_fault.c_str())
                  .c_str(),
              stderr);
    fatal_parse_error(r.parser_line, "%s", r.message.c_str());
}

void check_run_settings(run_settings const &settings)
{
    // The parser's lines, --stats and --progress must not mix with the document.
    if (settings.json) divert_standard_output();
    end_on_failure(check_settings(settings));
}

int run_approximation(minimax_engine &engine, run_settings const &settings,
                      front_settings const &front)
{
    end_on_failure(check_functions(settings));
    // Opened before the work, so that a directory that cannot be written fails at once.
    result_file file(front.output_path);
    std::optional<result_file> script;
    if (front.certificate_path.count() > 0)
        script.emplace(front.certificate_path, result_file::kind::certificate);
    run_observer observer(front, settings.type.digits);
    run_result const r = approximate(engine, settings, &observer);
    observer.finish();
    report_degrees(r.search);
    end_on_failure(r);
    report_pieces(r.table, front, settings.type.digits);
    note_target_missed_as_printed(settings, r);
    if (front.plot_path.count() > 0) write_file(front.plot_path, r.plot, result_file::kind::plot);
    if (script) {
        if (r.certificate.empty())
            fatal_error("no certificate: the evaluation error of the printed code is not proven");
        fwrite(r.certificate.data(), 1, r.certificate.size(), script->stream());
        script->commit();
    }
    fwrite(r.code.data(), 1, r.code.size(), file.stream());
    file.commit();
    return 0;
}

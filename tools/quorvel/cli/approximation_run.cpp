// The approximation run at the terminal: the run itself is a value (run/approximate.h); here
// the -o file is opened before the work, the counter, --stats and --progress follow the solve,
// and what the run gives is printed, written to the files, or ends the program as its error.
#include "cli/approximation_run.h"

#include "cli/fatal_error.h"
#include "cli/result_file.h"
#include "cli/result_output.h"
#include "output/result_printer.h"
#include "run/approximate.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

using zil::real;

namespace {

// The counter (unless --quiet), and with --stats and --progress the phase lines and the
// polynomial after each iteration, all on the terminal whatever -o says.
class run_observer : public solve_observer
{
  public:
    run_observer(front_settings const &front, int digits) : m_front(front), m_digits(digits) {}

    void iteration(int n) override
    {
        if (m_front.quiet) return;
        fprintf(stderr, "Iteration: %d\r", n);
        fflush(stderr);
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

  private:
    front_settings const &m_front;
    int m_digits;
};

// The failure of a run as the program's error, after the parser's line where it has one.
void end_on_failure(run_result const &r)
{
    if (!r.ok) fatal_parse_error(r.parser_line, "%s", r.message.c_str());
}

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

// Written as -o writes: a failed write leaves an existing plot as it was.
void write_plot(zil::String const &path, std::string const &svg)
{
    result_file file(path, result_file::kind::plot);
    fwrite(svg.data(), 1, svg.size(), file.stream());
    file.commit();
}

} // namespace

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
    run_observer observer(front, settings.type.digits);
    run_result const r = approximate(engine, settings, &observer);
    report_degrees(r.search);
    end_on_failure(r);
    if (front.plot_path.count() > 0) write_plot(front.plot_path, r.plot);
    fwrite(r.code.data(), 1, r.code.size(), file.stream());
    file.commit();
    return 0;
}

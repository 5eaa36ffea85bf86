// --calc: one constant expression, evaluated in real precision and printed with 40 digits on
// standard output, or into the file of an -o given before it; with --format json as a
// document holding the text and the value.
#include "cli/calculator.h"

#include "cli/fatal_error.h"
#include "cli/help_text.h"
#include "cli/parse_diagnostic.h"
#include "cli/result_file.h"
#include "cli/result_output.h"
#include "output/json_result.h"
#include "run/calculation.h"

#include <cstdio>

int run_calculator(const char *text, zil::String const &output_path)
{
    run_result const r = calculate(text);
    if (!r.ok) {
        // The messages say "range" as they always have; the line on standard error says which
        // text they mean.
        if (r.parser_line.count() > 0) {
            fputs(parse_diagnostic(text, r.parse_position, r.parse_fault.c_str()).c_str(), stderr);
            add_error_note("That is the expression of --calc, which cannot be read.");
        } else if (r.constant_needed) {
            add_error_note("That is the expression of --calc, which must not use x.");
        }
        fatal_parse_error(r.parser_line, "%s", r.message.c_str());
    }
    result_file file(output_path);
    if (json_errors())
        fputs(json_calculation(tool_version(), json_error_command(), text, r.code.c_str()).c_str(),
              file.stream());
    else
        fprintf(file.stream(), "%s\n", r.code.c_str());
    file.commit();
    return 0;
}

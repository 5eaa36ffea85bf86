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
#include "expression/expression.h"

#include <cstdio>

int run_calculator(const char *text, zil::String const &output_path)
{
    grammar::expression calc;
    // After the parser's own line, the fatal error names the whole text.
    grammar::parse_result const parsed = calc.parse(text);
    // The messages say "range" as they always have; the line on standard error says which
    // text they mean.
    if (!parsed) {
        fputs(parse_diagnostic(text, parsed.position).c_str(), stderr);
        add_error_note("That is the expression of --calc, which cannot be read.");
        fatal_parse_error(parsed.message, "invalid range syntax: %s", text);
    }
    if (!calc.is_constant()) {
        add_error_note("That is the expression of --calc, which must not use x.");
        fatal_error("invalid range: expression must be constant");
    }
    zil::real value = calc.eval(zil::real_zero());
    // The infinity / not-a-number marker would print as a huge number that looks genuine.
    if (value.is_marker()) fatal_error("value is not finite: %s", text);
    result_file file(output_path);
    if (json_errors()) {
        fputs(json_calculation(tool_version(), json_error_command(), text, value).c_str(),
              file.stream());
    } else {
        char digits[40 + 42];
        value.write_text(digits, 40);
        fprintf(file.stream(), "%s\n", digits);
    }
    file.commit();
    return 0;
}

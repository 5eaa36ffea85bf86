// --calc: one constant expression, evaluated in real precision and printed with 40 digits on
// standard output, or into the file of an -o given before it.
#include "cli/calculator.h"

#include "cli/fatal_error.h"
#include "cli/calculator_digits.h"
#include "cli/result_file.h"
#include "expression/expression.h"

#include <cstdio>

int run_calculator(const char *text, zil::String const &output_path)
{
    grammar::expression calc;
    // After the parser's own line, the fatal error names the whole text.
    grammar::parse_result const parsed = calc.parse(text);
    if (!parsed) fatal_parse_error(parsed.message, "invalid range syntax: %s", text);
    if (!calc.is_constant()) fatal_error("invalid range: expression must be constant");
    // A step below the range is not finite here as one above it is: the zero it leaves would
    // print as a value the expression does not have.
    zil::real value = calc.eval_in_range(zil::real_zero());
    // The infinity / not-a-number marker would print as a huge number that looks genuine.
    if (value.is_marker()) fatal_error("value is not finite: %s", text);
    char digits[40 + 42];
    write_calculator_digits(calc, value, digits, 40);
    result_file file(output_path);
    fprintf(file.stream(), "%s\n", digits);
    file.commit();
    return 0;
}

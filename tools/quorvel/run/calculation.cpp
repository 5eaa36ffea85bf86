#include "run/calculation.h"

#include "expression/expression.h"
#include "run/calculation_digits.h"

run_result calculate(const char *text)
{
    grammar::expression calc;
    // After the parser's own line, the message names the whole text.
    grammar::parse_result const parsed = calc.parse(text);
    if (!parsed) return run_parse_failed(parsed, text, "invalid range syntax: %s", text);
    if (!calc.is_constant()) {
        run_result r = run_failed("invalid range: expression must be constant");
        r.constant_needed = true;
        return r;
    }
    // A step below the range is not finite here as one above it is: the zero it leaves would
    // print as a value the expression does not have.
    zil::real value = calc.eval_in_range(zil::real_zero());
    // The infinity / not-a-number marker would print as a huge number that looks genuine.
    if (value.is_marker()) return run_failed("value is not finite: %s", text);
    char digits[40 + 42];
    write_calculator_digits(calc, value, digits, 40);
    run_result r = run_passed();
    r.code = digits;
    return r;
}

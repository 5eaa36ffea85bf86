#include "run/calculation.h"

#include "expression/expression.h"

run_result calculate(const char *text)
{
    grammar::expression calc;
    // After the parser's own line, the message names the whole text.
    grammar::parse_result const parsed = calc.parse(text);
    if (!parsed) return run_parse_failed(parsed.message, "invalid range syntax: %s", text);
    if (!calc.is_constant()) return run_failed("invalid range: expression must be constant");
    zil::real value = calc.eval(zil::real_zero());
    // The infinity / not-a-number marker would print as a huge number that looks genuine.
    if (value.is_marker()) return run_failed("value is not finite: %s", text);
    char digits[40 + 42];
    value.write_text(digits, 40);
    run_result r = run_passed();
    r.code = digits;
    return r;
}

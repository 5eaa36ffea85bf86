// --calc: one constant expression, evaluated in real precision and printed with 40 digits.
#include "calculator.h"

#include "expression.h"
#include "fatal_error.h"

#include <cstdio>

int run_calculator(const char *text)
{
    grammar::expression calc;
    // The parser has printed its own line by now; the fatal error names the whole text.
    if (!calc.parse(text)) fatal_error("invalid range syntax: %s", text);
    if (!calc.is_constant()) fatal_error("invalid range: expression must be constant");
    zil::real value = calc.eval(zil::real_zero());
    // The infinity / not-a-number marker would print as a huge number that looks genuine.
    if (value.is_marker()) fatal_error("value is not finite: %s", text);
    value.print(40);
    printf("\n");
    return 0;
}

// The calculator's path for an arbitrary --calc text: parse, the constancy check, evaluation at
// zero and the 40-digit output. (The command line itself ends the process on errors, so the
// steps are driven here directly.)
#include "expression/expression.h"

#include "zil/math/real_math.h"

#include <cstdint>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    grammar::expression e;
    // Up to the first NUL byte, as a command line would pass the text.
    std::string const input(reinterpret_cast<const char *>(data), size);
    if (!e.parse(input.c_str())) return 0;
    if (!e.is_constant()) return 0;
    zil::real v = e.eval(zil::real_zero());
    char text[40 + 42];
    v.write_text(text, 40);
    return 0;
}

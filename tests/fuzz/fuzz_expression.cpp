// Parses arbitrary bytes as an expression and evaluates what parses at a few points, as a
// value and as Taylor coefficients; the first coefficient is the value whenever it exists.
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
    for (double x : {0.0, 0.5, -1.0, 3.0}) {
        zil::real v = e.eval(zil::real(x));
        char text[64];
        v.write_text(text, 20);
        zil::real series[4];
        int got = e.taylor(zil::real(x), 4, series);
        if (got < 0 || got > 4 || (got > 0 && !(series[0] == v)) || (got == 0 && !v.is_marker()))
            __builtin_trap();
    }
    (void)e.is_constant();
    return 0;
}

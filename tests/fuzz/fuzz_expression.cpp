// Parses arbitrary bytes as an expression and evaluates what parses at a few points.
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
    }
    (void)e.is_constant();
    return 0;
}

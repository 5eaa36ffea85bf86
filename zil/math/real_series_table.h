// The stored reciprocals of the small integers and of the factorials (real_series_table.cpp),
// for the series' quotients in real_series.cpp.
#pragma once

#include "zil/math/real.h"

#include <cstdint>

namespace zil::detail {

// The words of one real: its mantissa and its sign and exponent.
struct stored_words
{
    uint32_t mantissa[real::words];
    uint32_t signexp;
};

// reciprocal(real(j)) for 1 <= j < stored_integer_reciprocals (entry 0 is unused), and
// reciprocal(factorial(n)) for n < stored_factorial_reciprocals: what the arc tangent, the
// logarithm and the exponential ask for on any argument.
constexpr unsigned stored_integer_reciprocals = 512;
constexpr unsigned stored_factorial_reciprocals = 128;
extern stored_words const integer_reciprocal_words[stored_integer_reciprocals];
extern stored_words const factorial_reciprocal_words[stored_factorial_reciprocals];

} // namespace zil::detail

// The square matrix of the engine's linear systems, stored column by column.
#pragma once

#include "zil/base/array.h"
#include "zil/math/real.h"

#include <cstdint>

class matrix
{
  public:
    zil::array<zil::real> elements; // column j is the run elements[j * rows .. j * rows + rows)
    int64_t cols = 0;
    int64_t rows = 0;

    // An n x n matrix of zeros.
    explicit matrix(int n) : cols(n), rows(n)
    {
        zil_assert(cols > 0);
        elements.resize(cols * rows);
    }

    zil::real &operator()(int64_t row, int64_t col) { return elements[row + col * rows]; }
    zil::real const &operator()(int64_t row, int64_t col) const
    {
        return elements[row + col * rows];
    }
};

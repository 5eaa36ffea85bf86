// A piecewise table evaluated in a machine type the way its compiled code evaluates it: the
// index from (x - base) * scale, clamped and corrected against the lower ends, then Horner's
// rule in x - centre, each operation rounded once in the type, without fused multiply-adds.
#pragma once

#include "output/printed_pieces.h"

#include <vector>

class piece_program
{
  public:
    piece_program() = default;
    explicit piece_program(printed_pieces const &table);

    bool present() const { return !m_lo.empty(); }
    float run(float x) const;
    double run(double x) const;
    long double run(long double x) const;

  private:
    template <class T> T eval(T x) const;

    // The table's values, each exact in long double and so in the narrower type it came from.
    std::vector<long double> m_lo, m_centre, m_c;
    long double m_base = 0, m_scale = 0;
    int m_stride = 1;
};

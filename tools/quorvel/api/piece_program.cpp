// Compiled without contraction into fused multiply-adds, as the printed code is meant to be.
#include "api/piece_program.h"

piece_program::piece_program(printed_pieces const &table) : m_stride(table.degree + 1)
{
    for (printed_piece const &piece : table.pieces) {
        m_lo.push_back(static_cast<long double>(piece.lo));
        m_centre.push_back(static_cast<long double>(piece.centre));
        for (int k = 0; k < m_stride; k++)
            m_c.push_back(k < piece.coefficients.m_count
                              ? static_cast<long double>(piece.coefficients[k])
                              : 0.0L);
    }
    m_base = static_cast<long double>(table.base);
    m_scale = static_cast<long double>(table.scale);
}

template <class T> T piece_program::eval(T x) const
{
    int const top = static_cast<int>(m_lo.size()) - 1;
    // x - base as the code writes it: x + |base| below 0, which rounds alike, and x at 0.
    T const u = (x - static_cast<T>(m_base)) * static_cast<T>(m_scale);
    int i = u > T(0) ? (u < static_cast<T>(top) ? static_cast<int>(u) : top) : 0;
    while (i > 0 && x < static_cast<T>(m_lo[i])) i -= 1;
    while (i < top && x >= static_cast<T>(m_lo[i + 1])) i += 1;
    T const t = x - static_cast<T>(m_centre[i]);
    long double const *c = m_c.data() + static_cast<size_t>(i) * m_stride;
    T r = static_cast<T>(c[m_stride - 1]);
    for (int k = m_stride - 2; k >= 0; k--) r = static_cast<T>(c[k]) + t * r;
    return r;
}

float piece_program::run(float x) const { return eval(x); }
double piece_program::run(double x) const { return eval(x); }
long double piece_program::run(long double x) const { return eval(x); }

// Dense polynomials in one variable, constant term first, with Horner evaluation, the ring
// operations the solver needs and the Chebyshev polynomials of the first kind.
#pragma once

#include "zil/base/array.h"

#include <cmath>
#include <cstdint>
#include <mutex>
#include <utility>

namespace zil {

template <class T> class polynomial
{
  public:
    array<T> m_coefficients; // element i multiplies x^i

    polynomial() = default;

    // The empty polynomial is zero and has degree -1.
    int degree() const { return static_cast<int>(m_coefficients.m_count) - 1; }

    // Coefficient of x^i; zero outside 0..degree(), never an error.
    T operator[](int i) const
    {
        if (i < 0 || i > degree()) return T();
        return m_coefficients[i];
    }

    // Horner's rule from the top: exactly degree() products and degree() sums.
    T eval(T const &x) const
    {
        T acc = (*this)[degree()];
        T const *c = m_coefficients.begin();
        for (int i = degree() - 1; i >= 0; i--) {
            acc *= x;
            acc += c[i];
        }
        return acc;
    }

    // The composition p(y(x)), by Horner's rule on polynomials.
    polynomial eval(polynomial const &y) const
    {
        polynomial acc = constant((*this)[degree()]);
        for (int i = degree() - 1; i >= 0; i--) acc = (y * acc) + constant((*this)[i]);
        return acc;
    }

    polynomial &operator+=(polynomial const &q)
    {
        int m = degree() < q.degree() ? degree() : q.degree();
        for (int i = 0; i <= m; i++) m_coefficients[i] += q[i];
        for (int i = m + 1; i <= q.degree(); i++) m_coefficients.push(q[i]);
        reduce_degree();
        return *this;
    }

    polynomial operator+(polynomial const &q) const
    {
        polynomial r(*this);
        r += q;
        return r;
    }

    polynomial operator*(polynomial const &q) const
    {
        polynomial r;
        if (degree() < 0 || q.degree() < 0) return r;
        r.m_coefficients.resize(degree() + q.degree() + 1);
        for (int j = 0; j <= degree(); j++)
            for (int k = 0; k <= q.degree(); k++)
                r.m_coefficients[j + k] += m_coefficients[j] * q.m_coefficients[k];
        r.reduce_degree();
        return r;
    }

    polynomial operator*(T const &s) const
    {
        polynomial r(*this);
        for (T &c : r.m_coefficients) c *= s;
        r.reduce_degree();
        return r;
    }

    // Restores the normal form: no trailing zero coefficient of either sign.
    void reduce_degree()
    {
        while (m_coefficients.m_count > 0 && !m_coefficients.last()) m_coefficients.pop();
    }

    static polynomial chebyshev(int n);

    // The quotient of the division by (x - a), by synthetic division; the remainder, p(a), is
    // dropped.
    polynomial deflated(T const &a) const
    {
        polynomial q;
        if (degree() < 1) return q;
        q.m_coefficients.resize(degree());
        T acc = m_coefficients[degree()];
        for (int i = degree() - 1; i >= 0; i--) {
            q.m_coefficients[i] = acc;
            acc = acc * a + m_coefficients[i];
        }
        q.reduce_degree();
        return q;
    }

    // The product with (x - a)^k, one factor at a time: each coefficient of p (x - a) is
    // c_(i-1) - a c_i, as the product with the polynomial x - a forms it.
    polynomial times_root(T const &a, int k) const
    {
        polynomial p = *this;
        T const minus_a = -a;
        for (int m = 0; m < k && p.degree() >= 0; m++) {
            polynomial r;
            r.m_coefficients.resize(p.degree() + 2);
            for (int j = 0; j <= p.degree(); j++) {
                r.m_coefficients[j] += p.m_coefficients[j] * minus_a;
                r.m_coefficients[j + 1] += p.m_coefficients[j];
            }
            r.reduce_degree();
            p = r;
        }
        return p;
    }

    // The first `count` Taylor coefficients at a, p(a), p'(a), p''(a) / 2, ...: the remainders
    // of dividing by (x - a) again and again, written to out[0 .. count - 1].
    void taylor_at(T const &a, int count, T *out) const
    {
        polynomial q = *this;
        for (int j = 0; j < count; j++) {
            out[j] = q.eval(a);
            q = q.deflated(a);
        }
    }

  private:
    static polynomial constant(T const &c)
    {
        polynomial r;
        r.m_coefficients.push(c);
        r.reduce_degree();
        return r;
    }
};

namespace detail {

// Integers reach a coefficient type exactly: real has from_int64, whose integer constructors
// round through double beyond 2^53.
template <class T> T exact_integer(int64_t v)
{
    if constexpr (requires { T::from_int64(v); })
        return T::from_int64(v);
    else
        return T(v);
}

// T_0 .. T_k, built once and extended on demand. The lock guards the table because chebyshev
// may be called from several threads.
template <class T> class chebyshev_table
{
  public:
    static polynomial<T> get(int n)
    {
        static chebyshev_table table;
        std::lock_guard<std::mutex> lock(table.m_lock);
        table.extend_to(n);
        return table.m_polynomials[n];
    }

  private:
    std::mutex m_lock;
    array<polynomial<T>> m_polynomials;

    chebyshev_table()
    {
        polynomial<T> t0;
        t0.m_coefficients.push(exact_integer<T>(1));
        polynomial<T> t1;
        t1.m_coefficients.push(exact_integer<T>(0));
        t1.m_coefficients.push(exact_integer<T>(1));
        m_polynomials.push(t0);
        m_polynomials.push(t1);
    }

    void extend_to(int n)
    {
        if (n < m_polynomials.m_count) return;
        m_polynomials.reserve(n + 1);
        while (m_polynomials.m_count <= n) m_polynomials.push(next());
    }

    // T_{m+1} = 2x T_m - T_{m-1}, coefficient by coefficient: c_{m+1}[k] = 2 c_m[k-1] -
    // c_{m-1}[k]. The two terms have opposite signs, so no intermediate value exceeds the
    // result in magnitude. With real as T every value is an integer below 2^513, exact in its
    // 513 significant bits, up to m = 407 (the largest coefficient of T_407 has 513 bits; that
    // of T_408 has 514), far beyond any degree the solver can handle; beyond that the
    // operations truncate like every other real operation. Coefficients whose power has the
    // other parity are structurally zero and stored as the converted integer 0, as the
    // recursion gives them.
    polynomial<T> next() const
    {
        polynomial<T> const &a = m_polynomials[m_polynomials.m_count - 1]; // T_m
        polynomial<T> const &b = m_polynomials[m_polynomials.m_count - 2]; // T_{m-1}
        int m1 = static_cast<int>(m_polynomials.m_count);                  // m + 1
        T const zero = exact_integer<T>(0);
        polynomial<T> r;
        r.m_coefficients.reserve(m1 + 1);
        for (int k = 0; k <= m1; k++) {
            if ((k ^ m1) & 1)
                r.m_coefficients.push(zero);
            else if (k == 0)
                r.m_coefficients.push(-b.m_coefficients[0]);
            else if (k == m1)
                r.m_coefficients.push(a.m_coefficients[k - 1] + a.m_coefficients[k - 1]);
            else
                r.m_coefficients.push((a.m_coefficients[k - 1] + a.m_coefficients[k - 1]) -
                                      b.m_coefficients[k]);
        }
        return r;
    }
};

} // namespace detail

// All n + 1 coefficients are stored, the zeros below the top included; the highest one is
// 2^(n-1) for n >= 1, so the result is in normal form. Negative n gives the empty polynomial.
template <class T> polynomial<T> polynomial<T>::chebyshev(int n)
{
    if (n < 0) return polynomial();
    return detail::chebyshev_table<T>::get(n);
}

// sum c_k T_k in powers of x: the coefficients of each T_k times c_k, summed in the order of k.
template <class T> polynomial<T> from_chebyshev(array<T> const &c)
{
    polynomial<T> p;
    p.m_coefficients.resize(c.m_count);
    for (int k = 0; k < c.m_count; k++) {
        polynomial<T> const t = polynomial<T>::chebyshev(k);
        for (int j = 0; j <= k; j++) p.m_coefficients[j] += c[k] * t.m_coefficients[j];
    }
    p.reduce_degree();
    return p;
}

// p as a Chebyshev series, its coefficients from T_0 up: Horner's rule in the Chebyshev
// basis, where x T_0 = T_1 and x T_j = (T_(j+1) + T_(j-1)) / 2.
template <class T> array<T> to_chebyshev(polynomial<T> const &p)
{
    array<T> const &c = p.m_coefficients;
    int n = static_cast<int>(c.m_count) - 1;
    // Two buffers in turn: after the step for c_k only a_0 .. a_(n-k) can be nonzero, so the
    // step clears just the entries it writes.
    array<T> a, next;
    a.resize(n + 1);
    next.resize(n + 1);
    for (int k = n; k >= 0; k--) {
        for (int j = 0; j <= n - k && j <= n; j++) next[j] = T();
        for (int j = 0; j <= n - k - 1 && j < n; j++) {
            if (!a[j]) continue;
            if (j == 0) {
                next[1] += a[0];
            } else {
                using std::ldexp;
                T h = ldexp(a[j], -1);
                next[j + 1] += h;
                next[j - 1] += h;
            }
        }
        next[0] += c[k];
        std::swap(a, next);
    }
    return a;
}

} // namespace zil

// The engine's growable array: checked element access, deep copies, moves that hand over the
// storage, and a growth rule of count * 13 / 8 + 8 for appends. Every other operation that
// needs room allocates exactly.
#pragma once

#include "zil/base/assert.h"

#include <cstdint>
#include <cstdlib>
#include <new>
#include <utility>

namespace zil {

template <class T> class array
{
  public:
    T *m_data = nullptr;
    int64_t m_count = 0;
    int64_t m_reserved = 0;

    array() = default;

    array(array const &other)
    {
        if (other.m_count > 0) reallocate(other.m_count);
        for (int64_t i = 0; i < other.m_count; i++) new (m_data + i) T(other.m_data[i]);
        m_count = other.m_count;
    }

    // The storage changes hands; other is left empty, without storage.
    array(array &&other) noexcept
        : m_data(other.m_data), m_count(other.m_count), m_reserved(other.m_reserved)
    {
        other.release();
    }

    ~array() { deallocate(); }

    array &operator=(array const &other)
    {
        if (this == &other) return *this;
        if (other.m_count > m_reserved) reallocate(other.m_count);
        int64_t common = m_count < other.m_count ? m_count : other.m_count;
        for (int64_t i = 0; i < common; i++) m_data[i] = other.m_data[i];
        for (int64_t i = common; i < other.m_count; i++) new (m_data + i) T(other.m_data[i]);
        destroy_range(other.m_count, m_count);
        m_count = other.m_count;
        return *this;
    }

    array &operator=(array &&other) noexcept
    {
        if (this == &other) return *this;
        deallocate();
        m_data = other.m_data;
        m_count = other.m_count;
        m_reserved = other.m_reserved;
        other.release();
        return *this;
    }

    array &push(T const &x)
    {
        if (m_count < m_reserved) {
            new (m_data + m_count) T(x);
        } else {
            // x may live in this very array, which the reallocation is about to destroy.
            T copy(x);
            grow();
            new (m_data + m_count) T(std::move(copy));
        }
        m_count++;
        return *this;
    }

    array &push(T &&x)
    {
        if (m_count < m_reserved) {
            new (m_data + m_count) T(std::move(x));
        } else {
            // As above: x may be an element of this array.
            T moved(std::move(x));
            grow();
            new (m_data + m_count) T(std::move(moved));
        }
        m_count++;
        return *this;
    }

    T pop()
    {
        zil_assert(m_count > 0);
        T result(std::move(m_data[m_count - 1]));
        remove(m_count - 1, 1);
        return result;
    }

    T &last()
    {
        zil_assert(m_count > 0);
        return m_data[m_count - 1];
    }

    T const &last() const
    {
        zil_assert(m_count > 0);
        return m_data[m_count - 1];
    }

    void remove(int64_t pos, int64_t todelete = 1)
    {
        zil_assert(todelete >= 0);
        int64_t start = pos < 0 ? pos + m_count : pos;
        if (start < 0 || start > m_count || todelete > m_count - start)
            detail::remove_failed(__FILE__, __LINE__, todelete, pos, m_count);
        for (int64_t i = start; i + todelete < m_count; i++) m_data[i] = m_data[i + todelete];
        destroy_range(m_count - todelete, m_count);
        m_count -= todelete;
    }

    // Destroys every element and keeps the storage for the next pushes.
    void clear()
    {
        destroy_range(0, m_count);
        m_count = 0;
    }

    void resize(int64_t item_count, T const &fill = T())
    {
        zil_assert(item_count >= 0);
        if (item_count > m_reserved) reallocate(item_count);
        destroy_range(item_count, m_count);
        for (int64_t i = m_count; i < item_count; i++) new (m_data + i) T(fill);
        m_count = item_count;
    }

    void reserve(int64_t n)
    {
        if (n > m_reserved) reallocate(n);
    }

    T &operator[](int64_t n)
    {
        check_index(n);
        return m_data[n];
    }

    T const &operator[](int64_t n) const
    {
        check_index(n);
        return m_data[n];
    }

    int64_t count() const { return m_count; }

    T *begin() { return m_data; }
    T *end() { return m_data + m_count; }
    T const *begin() const { return m_data; }
    T const *end() const { return m_data + m_count; }

  private:
    // Index 0 of an empty array is allowed so that &a[0] yields the storage pointer, but only
    // once storage exists: a reference to the null pointer of a never-reserved array would be
    // undefined behaviour.
    void check_index(int64_t n) const
    {
        if ((n < 0 || n >= m_count) && !(n == 0 && m_count == 0 && m_data)) [[unlikely]]
            detail::index_failed(__FILE__, __LINE__, n, m_count);
    }

    void grow()
    {
        int64_t n = m_count * 13 / 8 + 8;
        if (n > m_reserved) reallocate(n);
    }

    void reallocate(int64_t n)
    {
        T *data = static_cast<T *>(::operator new(sizeof(T) * static_cast<size_t>(n)));
        if (m_data) {
            for (int64_t i = 0; i < m_count; i++) {
                new (data + i) T(std::move(m_data[i]));
                m_data[i].~T();
            }
            ::operator delete(m_data);
        }
        m_data = data;
        m_reserved = n;
    }

    void deallocate()
    {
        destroy_range(0, m_count);
        ::operator delete(m_data);
    }

    void release()
    {
        m_data = nullptr;
        m_count = 0;
        m_reserved = 0;
    }

    void destroy_range(int64_t from, int64_t to)
    {
        for (int64_t i = from; i < to; i++) m_data[i].~T();
    }
};

} // namespace zil

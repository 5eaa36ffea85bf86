/*
 * Builds, joins, splits and formats text kept in a char array whose last element is a terminating
 * zero. The array's m_count includes that zero and count() leaves it out, so sizing takes one
 * extra element. A free function at the end parses integers.
 */
#include "zil/base/string.h"

#include <cctype>
#include <cstdio>
#include <cstring>

namespace zil {

String::String()
{
    push(0);
}

String::String(const char *str)
{
    zil_assert(str);
    int item_count = static_cast<int>(strlen(str));
    zil_assert(item_count >= 0);
    array<char>::resize(item_count + 1, 0);
    memcpy(m_data, str, static_cast<size_t>(item_count) + 1);
}

String::String(const char *str, int item_count)
{
    zil_assert(item_count >= 0);
    array<char>::resize(item_count + 1, 0);
    // The copy stops short of the last element, so the terminator is the 0 passed to resize.
    if (item_count > 0) memcpy(m_data, str, static_cast<size_t>(item_count));
}

void String::check_char_index(int n) const
{
    zil_assert(n >= 0);
    // n == count() is allowed: it reaches the terminator, which c_str() needs on an empty string.
    zil_assert((unsigned)n <= (unsigned)count());
}

char &String::operator[](int n)
{
    check_char_index(n);
    return array<char>::operator[](n);
}

char const &String::operator[](int n) const
{
    check_char_index(n);
    return array<char>::operator[](n);
}

void String::resize(int item_count)
{
    zil_assert(item_count >= 0);
    array<char>::resize(item_count + 1);
    // Shrinking needs this too: "abc" cut to 1 has 'b' in its last slot until now.
    last() = 0;
}

String &String::operator+=(char c)
{
    // The old terminator's slot takes c, then a new terminator is pushed.
    last() = c;
    push(0);
    return *this;
}

String operator+(String const &s, String const &t)
{
    String result;
    result.resize(s.count() + t.count());
    memcpy(result.m_data, s.m_data, static_cast<size_t>(s.count()));
    memcpy(result.m_data + s.count(), t.m_data, static_cast<size_t>(t.count()));
    return result;
}

array<String> String::split(char separator) const
{
    // Empty pieces are kept: "a,b," gives "a", "b" and "", and an empty string gives one empty
    // piece.
    array<String> pieces;
    int64_t offset = 0;
    do {
        const char *start = m_data + offset;
        const char *found = strchr(start, separator);
        if (!found) {
            pieces.push(String(start));
            break;
        }
        pieces.push(String(start, static_cast<int>(found - start)));
        offset = found - m_data + 1;
    } while (offset < m_count);
    return pieces;
}

String String::vformat(const char *format, va_list ap)
{
    String result;
    va_list measure;
    // Measuring consumes a va_list, so it runs on a copy and ap stays usable for the writing pass.
    va_copy(measure, ap);
    int size = vsnprintf(nullptr, 0, format, measure) + 1;
    va_end(measure);
    if (size <= 0) return result; // an encoding error: keep the empty string
    result.reserve(size);
    result.m_count = size;
    vsnprintf(result.m_data, static_cast<size_t>(size), format, ap);
    return result;
}

String String::format(const char *format, ...)
{
    va_list ap;
    va_start(ap, format);
    String result = vformat(format, ap);
    va_end(ap);
    return result;
}

long long read_integer_clamped(const char *text, long long bound)
{
    while (isspace(static_cast<unsigned char>(*text))) text++;
    bool const negative = *text == '-';
    if (*text == '-' || *text == '+') text++;
    long long value = 0;
    for (; *text >= '0' && *text <= '9'; text++) {
        value = value * 10 + (*text - '0');
        // Clamping after every digit keeps the next value * 10 + 9 in range. With bound 100,
        // "1234" goes 1, 12, 100, 100.
        if (value > bound) value = bound;
    }
    return negative ? -value : value;
}

} // namespace zil

// The engine's text type: an array of char that always ends in a terminating zero, so its
// characters can be handed to C functions directly.
#pragma once

#include "zil/base/array.h"

#include <cstdarg>

namespace zil {

class String : public array<char>
{
  public:
    String();
    String(const char *str);
    String(const char *str, int item_count);

    int count() const { return static_cast<int>(m_count) - 1; }
    const char *c_str() const { return &(*this)[0]; }
    char *data() { return &(*this)[0]; }

    char &operator[](int n);
    char const &operator[](int n) const;

    void resize(int item_count);

    String &operator+=(char c);
    friend String operator+(String const &s, String const &t);

    array<String> split(char separator) const;

    static String vformat(const char *format, va_list ap);
    static String format(const char *format, ...) __attribute__((format(printf, 1, 2)));

  private:
    void check_char_index(int n) const;
};

// atoi's reading of a number (leading blanks, an optional sign, digits, stop at anything
// else), with the magnitude held at `bound` (below LLONG_MAX / 10) instead of overflowing.
long long read_integer_clamped(const char *text, long long bound);

} // namespace zil

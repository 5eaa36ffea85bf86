/*
 * Names the coefficient formats, picks one for each power and rounds values to it. Reading and
 * printing share one table of names, so an entry added there serves both. Questions of precision
 * go through type_of, where double-double counts as double; round_to_format and
 * split_double_double handle its two parts, the second undoing the sum the first has made.
 */
#include "formats/coefficient_format.h"

#include "formats/type_rounding.h"

#include <cstring>

using zil::real;

namespace {

struct named_format
{
    coefficient_format format;
    const char *name;
};

constexpr named_format names[] = {{coefficient_format::half, "h"},
                                  {coefficient_format::single, "f"},
                                  {coefficient_format::dbl, "d"},
                                  {coefficient_format::extended, "ld"},
                                  {coefficient_format::double_double, "dd"}};

} // namespace

const char *format_name(coefficient_format format)
{
    for (named_format const &n : names)
        if (n.format == format) return n.name;
    return "d";
}

coefficient_format format_list::of(int power) const
{
    if (formats.m_count == 0) return coefficient_format::dbl;
    // With "dd,d", power 0 gets double-double and powers 1, 2 and up get double.
    return power < formats.m_count ? formats[power] : formats.last();
}

bool format_list::has_double_double() const
{
    for (coefficient_format f : formats)
        if (f == coefficient_format::double_double) return true;
    return false;
}

output_type format_list::arithmetic() const
{
    output_type widest = half_output;
    // Double-double enters with the precision of double, so "dd,f" computes in double whatever the
    // order of the entries.
    for (coefficient_format f : formats)
        if (type_of(f).precision > widest.precision) widest = type_of(f);
    return widest;
}

bool read_format_list(const char *text, format_list *list, zil::String *bad)
{
    list->formats = zil::array<coefficient_format>();
    for (zil::String const &entry : zil::String(text).split(',')) {
        bool known = false;
        for (named_format const &n : names)
            if (std::strcmp(entry.c_str(), n.name) == 0) {
                // Entries are stored as they are read: "d,x" fails with d already in the list and
                // x in *bad, so the list counts only when the result is true.
                list->formats.push(n.format);
                known = true;
            }
        if (!known) {
            *bad = entry;
            return false;
        }
    }
    return list->formats.m_count > 0;
}

output_type type_of(coefficient_format format)
{
    switch (format) {
    case coefficient_format::half:
        return half_output;
    case coefficient_format::single:
        return float_output;
    case coefficient_format::extended:
        return long_double_output;
    default:
        return double_output;
    }
}

real round_to_format(real const &x, coefficient_format format)
{
    if (format != coefficient_format::double_double) return round_to_type(x, type_of(format));
    real const hi = round_to_type(x, double_output);
    // Beyond the range of double there is no remainder to round, so the marker goes back before x
    // - hi is formed.
    if (hi.is_marker()) return hi;
    // The nearest double to hi + lo is hi again, except where lo is exactly half an ulp and
    // the tie goes the other way: split_double_double then takes that neighbour as hi.
    return hi + round_to_type(x - hi, double_output);
}

void split_double_double(real const &value, real *hi, real *lo)
{
    *hi = round_to_type(value, double_output);
    *lo = value - *hi;
}

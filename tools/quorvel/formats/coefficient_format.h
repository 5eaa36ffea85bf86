// The format of each printed coefficient, which --formats chooses power by power: one of the
// machine types, or double-double, an unevaluated sum hi + lo of two doubles with |lo| at most
// half an ulp of hi (106 bits and more of the value). The printed code computes in one
// arithmetic type, the widest of the list's machine types; a double-double coefficient makes
// its step of Horner's rule, and every step below it, a double-double one.
#pragma once

#include "formats/output_type.h"

#include "zil/base/array.h"
#include "zil/base/string.h"
#include "zil/math/real.h"

enum class coefficient_format { half, single, dbl, extended, double_double };

// "h", "f", "d", "ld", "dd".
const char *format_name(coefficient_format format);

// The formats by power from the constant up; the last one repeats. Empty: every coefficient in
// the output type.
struct format_list
{
    zil::array<coefficient_format> formats;

    bool empty() const { return formats.m_count == 0; }
    coefficient_format of(int power) const;
    bool has_double_double() const;
    // The type the code computes in: the widest machine type of the list (double-double's
    // steps run in double).
    output_type arithmetic() const;
};

// A comma-separated list such as "dd,dd,d"; false for an empty entry or an unknown name, with
// the offending entry in *bad.
bool read_format_list(const char *text, format_list *list, zil::String *bad);

// The machine type of a format; double for double-double.
output_type type_of(coefficient_format format);

// x as the format holds it: round_to_type for a machine type; for double-double the double
// nearest x plus the double nearest what is left, so that hi is the double nearest the sum.
// The marker beyond the format's range.
zil::real round_to_format(zil::real const &x, coefficient_format format);
// The two doubles of a value round_to_format made double-double: hi nearest the value, lo the
// rest, exactly.
void split_double_double(zil::real const &value, zil::real *hi, zil::real *lo);

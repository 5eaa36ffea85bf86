/*
 * Turns a polynomial into a fixed-point function in C or Rust. Coefficients are first rounded to
 * the format, then make_fixed stores the format in the form and marks the Horner steps that need
 * clamping, and print_fixed writes integer code from both. So make_fixed has to run before
 * print_fixed, on coefficients that all fitted.
 */
#include "output/fixed_printer.h"

#include "zil/math/real_special.h"

#include <cstdlib>
#include <cstring>

using zil::real;
using zil::String;

namespace {

const char *narrow_type(fixed_format const &q, language kind)
{
    if (kind == language::rust) return q.total() == 16 ? "i16" : "i32";
    return q.total() == 16 ? "int16_t" : "int32_t";
}

// Twice the narrow width, so a product of two narrow values fits: for 16 bits the extreme is
// (-32768)^2 = 2^30, within 32 bits.
const char *wide_type(fixed_format const &q, language kind)
{
    if (kind == language::rust) return q.total() == 16 ? "i32" : "i64";
    return q.total() == 16 ? "int32_t" : "int64_t";
}

// The integer a value of the format stands for.
String integer_text(real const &value, fixed_format const &q)
{
    char text[96];
    zil::ldexp(value, q.fraction_bits).write_text(text, 40);
    // write_text gives d.ddde+k; an integer of at most 32 bits is rebuilt from it in long long.
    long double const v = strtold(text, nullptr);
    // The cast truncates toward zero, so half is added away from zero first: a -3 read back as
    // -2.9999 becomes -3.4999 and still gives -3.
    return String::format("%lld", static_cast<long long>(v < 0 ? v - 0.5L : v + 0.5L));
}

} // namespace

unfit_coefficient round_to_fixed_format(zil::polynomial<real> *coefficients,
                                        fixed_format const &format)
{
    unfit_coefficient unfit;
    for (int64_t k = 0; k < coefficients->m_coefficients.m_count; k++) {
        real &c = coefficients->m_coefficients[k];
        real const r = round_to_fixed(c, format);
        // Keeps the lowest unfit power, with its value from before rounding. The marker itself
        // goes into the polynomial below, so the caller must check power before using the
        // coefficients.
        if (r.is_marker() && unfit.power < 0) {
            unfit.power = static_cast<int>(k);
            unfit.value = c;
            unfit.too_large = true;
        }
        c = r;
    }
    coefficients->reduce_degree();
    return unfit;
}

String fixed_name(fixed_format const &format)
{
    return String::format("Q%d.%d", format.integer_bits, format.fraction_bits);
}

fixed_overflow make_fixed(printed_polynomial *p, fixed_format const &format, real const &xmin,
                          real const &xmax)
{
    p->fixed = format;
    int const n = p->degree();
    real const reach = zil::max(zil::fabs(xmin), zil::fabs(xmax));
    real const limit = format.highest();
    p->saturated.resize(n + 1);
    // A bound on |u| after the step of c_k over the range: the exact partial sums' bound by
    // |x| <= reach, and each later step's half a step of rounding.
    real partial;
    for (int k = n; k >= 0; k--) {
        // A whole quantum per step more than covers the half step lost in rounding the product.
        // For 0.5x + 0.6 in Q1.15 with reach 1, the bound goes from about 0.5 to about 1.1, above
        // the limit, so step 0 is marked.
        partial = partial * reach + zil::fabs(p->coefficients[k].value) + format.quantum();
        p->saturated[k] = partial > limit;
    }
    return horner_beyond(*p, format.lowest(), limit, xmin, xmax);
}

fixed_overflow horner_beyond(printed_polynomial const &p, real const &lowest, real const &highest,
                             real const &xmin, real const &xmax)
{
    // The largest partial sum beyond the limits at the highest step where one is.
    fixed_overflow overflow;
    int const n = p.degree(), samples = 256;
    for (int i = 0; i <= samples && n >= 0; i++) {
        real const x = xmin + (xmax - xmin) * real(i) / real(samples);
        real u = p.coefficients[n].value;
        for (int k = n; k >= 0; k--) {
            if (k < n) u = u * x + p.coefficients[k].value;
            if (u <= highest && u >= lowest) continue;
            // A higher power wins whatever its size, since its step runs earlier; within one power
            // the larger magnitude stays. An overflow of 3 at power 0 gives way to one of 1.2 at
            // power 2.
            if (k > overflow.power || (k == overflow.power && fabs(u) > fabs(overflow.value))) {
                overflow.power = k;
                overflow.value = u;
            }
        }
    }
    return overflow;
}

void print_fixed(FILE *out, printed_function const &f, printed_polynomial const &p, language kind)
{
    fixed_format const &q = p.fixed;
    bool const rust = kind == language::rust;
    int const n = p.degree();
    const char *narrow = narrow_type(q, kind), *wide = wide_type(q, kind);
    if (rust)
        fprintf(out, "pub fn %s(%s: %s) -> %s {\n", f.name.c_str(), n >= 1 ? "x" : "_x", narrow,
                narrow);
    else // int16_t and its kin are stdint.h's
        fprintf(out, "#include <stdint.h>\n\n%s %s(%s x)\n{\n", narrow, f.name.c_str(), narrow);
    if (!rust && n < 1) fputs("    (void)x;\n", out);
    String const low = integer_text(q.lowest(), q), high = integer_text(q.highest(), q);
    auto saturate = [&]() {
        if (rust)
            fprintf(out, "    let u = u.clamp(%s, %s);\n", low.c_str(), high.c_str());
        else
            fprintf(out, "    u = u < %s ? %s : u > %s ? %s : u;\n", low.c_str(), low.c_str(),
                    high.c_str(), high.c_str());
    };
    fprintf(out, rust ? "    let u: %s = %s;\n" : "    %s u = %s;\n", wide,
            integer_text(p.coefficients[n].value, q).c_str());
    String const x = rust ? String("(x as ") + wide + ")" : String("x");
    // Half a step makes the flooring shift round to nearest: in Q1.15, u = 3 and x = 16384 give
    // (49152 + 16384) >> 15 = 2 for an exact 1.5. Without fraction bits nothing is shifted, and
    // the count here would be -1.
    String const half =
        q.fraction_bits > 0 ? String::format(" + %lld", 1LL << (q.fraction_bits - 1)) : String();
    for (int k = n - 1; k >= 0; k--) {
        String product = "u * " + x + half;
        if (q.fraction_bits > 0)
            product = "(" + product + String::format(") >> %d", q.fraction_bits);
        String const c = integer_text(p.coefficients[k].value, q);
        // The outer parentheses are needed because + binds tighter than >> in both languages:
        // without them the coefficient would join the shift count.
        String const step = strcmp(c.c_str(), "0") == 0 ? product : "(" + product + ") + " + c;
        fprintf(out, rust ? "    let u = %s;\n" : "    u = %s;\n", step.c_str());
        // Clamping before the next step keeps u within the narrow type, which the next product and
        // the final cast rely on.
        if (p.saturated[k]) saturate();
    }
    fprintf(out, rust ? "    u as %s\n}\n" : "    return (%s)u;\n}\n", narrow);
}

// The chosen-terms description and the two texts the command line gives it: a list of powers
// and one fixed coefficient.
#include "terms/term_choice.h"

#include <cctype>

using zil::real;
using zil::String;

// Builds and queries lists of polynomial powers held in ascending order, with a second ascending
// list for the coefficients that are fixed. Lookups scan these short lists from the front. The
// text readers check every power against the caller's limit before storing it, and report bad
// input through `ok` and `message` rather than an assertion, so a caller has to test `ok` first.
bool term_choice::has(int power) const
{
    for (int p : powers)
        if (p == power) return true;
    return false;
}

bool term_choice::is_fixed(int power) const
{
    for (fixed_term const &t : fixed)
        if (t.power == power) return true;
    return false;
}

zil::array<int> term_choice::free_powers() const
{
    zil::array<int> out;
    for (int p : powers)
        if (!is_fixed(p)) out.push(p);
    return out;
}

term_parity term_choice::parity() const
{
    return parity_of(powers);
}

// Each power is compared with its own index, so order matters: {0, 1, 3} fails at index 2. An
// empty list passes.
bool is_zero_to_n(zil::array<int> const &powers)
{
    for (int64_t i = 0; i < powers.m_count; i++)
        if (powers[i] != i) return false;
    return true;
}

// The scan stops at the first power not below the new one, which is either the entry to overwrite
// or the insertion point. With powers 1, 5, 7 fixed, fixing 3 stops at index 1, appends 3 and
// swaps it down twice to give 1, 3, 5, 7.
void term_choice::fix(int power, real const &value)
{
    int64_t at = 0;
    while (at < fixed.m_count && fixed[at].power < power) at++;
    if (at < fixed.m_count && fixed[at].power == power) {
        fixed[at].value = value;
        return;
    }
    fixed.push(fixed_term{power, value});
    for (int64_t i = fixed.m_count - 1; i > at; i--) {
        fixed_term t = fixed[i];
        fixed[i] = fixed[i - 1];
        fixed[i - 1] = t;
    }
}

term_choice all_terms(int degree)
{
    term_choice c;
    for (int p = 0; p <= degree; p++) c.powers.push(p);
    return c;
}

term_choice parity_terms(term_parity parity, int degree)
{
    term_choice c;
    // Any parity but odd starts at 0; odd with degree 6 gives 1, 3, 5.
    for (int p = parity == term_parity::odd ? 1 : 0; p <= degree; p += 2) c.powers.push(p);
    return c;
}

term_parity parity_of(zil::array<int> const &powers)
{
    if (!powers.m_count) return term_parity::mixed;
    int first = powers[0] % 2;
    for (int p : powers)
        if (p % 2 != first) return term_parity::mixed;
    return first ? term_parity::odd : term_parity::even;
}

namespace {

// A power: decimal digits only, so that "1e3", "-1" and "0x3" are refused rather than misread.
bool read_power(String const &text, int max_power, int *power)
{
    if (text.count() == 0) return false;
    long value = 0;
    for (const char *c = text.c_str(); *c; c++) {
        if (!isdigit(static_cast<unsigned char>(*c))) return false;
        value = value * 10 + (*c - '0');
        // Testing after each digit stops a long run of digits before `value` can overflow. Leading
        // zeros pass, so "03" reads as 3.
        if (value > max_power) return false;
    }
    *power = static_cast<int>(value);
    return true;
}

void insert_sorted(zil::array<int> &powers, int p)
{
    powers.push(p);
    for (int64_t i = powers.m_count - 1; i > 0 && powers[i - 1] > powers[i]; i--) {
        int t = powers[i];
        powers[i] = powers[i - 1];
        powers[i - 1] = t;
    }
}

} // namespace

term_list read_term_list(const char *text, int max_power)
{
    term_list out;
    zil::array<String> pieces = String(text).split(',');
    for (String const &piece : pieces) {
        int p = 0;
        if (!read_power(piece, max_power, &p)) {
            out.message = String::format("invalid terms: %s: each term is a power from 0 to %d, "
                                         "separated by commas",
                                         text, max_power);
            return out;
        }
        // Numbers are compared, not text, so "3,03" is a duplicate.
        for (int q : out.powers)
            if (q == p) {
                out.message = String::format("invalid terms: %s: power %d appears twice", text, p);
                return out;
            }
        // Keeps the list ascending whatever the input order, as degree() takes the last entry for
        // the highest.
        insert_sorted(out.powers, p);
    }
    out.ok = true;
    return out;
}

fix_text read_fix(const char *text, int max_power)
{
    fix_text out;
    String all(text);
    const char *equals = all.c_str();
    while (*equals && *equals != '=') equals++;
    String power(all.c_str(), static_cast<int>(equals - all.c_str()));
    // The missing sign needs its own test: for a bare "3" the part before the end is a valid
    // power.
    if (!*equals || !read_power(power, max_power, &out.power)) {
        out.message = String::format("invalid fixed coefficient: %s: expected K=VALUE with a "
                                     "power K from 0 to %d",
                                     text, max_power);
        return out;
    }
    // Only the first '=' splits the text; the value is handed on unparsed.
    out.value = String(equals + 1);
    out.ok = true;
    return out;
}

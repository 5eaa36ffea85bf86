// Writes the forms' steps twice, the rounded name and its exact twin (prefix M), so that
// Gappa sees the same expressions in both and bounds their differences step by step.
#include "proof/gappa_script.h"

#include <flint/fmpz.h>

#include <cstdlib>
#include <string>

namespace proof {
namespace {

using zil::real;

// Concatenation by appends: GCC 12 warns falsely about a literal + std::string.
template <class... Parts> std::string cat(Parts const &...parts)
{
    std::string out;
    (out.append(parts), ...);
    return out;
}

std::string number(int64_t k)
{
    return std::to_string(k);
}

// A finite v is an odd integer times a power of two, so this form loses nothing: 0.75 becomes
// 3b-2. An infinity or NaN has no such form and must not reach here.
std::string exact_text(arf_srcptr v)
{
    if (arf_is_zero(v)) return "0";
    fmpz_t man, exp;
    fmpz_init(man);
    fmpz_init(exp);
    arf_get_fmpz_2exp(man, exp, v);
    char *m = fmpz_get_str(nullptr, 10, man);
    char *e = fmpz_get_str(nullptr, 10, exp);
    std::string text = std::string(m) + "b" + e;
    // With a null buffer, fmpz_get_str allocates the string itself, so it has to be released
    // through FLINT's own allocator once text holds a copy.
    flint_free(m);
    flint_free(e);
    fmpz_clear(man);
    fmpz_clear(exp);
    return text;
}

std::string exact_text(real const &x)
{
    arf_value v;
    to_arf(v, x);
    return exact_text(v);
}

// A bound rounded up to 24 bits, to keep the goal readable.
std::string bound_text(real const &x)
{
    arf_value v;
    to_arf(v, x);
    // Rounding towards plus infinity only weakens the goal, so a claim that holds still implies
    // the shortened one.
    arf_set_round(v, v, 24, ARF_RND_CEIL);
    return exact_text(v);
}

const char *format_name(output_type const &type)
{
    // The significand's precision alone picks the format; for any other value the null makes
    // gappa_script return an empty string.
    switch (type.precision) {
    case 24:
        return "ieee_32";
    case 53:
        return "ieee_64";
    case 64:
        return "x86_80";
    case 113:
        return "ieee_128";
    }
    return nullptr;
}

// Collects the script in order of definition: each step is appended before its name is returned,
// so later lines refer only to names already written.
class script
{
  public:
    std::string m_text;
    // Shared by all the forms and never reset, which keeps step names unique across the basis, the
    // square and the factors.
    int m_names = 0;

    // name rnd= rounded; Mname = exact. Returns the name.
    std::string step(std::string const &rounded, std::string const &exact)
    {
        // The first step, given "x * x" and "Mx * Mx", writes "s0 rnd= x * x;" and "Ms0 = Mx *
        // Mx;" and returns s0.
        std::string const name = cat("s", number(m_names++));
        m_text += cat(name, " rnd= ", rounded, ";\nM", name, " = ", exact, ";\n");
        return name;
    }

    // Horner's rule in `v` over c[first], c[first + step], ...; a coefficient is its own exact
    // twin, a step's twin is its name with an M.
    std::string horner(zil::array<real> const &c, std::string const &v, int first, int step_size)
    {
        // Drops a last coefficient of the wrong parity: with c0 to c5, first 0 and step 2, top
        // goes from 5 to 4.
        int64_t top = c.count() - 1;
        while (top > first && (top - first) % step_size != 0) top--;
        std::string u = cat("c", number(top)), mu = u;
        for (int64_t i = top - step_size; i >= first; i -= step_size) {
            std::string const k = cat("c", number(i));
            u = step(cat(u, " * ", v, " + ", k), cat(mu, " * ", twin(v), " + ", k));
            mu = twin(u);
        }
        return u;
    }

    // With t named s0 and degree 3, the steps are s1 = c2 + 2 * s0 * c3, s2 = c1 + 2 * s0 * s1 -
    // c3 and s3 = c0 + s0 * s2 - s1. The order of operations has to match the evaluator's
    // clenshaw, since the claim bounds that order.
    std::string clenshaw(zil::array<real> const &c, std::string const &t)
    {
        int64_t const n = c.count() - 1;
        std::string u = cat("c", number(n)), mu = u;
        if (n == 0) return u;
        std::string const mt = twin(t);
        if (n == 1) return step(cat("c0 + ", t, " * ", u), cat("c0 + ", mt, " * ", mu));
        std::string const k1 = cat("c", number(n - 1));
        std::string v = step(cat(k1, " + 2 * ", t, " * ", u), cat(k1, " + 2 * ", mt, " * ", mu));
        std::string mv = twin(v);
        for (int64_t i = n - 2; i >= 1; i--) {
            std::string const k = cat("c", number(i));
            std::string const next = step(cat(k, " + 2 * ", t, " * ", v, " - ", u),
                                          cat(k, " + 2 * ", mt, " * ", mv, " - ", mu));
            // The older value must be replaced first, or v would be lost before it becomes the
            // next subtrahend.
            u = v, mu = mv;
            v = next, mv = twin(next);
        }
        // The closing step takes t once, not doubled, because the sum is c0 + t b1 - b2.
        return step(cat("c0 + ", t, " * ", v, " - ", u), cat("c0 + ", mt, " * ", mv, " - ", mu));
    }

    // The exact twin of a name: a coefficient is exact already.
    static std::string twin(std::string const &name)
    {
        return name[0] == 'c' ? name : cat("M", name);
    }
};

} // namespace

std::string gappa_script(exact_polynomial const &p, output_type const &type, real const &xmin,
                         real const &xmax, evaluation_bound const &claim, int splits)
{
    const char *format = format_name(type);
    if (!format || !claim.certified) return {};
    script s;
    // x is the rounding of a free xx, so it ranges over values of the type, and Mx equals it: the
    // input carries no error of its own.
    s.m_text = cat("# The printed polynomial in ", std::string(type.name),
                   " with round-to-nearest at every operation, and its exact value.\n",
                   "@rnd = float<", std::string(format), ", ne>;\nx = rnd(xx);\nMx = x;\n");
    for (int64_t k = 0; k < p.coefficients.count(); k++)
        s.m_text += cat("c", number(k), " = ", exact_text(p.coefficients[k]), ";\n");
    std::string result;
    switch (p.basis) {
    case polynomial_basis::power:
        if (p.in_square) {
            // Same parity test as form_value. For coefficients 0, 1, 0, c3 it gives odd = 1: s0 =
            // x * x, s1 = c3 * s0 + c1, s2 = x * s1.
            int odd = 1;
            for (int64_t i = 0; i < p.coefficients.count(); i += 2)
                if (!p.coefficients[i].is_zero()) odd = 0;
            std::string const z = s.step("x * x", "Mx * Mx");
            result = s.horner(p.coefficients, z, odd, 2);
            if (odd) result = s.step(cat("x * ", result), cat("Mx * ", script::twin(result)));
        } else
            result = s.horner(p.coefficients, "x", 0, 1);
        break;
    case polynomial_basis::shifted: {
        s.m_text += cat("m = ", exact_text(p.centre), ";\n");
        std::string const y = s.step("x - m", "Mx - m");
        result = s.horner(p.coefficients, y, 0, 1);
        break;
    }
    case polynomial_basis::chebyshev: {
        s.m_text += cat("m = ", exact_text(p.centre), ";\nscale = ", exact_text(p.scale), ";\n");
        // One line holds two operations, and rnd= rounds both the difference and the product.
        std::string const t = s.step("(x - m) * scale", "(Mx - m) * scale");
        result = s.clenshaw(p.coefficients, t);
        break;
    }
    }
    for (int64_t i = 0; i < p.roots.count(); i++) {
        std::string const r = cat("r", number(i));
        s.m_text += cat(r, " = ", exact_text(p.roots[i]), ";\n");
        // The difference is rounded once and reused: a root of order 2 adds one subtraction and
        // two products.
        std::string const factor = s.step(cat("x - ", r), cat("Mx - ", r));
        for (int k = 0; k < p.root_orders[i]; k++)
            result = s.step(cat(factor, " * ", result),
                            cat(script::twin(factor), " * ", script::twin(result)));
    }
    std::string const exact = script::twin(result);
    std::string const difference = cat(result, " - ", exact);
    s.m_text += cat("\n{ x in [", exact_text(xmin), ", ", exact_text(xmax), "] ->\n  |", difference,
                    "| <= ", bound_text(claim.absolute));
    // A marker means p may vanish in the range, where no relative bound exists, so only the
    // absolute goal is written.
    if (!claim.relative.is_marker()) {
        std::string const r = bound_text(claim.relative);
        s.m_text += cat("\n  /\\ (", difference, ") / ", exact, " in [-", r, ", ", r, "]");
    }
    s.m_text += cat(" }\n\n$ x in ", number(splits), ";\n");
    return s.m_text;
}

} // namespace proof

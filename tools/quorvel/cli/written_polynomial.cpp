// A C function is read in three steps. Its straight-line body is evaluated symbolically, as a
// polynomial in the form's variable (x, or the y or t it declares), after the factors (x - r)
// of its result are set apart: that says which coefficients are zero and roughly what the
// others are. Each form that could have printed it is then printed again through the printers'
// own statements (form_statements.h) with a placeholder for every literal, and compared with
// the text token by token; the form that matches says which literal of the text is which
// coefficient, centre, scale or root, and the values are the text's literals themselves. A
// function no form prints the same way is refused rather than guessed at.
#include "cli/written_polynomial.h"

#include "cli/written_code.h"
#include "formats/type_rounding.h"
#include "output/printed_language.h"

#include "zil/math/polynomial.h"

#include <cstring>
#include <functional>
#include <map>
#include <strings.h>

using zil::real;
using poly = zil::polynomial<real>;

namespace {

// Coefficients of a Chebyshev series recovered from its monomial form below this share of the
// largest are the rounding of that change of basis, where the printed series had a zero.
constexpr int chebyshev_zero_bits = -400;

const char *suffix_of(output_type const &type)
{
    return type.precision == float_output.precision         ? "f"
           : type.precision == long_double_output.precision ? "l"
                                                            : "";
}

// The text's value, as the type reads it; the marker beyond the type's range. real's reader
// takes the sign of a decimal, not of a hexadecimal constant, so the sign is read here.
real value_of(std::string const &text, output_type const &type, real *exact = nullptr)
{
    bool const minus = text[0] == '-';
    size_t const start = text[0] == '-' || text[0] == '+' ? 1 : 0;
    real read(text.c_str() + start);
    if (minus) read = -read;
    if (exact) *exact = read;
    return round_to_type(read, type);
}

// A literal the type does not hold, and that is not the type's own shortest text for a value it
// holds, stands for a number the code does not compute with: say what it is read as.
void note_inexact(std::string const &text, int line, output_type const &type,
                  zil::array<zil::String> *notes)
{
    real exact;
    real const value = value_of(text, type, &exact);
    if (value.is_marker() || exact == value) return;
    real shortest;
    value_of(literal_text(value, type).c_str(), type, &shortest);
    if (shortest == exact) return;
    notes->push(zil::String::format("line %d: %s is not a %s; it is read as the type reads it, %s",
                                    line, text.c_str(), type.name,
                                    literal_text(value, type).c_str()));
}

written_polynomial failure(zil::String const &message)
{
    written_polynomial w;
    w.message = message;
    return w;
}

// The body's values as polynomials in the form's variable.
class symbolic
{
  public:
    symbolic(output_type const &type) : m_type(type) { m_names["x"] = variable(); }

    static poly variable()
    {
        poly v;
        v.m_coefficients.push(real());
        v.m_coefficients.push(real(1));
        return v;
    }
    bool ok() const { return m_ok; }
    bool fused() const { return m_fused; }
    void bind(std::string const &name, poly const &value) { m_names[name] = value; }

    poly eval(zil::array<code_token> const &tokens, int64_t begin, int64_t end)
    {
        m_t = &tokens;
        m_i = begin;
        m_end = end;
        poly v = sum();
        if (m_i != m_end) m_ok = false;
        return v;
    }

  private:
    output_type m_type;
    std::map<std::string, poly> m_names;
    zil::array<code_token> const *m_t = nullptr;
    int64_t m_i = 0, m_end = 0;
    bool m_ok = true, m_fused = false;

    bool at(const char *mark) const
    {
        return m_i < m_end && (*m_t)[m_i].kind == code_token::mark && (*m_t)[m_i].text == mark;
    }
    poly sum()
    {
        poly v = product();
        while (at("+") || at("-")) {
            bool const minus = at("-");
            m_i++;
            poly const w = product();
            v = minus ? v + w * real(-1) : v + w;
        }
        return v;
    }
    poly product()
    {
        poly v = primary();
        while (at("*")) {
            m_i++;
            v = v * primary();
        }
        return v;
    }
    poly primary()
    {
        if (m_i >= m_end) {
            m_ok = false;
            return poly();
        }
        code_token const &t = (*m_t)[m_i++];
        if (t.kind == code_token::number) {
            poly c;
            c.m_coefficients.push(value_of(t.text, m_type));
            return c;
        }
        if (t.kind == code_token::mark && t.text == "-") return primary() * real(-1);
        if (t.kind == code_token::mark && t.text == "(") {
            poly v = sum();
            if (!at(")")) m_ok = false;
            m_i++;
            return v;
        }
        if (t.kind == code_token::name && (t.text == "fma" || t.text == "fmaf" || t.text == "fmal"))
            return fma_call();
        auto const known = m_names.find(t.text);
        if (t.kind != code_token::name || known == m_names.end()) {
            m_ok = false;
            return poly();
        }
        return known->second;
    }
    poly fma_call()
    {
        m_fused = true;
        poly args[3];
        for (int k = 0; k < 3; k++) {
            if (!at(k == 0 ? "(" : ",")) m_ok = false;
            m_i++;
            args[k] = sum();
        }
        if (!at(")")) m_ok = false;
        m_i++;
        return args[0] * args[1] + args[2];
    }
};

// The factors (x - r) * ... that open the result, set apart: the roots in order with their
// orders, and where the quotient's tokens start and end.
struct factored
{
    zil::array<real> roots;
    zil::array<int> orders;
    int64_t begin = 0, end = 0;
};

bool is_mark(code_token const &t, const char *mark)
{
    return t.kind == code_token::mark && t.text == mark;
}

factored factors_of(zil::array<code_token> const &t, output_type const &type)
{
    factored f;
    f.end = t.m_count;
    int64_t &i = f.begin;
    while (i + 5 < f.end && is_mark(t[i], "(") && t[i + 1].text == "x" &&
           (is_mark(t[i + 2], "-") || is_mark(t[i + 2], "+")) &&
           t[i + 3].kind == code_token::number && is_mark(t[i + 4], ")") &&
           is_mark(t[i + 5], "*")) {
        real r = value_of(t[i + 3].text, type);
        if (is_mark(t[i + 2], "+")) r = -r;
        if (f.roots.m_count > 0 && f.roots.last() == r)
            f.orders.last()++;
        else
            f.roots.push(r), f.orders.push(1);
        i += 6;
    }
    if (f.roots.m_count == 0 || !is_mark(t[i], "(") || !is_mark(t[f.end - 1], ")")) return f;
    // The quotient in parentheses where it has a space, which the printer adds only then.
    int depth = 0;
    for (int64_t k = i; k < f.end; k++) {
        depth += is_mark(t[k], "(") - is_mark(t[k], ")");
        if (depth == 0 && k < f.end - 1) return f;
    }
    i++;
    f.end--;
    return f;
}

printed_number number(real const &v)
{
    printed_number n;
    n.exact = n.value = v;
    return n;
}

// What the symbolic reading found, from which each candidate form is made.
struct reading
{
    poly q;            // the quotient in the form's variable
    std::string bound; // "y" or "t" where the body declares that variable, else empty
    poly definition;   // that variable in x
    factored factors;
    bool fused = false;
};

printed_polynomial base_of(reading const &r, output_type const &type, print_form form)
{
    printed_polynomial p;
    p.form = form;
    p.type = type;
    p.fma = r.fused;
    p.centre = number(real());
    p.scale = number(real(1));
    for (int64_t i = 0; i < r.factors.roots.m_count; i++) {
        p.roots.push(number(r.factors.roots[i]));
        p.root_orders.push(r.factors.orders[i]);
    }
    return p;
}

void set_coefficients(printed_polynomial *p, zil::array<real> const &c)
{
    for (real const &v : c) p->coefficients.push(number(v));
    if (p->coefficients.m_count == 0) p->coefficients.push(number(real()));
}

// The forms that could have printed the reading, most likely first.
zil::array<printed_polynomial> candidates(reading const &r, output_type const &type)
{
    zil::array<printed_polynomial> out;
    zil::array<real> const &c = r.q.m_coefficients;
    if (r.bound == "y") {
        printed_polynomial p = base_of(r, type, print_form::shifted);
        p.centre = number(-r.definition[0]);
        set_coefficients(&p, c);
        out.push(p);
        return out;
    }
    // Clenshaw's recurrence in t, or in x itself on [-1, 1].
    printed_polynomial cheb = base_of(r, type, print_form::chebyshev);
    if (r.bound == "t") {
        real const s = r.definition[1];
        cheb.scale = number(s);
        cheb.centre = number(r.definition[0] ? -r.definition[0] / s : real());
    }
    zil::array<real> a = zil::to_chebyshev(r.q);
    real largest;
    for (real const &v : a) largest = max(largest, fabs(v));
    for (real &v : a)
        if (fabs(v) < ldexp(largest, chebyshev_zero_bits)) v = real();
    set_coefficients(&cheb, a);
    if (r.bound == "t") {
        out.push(cheb);
        return out;
    }
    printed_polynomial horner = base_of(r, type, print_form::horner);
    set_coefficients(&horner, c);
    out.push(horner);
    out.push(cheb);
    for (bool in_z : {false, true}) {
        printed_polynomial terms = base_of(r, type, print_form::terms);
        set_coefficients(&terms, c);
        terms.in_z = in_z;
        bool mixed = false;
        for (int k = 0; k < int(c.m_count); k++) {
            if (!c[k]) continue;
            mixed = mixed || (terms.powers.m_count > 0 && (k - terms.powers[0]) % 2 != 0);
            terms.powers.push(k);
        }
        if (!(in_z && mixed)) out.push(terms);
    }
    return out;
}

// The statements of a form, each literal a placeholder #N for the Nth call of the writer.
struct placed
{
    zil::array<form_statement> statements;
    zil::array<printed_number *> slots;
    zil::array<printed_number *> slot_of; // per call: what the literal is, or null for a constant
    zil::array<bool> negated;             // per call: the literal is minus that value
    zil::array<real> constant;            // per call with no slot
};

// Each coefficient, centre, scale and root that is neither 0 nor +-1 becomes a value of its own,
// 1 + k 2^-200 with its sign, so that the writer's calls say which is which; 0 and +-1 change
// what the printers write, so they stay.
placed place(printed_polynomial *p)
{
    zil::array<printed_number *> slots;
    auto mark = [&](printed_number &n) {
        if (!n.value || fabs(n.value) == real(1)) return;
        slots.push(&n);
        real const s = real(1) + ldexp(real(int(slots.m_count)), -200);
        n.value = n.value.is_negative() ? -s : s;
    };
    for (printed_number &n : p->coefficients) mark(n);
    mark(p->centre);
    mark(p->scale);
    for (printed_number &n : p->roots) mark(n);
    placed out;
    out.slots = slots;
    literal_writer const writer = [&](real const &v) {
        printed_number *slot = nullptr;
        bool negated = false;
        for (printed_number *n : slots)
            if (fabs(n->value) == fabs(v)) slot = n, negated = n->value != v;
        out.slot_of.push(slot);
        out.negated.push(negated);
        out.constant.push(v);
        return zil::String::format("#%d", int(out.slot_of.m_count) - 1);
    };
    const char *fma_name = p->type.precision == float_output.precision         ? "fmaf"
                           : p->type.precision == long_double_output.precision ? "fmal"
                                                                               : "fma";
    fused_writer const fused = [&](zil::String const &a, zil::String const &b,
                                   zil::String const &c) {
        return zil::String(fma_name) + "(" + a + ", " + b + ", " + c + ")";
    };
    out.statements = form_statements(*p, writer, fused);
    return out;
}

// The candidate's values from the text's literals where its placed statements are the text's,
// token for token; false where they are not.
bool match(printed_polynomial *p, written_code const &code, output_type const &type)
{
    placed const placed = place(p);
    if (placed.statements.m_count != code.body.m_count) return false;
    std::map<printed_number *, bool> set;
    for (int64_t s = 0; s < code.body.m_count; s++) {
        form_statement const &want = placed.statements[s];
        code_statement const &have = code.body[s];
        // The result has no name, whatever the printer held it in.
        if (want.kind != have.kind) return false;
        if (want.kind != form_statement::give && want.name.c_str() != have.name) return false;
        zil::array<code_token> tokens;
        zil::String unused;
        if (!tokenize(want.value.c_str(), &tokens, &unused)) return false;
        if (tokens.m_count != have.value.m_count) return false;
        for (int64_t k = 0; k < tokens.m_count; k++) {
            code_token const &w = tokens[k], &h = have.value[k];
            if (w.kind != code_token::placeholder) {
                if (w.kind != h.kind || w.text != h.text) return false;
                continue;
            }
            if (h.kind != code_token::number) return false;
            int const call = atoi(w.text.c_str());
            real const v = value_of(h.text, type);
            printed_number *slot = placed.slot_of[call];
            if (!slot) {
                if (v != placed.constant[call]) return false;
                continue;
            }
            real const value = placed.negated[call] ? -v : v;
            // A root of order k is written k times; each must be the same number.
            if (set[slot] && slot->value != value) return false;
            slot->value = slot->exact = value;
            set[slot] = true;
        }
    }
    for (printed_number *slot : placed.slots)
        if (!set[slot]) return false;
    return true;
}

written_polynomial read_function(std::string const &text, output_type const &type)
{
    zil::array<code_token> tokens;
    zil::String message;
    if (!tokenize(text, &tokens, &message)) return failure(message);
    written_code const code = read_code(tokens);
    if (!code.ok) return failure(code.message);
    if (code.type != type.name)
        return failure(
            zil::String::format("the function is in %s, the check in %s: give the type's option",
                                code.type.c_str(), type.name));
    written_polynomial w;
    reading r;
    symbolic values(type);
    for (code_statement const &s : code.body) {
        for (code_token const &t : s.value) {
            if (t.kind != code_token::number) continue;
            if (strcasecmp(t.suffix.c_str(), suffix_of(type)) != 0)
                return failure(zil::String::format("line %d: %s%s is not a %s literal", t.line,
                                                   t.text.c_str(), t.suffix.c_str(), type.name));
            if (value_of(t.text, type).is_marker())
                return failure(zil::String::format("line %d: %s is beyond the range of %s", t.line,
                                                   t.text.c_str(), type.name));
            note_inexact(t.text, t.line, type, &w.notes);
        }
        if (s.kind != form_statement::give) {
            poly const value = values.eval(s.value, 0, s.value.m_count);
            bool const variable = s.kind == form_statement::declare &&
                                  (s.name == "y" || s.name == "t") && value.degree() == 1;
            if (variable) r.bound = s.name, r.definition = value;
            values.bind(s.name, variable ? symbolic::variable() : value);
            continue;
        }
        r.factors = factors_of(s.value, type);
        r.q = values.eval(s.value, r.factors.begin, r.factors.end);
    }
    if (!values.ok()) return failure(zil::String("an expression quorvel would not print"));
    r.fused = values.fused();
    r.q.reduce_degree();
    for (printed_polynomial &p : candidates(r, type)) {
        if (!match(&p, code, type)) continue;
        for (printed_number *n : {&p.centre, &p.scale}) n->literal = literal_text(n->value, type);
        for (printed_number &n : p.coefficients) n.literal = literal_text(n.value, type);
        for (printed_number &n : p.roots) n.literal = literal_text(n.value, type);
        w.p = p;
        w.ok = true;
        return w;
    }
    return failure(zil::String::format(
        "not a form quorvel prints (Horner's rule, shifted, Chebyshev, or odd or even "
        "terms); give the coefficients one per line instead"));
}

written_polynomial read_list(std::string const &text, output_type const &type)
{
    written_polynomial w;
    w.p.type = type;
    w.p.centre = number(real());
    w.p.scale = number(real(1));
    size_t start = 0;
    for (int line = 1; start < text.size(); line++) {
        size_t end = text.find('\n', start);
        if (end == std::string::npos) end = text.size();
        std::string entry = text.substr(start, end - start);
        start = end + 1;
        size_t const first = entry.find_first_not_of(" \t\r");
        if (first == std::string::npos) continue;
        entry = entry.substr(first, entry.find_last_not_of(" \t\r") + 1 - first);
        // The type's suffix may follow, as in the code.
        std::string digits = entry;
        size_t const suffix = strlen(suffix_of(type));
        if (suffix > 0 && digits.size() > suffix &&
            strcasecmp(digits.c_str() + digits.size() - suffix, suffix_of(type)) == 0 &&
            is_literal_text(digits.substr(0, digits.size() - suffix)))
            digits.resize(digits.size() - suffix);
        if (!is_literal_text(digits))
            return failure(
                zil::String::format("line %d: \"%s\" is not a number", line, entry.c_str()));
        real const v = value_of(digits, type);
        if (v.is_marker())
            return failure(zil::String::format("line %d: %s is beyond the range of %s", line,
                                               entry.c_str(), type.name));
        note_inexact(digits, line, type, &w.notes);
        printed_number n = number(v);
        n.literal = literal_text(v, type);
        w.p.coefficients.push(n);
    }
    if (w.p.coefficients.m_count == 0) return failure(zil::String("no coefficients"));
    w.ok = true;
    return w;
}

} // namespace

written_polynomial read_written(std::string const &text, output_type const &type)
{
    return text.find('{') != std::string::npos ? read_function(text, type) : read_list(text, type);
}

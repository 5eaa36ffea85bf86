// The depth of a printed form and the name of its scheme. The depth is read off the statements
// themselves, as a compiler would see them, rather than counted per form: whatever a form
// prints, its header states the chain of that code.
#include "output/form_statements.h"

#include "formats/type_rounding.h"

#include "zil/base/assert.h"

#include <algorithm>
#include <cctype>
#include <cstring>

using zil::String;

namespace {

struct local_depth
{
    String name;
    int depth;
};

// A recursive descent over the statements' grammar: sums and differences of products of
// factors, a factor being a literal (negated or not), a name, a parenthesised expression or a
// call fma(a, b, c). Operators of one precedence associate to the left, as in C.
class depth_reader
{
  public:
    depth_reader(const char *text, zil::array<local_depth> const &locals)
        : m_at(text), m_locals(locals)
    {
    }

    int expression()
    {
        int depth = product();
        while (skip_space(), *m_at == '+' || *m_at == '-') {
            m_at++;
            depth = std::max(depth, product()) + 1;
        }
        return depth;
    }

  private:
    int product()
    {
        int depth = factor();
        while (skip_space(), *m_at == '*') {
            m_at++;
            depth = std::max(depth, factor()) + 1;
        }
        return depth;
    }

    int factor()
    {
        skip_space();
        if (*m_at == '-') { // only a literal is negated in the statements
            m_at++;
            return factor();
        }
        if (*m_at == '(') {
            m_at++;
            int depth = expression();
            expect(')');
            return depth;
        }
        if (isdigit(static_cast<unsigned char>(*m_at)) || *m_at == '.') {
            while (isalnum(static_cast<unsigned char>(*m_at)) || *m_at == '.' ||
                   ((*m_at == '-' || *m_at == '+') && (m_at[-1] == 'e' || m_at[-1] == 'p')))
                m_at++;
            return 0;
        }
        const char *start = m_at;
        while (isalnum(static_cast<unsigned char>(*m_at)) || *m_at == '_') m_at++;
        String const name(start, static_cast<int>(m_at - start));
        zil_assert(name.count() > 0);
        if (skip_space(), *m_at == '(') {
            m_at++;
            int depth = expression();
            for (int k = 0; k < 2; k++) {
                expect(',');
                depth = std::max(depth, expression());
            }
            expect(')');
            return depth + 1;
        }
        if (strcmp(name.c_str(), "inf") == 0) return 0;
        for (int64_t i = m_locals.m_count - 1; i >= 0; i--)
            if (strcmp(m_locals[i].name.c_str(), name.c_str()) == 0) return m_locals[i].depth;
        return 0; // x
    }

    void skip_space()
    {
        while (*m_at == ' ') m_at++;
    }

    void expect(char c)
    {
        skip_space();
        zil_assert(*m_at == c);
        m_at++;
    }

    const char *m_at;
    zil::array<local_depth> const &m_locals;
};

} // namespace

int form_depth(printed_polynomial const &p)
{
    auto literal = [&](zil::real const &v) { return literal_text(v, p.type); };
    auto fused = [](String const &a, String const &b, String const &c) {
        return String("fma(") + a + ", " + b + ", " + c + ")";
    };
    zil::array<local_depth> locals;
    int result = 0;
    for (form_statement const &s : form_statements(p, literal, fused)) {
        int const depth = depth_reader(s.value.c_str(), locals).expression();
        if (s.kind == form_statement::give_pair)
            result = std::max(depth, depth_reader(s.name.c_str(), locals).expression());
        else if (s.kind == form_statement::give)
            result = depth;
        else
            locals.push({s.name, depth});
    }
    return result;
}

String scheme_name(printed_polynomial const &p)
{
    const char *name = "Horner's rule";
    switch (p.form) {
    case print_form::estrin:
        name = "Estrin's scheme";
        break;
    case print_form::shifted:
        name = "Horner's rule in x - c";
        break;
    case print_form::chebyshev:
        name = "Clenshaw's recurrence";
        break;
    default:
        break;
    }
    int const h = p.highest_double_double();
    if (h < 0) return String(name) + (p.fma ? " with fma" : "");
    String text = String(name) + " with double-double steps";
    if (h < p.degree()) text = text + String::format(" from x^%d down", h);
    return text + (p.fma ? ", fma above" : "");
}

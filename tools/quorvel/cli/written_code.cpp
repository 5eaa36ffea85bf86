/*
 * Turns the text of a printed C function into tokens, then into a signature and a list of
 * statements, without evaluating anything. tokenize walks the text once, with skip_blank keeping
 * the line count between tokens and literal_length deciding what is a number. read_code hands the
 * finished array to a code_reader, whose methods share one index and move it forward as they
 * accept tokens. When one of them refuses, the index stays where reading stopped, and the error
 * message takes its line from there.
 */
#include "cli/written_code.h"

#include <cctype>
#include <cstring>

namespace {

bool is_name_start(char c)
{
    // The cast is needed because isalpha is undefined for negative values, which a plain char may
    // hold.
    return isalpha(static_cast<unsigned char>(c)) || c == '_';
}

bool is_name_char(char c)
{
    return isalnum(static_cast<unsigned char>(c)) || c == '_';
}

// The length of the digits in [begin, ...) that `digit` accepts.
template <class accept> size_t run_of(std::string const &s, size_t at, accept digit)
{
    size_t n = 0;
    while (at + n < s.size() && digit(static_cast<unsigned char>(s[at + n]))) n++;
    return n;
}

// The length of the floating literal at `at` (no sign, no suffix); 0 where there is none.
size_t literal_length(std::string const &s, size_t at)
{
    auto dec = [](unsigned char c) { return isdigit(c) != 0; };
    auto hex = [](unsigned char c) { return isxdigit(c) != 0; };
    bool const is_hex = s.compare(at, 2, "0x") == 0 || s.compare(at, 2, "0X") == 0;
    size_t i = at + (is_hex ? 2 : 0);
    // In hexadecimal, e is a digit: 0x1e3p0 has a whole part of three digits, and only p can open
    // its exponent.
    size_t whole = is_hex ? run_of(s, i, hex) : run_of(s, i, dec);
    i += whole;
    size_t fraction = 0;
    if (i < s.size() && s[i] == '.') {
        fraction = is_hex ? run_of(s, i + 1, hex) : run_of(s, i + 1, dec);
        i += 1 + fraction;
    }
    // A point needs a digit on at least one side: "1." and ".5" pass, "." does not.
    if (whole + fraction == 0) return 0;
    char const e = is_hex ? 'p' : 'e';
    if (i < s.size() && tolower(static_cast<unsigned char>(s[i])) == e) {
        size_t j = i + 1;
        if (j < s.size() && (s[j] == '+' || s[j] == '-')) j++;
        size_t const digits = run_of(s, j, dec);
        // "1e+" is refused whole, not read as 1 with something after it.
        if (digits == 0) return 0;
        i = j + digits;
    } else if (is_hex) {
        return 0; // C's hexadecimal floating constants need their binary exponent
    }
    // For "0x1.8p-3" at 0, i goes from 2 to 3 after the whole part, to 5 after the fraction and to
    // 8 after the exponent, so the length is 8.
    return i - at;
}

bool sign_may_start_number(zil::array<code_token> const &before)
{
    // A statement's value may be tokenized on its own, so a sign can open the text.
    if (before.m_count == 0) return true;
    code_token const &last = before.last();
    // Names, numbers and ")" are absent here, so "x - 1" gives three tokens while the "-1" in "x *
    // -1" is one number.
    return last.kind == code_token::mark && strchr("=+-*(,", last.text[0]);
}

// Skips spaces, comments and preprocessor lines from *i, counting lines.
void skip_blank(std::string const &s, size_t *i, int *line)
{
    for (;;) {
        if (*i >= s.size()) return;
        char const c = s[*i];
        if (c == '\n') {
            ++*line;
            ++*i;
        } else if (isspace(static_cast<unsigned char>(c))) {
            ++*i;
        } else if (s.compare(*i, 2, "/*") == 0) {
            size_t const end = s.find("*/", *i + 2);
            size_t const stop = end == std::string::npos ? s.size() : end + 2;
            // Newlines inside the comment must be counted here, since the jump to stop passes over
            // them.
            for (size_t k = *i; k < stop; k++) *line += s[k] == '\n';
            *i = stop;
        } else if (s.compare(*i, 2, "//") == 0 ||
                   (c == '#' &&
                    !(*i + 1 < s.size() && isdigit(static_cast<unsigned char>(s[*i + 1]))))) {
            while (*i < s.size() && s[*i] != '\n') ++*i;
        } else {
            return;
        }
    }
}

} // namespace

bool is_literal_text(std::string const &text)
{
    size_t const start = !text.empty() && (text[0] == '-' || text[0] == '+') ? 1 : 0;
    // The size test keeps "" and "-" out, whose remaining length of 0 would equal literal_length's
    // 0 for no literal.
    return text.size() > start && literal_length(text, start) == text.size() - start;
}

// Tokens are appended to *out, whose last entry also decides how a sign is read, so it should be
// empty at the start. After a failure it holds the tokens before the bad character.
bool tokenize(std::string const &s, zil::array<code_token> *out, zil::String *message)
{
    size_t i = 0;
    int line = 1;
    for (;;) {
        skip_blank(s, &i, &line);
        if (i >= s.size()) return true;
        char const c = s[i];
        code_token t{code_token::mark, std::string(1, c), std::string(), line};
        size_t const sign = (c == '-' || c == '+') && sign_may_start_number(*out) ? 1 : 0;
        // With a sign as the last character this position is s.size(), which std::string::compare
        // still accepts.
        size_t const number = literal_length(s, i + sign);
        if (number > 0) {
            t.kind = code_token::number;
            t.text = s.substr(i, sign + number);
            i += sign + number;
            // Takes every letter and digit that follows, so "1.5f" gives "1.5" and "f"; whether
            // the suffix suits the type is left to the caller.
            size_t const suffix = run_of(s, i, [](unsigned char k) { return isalnum(k) != 0; });
            t.suffix = s.substr(i, suffix);
            i += suffix;
        } else if (is_name_start(c)) {
            size_t const n = run_of(s, i, [](unsigned char k) { return is_name_char(char(k)); });
            t.kind = code_token::name;
            t.text = s.substr(i, n);
            i += n;
        } else if (c == '#' && i + 1 < s.size() && isdigit(static_cast<unsigned char>(s[i + 1]))) {
            size_t const n = run_of(s, i + 1, [](unsigned char k) { return isdigit(k) != 0; });
            t.kind = code_token::placeholder;
            // The text is N without its '#', ready to be converted to an index.
            t.text = s.substr(i + 1, n);
            i += 1 + n;
        } else if (strchr("(){},;*+-=", c)) {
            i++;
        } else {
            *message =
                zil::String::format("line %d: '%c' has no place in such a function", line, c);
            return false;
        }
        out->push(t);
    }
}

namespace {

class code_reader
{
  public:
    // Only a reference is kept, so the array must outlive the reader.
    explicit code_reader(zil::array<code_token> const &t) : m_t(t) {}

    written_code read()
    {
        written_code w;
        if (!signature(&w)) return failed(w, "no function of one argument x of the same type");
        while (!at_mark("}")) {
            // Also guards statement(), which reads the current token's line before any bounds
            // check.
            if (m_i >= m_t.m_count) return failed(w, "the function's body does not end");
            if (!statement(&w)) return failed(w, "a statement quorvel would not print");
        }
        if (w.body.m_count == 0 || w.body.last().kind != form_statement::give)
            return failed(w, "the function returns nothing");
        w.ok = true;
        return w;
    }

  private:
    zil::array<code_token> const &m_t;
    int64_t m_i = 0;

    written_code &failed(written_code &w, const char *what)
    {
        // Past the end the last token's line is used, and 1 where there are no tokens.
        int const line = m_i < m_t.m_count ? m_t[m_i].line : m_t.m_count ? m_t.last().line : 1;
        w.message = zil::String::format("line %d: %s", line, what);
        return w;
    }
    bool at_mark(const char *mark) const
    {
        return m_i < m_t.m_count && m_t[m_i].kind == code_token::mark && m_t[m_i].text == mark;
    }
    bool at_name(const char *name) const
    {
        return m_i < m_t.m_count && m_t[m_i].kind == code_token::name && m_t[m_i].text == name;
    }
    bool take_mark(const char *mark)
    {
        // A mismatch consumes nothing, so callers can try one alternative after another.
        if (!at_mark(mark)) return false;
        m_i++;
        return true;
    }
    bool take_name(const char *name)
    {
        if (!at_name(name)) return false;
        m_i++;
        return true;
    }
    // float, double or long double; empty for none.
    std::string type()
    {
        if (take_name("float")) return "float";
        if (take_name("double")) return "double";
        if (at_name("long") && m_i + 1 < m_t.m_count && m_t[m_i + 1].text == "double") {
            m_i += 2;
            return "long double";
        }
        return std::string();
    }
    // Consumes everything through the "{", plus the five tokens of "(void)x;" where they follow.
    // The tests run left to right because each one moves the index.
    bool signature(written_code *w)
    {
        w->type = type();
        if (w->type.empty() || m_i >= m_t.m_count || m_t[m_i].kind != code_token::name)
            return false;
        w->name = m_t[m_i++].text;
        if (!take_mark("(") || type() != w->type || !take_name("x") || !take_mark(")") ||
            !take_mark("{"))
            return false;
        // A constant's body marks x as unused.
        if (at_mark("(") && m_i + 4 < m_t.m_count && m_t[m_i + 1].text == "void") m_i += 5;
        return true;
    }
    // Up to the ';' that ends it.
    bool value(code_statement *s)
    {
        while (m_i < m_t.m_count && !at_mark(";")) s->value.push(m_t[m_i++]);
        // An empty value, as in "return;", is refused.
        return take_mark(";") && s->value.m_count > 0;
    }
    bool statement(written_code *w)
    {
        code_statement s{form_statement::assign, std::string(), {}, m_t[m_i].line};
        if (take_name("return")) {
            s.kind = form_statement::give;
        } else {
            // A leading type makes this a declaration; without one it stays an assignment to a
            // name.
            if (!type().empty()) s.kind = form_statement::declare;
            if (m_i >= m_t.m_count || m_t[m_i].kind != code_token::name) return false;
            s.name = m_t[m_i++].text;
            if (!take_mark("=")) return false;
        }
        if (!value(&s)) return false;
        w->body.push(s);
        return true;
    }
};

} // namespace

written_code read_code(zil::array<code_token> const &tokens)
{
    return code_reader(tokens).read();
}

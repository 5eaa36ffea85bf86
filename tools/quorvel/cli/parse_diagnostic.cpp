// The words of a parse diagnostic come from the text around the place the parser stopped: a
// name there that the language does not know, an operator with nothing after it, a
// parenthesis left open or closed once too often, two operands with nothing between them.
#include "cli/parse_diagnostic.h"

#include "expression/expression_functions.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

namespace {

using std::string_view;

// Characters of the text shown at most; a longer text is cut around the place.
constexpr size_t echo_limit = 200;

bool is_name_char(char c)
{
    return isalnum(static_cast<unsigned char>(c)) || c == '_';
}

bool is_operator(char c)
{
    return c == '+' || c == '-' || c == '*' || c == '/' || c == '^';
}

// A character some rule of the grammar begins with: operators, parentheses, the comma, the
// point of a number, spaces, and the lead bytes of pi, tau and the superscript digits.
bool is_grammar_char(char c)
{
    unsigned char const u = static_cast<unsigned char>(c);
    return is_name_char(c) || is_operator(c) || isspace(u) || strchr("(),.", c) != nullptr ||
           u == 0xC2 || u == 0xCF || u == 0xE2;
}

struct span
{
    size_t begin = 0, end = 0;
    bool empty() const { return begin == end; }
};

// The name around byte `at`: letters, digits and _, starting with a letter or _ (the digits of
// a number in front, as in 2x, are not part of it).
span name_at(string_view t, size_t at)
{
    span s{at, at};
    if (at >= t.size() || !is_name_char(t[at])) return s;
    while (s.begin > 0 && is_name_char(t[s.begin - 1])) s.begin--;
    while (s.end < t.size() && is_name_char(t[s.end])) s.end++;
    while (s.begin < at && isdigit(static_cast<unsigned char>(t[s.begin]))) s.begin++;
    if (isdigit(static_cast<unsigned char>(t[s.begin]))) s.end = s.begin;
    return s;
}

// -1 when `name` is no function, else its number of arguments.
int arity_of(string_view name)
{
    for (grammar::function const &f : grammar::functions)
        if (f.m_name == name) return f.m_arity;
    return -1;
}

bool is_known(string_view name)
{
    return name == "x" || name == "e" || name == "pi" || name == "tau" || arity_of(name) > 0;
}

// Levenshtein's distance between two short names.
size_t distance(string_view a, string_view b)
{
    std::basic_string<size_t> d(b.size() + 1, 0);
    for (size_t j = 0; j <= b.size(); j++) d[j] = j;
    for (size_t i = 1; i <= a.size(); i++) {
        size_t diagonal = d[0];
        d[0] = i;
        for (size_t j = 1; j <= b.size(); j++) {
            size_t const above = d[j];
            d[j] = std::min({d[j] + 1, d[j - 1] + 1, diagonal + (a[i - 1] != b[j - 1])});
            diagonal = above;
        }
    }
    return d[b.size()];
}

// "; did you mean 'sin'?" with the nearest known names, or nothing when none is near.
std::string nearest_names(string_view name)
{
    std::vector<string_view> known = {"x", "e", "pi", "tau"};
    for (grammar::function const &f : grammar::functions) known.push_back(f.m_name);
    size_t best = std::max<size_t>(1, name.size() / 3) + 1;
    std::vector<string_view> nearest;
    for (string_view k : known) {
        size_t const d = distance(name, k);
        if (d > best) continue;
        if (d < best) nearest.clear();
        best = d;
        nearest.push_back(k);
    }
    if (nearest.empty() || nearest.size() > 3) return "";
    std::string words = "; did you mean ";
    for (size_t i = 0; i < nearest.size(); i++) {
        if (i > 0) words += i + 1 == nearest.size() ? " or " : ", ";
        words += std::string("'") + std::string(nearest[i]) + "'";
    }
    return words + "?";
}

// The last byte before `at` that is not a space; npos when there is none.
size_t previous_char(string_view t, size_t at)
{
    while (at > 0) {
        if (!isspace(static_cast<unsigned char>(t[--at]))) return at;
    }
    return string_view::npos;
}

// The '(' before `at` that no ')' closes; npos when every one is closed.
size_t open_parenthesis(string_view t, size_t at)
{
    int depth = 0;
    for (size_t i = at; i-- > 0;) {
        if (t[i] == ')') depth++;
        if (t[i] == '(' && depth-- == 0) return i;
    }
    return string_view::npos;
}

// The function whose call the '(' at `open` starts, or an empty view.
string_view called_function(string_view t, size_t open)
{
    size_t const q = previous_char(t, open);
    if (q == string_view::npos) return {};
    span const name = name_at(t, q);
    if (name.empty() || arity_of(t.substr(name.begin, name.end - name.begin)) < 0) return {};
    return t.substr(name.begin, name.end - name.begin);
}

// A character as the echo shows it.
std::string shown(unsigned char c)
{
    if (c == '\t') return "\\t";
    if (c == '\n') return "\\n";
    if (c == '\r') return "\\r";
    if (c == 0x1B) return "\\e";
    if (c < 0x20 || c == 0x7F) {
        char hex[8];
        snprintf(hex, sizeof hex, "\\x%02X", c);
        return hex;
    }
    return std::string(1, static_cast<char>(c));
}

// Columns a byte takes in the echo: UTF-8 continuation bytes none, escapes their length.
size_t width_of(unsigned char c)
{
    if (c >= 0x80 && c < 0xC0) return 0;
    return shown(c).size();
}

struct fault
{
    std::string words;
    span marked; // the bytes under the caret and its tildes; one byte at least
};

fault name_fault(string_view t, span name)
{
    string_view const n = t.substr(name.begin, name.end - name.begin);
    size_t after = name.end;
    while (after < t.size() && isspace(static_cast<unsigned char>(t[after]))) after++;
    std::string const quoted = std::string("'") + std::string(n) + "'";
    if (after < t.size() && t[after] == '(')
        return {std::string("unknown function ") + quoted + nearest_names(n), name};
    if (n.size() == 1)
        return {std::string("unknown variable ") + quoted + ": the variable is x", name};
    return {std::string("unknown name ") + quoted + nearest_names(n), name};
}

// The fault at a place inside the text.
fault fault_inside(string_view t, size_t p)
{
    span const here{p, p + 1};
    span const name = name_at(t, p);
    if (!name.empty() && !is_known(t.substr(name.begin, name.end - name.begin)))
        return name_fault(t, name);
    size_t const q = previous_char(t, p);
    size_t length = 1;
    while (p + length < t.size() && (static_cast<unsigned char>(t[p + length]) & 0xC0) == 0x80)
        length++;
    std::string c = "'";
    for (size_t i = p; i < p + length; i++) c += shown(static_cast<unsigned char>(t[i]));
    c += "'";
    if (!is_grammar_char(t[p])) return {std::string("unexpected character ") + c, here};
    size_t const open = open_parenthesis(t, p);
    if (t[p] == ')' && open == string_view::npos) return {"')' without a matching '('", here};
    string_view const call = open == string_view::npos ? string_view() : called_function(t, open);
    if (!call.empty() && arity_of(call) == 2 && t[p] == ')')
        return {std::string(call) + " takes two arguments: " + std::string(call) + "(a, b)", here};
    if (!call.empty() && arity_of(call) == 1 && t[p] == ',')
        return {std::string(call) + " takes one argument", here};
    if (q == string_view::npos && is_operator(t[p]))
        return {std::string("missing operand before ") + c, here};
    if (q != string_view::npos && (is_operator(t[q]) || t[q] == '(' || t[q] == ','))
        return {std::string("missing operand after '") + shown(static_cast<unsigned char>(t[q])) +
                    "'",
                here};
    span const before = q == string_view::npos ? span{} : name_at(t, q);
    if (!before.empty() && arity_of(t.substr(before.begin, before.end - before.begin)) > 0 &&
        t[p] != '(') {
        std::string const f(t.substr(before.begin, before.end - before.begin));
        return {std::string("'") + f + "' needs its argument in parentheses: " + f + "(...)", here};
    }
    bool const operand_before = q != string_view::npos && (is_name_char(t[q]) || t[q] == ')');
    bool const operand_here = is_name_char(t[p]) || t[p] == '(' || t[p] == '.';
    if (operand_before && operand_here)
        return {std::string("missing operator before ") + c +
                    " (there is no implicit multiplication)",
                here};
    return {std::string("unexpected character ") + c, here};
}

// The fault of a text that ends before it is complete.
fault fault_at_end(string_view t)
{
    size_t const end = t.size();
    span const here{end, end + 1};
    size_t const q = previous_char(t, end);
    if (q == string_view::npos) return {"the expression is empty", here};
    if (is_operator(t[q]) || t[q] == '(' || t[q] == ',')
        return {std::string("missing operand after '") + shown(static_cast<unsigned char>(t[q])) +
                    "'",
                here};
    span const name = name_at(t, q);
    if (!name.empty() && arity_of(t.substr(name.begin, name.end - name.begin)) > 0) {
        std::string const f(t.substr(name.begin, name.end - name.begin));
        return {std::string("'") + f + "' needs its argument in parentheses: " + f + "(...)", here};
    }
    size_t const open = open_parenthesis(t, end);
    if (open != string_view::npos) {
        size_t column = 1;
        for (size_t i = 0; i < open; i++) column += width_of(static_cast<unsigned char>(t[i]));
        return {std::string("missing ')' to close the '(' at column ") + std::to_string(column),
                here};
    }
    return {"the expression ends too early", here};
}

// The bytes of the text the echo shows: all of it, or about echo_limit characters around
// the place, cut at the starts of characters.
span echoed(string_view t, size_t p)
{
    span window{0, t.size()};
    if (t.size() <= echo_limit) return window;
    window.begin = p > echo_limit / 2 ? p - echo_limit / 2 : 0;
    while (window.begin > 0 && (static_cast<unsigned char>(t[window.begin]) & 0xC0) == 0x80)
        window.begin--;
    window.end = std::min(t.size(), window.begin + echo_limit);
    while (window.end < t.size() && (static_cast<unsigned char>(t[window.end]) & 0xC0) == 0x80)
        window.end++;
    return window;
}

} // namespace

zil::String parse_diagnostic(const char *text, size_t position, const char *known)
{
    string_view const t(text);
    size_t const p = std::min(position, t.size());
    fault f = p < t.size() ? fault_inside(t, p) : fault_at_end(t);
    if (known && *known) {
        span const name = name_at(t, p);
        f = {known, name.empty() ? span{p, p + 1} : name};
    }
    span const window = echoed(t, f.marked.begin);
    std::string echo = "    ", marks = "    ";
    if (window.begin > 0) echo += "...", marks += "   ";
    size_t column = 1;
    for (size_t i = 0; i < f.marked.begin; i++)
        column += width_of(static_cast<unsigned char>(t[i]));
    for (size_t i = window.begin; i < window.end; i++) {
        unsigned char const c = static_cast<unsigned char>(t[i]);
        echo += shown(c);
        if (i < f.marked.begin) marks += std::string(width_of(c), ' ');
        if (i >= f.marked.begin && i < f.marked.end) marks += std::string(width_of(c), '~');
    }
    if (window.end < t.size()) echo += "...";
    // The caret at the first marked column; past the end of the text, just after it.
    size_t const caret = marks.find('~');
    if (caret == std::string::npos)
        marks += "^";
    else
        marks[caret] = '^';
    std::string lines = std::string("column ") + std::to_string(column) + ": " + f.words + "\n" +
                        echo + "\n" + marks + "\n";
    return zil::String(lines.c_str());
}

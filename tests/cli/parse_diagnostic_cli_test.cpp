// The diagnostic on standard error for a text that does not parse: the fault in words, the
// text with control characters escaped and a long one cut, and a caret under the place.
#include "cli_harness.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Standard error up to the parser's own line, which the error lines start with.
std::string diagnostic_of(std::vector<std::string> const &args)
{
    cli::result const r = cli::run(args);
    EXPECT_EQ(r.status, 1);
    return r.err.substr(0, r.err.find("parse error: "));
}

struct diagnostic_row
{
    std::string text;
    std::string words; // after "column N: "
    std::string caret; // the line under the text, without its indent
};

TEST(parse_diagnostic, names_the_fault_and_points_at_it)
{
    const diagnostic_row rows[] = {
        {"sinn(x)", "column 1: unknown function 'sinn'; did you mean 'sin' or 'sinh'?", "^~~~"},
        {"2*sinn", "column 3: unknown name 'sinn'; did you mean 'sin' or 'sinh'?", "  ^~~~"},
        {"expp(x)", "column 1: unknown function 'expp'; did you mean 'exp' or 'exp2'?", "^~~~"},
        {"y+1", "column 1: unknown variable 'y': the variable is x", "^"},
        {"x*t", "column 3: unknown variable 't': the variable is x", "  ^"},
        {"x+", "column 3: missing operand after '+'", "  ^"},
        {"x^", "column 3: missing operand after '^'", "  ^"},
        {"*2", "column 1: missing operand before '*'", "^"},
        {"2*)", "column 3: ')' without a matching '('", "  ^"},
        {"(x))", "column 4: ')' without a matching '('", "   ^"},
        {"sin(x", "column 6: missing ')' to close the '(' at column 4", "     ^"},
        {"atan2(1)", "column 8: atan2 takes two arguments: atan2(a, b)", "       ^"},
        {"sin(1,2)", "column 6: sin takes one argument", "     ^"},
        {"x 2", "column 3: missing operator before '2' (there is no implicit multiplication)",
         "  ^"},
        {"2x", "column 2: missing operator before 'x' (there is no implicit multiplication)", " ^"},
        {"sin x", "column 5: 'sin' needs its argument in parentheses: sin(...)", "    ^"},
        {"exp2", "column 5: 'exp2' needs its argument in parentheses: exp2(...)", "    ^"},
        {"", "column 1: the expression is empty", "^"},
        {"100%", "column 4: unexpected character '%'", "   ^"},
        // A multibyte character is one column, and shown whole.
        {"\xCF\x80+\xC3\xA9", "column 3: unexpected character '\xC3\xA9'", "  ^"},
    };
    for (auto const &row : rows) {
        SCOPED_TRACE(row.text);
        EXPECT_EQ(diagnostic_of({"-q", row.text}),
                  row.words + "\n    " + row.text + "\n    " + row.caret + "\n");
    }
}

TEST(parse_diagnostic, escapes_control_characters)
{
    // An escape sequence in the text would otherwise recolour the terminal.
    EXPECT_EQ(diagnostic_of({"-q", "1\x1b[31m+1"}),
              "column 2: unexpected character '\\e'\n    1\\e[31m+1\n     ^~\n");
    EXPECT_EQ(diagnostic_of({"-q", "x\t+\x01"}),
              "column 5: unexpected character '\\x01'\n    x\\t+\\x01\n        ^~~~\n");
}

TEST(parse_diagnostic, cuts_a_long_text_around_the_place)
{
    std::string const text = std::string(150, '1') + "+" + std::string(150, '2') + ")";
    std::string const d = diagnostic_of({"-q", text});
    EXPECT_EQ(d.substr(0, d.find('\n')), "column 302: ')' without a matching '('");
    std::string const echo = d.substr(d.find('\n') + 1, d.rfind('\n', d.size() - 2) - d.find('\n'));
    // About 200 characters, cut in front of the place, ending with the text.
    EXPECT_EQ(echo, "    ..." + text.substr(201) + "\n");
    EXPECT_EQ(d.substr(d.rfind('\n', d.size() - 2) + 1), std::string(4 + 3 + 100, ' ') + "^\n");
}

TEST(parse_diagnostic, every_text_that_does_not_parse_gets_one)
{
    for (std::vector<std::string> args : {std::vector<std::string>{"x", "x+"},
                                          {"-r", "1+:2", "x"},
                                          {"-r", "0:(1", "x"},
                                          {"--target", "1e-", "x"},
                                          {"--fix", "0=1+", "x"},
                                          {"--calc", "1+"}}) {
        SCOPED_TRACE(args[0] + " " + args[1]);
        std::string const d = diagnostic_of(args);
        EXPECT_EQ(d.rfind("column ", 0), 0u) << d;
    }
}

} // namespace

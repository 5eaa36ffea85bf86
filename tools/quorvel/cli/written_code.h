// The text of a C function as quorvel prints it, read back for --check: its tokens (numbers
// with their line), the signature's type and name, and the body as the three kinds of
// statement the printers write (form_statements.h). Comments and preprocessor lines are
// skipped; nothing here knows the forms, only the syntax.
#pragma once

#include "output/form_statements.h"

#include "zil/base/array.h"
#include "zil/base/string.h"

#include <string>

struct code_token
{
    enum kind_t { name, number, placeholder, mark } kind;
    std::string text; // a number's digits with its sign, without the suffix
    std::string suffix;
    int line = 0;
};

// A sign right after an operator, "(" or "," belongs to the number after it, as the printers
// write a negative literal ("u * x + -4.9e-1"). `#N` is a placeholder of the form's literals.
// False with a message where a character is none of C's for such code.
bool tokenize(std::string const &text, zil::array<code_token> *out, zil::String *message);

// Whether text is a decimal or hexadecimal floating literal (sign allowed, no suffix).
bool is_literal_text(std::string const &text);

struct code_statement
{
    form_statement::kind_t kind;
    std::string name;
    zil::array<code_token> value;
    int line = 0;
};

struct written_code
{
    bool ok = false;
    zil::String message; // why the text is not such a function
    std::string type;    // "float", "double" or "long double"
    std::string name;
    zil::array<code_statement> body;
};

written_code read_code(zil::array<code_token> const &tokens);

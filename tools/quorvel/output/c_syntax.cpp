// The C back end: the tool's classic output, a function in float, double or long double.
#include "output/language_support.h"
#include "output/printed_language.h"

#include <cctype>
#include <cstring>

namespace {

// The keywords of C99 to C23, including the spellings of C23 that were macros before.
const char *const c_keywords[] = {
    "auto",          "break",        "case",       "char",      "const",          "continue",
    "default",       "do",           "double",     "else",      "enum",           "extern",
    "float",         "for",          "goto",       "if",        "inline",         "int",
    "long",          "register",     "restrict",   "return",    "short",          "signed",
    "sizeof",        "static",       "struct",     "switch",    "typedef",        "union",
    "unsigned",      "void",         "volatile",   "while",     "_Alignas",       "_Alignof",
    "_Atomic",       "_BitInt",      "_Bool",      "_Complex",  "_Decimal128",    "_Decimal32",
    "_Decimal64",    "_Generic",     "_Imaginary", "_Noreturn", "_Static_assert", "_Thread_local",
    "alignas",       "alignof",      "bool",       "constexpr", "false",          "nullptr",
    "static_assert", "thread_local", "true",       "typeof",    "typeof_unqual",  nullptr};

class c_syntax : public c_like_syntax
{
  public:
    zil::String refuse_type(output_type const &) const override { return zil::String(); }

    // Names that start with two underscores or with one and a capital belong to the
    // implementation (__attribute__, _Pragma), and asm is a keyword of GNU C and of C++.
    bool is_reserved(const char *name) const override
    {
        bool implementation = name[0] == '_' && (name[1] == '_' || isupper(static_cast<unsigned char>(name[1])));
        return implementation || strcmp(name, "asm") == 0 || is_one_of(name, c_keywords);
    }

    void open(FILE *out, printed_function const &f, bool uses_x) const override
    {
        fprintf(out, "%s %s(%s x)\n{\n", f.type.name, f.name.c_str(), f.type.name);
        // A constant ignores its argument; this keeps -Wunused-parameter quiet about it.
        if (!uses_x) fputs("    (void)x;\n", out);
    }

    const char *literal_suffix(output_type const &type) const override
    {
        return type.precision == float_output.precision         ? "f"
               : type.precision == long_double_output.precision ? "l"
                                                                : "";
    }
};

} // namespace

std::unique_ptr<language_syntax> make_c_syntax(target_language const &)
{
    return std::make_unique<c_syntax>();
}

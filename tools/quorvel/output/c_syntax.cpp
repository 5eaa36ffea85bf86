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

    zil::String refuse_fma(output_type const &type) const override
    {
        if (type.precision == half_output.precision)
            return zil::String("C has no fma for _Float16 (the C library has no fmaf16): leave out "
                               "--fma");
        return zil::String();
    }

    zil::String fused(output_type const &type, zil::String const &a, zil::String const &b,
                      zil::String const &c) const override
    {
        const char *name = type.precision == float_output.precision         ? "fmaf"
                           : type.precision == long_double_output.precision ? "fmal"
                                                                            : "fma";
        return zil::String(name) + "(" + a + ", " + b + ", " + c + ")";
    }

    void open(FILE *out, printed_function const &f, bool uses_x) const override
    {
        // fma and its kin are math.h's.
        if (f.form.fma || f.form.highest_double_double() >= 0) fputs("#include <math.h>\n\n", out);
        if (f.form.gives_pair()) {
            // The pair as a struct of its own, named after the function.
            fprintf(out, "struct %s_pair\n{\n    double hi, lo;\n};\n\n", f.name.c_str());
            fprintf(out, "struct %s_pair %s(double x)\n{\n", f.name.c_str(), f.name.c_str());
        } else {
            fprintf(out, "%s %s(%s x)\n{\n", f.type.name, f.name.c_str(), f.type.name);
        }
        // A constant ignores its argument; this keeps -Wunused-parameter quiet about it.
        if (!uses_x) fputs("    (void)x;\n", out);
    }

    void give_pair(FILE *out, printed_function const &f, const char *hi,
                   const char *lo) const override
    {
        fprintf(out, "    return (struct %s_pair){%s, %s};\n", f.name.c_str(), hi, lo);
    }

    const char *literal_suffix(output_type const &type) const override
    {
        return type.precision == float_output.precision         ? "f"
               : type.precision == long_double_output.precision ? "l"
               : type.precision == half_output.precision        ? "f16"
                                                                : "";
    }
};

} // namespace

std::unique_ptr<language_syntax> make_c_syntax(target_language const &)
{
    return std::make_unique<c_syntax>();
}

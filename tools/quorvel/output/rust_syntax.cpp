// The Rust back end: a pub fn in f32 or f64, each step of Horner's rule a new binding of u so
// that nothing is mutable, and line comments for the header.
#include "output/language_support.h"
#include "output/printed_language.h"

#include <cctype>
#include <cstring>

namespace {

// Strict and reserved keywords of the 2015 to 2024 editions; _ alone is no identifier.
const char *const rust_keywords[] = {
    "as",    "break",  "const",    "continue", "crate",  "else", "enum",  "extern", "false",
    "fn",    "for",    "if",       "impl",     "in",     "let",  "loop",  "match",  "mod",
    "move",  "mut",    "pub",      "ref",      "return", "self", "Self",  "static", "struct",
    "super", "trait",  "true",     "type",     "unsafe", "use",  "where", "while",  "async",
    "await", "dyn",    "abstract", "become",   "box",    "do",   "final", "macro",  "override",
    "priv",  "typeof", "unsized",  "virtual",  "yield",  "try",  "gen",   "_",      nullptr};

const char *rust_type(output_type const &type)
{
    return type.precision == float_output.precision ? "f32" : "f64";
}

// rustc's non_snake_case lint: lower case, with single underscores between the words.
bool is_snake_case(const char *name)
{
    while (*name == '_') name++;
    size_t n = strlen(name);
    while (n > 0 && name[n - 1] == '_') n--;
    for (size_t i = 0; i < n; i++) {
        if (isupper(static_cast<unsigned char>(name[i]))) return false;
        if (name[i] == '_' && i + 1 < n && name[i + 1] == '_') return false;
    }
    return true;
}

class rust_syntax : public language_syntax
{
  public:
    zil::String refuse_type(output_type const &type) const override
    {
        if (type.precision == long_double_output.precision)
            return zil::String("Rust has no long double: use --float or --double");
        // f16 exists only behind a feature gate of the nightly compiler.
        if (type.precision == half_output.precision)
            return zil::String("Rust has no f16 in its stable releases: use --float");
        return zil::String();
    }

    bool is_reserved(const char *name) const override { return is_one_of(name, rust_keywords); }

    zil::String refuse_fma(output_type const &) const override { return zil::String(); }

    // A method of the float types; its receiver is a local, whose type is known.
    zil::String fused(output_type const &, zil::String const &a, zil::String const &b,
                      zil::String const &c) const override
    {
        zil::String const receiver = strchr(a.c_str(), ' ') ? "(" + a + ")" : a;
        return receiver + ".mul_add(" + b + ", " + c + ")";
    }

    void comment(FILE *out, zil::array<zil::String> const &lines) const override
    {
        for (auto const &line : lines) {
            fputs("//", out);
            if (line.count() > 0) fputc(' ', out);
            // A line break inside a typed text would end the comment.
            for (const char *p = line.c_str(); *p; p++)
                fputc(*p == '\n' || *p == '\r' ? ' ' : *p, out);
            fputc('\n', out);
        }
    }

    void open(FILE *out, printed_function const &f, bool uses_x) const override
    {
        if (!is_snake_case(f.name.c_str())) fputs("#[allow(non_snake_case)]\n", out);
        const char *type = rust_type(f.type);
        fprintf(out, "pub fn %s(%s: %s) -> %s {\n", f.name.c_str(), uses_x ? "x" : "_x", type,
                f.form.gives_pair() ? "(f64, f64)" : type);
    }

    const char *literal_suffix(output_type const &) const override { return ""; }

    void declare(FILE *out, output_type const &type, const char *name,
                 const char *value) const override
    {
        fprintf(out, "    let %s: %s = %s;\n", name, rust_type(type), value);
    }

    void assign(FILE *out, const char *name, const char *value) const override
    {
        fprintf(out, "    let %s = %s;\n", name, value);
    }

    void give(FILE *out, const char *value) const override { fprintf(out, "    %s\n", value); }

    void give_pair(FILE *out, printed_function const &, const char *hi,
                   const char *lo) const override
    {
        fprintf(out, "    (%s, %s)\n", hi, lo);
    }
};

} // namespace

std::unique_ptr<language_syntax> make_rust_syntax(target_language const &)
{
    return std::make_unique<rust_syntax>();
}

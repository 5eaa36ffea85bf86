// The languages a result can be printed in. Each has a small back end that gives the
// language-neutral printed_function its syntax: comments, the signature, literals with their
// suffixes, and the statements of the evaluation. The arithmetic itself (u * x + c) reads the
// same in all of them.
#pragma once

#include "formats/output_type.h"
#include "output/printed_function.h"

#include "zil/base/string.h"
#include "zil/math/real.h"

#include <cstdio>
#include <memory>

// Every language a result can be printed in, one row each: its enumerator, its name in
// --language, its name in messages, and the factory of its back end (in <enumerator>_syntax.cpp).
// The enum, the factories' declarations and the table that syntax_of and the names read are
// all made from these rows, so a new language is one row here and its back end.
// clang-format off
#define QUORVEL_LANGUAGES(row)                                                                     \
    row(c, "c", "C", make_c_syntax)                                                                \
    row(glsl, "glsl", "GLSL", make_glsl_syntax)                                                    \
    row(rust, "rust", "Rust", make_rust_syntax)
// clang-format on

#define QUORVEL_LANGUAGE_ENUMERATOR(kind, option, name, factory) kind,
enum class language { QUORVEL_LANGUAGES(QUORVEL_LANGUAGE_ENUMERATOR) };
#undef QUORVEL_LANGUAGE_ENUMERATOR

struct target_language
{
    language kind = language::c;
    // GLSL only: the #version number (100, 300 for 300 es, 450, ...), or 0 when the code must
    // compile under every version.
    int glsl_version = 0;
};

class language_syntax
{
  public:
    virtual ~language_syntax() = default;

    // Empty when the language has the type, else the text that follows "Error: ".
    virtual zil::String refuse_type(output_type const &type) const = 0;
    // The type's name in the language's declarations.
    virtual const char *type_name(output_type const &type) const { return type.name; }
    // A line for the header when the code needs more than the language itself to compile (an
    // extension to enable); empty for none.
    virtual zil::String needs(output_type const &) const { return zil::String(); }
    // Words the language keeps for itself, which cannot name the function.
    virtual bool is_reserved(const char *name) const = 0;

    virtual void comment(FILE *out, zil::array<zil::String> const &lines) const = 0;
    // The signature and the opening brace. uses_x is false when the body never reads x.
    virtual void open(FILE *out, printed_function const &f, bool uses_x) const = 0;
    // What follows a literal's digits for a value of the type in the language.
    virtual const char *literal_suffix(output_type const &type) const = 0;
    // The first assignment of a local variable, a later one, and the result.
    virtual void declare(FILE *out, output_type const &type, const char *name,
                         const char *value) const = 0;
    virtual void assign(FILE *out, const char *name, const char *value) const = 0;
    virtual void give(FILE *out, const char *value) const = 0;
    // The result of a function that returns a double-double pair, as open declared it.
    virtual void give_pair(FILE *out, printed_function const &f, const char *hi,
                           const char *lo) const = 0;
    // Empty when the language has a fused multiply-add of the type, else the text that follows
    // "Error: ".
    virtual zil::String refuse_fma(output_type const &type) const = 0;
    // a * b + c rounded once, in the language; a is a local or x.
    virtual zil::String fused(output_type const &type, zil::String const &a, zil::String const &b,
                              zil::String const &c) const = 0;
    void close(FILE *out) const { fputs("}\n", out); }
};

std::unique_ptr<language_syntax> syntax_of(target_language const &target);

// A language by its name in --language ("c", "glsl", "rust"); false for any other text.
bool read_language_name(const char *text, language *kind);
// A GLSL version as #version writes it ("100", "300 es", "450"; "300es" too) to its number;
// false for a version that does not exist.
bool read_glsl_version(const char *text, int *version);

// Empty when `name` can name the function in the target language, else the text that follows
// "Error: ".
zil::String refuse_name(target_language const &target, const char *name);

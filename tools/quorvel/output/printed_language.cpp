// Choosing a language back end, and the checks on its names that do not depend on the
// language's own word list.
#include "output/printed_language.h"

#include "output/language_support.h"

#include <cctype>
#include <cstring>

// /* first line
//  * next lines */ -- any "*/" inside a line is written "* /" so that it cannot end the
// comment early.
void c_like_syntax::comment(FILE *out, zil::array<zil::String> const &lines) const
{
    for (int i = 0; i < lines.m_count; i++) {
        // With no lines the loop never runs and nothing is written, not even an empty comment.
        fputs(i == 0 ? "/* " : " * ", out);
        for (const char *p = lines[i].c_str(); *p; p++) {
            fputc(*p, out);
            // Reading p[1] stays within the string: at the last character it is the terminating
            // zero.
            if (p[0] == '*' && p[1] == '/') fputc(' ', out);
        }
        // A single line is both first and last, so it gets the opening and the closing marker.
        fputs(i + 1 == lines.m_count ? " */\n" : "\n", out);
    }
}

void c_like_syntax::declare(FILE *out, output_type const &type, const char *name,
                            const char *value) const
{
    fprintf(out, "    %s %s = %s;\n", type_name(type), name, value);
}

void c_like_syntax::assign(FILE *out, const char *name, const char *value) const
{
    fprintf(out, "    %s = %s;\n", name, value);
}

void c_like_syntax::give(FILE *out, const char *value) const
{
    fprintf(out, "    return %s;\n", value);
}

bool is_one_of(const char *name, const char *const *words)
{
    // The list has no count: it must end with a null pointer, or the loop runs past it.
    for (; *words; words++)
        if (strcmp(name, *words) == 0) return true;
    return false;
}

namespace {

struct language_entry
{
    language kind;
    const char *option; // as --language writes it
    const char *name;   // as messages write it
    std::unique_ptr<language_syntax> (*make)(target_language const &target);
};

#define QUORVEL_LANGUAGE_ENTRY(kind, option, name, factory) {language::kind, option, name, factory},
constexpr language_entry languages[] = {QUORVEL_LANGUAGES(QUORVEL_LANGUAGE_ENTRY)};
#undef QUORVEL_LANGUAGE_ENTRY

// The table's rows are in the enum's order, both being made from the same list.
language_entry const &entry_of(language kind)
{
    return languages[static_cast<int>(kind)];
}

} // namespace

std::unique_ptr<language_syntax> syntax_of(target_language const &target)
{
    return entry_of(target.kind).make(target);
}

bool read_language_name(const char *text, language *kind)
{
    for (language_entry const &entry : languages)
        if (strcmp(text, entry.option) == 0) {
            *kind = entry.kind;
            return true;
        }
    return false;
}

bool read_glsl_version(const char *text, int *version)
{
    static const int desktop[] = {110, 120, 130, 140, 150, 330, 400, 410, 420, 430, 440, 450, 460};
    static const int es[] = {100, 300, 310, 320};
    // At most four digits are read, so number cannot overflow. From "33000" the loop takes 3300
    // and leaves "0", which is refused below as trailing text; an empty text gives 0, which is in
    // neither list.
    int number = 0, digits = 0;
    for (; isdigit(static_cast<unsigned char>(*text)) && digits < 4; text++, digits++)
        number = number * 10 + (*text - '0');
    while (*text == ' ') text++;
    // Spaces before the suffix are optional: "300 es" and "300es" both leave "es" here.
    bool const says_es = strcmp(text, "es") == 0;
    if (!says_es && *text) return false;
    // Version 100 is the ES one whether or not it says so; 300 to 320 exist only as ES.
    for (int v : es)
        if (number == v) {
            *version = v;
            return true;
        }
    // An es suffix never falls through to the desktop list, so "330 es" is refused although 330
    // alone is accepted.
    if (says_es) return false;
    for (int v : desktop)
        if (number == v) {
            *version = v;
            return true;
        }
    return false;
}

namespace {

bool is_c_identifier(const char *name)
{
    // An empty name fails here, its first character being the terminating zero. The cast matters
    // because isalpha is undefined for negative char values.
    if (!isalpha(static_cast<unsigned char>(*name)) && *name != '_') return false;
    for (name++; *name; name++)
        if (!isalnum(static_cast<unsigned char>(*name)) && *name != '_') return false;
    return true;
}

} // namespace

zil::String refuse_name(target_language const &target, const char *name)
{
    if (!is_c_identifier(name))
        return zil::String::format("invalid name: %s is not an identifier (letters, digits and _, "
                                   "not starting with a digit)",
                                   name);
    if (strcmp(name, "main") == 0)
        return zil::String("invalid name: main is the program's entry point");
    if (syntax_of(target)->is_reserved(name))
        return zil::String::format("invalid name: %s is reserved in %s", name,
                                   entry_of(target.kind).name);
    return zil::String();
}

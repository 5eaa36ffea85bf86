// What the language back ends share: the C-style block comment and keyword look-up.
#pragma once

#include "formats/output_type.h"
#include "output/printed_language.h"

#include "zil/base/array.h"
#include "zil/base/string.h"
#include "zil/math/real.h"

#include <cstdio>
#include <memory>

// Whether name is one of the words of a null-terminated list.
bool is_one_of(const char *name, const char *const *words);

// C and GLSL write comments, declarations, assignments and the result alike.
class c_like_syntax : public language_syntax
{
  public:
    void comment(FILE *out, zil::array<zil::String> const &lines) const override;
    void declare(FILE *out, output_type const &type, const char *name,
                 const char *value) const override;
    void assign(FILE *out, const char *name, const char *value) const override;
    void give(FILE *out, const char *value) const override;
};

// The back ends' factories, one for each row of QUORVEL_LANGUAGES; each reads of the target
// what its language needs (GLSL its version).
#define QUORVEL_LANGUAGE_FACTORY(kind, option, name, factory)                                      \
    std::unique_ptr<language_syntax> factory(target_language const &target);
QUORVEL_LANGUAGES(QUORVEL_LANGUAGE_FACTORY)
#undef QUORVEL_LANGUAGE_FACTORY

// The GLSL back end: a function for a shader, in float or (from version 4.00) double. The
// float literals carry no suffix, which GLSL ES 1.00 refuses; double literals need lf, or they
// would be float constants.
#include "output/language_support.h"
#include "output/printed_language.h"

#include <cstring>

namespace {

// Keywords and reserved words of GLSL 1.10 to 4.60 and GLSL ES 1.00 to 3.20, other than the
// type names matched by pattern in is_type_name.
const char *const glsl_keywords[] = {
    "attribute", "const",    "uniform",       "varying",   "buffer",      "shared",    "coherent",
    "volatile",  "restrict", "readonly",      "writeonly", "atomic_uint", "layout",    "centroid",
    "flat",      "smooth",   "noperspective", "patch",     "sample",      "precise",   "break",
    "continue",  "do",       "for",           "while",     "switch",      "case",      "default",
    "if",        "else",     "subroutine",    "in",        "out",         "inout",     "float",
    "double",    "int",      "void",          "bool",      "true",        "false",     "invariant",
    "discard",   "return",   "uint",          "lowp",      "mediump",     "highp",     "precision",
    "struct",    "common",   "partition",     "active",    "asm",         "class",     "union",
    "enum",      "typedef",  "template",      "this",      "resource",    "goto",      "inline",
    "noinline",  "public",   "static",        "extern",    "external",    "interface", "long",
    "short",     "half",     "fixed",         "unsigned",  "superp",      "input",     "output",
    "filter",    "sizeof",   "cast",          "namespace", "using",       "packed",    "row_major",
    "demote",    nullptr};

// Built-in functions of GLSL ES, which cannot be redefined there.
const char *const glsl_builtins[] = {"radians",
                                     "degrees",
                                     "sin",
                                     "cos",
                                     "tan",
                                     "asin",
                                     "acos",
                                     "atan",
                                     "sinh",
                                     "cosh",
                                     "tanh",
                                     "asinh",
                                     "acosh",
                                     "atanh",
                                     "pow",
                                     "exp",
                                     "log",
                                     "exp2",
                                     "log2",
                                     "sqrt",
                                     "inversesqrt",
                                     "abs",
                                     "sign",
                                     "floor",
                                     "trunc",
                                     "round",
                                     "roundEven",
                                     "ceil",
                                     "fract",
                                     "mod",
                                     "modf",
                                     "min",
                                     "max",
                                     "clamp",
                                     "mix",
                                     "step",
                                     "smoothstep",
                                     "isnan",
                                     "isinf",
                                     "floatBitsToInt",
                                     "floatBitsToUint",
                                     "intBitsToFloat",
                                     "uintBitsToFloat",
                                     "fma",
                                     "frexp",
                                     "ldexp",
                                     "length",
                                     "distance",
                                     "dot",
                                     "cross",
                                     "normalize",
                                     "faceforward",
                                     "reflect",
                                     "refract",
                                     "matrixCompMult",
                                     "outerProduct",
                                     "transpose",
                                     "determinant",
                                     "inverse",
                                     "lessThan",
                                     "lessThanEqual",
                                     "greaterThan",
                                     "greaterThanEqual",
                                     "equal",
                                     "notEqual",
                                     "any",
                                     "all",
                                     "not",
                                     "dFdx",
                                     "dFdy",
                                     "fwidth",
                                     "texture",
                                     "texture2D",
                                     "texture2DProj",
                                     "texture2DLod",
                                     "texture2DProjLod",
                                     "textureCube",
                                     "textureCubeLod",
                                     "textureSize",
                                     "textureProj",
                                     "textureLod",
                                     "textureOffset",
                                     "texelFetch",
                                     "textureGrad",
                                     nullptr};

// Compares only the first strlen(prefix) characters, so a name shorter than the prefix fails at
// its terminator and an empty prefix matches every name; is_type_name leans on that for the
// unprefixed types.
bool starts_with(const char *name, const char *prefix)
{
    return strncmp(name, prefix, strlen(prefix)) == 0;
}

// vec2, ivec3, dmat4x3, sampler2D, image1D and their kin.
bool is_type_name(const char *name)
{
    // Each one-letter prefix is peeled off and the rest tested for vec or mat. For dmat4x3 the
    // empty prefix fails, then "d" leaves "mat4x3", whose 4, x and 3 all pass. The empty prefix
    // must stay in the list, or plain vec2 and mat3 would be accepted as names.
    for (const char *prefix : {"", "b", "i", "u", "d", "h", "f"}) {
        size_t const n = strlen(prefix);
        if (strncmp(name, prefix, n) != 0) continue;
        const char *rest = name + n;
        // The length test makes the match exact: vec3 is a type, while vec3a and vec34 remain free
        // for the user's function.
        if (starts_with(rest, "vec") && strlen(rest) == 4 && rest[3] >= '2' && rest[3] <= '4')
            return true;
        // The characters are read strictly left to right. rest[4] is looked at only once rest[3]
        // is a digit and rest[5] only once rest[4] is an x, so a short name such as "mat" stops at
        // its terminator and nothing is read past it. Reordering the tests would lose that.
        if (starts_with(rest, "mat") && rest[3] >= '2' && rest[3] <= '4' &&
            (rest[4] == 0 || (rest[4] == 'x' && rest[5] >= '2' && rest[5] <= '4' && !rest[6])))
            return true;
    }
    // Here only the character after the prefix counts and whatever follows is ignored, so
    // sampler2D, sampler2DShadow and image3D are all caught by the digit from 1 to 3. A bare
    // "image" has nothing after the prefix and falls through.
    for (const char *prefix : {"sampler", "isampler", "usampler", "image", "iimage", "uimage",
                               "texture", "itexture", "utexture", "subpassInput"})
        if (starts_with(name, prefix) && strlen(name) > strlen(prefix) &&
            name[strlen(prefix)] >= '1' && name[strlen(prefix)] <= '3')
            return true;
    return false;
}

// Writes a version as a #version line spells it, for the refusal messages: 330 gives "330", 310
// gives "310 es", and 100 gives "100" alone, since GLSL ES 1.00 is named without the es. Callers
// deal with version 0 before they come here.
zil::String version_text(int version)
{
    bool const es = version == 100 || (version >= 300 && version <= 320);
    return zil::String::format("%d%s", version, es && version != 100 ? " es" : "");
}

// Adds to the C-like statements of the base class what depends on GLSL: which types and fma a
// version allows, which names are taken, and how the function, its literals and a pair are
// spelled. The refuse_ methods answer with an empty string for yes and otherwise with the message
// for the user. The version is the only state and stays as constructed.
class glsl_syntax : public c_like_syntax
{
  public:
    explicit glsl_syntax(int version) : m_version(version) {}

    // Types are told apart by their precision. The order matters: long double and half are settled
    // first, so the later test has only float and double to separate, and float passes whatever
    // the version is, even 0.
    zil::String refuse_type(output_type const &type) const override
    {
        if (type.precision == long_double_output.precision)
            return zil::String("GLSL has no long double: use --float or --double");
        if (type.precision == half_output.precision) return refuse_half();
        // One comparison serves both families, because the ES versions (100, 300 to 320) all lie
        // below 400 and ES has no double at all. So 330 and 320 are both refused, and 400 passes.
        if (type.precision != double_output.precision || m_version >= 400) return zil::String();
        // Version 0 stands for no version given. It gets its own message, which tells the user to
        // name one, as there is no number to quote.
        if (m_version == 0)
            return zil::String("GLSL has double only from version 4.00: use --float, or "
                               "--glsl-version 400 or later");
        return zil::String::format("GLSL %s has no double (it needs version 4.00 or later): "
                                   "use --float",
                                   version_text(m_version).c_str());
    }

    // fma came with GLSL 4.00 and GLSL ES 3.20.
    zil::String refuse_fma(output_type const &) const override
    {
        // 320 has to be named separately: it is below 400, and so is 330, which has no fma. A
        // plain lower limit would either refuse ES 3.20 or let 330 through.
        if (m_version >= 400 || m_version == 320) return zil::String();
        if (m_version == 0)
            return zil::String("--fma needs GLSL 4.00 or later, or 3.20 es: give --glsl-version "
                               "400 or later");
        return zil::String::format("GLSL %s has no fma (it needs version 4.00 or later, or 3.20 "
                                   "es): leave out --fma",
                                   version_text(m_version).c_str());
    }

    // GLSL overloads fma for float and double, so the type is not needed. The operands are joined
    // as they come, without parentheses, since the commas of the call already keep an expression
    // such as a negated literal apart.
    zil::String fused(output_type const &, zil::String const &a, zil::String const &b,
                      zil::String const &c) const override
    {
        return zil::String("fma(") + a + ", " + b + ", " + c + ")";
    }

    // The built-in functions are refused for every version, also where desktop GLSL would allow a
    // redefinition, so that one name works in either family. The comparison is case-sensitive, as
    // GLSL is. A new kind of reserved word belongs in one of the two lists or in is_type_name.
    bool is_reserved(const char *name) const override
    {
        // gl_ names and names with two underscores are kept for the implementation.
        return is_one_of(name, glsl_keywords) || is_one_of(name, glsl_builtins) ||
               is_type_name(name) || starts_with(name, "gl_") || strstr(name, "__");
    }

    // Writes the head of the function and its opening brace. The parameter is always called x, the
    // name the expressions of the body use. For a pair only the return type changes to dvec2; the
    // argument keeps the type of the function.
    void open(FILE *out, printed_function const &f, bool) const override
    {
        // A double-double pair is a dvec2, hi in x and lo in y.
        fprintf(out, "%s %s(%s x)\n{\n", f.form.gives_pair() ? "dvec2" : type_name(f.type),
                f.name.c_str(), type_name(f.type));
    }

    // Counterpart of the dvec2 return type chosen in open: the two must change together, and hi
    // must come first because callers find it in the x component.
    void give_pair(FILE *out, printed_function const &, const char *hi,
                   const char *lo) const override
    {
        fprintf(out, "    return dvec2(%s, %s);\n", hi, lo);
    }

    // A float literal does not convert to float16_t by itself: half literals carry hf.
    const char *literal_suffix(output_type const &type) const override
    {
        return type.precision == double_output.precision ? "lf"
               : type.precision == half_output.precision ? "hf"
                                                         : "";
    }

    // Only half needs a name of its own, float16_t from the extension; float and double are
    // spelled in GLSL as in C. A long double would come out under its C name, which is one reason
    // refuse_type turns it down.
    const char *type_name(output_type const &type) const override
    {
        return type.precision == half_output.precision ? "float16_t" : type.name;
    }

    // The note for the user of a half function, empty for the other types. The directive itself
    // has to stand in the shader ahead of its declarations, so it cannot be written as part of the
    // function.
    zil::String needs(output_type const &type) const override
    {
        if (type.precision != half_output.precision) return zil::String();
        return zil::String::format("Needs #extension %s : require", half_extension);
    }

  private:
    // The extension's types and their arithmetic exist from GLSL 4.50 and GLSL ES 3.10.
    zil::String refuse_half() const
    {
        // 310 and 320 are listed one by one because the desktop versions 330 to 440 lie between
        // them and 450 and do not have the extension's types. So 310 and 450 pass, while 300 and
        // 440 are refused.
        if (m_version >= 450 || m_version == 310 || m_version == 320) return zil::String();
        if (m_version == 0)
            return zil::String::format("GLSL has float16_t only through %s, from version 4.50 "
                                       "or 3.10 es: give --glsl-version 450 or later",
                                       half_extension);
        return zil::String::format("GLSL %s has no float16_t (%s needs version 4.50 or later, "
                                   "or 3.10 es): use --float",
                                   version_text(m_version).c_str(), half_extension);
    }

    // Shared by the refusal messages and by needs, so the extension a user is told about is the
    // one the code requires.
    static constexpr const char *half_extension = "GL_EXT_shader_explicit_arithmetic_types_float16";
    // The version as a three-digit number, 450 for 4.50 and 310 for 3.10 es, or 0 when none was
    // given. Every check compares it as a plain integer.
    int m_version;
};

} // namespace

// Takes only the version from the target and does not check it here; 0 is passed on and shows up
// later in the refusal messages.
std::unique_ptr<language_syntax> make_glsl_syntax(target_language const &target)
{
    return std::make_unique<glsl_syntax>(target.glsl_version);
}

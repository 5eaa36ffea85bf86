// The piecewise function in C, GLSL or Rust: three flat tables (the lower ends, the centres,
// the coefficients piece after piece), an index from x that is clamped and then corrected
// against the lower ends, and Horner's scheme in x - centre.
#include "output/printed_pieces.h"
#include "output/form_statements.h"
#include "output/json_certified.h"

#include "zil/base/assert.h"

#include <nlohmann/json.hpp>

#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>

using zil::real;

namespace {

// A literal of the type that each language reads as a floating value: GLSL and Rust take
// "255" for an integer.
zil::String literal_of(printed_pieces const &p, language_syntax const &syntax,
                       zil::String const &text)
{
    // GLSL and Rust need a point on a whole number, so "255" becomes "255.0". A text that already
    // holds a point, an exponent, a hex prefix or an n, such as "1e10" or "0x1p3", is left alone,
    // because ".0" after it would not parse.
    bool const whole = p.target.kind != language::c && !strpbrk(text.c_str(), ".eEpxn");
    return zil::String::format("%s%s%s", text.c_str(), whole ? ".0" : "",
                               syntax.literal_suffix(p.type));
}

zil::String literal(printed_pieces const &p, language_syntax const &syntax, real const &v)
{
    // The texts kept in pieces and arrays are bare; the suffix is added only on the way out.
    // print_values adds it too, so a result of this function must not go into a table's values, or
    // the suffix would be printed twice.
    return literal_of(p, syntax, literal_text(v, p.type, p.literals));
}

// A piece's literal as written where it was solved, or written now.
zil::String const &written(printed_pieces const &p, zil::String const &text, real const &v,
                           zil::String *own)
{
    if (text.count() > 0) return text;
    *own = literal_text(v, p.type, p.literals);
    // The reference returned points either at the stored text or at *own, so it holds only until
    // the next call that is given the same own.
    return *own;
}

const char *type_word(printed_pieces const &p)
{
    bool const narrow = p.type.precision == float_output.precision;
    if (p.target.kind == language::rust) return narrow ? "f32" : "f64";
    return p.type.name;
}


zil::String piece_range(printed_piece const &piece)
{
    return zil::String::format("[%s, %s]", zil::text_of(piece.lo, 8).c_str(),
                               zil::text_of(piece.hi, 8).c_str());
}

zil::String certified_line(printed_pieces const &p, certified_pieces const &c)
{
    // One failed proof decides the whole line: a bound taken over the other pieces would not hold
    // for the function, so only the first unproven piece is reported, with its reason.
    if (c.unproven >= 0) {
        printed_piece const &piece = p.pieces[c.unproven];
        return zil::String::format("Certified: no; piece %lld %s: %s near x - centre = %s",
                                   (long long)c.unproven, piece_range(piece).c_str(),
                                   piece.certified.reason.c_str(), piece.certified.where.c_str());
    }
    // Reached only when some piece has figures and none of them failed, so proofs_of has set
    // c.upper to a real index.
    printed_piece const &worst = p.pieces[c.upper];
    std::string line = zil::String::format("Certified: worst error as printed <= %s in piece %lld %s",
                                           worst.certified.upper_figure.c_str(), (long long)c.upper,
                                           piece_range(worst).c_str())
                           .c_str();
    // c.evaluation is -1 as soon as one certified piece has no finite evaluation bound, and the
    // clause is then left out, since the largest of the remaining bounds would not cover that
    // piece.
    if (c.evaluation >= 0)
        line += zil::String::format(", evaluation in %s <= %s in piece %lld", p.type.name,
                                    p.pieces[c.evaluation].certified.evaluation_figure.c_str(),
                                    (long long)c.evaluation)
                    .c_str();
    line += zil::String::format("; proved over %d cells", c.cells).c_str();
    // The proofs take t = x - centre as a value of the type; where the type rounds it, they
    // are of the polynomial at that t, not of the whole code.
    if (c.rounded_variable == 0)
        line += zil::String::format(" in t = x - centre, exact in %s in every piece", p.type.name)
                    .c_str();
    else
        line += zil::String::format(" in t = x - centre taken exact, which %s rounds in %lld "
                                    "piece%s (the first: %lld)",
                                    p.type.name, (long long)c.rounded_variable,
                                    c.rounded_variable == 1 ? "" : "s", (long long)c.first_rounded)
                    .c_str();
    return zil::String(line.c_str());
}

zil::array<zil::String> header_lines(printed_pieces const &p)
{
    zil::array<zil::String> lines;
    int64_t const n = p.pieces.m_count;
    zil::String weight =
        p.g_text.count() > 0 ? zil::String::format(", weight %s", p.g_text.c_str()) : zil::String();
    lines.push(zil::String::format("%s(x) ~ %s%s on [%s, %s]: %lld piece%s of degree %d, each by "
                                   "%s%s in x - centre",
                                   p.name.c_str(), p.f_text.c_str(), weight.c_str(),
                                   p.xmin_text.c_str(), p.xmax_text.c_str(), (long long)n,
                                   n == 1 ? "" : "s", p.degree,
                                   p.form == print_form::estrin ? "Estrin's scheme" : "Horner",
                                   p.fma ? " with fma" : ""));
    // The result is used as an index at once, so there must be at least one piece.
    int64_t const w = worst_piece(p);
    printed_piece const &worst = p.pieces[w];
    zil::String units = epsilon_units(worst.printed, p.type, p.kind);
    if (units.count() > 0) units = zil::String::format(" (%s)", units.c_str());
    lines.push(zil::String::format("Worst %s as printed: %s%s in piece %lld [%s, %s] at x = %s",
                                   error_name(p.kind), figure_text(worst.printed).c_str(),
                                   units.c_str(), (long long)w, zil::text_of(worst.lo, 8).c_str(),
                                   zil::text_of(worst.hi, 8).c_str(),
                                   zil::text_of(worst.printed_at, 8).c_str()));
    // The largest computed error is searched on its own, as it may lie in another piece than the
    // largest printed error.
    real computed = 0;
    for (printed_piece const &piece : p.pieces)
        if (piece.computed > computed) computed = piece.computed;
    lines.push(zil::String::format("Worst %s of the computed polynomials: %s", error_name(p.kind),
                                   figure_text(computed).c_str()));
    certified_pieces const proofs = proofs_of(p);
    if (proofs.present) lines.push(certified_line(p, proofs));
    if (p.continuous)
        lines.push(zil::String::format(
            "Continuous: the pieces meet at their ends in %s; free pieces: %s as printed (x%.3g)",
            p.type.name, figure_text(p.free_printed).c_str(),
            double(worst.printed) / double(p.free_printed)));
    // An empty piece_of means that piece and cell are the same thing. Otherwise it has one entry
    // per equal cell of the range: with piece_of = 0 0 1 2 there are 3 pieces and the narrowest is
    // 1/4 of the range. The two lines exclude each other.
    if (p.target_text.count() > 0 && p.piece_of.m_count == 0)
        lines.push(zil::String::format("Target %s reached by halving: %lld piece%s",
                                       p.target_text.c_str(), (long long)n, n == 1 ? "" : "s"));
    if (p.target_text.count() > 0 && p.piece_of.m_count > 0)
        lines.push(zil::String::format("Target %s reached by halving the pieces that missed it: "
                                       "%lld pieces, the narrowest 1/%lld of the range",
                                       p.target_text.c_str(), (long long)n,
                                       (long long)p.piece_of.m_count));
    lines.push(zil::String::format("Tables: %lld bytes", (long long)table_bytes(p)));
    lines.push(
        zil::String::format("Generated by quorvel %s: %s", p.version.c_str(), p.command.c_str()));
    return lines;
}

// The values as the body of an array literal, a few to a line.
void print_values(FILE *out, printed_pieces const &p, language_syntax const &syntax,
                  zil::array<zil::String> const &values, int per_line)
{
    // No comma follows the last value: the GLSL table is an array constructor, written as a
    // function call, and a trailing comma there is a syntax error.
    for (int64_t k = 0; k < values.m_count; k++) {
        fputs(k % per_line == 0 ? "\n        " : " ", out);
        fprintf(out, "%s%s", literal_of(p, syntax, values[k]).c_str(),
                k + 1 < values.m_count ? "," : "");
    }
    fputs("\n    ", out);
}

void print_table(FILE *out, printed_pieces const &p, language_syntax const &syntax,
                 const char *name, zil::array<zil::String> const &values, int per_line)
{
    long long const n = values.m_count;
    char const *t = type_word(p);
    switch (p.target.kind) {
    case language::c:
        fprintf(out, "    static const %s %s[%lld] = {", t, name, n);
        print_values(out, p, syntax, values, per_line);
        fputs("};\n", out);
        break;
    case language::glsl:
        // Older GLSL versions have no brace initialiser for arrays, so the table is an array
        // constructor, which repeats the element type and the length.
        fprintf(out, "    const %s %s[%lld] = %s[%lld](", t, name, n, t, n);
        print_values(out, p, syntax, values, per_line);
        fputs(");\n", out);
        break;
    case language::rust:
        fprintf(out, "    const %s: [%s; %lld] = [", name, t, n);
        print_values(out, p, syntax, values, per_line);
        fputs("];\n", out);
        break;
    }
}

// The piece of each cell: bytes up to 256 pieces, 16-bit words beyond.
int cell_entry_bytes(printed_pieces const &p)
{
    // Entries are piece indices, so 256 pieces need at most 255, which fits a byte, while a 257th
    // needs index 256. A 16-bit word ends at 65535, so the number of pieces must not pass 65536.
    return p.pieces.m_count <= 256 ? 1 : 2;
}

void print_cells(FILE *out, printed_pieces const &p)
{
    long long const n = p.piece_of.m_count;
    bool const narrow = cell_entry_bytes(p) == 1;
    switch (p.target.kind) {
    case language::c:
        fprintf(out, "    static const unsigned %s piece_of[%lld] = {", narrow ? "char" : "short",
                n);
        break;
    case language::glsl:
        // Core GLSL has no byte or 16-bit array elements to choose from, so the entries are plain
        // ints whatever the number of pieces.
        fprintf(out, "    const int piece_of[%lld] = int[%lld](", n, n);
        break;
    case language::rust:
        fprintf(out, "    const PIECE_OF: [%s; %lld] = [", narrow ? "u8" : "u16", n);
        break;
    }
    for (int64_t k = 0; k < n; k++) {
        fputs(k % 16 == 0 ? "\n        " : " ", out);
        fprintf(out, "%d%s", p.piece_of[k], k + 1 < n ? "," : "");
    }
    fputs(p.target.kind == language::c      ? "\n    };\n"
          : p.target.kind == language::glsl ? "\n    );\n"
                                            : "\n    ];\n",
          out);
}

// c[k + 0] + t * (c[k + 1] + t * (...)), the coefficients of the piece from k; with fma each
// step is fma(inner, t, c[k + j]).
zil::String horner(printed_pieces const &p, language_syntax const &syntax, const char *table)
{
    if (p.degree == 0) return zil::String::format("%s[k]", table);
    // The text grows from the innermost term outwards, each step wrapping what is there. For
    // degree 2 without fma: "c[k + 2]", then "c[k + 1] + t * (c[k + 2])", then "c[k + 0] + t *
    // (c[k + 1] + t * (c[k + 2]))".
    zil::String text = zil::String::format("%s[k + %d]", table, p.degree);
    for (int j = p.degree - 1; j >= 0; j--) {
        zil::String const c = zil::String::format("%s[k + %d]", table, j);
        text = p.fma ? syntax.fused(p.type, text, "t", c)
                     : zil::String::format("%s + t * (%s)", c.c_str(), text.c_str());
    }
    return text;
}

// The text with every identifier x, x2, x4, ... renamed t, t2, t4, ...: the single-run
// statements read x, where a piece reads its own variable.
zil::String in_t(zil::String const &text)
{
    std::string out;
    const char *s = text.c_str();
    for (size_t i = 0; s[i]; i++) {
        // An x counts only where no letter, digit or underscore precedes it, and where nothing but
        // digits follow before the identifier ends. So "max(x, x2)" becomes "max(t, t2)", with the
        // x of max kept, and the x of a hex literal such as 0x1p3 stays because a 0 stands before
        // it.
        bool const start = i == 0 || !(isalnum((unsigned char)s[i - 1]) || s[i - 1] == '_');
        size_t end = i + 1;
        while (isdigit((unsigned char)s[end])) end++;
        bool const whole = !(isalpha((unsigned char)s[end]) || s[end] == '_');
        out += s[i] == 'x' && start && whole ? 't' : s[i];
    }
    return zil::String(out.c_str());
}

// Estrin's scheme over the piece's coefficients, as single runs print it. The statements are
// those of a polynomial whose coefficient of t^j stands as j + 1 (never 0, so that no step is
// left out: the pieces share the code and their zeros differ), written as the table entry.
void print_estrin(FILE *out, printed_pieces const &p, language_syntax const &syntax,
                  const char *table)
{
    printed_polynomial q;
    q.form = print_form::estrin;
    q.type = p.type;
    q.fma = p.fma;
    for (int j = 0; j <= p.degree; j++) q.coefficients.push({real(j + 1), {}, real(j + 1)});
    literal_writer const entry = [&](real const &v) {
        return zil::String::format("%s[k + %d]", table, int(static_cast<double>(v)) - 1);
    };
    fused_writer const fused = [&](zil::String const &a, zil::String const &b,
                                   zil::String const &c) { return syntax.fused(p.type, a, b, c); };
    for (form_statement const &s : form_statements(q, entry, fused)) {
        // Name and value are both renamed, so that a power declared as t2 is also read as t2 by
        // later statements. The variable t itself must already be declared, which print_body does
        // before it calls this function.
        zil::String const name = in_t(s.name), value = in_t(s.value);
        switch (s.kind) {
        case form_statement::declare:
            syntax.declare(out, p.type, name.c_str(), value.c_str());
            break;
        case form_statement::assign:
            syntax.assign(out, name.c_str(), value.c_str());
            break;
        case form_statement::give:
        case form_statement::give_pair:
            syntax.give(out, value.c_str());
            break;
        }
    }
}

void print_body(FILE *out, printed_pieces const &p, language_syntax const &syntax)
{
    int64_t const n = p.pieces.m_count;
    int const stride = p.degree + 1;
    zil::array<zil::String> lo, centre, c;
    zil::String own;
    // Fills the places of missing high coefficients. A piece's list may be shorter than the
    // degree, as nearest_coefficients drops trailing zeros, but each piece must take up exactly
    // stride entries for k = i * stride to find it. At degree 3, piece 2 starts at c[8].
    zil::String const none = literal_text(real(0), p.type, p.literals);
    for (printed_piece const &piece : p.pieces) {
        lo.push(written(p, piece.lo_text, piece.lo, &own));
        centre.push(written(p, piece.centre_text, piece.centre, &own));
        // Stored texts are used only when there is one for each coefficient; otherwise all of the
        // piece's literals are written afresh from the values.
        bool const texts = piece.coefficient_texts.m_count == piece.coefficients.m_count;
        for (int k = 0; k < stride; k++)
            c.push(k >= piece.coefficients.m_count ? none
                   : texts ? piece.coefficient_texts[k]
                           : literal_text(piece.coefficients[k], p.type, p.literals));
    }
    bool const rust = p.target.kind == language::rust;
    char const *t = type_word(p);
    // Rust warns about constants that are not in upper case, hence the second set of names. The
    // loops and the sum printed below must use the same spelling as these declarations.
    print_table(out, p, syntax, rust ? "LO" : "lo", lo, 4);
    print_table(out, p, syntax, rust ? "CENTRE" : "centre", centre, 4);
    print_table(out, p, syntax, rust ? "C" : "c", c, stride);
    bool const cells = p.piece_of.m_count > 0;
    if (cells) print_cells(out, p);
    // x - xmin, as x + |xmin| below 0 and as x alone at 0.
    zil::String const base =
        p.base.is_zero()       ? zil::String("x")
        : p.base.is_negative() ? zil::String::format("x + %s", literal(p, syntax, -p.base).c_str())
                               : zil::String::format("x - %s", literal(p, syntax, p.base).c_str());
    zil::String const scale = literal(p, syntax, p.scale);
    zil::String const zero = literal(p, syntax, real(0));
    // The first index counts cells where there is a cell table, and pieces where there is none.
    // Its clamp (top_cell) is therefore kept apart from the clamp of the piece index (top), which
    // guards the reads of lo.
    int64_t const cell_count = cells ? p.piece_of.m_count : n;
    zil::String const last = literal(p, syntax, real(cell_count - 1));
    long long const top_cell = cell_count - 1;
    const char *const table = rust ? "C" : "c";
    bool const estrin = p.form == print_form::estrin && p.degree > 0;
    zil::String const sum = horner(p, syntax, table);
    long long const top = n - 1;
    switch (p.target.kind) {
    case language::c:
    case language::glsl: {
        bool const glsl = p.target.kind == language::glsl;
        // u is the position of x counted in cells. With base 0, scale 4 and 4 pieces, x = 0.6
        // gives u = 2.4 and index 2, and x = 0.9 gives 3.6, which is not below 3 and so takes the
        // last index, 3. The comparisons come before the cast because in C converting a float
        // outside int's range is undefined.
        fprintf(out, "    %s u = (%s) * %s;\n", t, base.c_str(), scale.c_str());
        // Not a number, and values beyond the range, go to the end pieces.
        fprintf(out, "    int %s = u > %s ? (u < %s ? %s : %lld) : 0;\n", cells ? "j" : "i",
                zero.c_str(), last.c_str(), glsl ? "int(u)" : "(int)u", top_cell);
        if (cells) fputs("    int i = piece_of[j];\n", out);
        // The product u is rounded, so near a boundary the index can be one piece off; the table
        // of lower ends has the last word, and a piece owns its lower end but not its upper. The
        // tests on i come first, so that lo is read only inside the table. A NaN fails both
        // comparisons with x and leaves i as it is, so the loops end.
        fputs("    while (i > 0 && x < lo[i]) i -= 1;\n", out);
        fprintf(out, "    while (i < %lld && x >= lo[i + 1]) i += 1;\n", top);
        fprintf(out, "    %s t = x - centre[i];\n", t);
        fprintf(out, "    int k = i * %d;\n", stride);
        if (estrin)
            print_estrin(out, p, syntax, table);
        else
            fprintf(out, "    return %s;\n", sum.c_str());
        break;
    }
    case language::rust:
        fprintf(out, "    let u = (%s) * %s;\n", base.c_str(), scale.c_str());
        // Without cells this binding is the piece index itself, which the loops below change, so
        // it is declared mut i. With cells it is only j, read once, and the mutable i comes from
        // PIECE_OF.
        fprintf(out,
                "    let %s: usize = if u > %s { if u < %s { u as usize } else { %lld } } "
                "else { 0 };\n",
                cells ? "j" : "mut i", zero.c_str(), last.c_str(), top_cell);
        if (cells) fputs("    let mut i: usize = PIECE_OF[j] as usize;\n", out);
        fputs("    while i > 0 && x < LO[i] {\n        i -= 1;\n    }\n", out);
        fprintf(out, "    while i < %lld && x >= LO[i + 1] {\n        i += 1;\n    }\n", top);
        fputs("    let t = x - CENTRE[i];\n", out);
        fprintf(out, "    let k = i * %d;\n", stride);
        // The Horner sum is printed without a semicolon, as the last expression of a Rust function
        // is its value. Estrin's statements end through syntax.give instead.
        if (estrin)
            print_estrin(out, p, syntax, table);
        else
            fprintf(out, "    %s\n", sum.c_str());
        break;
    }
}

void print_code(FILE *out, printed_pieces const &p)
{
    std::unique_ptr<language_syntax> syntax = syntax_of(p.target);
    syntax->comment(out, header_lines(p));
    char const *t = type_word(p);
    // fma and its kin are math.h's.
    if (p.target.kind == language::c && p.fma) fputs("#include <math.h>\n\n", out);
    // The signature is written here because the back end's open takes a printed_function, which a
    // piecewise result is not. Its opening brace is matched by the one that close prints.
    if (p.target.kind == language::rust)
        fprintf(out, "pub fn %s(x: %s) -> %s {\n", p.name.c_str(), t, t);
    else
        fprintf(out, "%s %s(%s x)\n{\n", t, p.name.c_str(), t);
    print_body(out, p, *syntax);
    syntax->close(out);
}

using json = nlohmann::ordered_json;

json decimal(real const &v)
{
    // JSON has no infinity, so a marker becomes the string "inf" or "-inf". Finite values are
    // strings as well, which keeps a reader from rounding them to double.
    if (v.is_marker()) return v.is_negative() ? "-inf" : "inf";
    return zil::text_of(v, 40).c_str();
}

// An end or a centre: the text, and the bits that a run on the piece alone can be given.
json exact(real const &v)
{
    return {{"value", decimal(v)}, {"hex", hex_text(v).c_str()}};
}

const char *kind_name(error_kind kind)
{
    return kind == error_kind::absolute   ? "absolute"
           : kind == error_kind::weighted ? "weighted"
                                          : "relative";
}

} // namespace

void write_literals(printed_piece *piece, output_type const &type, literal_style literals)
{
    piece->lo_text = literal_text(piece->lo, type, literals);
    piece->centre_text = literal_text(piece->centre, type, literals);
    // Cleared first so that a second call replaces the texts instead of adding to them: print_body
    // and pieces_json trust the texts when their count equals that of the coefficients. They
    // compare nothing else, so call this again after changing a value of the piece.
    piece->coefficient_texts.clear();
    for (real const &c : piece->coefficients)
        piece->coefficient_texts.push(literal_text(c, type, literals));
}

int64_t worst_piece(printed_pieces const &p)
{
    int64_t w = 0;
    // The strict comparison keeps the first of several equal pieces. An empty list gives 0, which
    // is not a valid index into it.
    for (int64_t i = 1; i < p.pieces.m_count; i++)
        if (p.pieces[i].printed > p.pieces[w].printed) w = i;
    return w;
}

certified_pieces proofs_of(printed_pieces const &p)
{
    certified_pieces c;
    bool every_evaluation = true;
    for (int64_t i = 0; i < p.pieces.m_count; i++) {
        printed_piece const &piece = p.pieces[i];
        certified_figures const &f = piece.certified;
        if (!f.present) continue;
        c.present = true;
        // Counted before the proof's outcome is looked at, so unproven pieces are included. The
        // increment runs only for a piece whose variable is rounded, and its old value 0 marks the
        // first such piece.
        if (!exact_variable(piece, p.type) && c.rounded_variable++ == 0) c.first_rounded = i;
        if (!f.certified) {
            if (c.unproven < 0) c.unproven = i;
            continue;
        }
        c.cells += f.cells;
        if (c.upper < 0 || f.upper_value > p.pieces[c.upper].certified.upper_value) c.upper = i;
        every_evaluation = every_evaluation && !f.evaluation_value.is_marker();
        if (!f.evaluation_value.is_marker() &&
            (c.evaluation < 0 ||
             f.evaluation_value > p.pieces[c.evaluation].certified.evaluation_value))
            c.evaluation = i;
    }
    // A maximum over some of the pieces would bound nothing for the whole function, so one
    // certified piece without an evaluation bound withdraws it.
    if (!every_evaluation) c.evaluation = -1;
    return c;
}

namespace {

// The largest power of 2 at or below v > 0.
real binade_of(real const &v)
{
    double const d = static_cast<double>(v);
    // The double gives only a starting guess, which the two loops correct in real. A v just under
    // 8 may convert to 8.0 and start s at 8; the first loop brings it back to 4. A v beyond
    // double's range starts from 1 and is reached by the loops alone.
    real s = ldexp(real(1), d > 0 && std::isfinite(d) ? std::ilogb(d) : 0);
    while (s > v) s = ldexp(s, -1);
    while (ldexp(s, 1) <= v) s = ldexp(s, 1);
    return s;
}

} // namespace

bool exact_variable(printed_piece const &piece, output_type const &type)
{
    // With a centre of 0, t is x itself and nothing is rounded.
    if (piece.centre.is_zero()) return true;
    // As for a positive centre: the x of the piece mirrored.
    bool const negative = piece.centre.is_negative();
    real const c = abs(piece.centre);
    // Negating swaps the ends: [-3, -1] around -2 is handled as [1, 3] around 2. The differences
    // only change sign, so the answer is the same.
    real const lo = negative ? -piece.hi : piece.lo, hi = negative ? -piece.lo : piece.hi;
    // The x nearest 0 have the finest ulps, of which c - x is then too long a multiple.
    if (!(lo > real(0))) return false;
    int const p = type.precision;
    // The lowest bit of c.
    real bit = ldexp(binade_of(c), 1 - p);
    for (real twice = ldexp(bit, 1); floor(c / twice) == c / twice; twice = ldexp(bit, 1))
        bit = twice;
    // In each binade of x, x - c is a multiple of the finer of x's ulp and c's lowest bit, and
    // fits the type's p digits where it stays below 2^p of those.
    for (real s = binade_of(lo); s <= hi; s = ldexp(s, 1)) {
        // |x - c| is largest at an end of the stretch, so testing both ends covers all x between.
        // For [0.125, 1.875] around 1 with p = 24, the first binade has ulp 2^-26 and so a limit
        // of 2^-26 * 2^24 = 0.25; the distance 0.875 exceeds it and the answer is false. For [1,
        // 2] around 1.5 the limit is 2 against 0.5, and the difference is exact.
        real const least = lo > s ? lo : s;
        real const most = hi < ldexp(s, 1) ? hi : ldexp(s, 1);
        real const ulp = ldexp(s, 1 - p);
        real const step = ulp < bit ? ulp : bit;
        real const a = abs(least - c), b = abs(most - c);
        if ((a > b ? a : b) >= ldexp(step, p)) return false;
    }
    return true;
}

int64_t table_bytes(printed_pieces const &p)
{
    int64_t const size = p.type.precision == float_output.precision    ? 4
                         : p.type.precision == double_output.precision ? 8
                                                                       : 16;
    // Each piece has degree + 1 coefficients, a lower end and a centre, hence degree + 3 values.
    // Eight pieces of degree 3 in double take 8 * 6 * 8 = 384 bytes, and a cell table of 16
    // one-byte entries makes it 400.
    return p.pieces.m_count * (p.degree + 3) * size + p.piece_of.m_count * cell_entry_bytes(p);
}

std::string pieces_code(printed_pieces const &p)
{
    char *text = nullptr;
    size_t size = 0;
    FILE *out = open_memstream(&text, &size);
    zil_assert(out && "no memory for the printed pieces");
    print_code(out, p);
    // The stream sets text and size for good only when it is flushed or closed, so the close must
    // come before the string is built. The buffer then belongs to this function, which frees it
    // after copying.
    fclose(out);
    std::string code(text, size);
    free(text);
    return code;
}

std::string pieces_json(printed_pieces const &p)
{
    json pieces = json::array();
    for (printed_piece const &piece : p.pieces) {
        // Made an array explicitly so that a piece without coefficients gives [] and not null.
        // Unlike the printed table, the list is not padded to the degree.
        json coefficients = json::array();
        bool const texts = piece.coefficient_texts.m_count == piece.coefficients.m_count;
        for (int64_t k = 0; k < piece.coefficients.m_count; k++) {
            real const &c = piece.coefficients[k];
            zil::String const text = texts ? piece.coefficient_texts[k]
                                           : literal_text(c, p.type, p.literals);
            coefficients.push_back(
                {{"value", decimal(c)}, {"literal", text.c_str()}, {"hex", hex_text(c).c_str()}});
        }
        json errors = {{"computed", decimal(piece.computed)},
                       {"printed", decimal(piece.printed)},
                       {"printed_at", decimal(piece.printed_at)}};
        put_certified(errors, piece.certified);
        // Given only beside proof figures, as it says whether the t those figures assume is the t
        // the code computes.
        if (piece.certified.present) errors["exact_variable"] = exact_variable(piece, p.type);
        pieces.push_back({{"range", {exact(piece.lo), exact(piece.hi)}},
                          {"centre", exact(piece.centre)},
                          {"coefficients", coefficients},
                          {"errors", errors}});
    }
    int64_t const w = worst_piece(p);
    // The ordered json type keeps keys in the order they are inserted, so the order of these rows,
    // and of the additions below, is the order in the output.
    json doc = {{"ok", true},
                {"version", p.version.c_str()},
                {"command", p.command.c_str()},
                {"function", p.f_text.c_str()},
                {"range", {{"min", p.xmin_text.c_str()}, {"max", p.xmax_text.c_str()}}},
                {"type", p.type.name},
                {"degree", p.degree},
                {"variable", "x - centre"},
                {"error_kind", kind_name(p.kind)},
                {"worst",
                 {{"piece", w},
                  {"printed", decimal(p.pieces[w].printed)},
                  {"printed_at", decimal(p.pieces[w].printed_at)}}},
                {"table_bytes", table_bytes(p)},
                {"pieces", pieces}};
    certified_pieces const proofs = proofs_of(p);
    // There are three outcomes for a reader to tell apart: no "certified" key when no piece has
    // figures, null with a reason and its piece when a proof failed, and an object when all the
    // proofs present succeeded.
    if (proofs.present && proofs.unproven >= 0) {
        printed_piece const &piece = p.pieces[proofs.unproven];
        doc["worst"]["certified"] = nullptr;
        doc["worst"]["reason"] = piece.certified.reason;
        doc["worst"]["reason_piece"] = proofs.unproven;
    } else if (proofs.present) {
        // Lower and upper both come from the piece with the largest upper bound, so they enclose
        // the error of that one piece.
        certified_figures const &worst = p.pieces[proofs.upper].certified;
        json evaluation = nullptr, evaluation_piece = nullptr;
        if (proofs.evaluation >= 0) {
            evaluation = p.pieces[proofs.evaluation].certified.evaluation;
            evaluation_piece = proofs.evaluation;
        }
        doc["worst"]["certified"] = {{"lower", worst.lower},
                                     {"upper", worst.upper},
                                     {"piece", proofs.upper},
                                     {"evaluation", evaluation},
                                     {"evaluation_piece", evaluation_piece},
                                     {"cells", proofs.cells},
                                     {"exact_variable", proofs.rounded_variable == 0}};
    }
    // As for single runs: a scheme other than plain Horner names itself.
    if (p.fma || p.form == print_form::estrin) {
        doc["form"] = p.form == print_form::estrin ? "estrin" : "horner";
        doc["fma"] = p.fma;
    }
    if (p.g_text.count() > 0) doc["weight"] = p.g_text.c_str();
    if (p.target_text.count() > 0) doc["target"] = p.target_text.c_str();
    if (p.piece_of.m_count > 0) {
        json cells = json::array();
        for (int k : p.piece_of) cells.push_back(k);
        doc["piece_of_cell"] = cells;
    }
    if (p.continuous)
        doc["continuous"] = {{"free_printed", decimal(p.free_printed)},
                             {"cost", double(p.pieces[w].printed) / double(p.free_printed)}};
    // The function, weight and command are free text and may hold bytes that are not UTF-8. With
    // the default handler dump would throw on them; replace writes the replacement character
    // instead.
    return doc.dump(2, ' ', false, json::error_handler_t::replace) + "\n";
}

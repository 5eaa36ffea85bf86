// Piecewise runs end to end: the printed C function compiled and run finds the right piece for
// every value near every boundary (every float there, a few doubles), its error measured
// against the C library's long double functions is the one its header states, each piece's
// polynomial is what a single run on that piece's range prints, and --split stops at the
// first number of pieces that reaches the target.
#include "cli_harness.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

using json = nlohmann::json;

struct piece_case
{
    std::vector<std::string> options; // -d, type, --rounded, ...
    const char *range;
    int pieces;
    const char *f;    // f with X for the variable, which a single run replaces by (x + c)
    const char *g;    // the weight the same way, or null for none
    const char *ref;  // f in long double C
    const char *gref; // g in long double C, or null
    bool is_float;
};

std::string with_variable(std::string text, std::string const &x)
{
    for (size_t at = text.find('X'); at != std::string::npos; at = text.find('X', at + x.size()))
        text.replace(at, 1, x);
    return text;
}

std::vector<std::string> arguments(piece_case const &c, std::vector<std::string> more)
{
    std::vector<std::string> args = c.options;
    args.insert(args.end(), more.begin(), more.end());
    args.push_back("-r");
    args.push_back(c.range);
    args.push_back(with_variable(c.f, "x"));
    if (c.g) args.push_back(with_variable(c.g, "x"));
    return args;
}

json document(cli::result const &r)
{
    EXPECT_EQ(r.status, 0) << r.out << r.err;
    return json::parse(r.out, nullptr, false);
}

// The printed function again, as one that returns the index of the piece it chose.
std::string index_function(std::string code, const char *type)
{
    std::string const signature = std::string(type) + " f(" + type + " x)";
    code.replace(code.find(signature), signature.size(),
                 std::string("int f_index(") + type + " x)");
    // The evaluation after k, by any scheme, gives way to the index.
    size_t const k = code.find("    int k = ");
    size_t const at = code.find('\n', k) + 1;
    code.replace(at, code.find("\n}\n", at) + 1 - at, "    (void)t;\n    return i + (int)(0 * c[k]);\n");
    return code;
}

// Prints: the values near a boundary whose index is not the piece that holds them, the
// largest measured error over the range, and the error at the stated worst place.
std::string program(piece_case const &c, std::string const &code, json const &doc)
{
    const char *t = c.is_float ? "float" : "double";
    json const &pieces = doc["pieces"];
    std::string const worst_hi =
        pieces[doc["worst"]["piece"].get<size_t>()]["range"][1]["hex"].get<std::string>();
    std::ostringstream s;
    s << "#include <math.h>\n#include <stdio.h>\n"
      << code << index_function(code, t) << "static const " << t << " ends[] = {";
    for (json const &p : pieces) s << p["range"][0]["hex"].get<std::string>() << ", ";
    s << "};\nstatic const int n = " << pieces.size() << ";\n"
      << "static int holder(" << t << " x)\n{\n    int i = 0;\n"
      << "    while (i < n - 1 && x >= ends[i + 1]) i++;\n    return i;\n}\n"
      << "static long double error_at(long double x)\n{\n"
      << "    long double ref = " << c.ref << ";\n"
      << "    long double e = fabsl((long double)f((" << t << ")x) - ref);\n";
    if (c.gref) s << "    e /= fabsl(" << c.gref << ");\n";
    s << "    return e;\n}\nint main(void)\n{\n    long wrong = 0;\n"
      << "    for (int j = 1; j < n; j++) {\n"
      << "        " << t << " below = ends[j], above = ends[j];\n"
      << "        for (int k = 0; k < " << (c.is_float ? 4096 : 64) << "; k++) {\n"
      << "            below = nextafter" << (c.is_float ? "f" : "") << "(below, -INFINITY);\n"
      << "            wrong += f_index(below) != holder(below);\n"
      << "            wrong += f_index(above) != holder(above);\n"
      << "            above = nextafter" << (c.is_float ? "f" : "") << "(above, INFINITY);\n"
      << "        }\n    }\n"
      << "    printf(\"%ld\\n\", wrong);\n"
      << "    long double largest = 0, lo = ends[0], hi = "
      << doc["pieces"].back()["range"][1]["hex"].get<std::string>() << ";\n"
      << "    for (int i = 0; i <= 100000; i++) {\n"
      << "        long double e = error_at((" << t << ")(lo + (hi - lo) * i / 100000));\n"
      << "        if (e > largest) largest = e;\n    }\n"
      << "    printf(\"%.15Le\\n\", largest);\n"
      // The stated place, in the piece that states it: the upper end belongs to the next.
      << "    " << t << " at = (" << t << ")" << doc["worst"]["printed_at"].get<std::string>()
      << "L;\n    if (at >= " << worst_hi << ") at = nextafter" << (c.is_float ? "f" : "")
      << "(at, -INFINITY);\n"
      << "    printf(\"%.15Le\\n\", error_at(at));\n    return 0;\n}\n";
    return s.str();
}

// The coefficients of one piece as a single run on the piece's range in x - centre prints
// them, as hexadecimal literals.
std::vector<std::string> single_run(piece_case const &c, json const &piece)
{
    std::string const centre = piece["centre"]["hex"];
    std::vector<std::string> args = c.options;
    std::string const lo = piece["range"][0]["hex"], hi = piece["range"][1]["hex"];
    for (std::string a : {std::string("--format"), std::string("json"), std::string("-r"),
                          "(" + lo + ")-(" + centre + "):(" + hi + ")-(" + centre + ")",
                          with_variable(c.f, "(x + " + centre + ")")})
        args.push_back(a);
    if (c.g) args.push_back(with_variable(c.g, "(x + " + centre + ")"));
    json const doc = document(cli::run(args, 60));
    std::vector<std::string> out;
    for (json const &k : doc["coefficients"]) out.push_back(k["hex"]);
    return out;
}

TEST(pieces_cli, compiled_tables_pick_the_right_piece_and_meet_the_stated_error)
{
    const piece_case table[] = {
        {{"-d", "6"}, "0:8", 16, "erf(X)", nullptr, "erfl(x)", nullptr, false},
        {{"-d", "3", "--float"}, "1:2", 64, "log2(X)", nullptr, "log2l(x)", nullptr, true},
        {{"-d", "4", "--rounded"}, "0:pi/2", 16, "sin(X)", nullptr, "sinl(x)", nullptr, false},
        {{"-d", "4", "--float"}, "-4:4", 8, "exp(X)", "exp(X)", "expl(x)", "expl(x)", true},
        {{"-d", "3"}, "0:4", 8, "cos(X)", "2+X", "cosl(x)", "(2+x)", false},
        // The same coefficients in other literals and evaluation schemes.
        {{"-d", "5", "--literals", "hex"}, "0:pi/2", 16, "sin(X)", nullptr, "sinl(x)", nullptr, false},
        {{"-d", "3", "--float", "--literals", "hex"}, "1:2", 64, "log2(X)", nullptr, "log2l(x)", nullptr, true},
        {{"-d", "6", "--fma"}, "0:8", 16, "erf(X)", nullptr, "erfl(x)", nullptr, false},
        {{"-d", "4", "--float", "--fma"}, "-4:4", 8, "exp(X)", "exp(X)", "expl(x)", "expl(x)", true},
        {{"-d", "7", "--form", "estrin"}, "0:8", 16, "erf(X)", nullptr, "erfl(x)", nullptr, false},
        {{"-d", "5", "--float", "--form", "estrin", "--fma"}, "1:2", 64, "log2(X)", nullptr, "log2l(x)", nullptr, true},
        {{"-d", "4", "--form", "estrin", "--rounded"}, "0:pi/2", 16, "sin(X)", nullptr, "sinl(x)", nullptr, false},
    };
    for (piece_case const &c : table) {
        std::string options;
        for (std::string const &o : c.options) options += " " + o;
        SCOPED_TRACE(std::string(c.f) + " on " + c.range + options);
        std::string const n = std::to_string(c.pieces);
        cli::result const code = cli::run(arguments(c, {"-q", "--pieces", n}), 60);
        ASSERT_EQ(code.status, 0) << code.out << code.err;
        json const doc =
            document(cli::run(arguments(c, {"-q", "--pieces", n, "--format", "json"}), 60));
        ASSERT_TRUE(doc.is_object());
        ASSERT_EQ(doc["pieces"].size(), size_t(c.pieces));

        // The tables' literals are in the style asked for, and the scheme is the one asked for.
        bool const hex = options.find("hex") != std::string::npos;
        size_t const table_at = code.out.find(c.is_float ? "float c[" : "double c[");
        ASSERT_NE(table_at, std::string::npos);
        std::string const first = code.out.substr(code.out.find("\n", table_at) + 9, 2);
        EXPECT_EQ(first == "0x" || first == "-0", hex) << code.out;
        bool const fma = options.find("--fma") != std::string::npos;
        EXPECT_EQ(code.out.find(c.is_float ? "fmaf(" : "fma(") != std::string::npos, fma);
        bool const estrin = options.find("estrin") != std::string::npos;
        EXPECT_EQ(code.out.find("t2 = t * t;") != std::string::npos, estrin);
        EXPECT_EQ(doc.value("fma", false), fma);
        EXPECT_EQ(doc.value("form", "horner"), estrin ? "estrin" : "horner");

        std::vector<long double> const figures = cli::compile_and_run(program(c, code.out, doc));
        ASSERT_EQ(figures.size(), 3u);
        EXPECT_EQ(figures[0], 0) << "values near a boundary evaluated by the wrong piece";
        double const stated = std::stod(doc["worst"]["printed"].get<std::string>());
        EXPECT_NE(code.out.find("as printed: "), std::string::npos);
        // The evaluation in the type: the subtraction of the centre and each Horner step round,
        // a few units of the partial sums, which stay below 2 here.
        int const degree = std::stoi(c.options[1]);
        // The long double reference is good to about 2^-63 of the error.
        double const evaluation =
            2.0 * (2 * degree + 4) * (c.is_float ? 0x1p-24 : 0x1p-53) + stated * 0x1p-50;
        EXPECT_LE(double(figures[1]), stated + evaluation);
        EXPECT_GE(double(figures[2]), stated - evaluation);

        // Each piece is the best on its piece: a single run there prints the same coefficients.
        size_t const worst = doc["worst"]["piece"];
        for (size_t i : {size_t(0), worst, doc["pieces"].size() - 1}) {
            SCOPED_TRACE("piece " + std::to_string(i));
            json const &piece = doc["pieces"][i];
            std::vector<std::string> printed;
            for (json const &k : piece["coefficients"]) printed.push_back(k["hex"]);
            EXPECT_EQ(single_run(c, piece), printed);
        }
    }
}

// The printed function again, as one that evaluates piece i at any x, which the table never
// does at the upper end of a piece.
std::string piece_function(std::string code, const char *type)
{
    std::string const signature = std::string(type) + " f(" + type + " x)";
    code.replace(code.find(signature), signature.size(),
                 std::string(type) + " f_at(" + type + " x, int i)");
    for (const char *line : {"    int i = ", "    while (i > 0", "    while (i < "}) {
        size_t const at = code.find(line);
        code.erase(at, code.find('\n', at) + 1 - at);
    }
    size_t const u = code.find(std::string(type) + " u = ");
    code.erase(u - 4, code.find('\n', u) + 1 - (u - 4));
    code.insert(code.find("    " + std::string(type) + " t = "), "    (void)lo;\n");
    return code;
}

// Each inner end evaluated by both pieces that share it, in the type: the count of ends whose
// two values differ, one line each with the values where they do.
std::string joints(piece_case const &c, std::string const &code, json const &doc)
{
    const char *t = c.is_float ? "float" : "double";
    std::ostringstream s;
    s << "#include <stdio.h>\n" << piece_function(code, t) << "int main(void)\n{\n"
      << "    static const " << t << " ends[] = {";
    for (json const &p : doc["pieces"]) s << p["range"][0]["hex"].get<std::string>() << ", ";
    s << "};\n    int apart = 0;\n"
      << "    for (int j = 1; j < " << doc["pieces"].size() << "; j++)\n"
      << "        apart += f_at(ends[j], j - 1) != f_at(ends[j], j);\n"
      << "    printf(\"%d\\n\", apart);\n    return 0;\n}\n";
    return s.str();
}

// --continuous: the ends meet exactly in the compiled type, and the worst error stated is the
// compiled function's measured one, as for free pieces.
TEST(pieces_cli, continuous_pieces_meet_in_the_type_and_state_their_measured_error)
{
    const piece_case table[] = {
        {{"-d", "6"}, "0:8", 16, "erf(X)", nullptr, "erfl(x)", nullptr, false},
        {{"-d", "3", "--float"}, "1:2", 64, "log2(X)", nullptr, "log2l(x)", nullptr, true},
        {{"-d", "4", "--float"}, "-4:4", 8, "exp(X)", "exp(X)", "expl(x)", "expl(x)", true},
        {{"-d", "3"}, "0:4", 8, "cos(X)", "2+X", "cosl(x)", "(2+x)", false},
    };
    for (piece_case const &c : table) {
        SCOPED_TRACE(std::string(c.f) + " on " + c.range);
        std::vector<std::string> const options = {"-q", "--continuous", "--pieces",
                                                  std::to_string(c.pieces)};
        cli::result const code = cli::run(arguments(c, options), 60);
        ASSERT_EQ(code.status, 0) << code.out << code.err;
        std::vector<std::string> with_json = options;
        with_json.push_back("--format");
        with_json.push_back("json");
        json const doc = document(cli::run(arguments(c, with_json), 60));
        ASSERT_TRUE(doc.is_object());
        ASSERT_EQ(doc["pieces"].size(), size_t(c.pieces));
        for (json const &piece : doc["pieces"])
            EXPECT_EQ(piece["centre"]["hex"], piece["range"][0]["hex"]);

        std::vector<long double> const apart = cli::compile_and_run(joints(c, code.out, doc));
        ASSERT_EQ(apart.size(), 1u);
        EXPECT_EQ(apart[0], 0) << "ends where the two pieces differ in the type";

        std::vector<long double> const figures = cli::compile_and_run(program(c, code.out, doc));
        ASSERT_EQ(figures.size(), 3u);
        EXPECT_EQ(figures[0], 0) << "values near a boundary evaluated by the wrong piece";
        double const stated = std::stod(doc["worst"]["printed"].get<std::string>());
        int const degree = std::stoi(c.options[1]);
        double const evaluation =
            2.0 * (2 * degree + 4) * (c.is_float ? 0x1p-24 : 0x1p-53) + stated * 0x1p-50;
        EXPECT_LE(double(figures[1]), stated + evaluation);
        EXPECT_GE(double(figures[2]), stated - evaluation);
        // The shared value lies between the free pieces' values: on these smooth functions the
        // joints cost well under the factor 2 of moving one piece's end by its whole error.
        double const free = std::stod(doc["continuous"]["free_printed"].get<std::string>());
        EXPECT_LE(stated, 2 * free);
    }
}

std::vector<std::string> svg_elements(std::string const &svg, std::string const &start)
{
    std::vector<std::string> out;
    for (size_t at = svg.find(start); at != std::string::npos; at = svg.find(start, at + 1))
        out.push_back(svg.substr(at, svg.find("/>", at) - at));
    return out;
}

// All pieces on one picture: each piece's curves apart from its neighbours', a dotted line
// at every inner end where the x axis puts it, and the scale that of the worst piece.
TEST(pieces_cli, plot_draws_every_piece_with_the_ends_between_them)
{
    char pattern[] = "/tmp/quorvel_pieces_XXXXXX";
    std::string const dir = mkdtemp(pattern);
    std::string const svg_path = dir + "/pieces.svg";
    for (bool continuous : {false, true}) {
        SCOPED_TRACE(continuous ? "continuous" : "free");
        std::vector<std::string> args = {"-q", "--pieces", "8", "-d", "4", "-r", "0:8",
                                         "--plot", svg_path, "erf(x)"};
        if (continuous) args.insert(args.begin(), "--continuous");
        cli::result const r = cli::run(args, 60);
        ASSERT_EQ(r.status, 0) << r.out << r.err;
        EXPECT_EQ(cli::output_of("xmllint --noout " + svg_path + " 2>&1"), "");
        std::ifstream in(svg_path);
        std::string const svg((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        EXPECT_NE(svg.find("8 pieces of degree 4"), std::string::npos);
        // Each piece's two curves on their own: 8 blue and 8 orange polylines.
        int blue = 0, orange = 0;
        for (std::string const &line : svg_elements(svg, "<polyline")) {
            blue += line.find("#1f5fbf") != std::string::npos;
            orange += line.find("#d9480f") != std::string::npos;
        }
        EXPECT_EQ(blue, 8);
        EXPECT_EQ(orange, 8);
        // The dotted lines: one in the legend, then the 7 inner ends at x = 1, ..., 7 of the
        // 690 pixels from 90 that span [0, 8].
        std::vector<double> ends;
        for (std::string const &line : svg_elements(svg, "<line"))
            if (line.find("stroke-dasharray=\"2 3\"") != std::string::npos &&
                line.find("stroke-width") == std::string::npos)
                ends.push_back(std::atof(line.c_str() + line.find("x1=\"") + 4));
        ASSERT_EQ(ends.size(), 7u);
        for (int k = 1; k <= 7; k++) EXPECT_NEAR(ends[k - 1], 90 + 690.0 * k / 8, 0.01);
        EXPECT_EQ(svg.find("levelled error"), std::string::npos) << "one level for all pieces";
        // The worst error near 3.5e-5 sets the units.
        EXPECT_NE(svg.find("(units of 1e-5)"), std::string::npos);
    }
    std::system(("rm -rf " + dir).c_str());
}

std::string printed(std::vector<std::string> const &lang, bool is_float,
                    std::vector<std::string> const &scheme)
{
    std::vector<std::string> args = {"-q", "--pieces", "16", "-d", "5", "-r", "-3:5", "atan(x)"};
    if (is_float) args.push_back("--float");
    args.insert(args.end(), scheme.begin(), scheme.end());
    args.insert(args.end(), lang.begin(), lang.end());
    cli::result const r = cli::run(args, 60);
    EXPECT_EQ(r.status, 0) << r.out << r.err;
    return r.out;
}

// The same tables and the same operations in the same order: Rust computes the bits C does at
// every point, boundaries and the values beyond the range included, by Horner's rule and by
// Estrin's scheme, with fma (C's fma and Rust's mul_add) and without; GLSL compiles.
TEST(pieces_cli, rust_computes_what_c_computes_and_glsl_compiles)
{
    char pattern[] = "/tmp/quorvel_pieces_XXXXXX";
    std::string const dir = mkdtemp(pattern);
    std::vector<std::string> const schemes[] = {
        {}, {"--fma"}, {"--form", "estrin"}, {"--form", "estrin", "--fma"}};
    for (std::vector<std::string> const &scheme : schemes)
    for (bool is_float : {true, false}) {
        bool const fma = !scheme.empty() && scheme.back() == "--fma";
        std::string trace = is_float ? "float" : "double";
        for (std::string const &o : scheme) trace += " " + o;
        SCOPED_TRACE(trace);
        std::string const t = is_float ? "float" : "double", rt = is_float ? "f32" : "f64";
        std::string const bits = is_float ? "uint32_t" : "uint64_t";
        std::string const c = "#include <stdint.h>\n#include <stdio.h>\n#include <string.h>\n" +
                              printed({}, is_float, scheme) +
                              "int main(void)\n{\n    for (int i = -200; i <= 1800; i++) {\n"
                              "        " +
                              t + " y = f((" + t + ")(i / 200.0));\n        " + bits +
                              " b;\n        memcpy(&b, &y, sizeof b);\n"
                              "        printf(\"%llx\\n\", (unsigned long long)b);\n    }\n"
                              "    return 0;\n}\n";
        std::string const rust = printed({"--lang", "rust"}, is_float, scheme) +
                                 "fn main() {\n    for i in -200..=1800 {\n"
                                 "        println!(\"{:x}\", f(((i as f64) / 200.0) as " +
                                 rt + ").to_bits());\n    }\n}\n";
        std::ofstream(dir + "/f.c") << c;
        std::ofstream(dir + "/f.rs") << rust;
        EXPECT_EQ(cli::output_of("cc -std=c99 -O1 -Wall -Werror -ffp-contract=off -o " + dir +
                                 "/fc " + dir + "/f.c -lm 2>&1"),
                  "")
            << c;
        EXPECT_EQ(cli::output_of("rustc -D warnings -O -o " + dir + "/fr " + dir + "/f.rs 2>&1"),
                  "")
            << rust;
        std::string const from_c = cli::output_of(dir + "/fc");
        EXPECT_EQ(std::count(from_c.begin(), from_c.end(), '\n'), 2001);
        EXPECT_EQ(cli::output_of(dir + "/fr"), from_c);

        std::vector<std::string> glsl = {"--lang", "glsl", "--glsl-version", "450"};
        if (!is_float) glsl.push_back("--double");
        std::ofstream(dir + "/f.comp")
            << "#version 450\nlayout(local_size_x = 1) in;\n"
            << "layout(std430, binding = 0) buffer values\n{\n    " << t << " v[];\n};\n"
            << printed(glsl, is_float, scheme)
            << "void main()\n{\n    uint i = gl_GlobalInvocationID.x;\n    v[i] = f(v[i]);\n}\n";
        EXPECT_NE(cli::output_of("glslangValidator " + dir + "/f.comp 2>&1; echo status $?")
                      .find("status 0"),
                  std::string::npos);
        // GLSL ES has fma from 3.20 only.
        if (is_float && !fma) {
            std::ofstream(dir + "/f.vert")
                << "#version 300 es\n"
                << printed({"--lang", "glsl", "--glsl-version", "300 es"}, true, scheme)
                << "in float x;\nout float y;\nvoid main()\n{\n    y = f(x);\n"
                << "    gl_Position = vec4(0.0);\n}\n";
            EXPECT_NE(cli::output_of("glslangValidator " + dir + "/f.vert 2>&1; echo status $?")
                          .find("status 0"),
                      std::string::npos);
        }
    }
    std::system(("rm -rf " + dir).c_str());
}

double worst_of(std::vector<std::string> const &args)
{
    json const doc = document(cli::run(args, 60));
    return std::stod(doc["worst"]["printed"].get<std::string>());
}

// --split halves only the pieces that miss the target: it reaches the target with no more
// pieces than halving everywhere needs, fewer for erf, whose error is far from the same over
// [0, 8]; the table of unequal pieces finds the right piece for every value near every end,
// and its compiled error is the stated one; Rust computes the bits C does and GLSL compiles.
TEST(pieces_cli, split_reaches_the_target_with_fewer_pieces_than_halving_everywhere)
{
    std::vector<std::string> const problem = {"-q", "-d", "4", "-r", "0:8", "erf(x)"};
    std::vector<std::string> split = problem;
    for (const char *a : {"--split", "--target", "1e-10"}) split.push_back(a);
    std::vector<std::string> split_json = split;
    split_json.push_back("--format");
    split_json.push_back("json");
    json const doc = document(cli::run(split_json, 60));
    ASSERT_TRUE(doc.is_object());
    size_t const n = doc["pieces"].size();
    EXPECT_LE(std::stod(doc["worst"]["printed"].get<std::string>()), 1e-10);
    size_t everywhere = 1;
    for (;; everywhere *= 2) {
        std::vector<std::string> uniform = problem;
        for (std::string a : {std::string("--format"), std::string("json"),
                              std::string("--pieces"), std::to_string(everywhere)})
            uniform.push_back(a);
        if (worst_of(uniform) <= 1e-10 || everywhere > 4096) break;
    }
    EXPECT_LT(n, everywhere) << "halving everywhere needs " << everywhere;
    ASSERT_TRUE(doc.contains("piece_of_cell"));
    size_t const cells = doc["piece_of_cell"].size();
    EXPECT_LE(cells, everywhere);
    EXPECT_EQ(doc["table_bytes"], int(n * (4 + 3) * 8 + cells));
    // The code corrects any first guess against the lower ends; the guess is the piece that
    // holds the cell, so that the correction has nothing to do inside a cell.
    for (size_t k = 0; k < cells; k++) {
        size_t const i = doc["piece_of_cell"][k];
        double const x = 8.0 * double(k) / double(cells);
        json const &range = doc["pieces"][i]["range"];
        EXPECT_LE(std::stod(range[0]["value"].get<std::string>()), x) << "cell " << k;
        EXPECT_GT(std::stod(range[1]["value"].get<std::string>()), x) << "cell " << k;
    }

    cli::result const code = cli::run(split, 60);
    ASSERT_EQ(code.status, 0) << code.err;
    piece_case const c = {{"-d", "4"}, "0:8", 0, "erf(X)", nullptr, "erfl(x)", nullptr, false};
    std::vector<long double> const figures = cli::compile_and_run(program(c, code.out, doc));
    ASSERT_EQ(figures.size(), 3u);
    EXPECT_EQ(figures[0], 0) << "values near a boundary evaluated by the wrong piece";
    double const stated = std::stod(doc["worst"]["printed"].get<std::string>());
    double const evaluation = 2.0 * (2 * 4 + 4) * 0x1p-53 + stated * 0x1p-50;
    EXPECT_LE(double(figures[1]), stated + evaluation);
    EXPECT_GE(double(figures[2]), stated - evaluation);

    char pattern[] = "/tmp/quorvel_pieces_XXXXXX";
    std::string const dir = mkdtemp(pattern);
    std::ofstream(dir + "/f.c") << "#include <stdint.h>\n#include <stdio.h>\n#include <string.h>\n"
                                << code.out
                                << "int main(void)\n{\n    for (int i = -200; i <= 1800; i++) {\n"
                                   "        double y = f(i / 200.0);\n        uint64_t b;\n"
                                   "        memcpy(&b, &y, sizeof b);\n"
                                   "        printf(\"%llx\\n\", (unsigned long long)b);\n    }\n"
                                   "    return 0;\n}\n";
    std::vector<std::string> rust = split;
    rust.push_back("--lang");
    rust.push_back("rust");
    std::ofstream(dir + "/f.rs") << cli::run(rust, 60).out
                                 << "fn main() {\n    for i in -200..=1800 {\n"
                                    "        println!(\"{:x}\", f((i as f64) / 200.0).to_bits());\n"
                                    "    }\n}\n";
    EXPECT_EQ(cli::output_of("cc -std=c99 -O1 -Wall -Werror -ffp-contract=off -o " + dir +
                             "/fc " + dir + "/f.c 2>&1"),
              "");
    EXPECT_EQ(cli::output_of("rustc -D warnings -O -o " + dir + "/fr " + dir + "/f.rs 2>&1"), "");
    std::string const from_c = cli::output_of(dir + "/fc");
    EXPECT_EQ(std::count(from_c.begin(), from_c.end(), '\n'), 2001);
    EXPECT_EQ(cli::output_of(dir + "/fr"), from_c);
    std::vector<std::string> glsl = split;
    for (const char *a : {"--lang", "glsl", "--glsl-version", "450", "--double"}) glsl.push_back(a);
    std::ofstream(dir + "/f.comp")
        << "#version 450\nlayout(local_size_x = 1) in;\n"
        << "layout(std430, binding = 0) buffer values\n{\n    double v[];\n};\n"
        << cli::run(glsl, 60).out
        << "void main()\n{\n    uint i = gl_GlobalInvocationID.x;\n    v[i] = f(v[i]);\n}\n";
    EXPECT_NE(cli::output_of("glslangValidator " + dir + "/f.comp 2>&1; echo status $?")
                  .find("status 0"),
              std::string::npos);
    std::system(("rm -rf " + dir).c_str());
}

// --pieces with --target and no -d: one degree for the table, the one the worst piece needs.
TEST(pieces_cli, target_gives_every_piece_the_degree_of_the_worst)
{
    std::vector<std::string> const problem = {"-q",  "--pieces", "4",        "-r",
                                              "0:8", "erf(x)",   "--format", "json"};
    std::vector<std::string> target = problem;
    target.push_back("--target");
    target.push_back("1e-8");
    json const doc = document(cli::run(target, 60));
    ASSERT_TRUE(doc.is_object());
    int const degree = doc["degree"];
    EXPECT_LE(std::stod(doc["worst"]["printed"].get<std::string>()), 1e-8);
    for (json const &piece : doc["pieces"])
        EXPECT_EQ(piece["coefficients"].size(), size_t(degree + 1));
    std::vector<std::string> lower = problem;
    lower.push_back("-d");
    lower.push_back(std::to_string(degree - 1));
    EXPECT_GT(worst_of(lower), 1e-8) << "a lower degree already reaches the target";
}

TEST(pieces_cli, bad_inputs_are_refused_with_the_reason)
{
    auto error = [](std::string const &line) { return "Error: " + line + "\n" + cli::hint; };
    std::string const pole = "piece 2 [1.0, 1.5], in x - 1.25: function is not finite at x = "
                             "0.0: 1/((x + (0x1.4p+0))-1.25)";
    // clang-format off
    const cli::row rows[] = {
        {{"--pieces", "0", "x"}, 1, error("invalid --pieces: must be a whole number from 1 to 65536"), cli::same_as_out},
        {{"--pieces", "65537", "x"}, 1, error("invalid --pieces: must be a whole number from 1 to 65536"), cli::same_as_out},
        {{"--pieces", "4x", "x"}, 1, error("invalid --pieces: must be a whole number from 1 to 65536"), cli::same_as_out},
        {{"--split", "-d", "3", "x"}, 1, error("--split needs --target: the error every piece must reach"), cli::same_as_out},
        {{"--split", "--target", "1e-6", "x"}, 1, error("--split needs --degree: the pieces share one degree"), cli::same_as_out},
        {{"--split", "--target", "1e-6", "--pieces", "4", "-d", "3", "x"}, 1, error("--split chooses the number of pieces; --pieces fixes it"), cli::same_as_out},
        {{"--float", "--pieces", "100", "-r", "1:1.00001", "x"}, 1, error("--pieces 100: float cannot separate 100 pieces in [1, 1.00001]"), cli::same_as_out},
        {{"-q", "--pieces", "4", "-r", "0:2", "1/(x-1.25)"}, 1, error(pole), cli::same_as_out},
        {{"--pieces", "4", "--form", "shifted", "x"}, 1, error("--pieces prints each piece by Horner or Estrin in x - centre: it needs --form horner or estrin"), cli::same_as_out},
        {{"--pieces", "4", "--form", "estrin", "--certify", "x"}, 1, error("--certify proves the Horner, shifted and Chebyshev forms in float, double or long double; it cannot certify --form estrin yet"), cli::same_as_out},
        {{"--pieces", "4", "--lang", "rust", "--literals", "hex", "x"}, 1, error("--literals hex needs --lang c: GLSL and Rust have no hexadecimal floating literals"), cli::same_as_out},
        {{"--pieces", "4", "--fma", "--lang", "glsl", "--glsl-version", "330", "x"}, 1, error("GLSL 330 has no fma (it needs version 4.00 or later, or 3.20 es): leave out --fma"), cli::same_as_out},
        {{"--pieces", "4", "-d", "2/1", "x"}, 1, error("--pieces and --split print polynomials; -d M/N asks for a rational function"), cli::same_as_out},
        {{"--pieces", "4", "-d", "2", "--target", "1e-3", "x"}, 1, error("--target and --degree cannot be used together"), cli::same_as_out},
        {{"--pieces", "4", "--lang", "glsl", "x"}, 1, error("--pieces prints constant arrays, which GLSL has from 120 and 300 es: it needs --glsl-version 300 es or later"), cli::same_as_out},
        {{"--pieces", "4", "--half", "x"}, 1, error("--pieces prints plain Horner tables; it cannot take --half yet"), cli::same_as_out},
        {{"--pieces", "4", "--double-double", "x"}, 1, error("--pieces prints plain Horner tables; it cannot take --formats or --double-double yet"), cli::same_as_out},
        {{"-q", "-d", "4", "--split", "--target", "1e-20", "-r", "0:8", "erf(x)"}, 1, error("--split: halving piece [5.875, 5.9375] left its error as printed at 4.4302e-17, which the rounding to double holds above the target 1e-20"), cli::same_as_out},
        {{"--continuous", "-d", "3", "x"}, 1, error("--continuous joins pieces: it needs --pieces or --split"), cli::same_as_out},
        {{"--continuous", "--pieces", "4", "--target", "1e-6", "x"}, 1, error("--continuous needs --degree: the joined pieces share one degree"), cli::same_as_out},
        {{"--continuous", "--pieces", "4", "-d", "1", "x"}, 1, error("--continuous needs degree 2 or more: a line through both shared values leaves nothing to choose"), cli::same_as_out},
        {{"--continuous", "--pieces", "4", "-d", "3", "--fix", "0=1", "x"}, 1, error("--continuous chooses every power of each piece; it cannot take --odd, --even, --terms or --fix"), cli::same_as_out},
        {{"--continuous", "--pieces", "4", "-d", "3", "--fma", "x"}, 1, error("--continuous meets each piece's end by Horner's rule as printed; it cannot take --fma or --form estrin yet"), cli::same_as_out},
        {{"--continuous", "--pieces", "4", "-d", "3", "--form", "estrin", "x"}, 1, error("--continuous meets each piece's end by Horner's rule as printed; it cannot take --fma or --form estrin yet"), cli::same_as_out},
        {{"--continuous", "--pieces", "4", "-d", "3", "--rounded", "x"}, 1, error("--continuous sets each piece's constant coefficient to meet the piece before; it cannot take --rounded yet"), cli::same_as_out},
    };
    // clang-format on
    for (cli::row const &r : rows) cli::expect(r);
}

} // namespace

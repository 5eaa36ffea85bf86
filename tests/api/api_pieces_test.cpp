// Piecewise results through the API against the tool run as a process: the code, the JSON
// document and the picture are the tool's for the same options, each piece's figures are the
// document's, and the table evaluated by the library is what its compiled C computes.
#include "cli/cli_harness.h"
#include "support/scratch_dir.h"

#include <quorvel/quorvel.hpp>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include <unistd.h>

namespace {

std::string described(std::vector<std::string> const &args)
{
    std::string text = "quorvel";
    for (std::string const &a : args) text += " '" + a + "'";
    return text;
}

quorvel::problem table_problem(std::string const &f, std::optional<std::string> const &weight,
                               int degree, std::string const &xmin, std::string const &xmax,
                               std::string const &type, int pieces, bool continuous)
{
    quorvel::problem p;
    p.f = f;
    p.weight = weight;
    p.degree = degree;
    p.xmin = xmin;
    p.xmax = xmax;
    p.type = type;
    p.pieces = pieces;
    p.continuous = continuous;
    return p;
}

// A table of pieces through the API: the tool's code, JSON and picture for the same options,
// each piece's figures as the document lists them, and the table evaluated as its compiled
// code evaluates it, at and next to every boundary.
TEST(api_pieces, are_the_tools_table_and_evaluate_as_its_code)
{
    struct piece_case
    {
        std::vector<std::string> args;
        quorvel::problem problem;
        const char *type;
    };
    std::vector<piece_case> const cases = {
        {{"-d", "5", "-r", "0:8", "--pieces", "16", "erf(x)"},
         table_problem("erf(x)", std::nullopt, 5, "0", "8", "double", 16, false),
         "double"},
        {{"-d", "3", "-r", "-1:3", "--float", "--pieces", "8", "--continuous", "exp(x)",
          "exp(x)"},
         table_problem("exp(x)", "exp(x)", 3, "-1", "3", "float", 8, true),
         "float"},
    };
    std::string const dir = scratch_dir("api_pieces");
    ASSERT_FALSE(dir.empty());
    for (piece_case const &c : cases) {
        SCOPED_TRACE(described(c.args));
        quorvel::problem const &p = c.problem;
        auto const a = quorvel::minimax(p);
        ASSERT_TRUE(a.ok()) << a.error().message;
        cli::result const tool = cli::run(c.args, 60);
        ASSERT_EQ(tool.status, 0) << tool.out;
        EXPECT_EQ(a->code(), tool.out);

        std::vector<std::string> with_lang = c.args;
        // Where the API's header puts it: after the type, before the pieces.
        with_lang.insert(std::find(with_lang.begin(), with_lang.end(), "--pieces"),
                         {"--lang", "rust"});
        auto const rust = a->code({"rust"});
        ASSERT_TRUE(rust.ok()) << rust.error().message;
        EXPECT_EQ(*rust, cli::run(with_lang, 60).out);
        // Estrin's scheme over the same tables, as the tool prints it without solving again;
        // joined pieces meet only by Horner's rule, and both refuse it.
        std::vector<std::string> with_form = c.args;
        with_form.insert(std::find(with_form.begin(), with_form.end(), "--pieces"),
                         {"--form", "estrin"});
        auto const estrin = a->code({"c", "estrin"});
        cli::result const tool_estrin = cli::run(with_form, 60);
        if (p.continuous) {
            ASSERT_FALSE(estrin.ok());
            EXPECT_EQ(tool_estrin.status, 1);
            EXPECT_NE(tool_estrin.out.find(estrin.error().message), std::string::npos)
                << tool_estrin.out;
        } else {
            ASSERT_TRUE(estrin.ok()) << estrin.error().message;
            EXPECT_EQ(*estrin, tool_estrin.out);
        }

        std::string const plot = dir + "/pieces.svg";
        std::vector<std::string> with_plot = c.args;
        with_plot.insert(with_plot.begin(), {"--plot", plot});
        ASSERT_EQ(cli::run(with_plot, 60).status, 0);
        auto const svg = a->svg();
        ASSERT_TRUE(svg.ok()) << svg.error().message;
        EXPECT_EQ(*svg, file_text(plot));
        remove(plot.c_str());

        auto const json = a->json();
        ASSERT_TRUE(json.ok());
        nlohmann::json const doc = nlohmann::json::parse(*json);
        ASSERT_EQ(a->pieces().size(), doc["pieces"].size());
        EXPECT_EQ(a->table_bytes(), doc["table_bytes"].get<size_t>());
        for (size_t i = 0; i < a->pieces().size(); i++) {
            quorvel::piece const &piece = a->pieces()[i];
            nlohmann::json const &d = doc["pieces"][i];
            EXPECT_EQ(std::stold(piece.lo.text), std::stold(d["range"][0]["value"].get<std::string>()));
            EXPECT_EQ(piece.as_printed.value,
                      std::stold(d["errors"]["printed"].get<std::string>()));
            ASSERT_EQ(piece.coefficients.size(), d["coefficients"].size());
            for (size_t k = 0; k < piece.coefficients.size(); k++)
                EXPECT_EQ(piece.coefficients[k],
                          std::stold(d["coefficients"][k]["hex"].get<std::string>()));
        }
        EXPECT_EQ(a->figures().as_printed.text, doc["worst"]["printed"].get<std::string>());

        // The values at every boundary and 3 steps of the type on each side of it, and a grid.
        std::vector<long double> xs;
        for (quorvel::piece const &piece : a->pieces()) {
            long double const b = piece.lo.value;
            long double below = b, above = b;
            xs.push_back(b);
            for (int k = 0; k < 3; k++) {
                below = std::string(c.type) == "float" ? std::nextafterf(float(below), -1e30f)
                                                        : std::nextafter(double(below), -1e300);
                above = std::string(c.type) == "float" ? std::nextafterf(float(above), 1e30f)
                                                        : std::nextafter(double(above), 1e300);
                xs.push_back(below);
                xs.push_back(above);
            }
        }
        for (int i = 0; i <= 100; i++)
            xs.push_back(std::stold(p.xmin) + (std::stold(p.xmax) - std::stold(p.xmin)) * i / 100);
        std::ostringstream program;
        program << "#include <stdio.h>\n" << a->code() << "static const " << c.type << " xs[] = {";
        for (long double x : xs) program << std::hexfloat << x << "L, ";
        program << "};\nint main(void)\n{\n    for (unsigned i = 0; i < sizeof xs / sizeof xs[0]; "
                << "i++)\n        printf(\"%La\\n\", (long double)f(xs[i]));\n    return 0;\n}\n";
        std::vector<long double> const compiled = cli::compile_and_run(program.str());
        ASSERT_EQ(compiled.size(), xs.size());
        for (size_t i = 0; i < xs.size(); i++)
            ASSERT_EQ((*a)(xs[i]), compiled[i]) << "at " << static_cast<double>(xs[i]);
    }
    rmdir(dir.c_str());
}

} // namespace

// With certify, a table's proven figures are those of its worst piece, as the tool's document
// states them, and its code is the tool's with the Certified line.
TEST(api_pieces, certified_tables_carry_the_worst_pieces_proof)
{
    quorvel::problem p = table_problem("erf(x)", std::nullopt, 5, "0", "8", "double", 16, false);
    p.certify = true;
    auto const a = quorvel::minimax(p);
    ASSERT_TRUE(a.ok()) << a.error().message;
    // In the order the API's header line gives the options.
    std::vector<std::string> const args = {"-d", "5", "-r", "0:8", "--certify", "--pieces",
                                           "16", "erf(x)"};
    cli::result const tool = cli::run(args, 60);
    ASSERT_EQ(tool.status, 0) << tool.out;
    EXPECT_EQ(a->code(), tool.out);
    ASSERT_TRUE(a->certified().has_value());
    quorvel::certified_figures const &cert = *a->certified();
    ASSERT_TRUE(cert.certified) << cert.reason;
    auto const json = a->json();
    ASSERT_TRUE(json.ok());
    nlohmann::json const doc = nlohmann::json::parse(*json);
    EXPECT_EQ(cert.upper.text, doc["worst"]["certified"]["upper"].get<std::string>());
    for (quorvel::piece const &piece : a->pieces())
        EXPECT_LE(piece.as_printed.value, cert.upper.value);
}

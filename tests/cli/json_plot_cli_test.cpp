// --format json parsed back and compared with the code output of the same run; failures as
// documents; --plot parsed as XML and rendered by a real SVG renderer.
#include "cli_harness.h"
#include "printed_measure.h"
#include "support/mpfr_functions.h"
#include "support/scratch_dir.h"

#include <nlohmann/json.hpp>
#include <png.h>

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <set>
#include <string>
#include <unistd.h>
#include <vector>

using nlohmann::json;

namespace {

// Five significant digits of a 40-digit decimal, as the header states a figure.
double rounded(std::string const &text)
{
    char buffer[64];
    snprintf(buffer, sizeof buffer, "%.4e", std::strtod(text.c_str(), nullptr));
    return std::strtod(buffer, nullptr);
}

} // namespace

TEST(json_output, holds_the_code_output_of_the_same_run)
{
    std::vector<std::string> args = {"-d", "11", "-r", "0:1", "exp2(x)", "exp2(x)"};
    cli::result code = cli::run(args, 60);
    args.insert(args.begin(), {"--format", "json"});
    cli::result r = cli::run(args, 60);
    ASSERT_EQ(r.status, 0) << r.out;
    json doc = json::parse(r.out);
    EXPECT_EQ(doc["ok"], true);
    EXPECT_EQ(doc["version"], "0.4");
    EXPECT_EQ(doc["command"], "quorvel --format json -d 11 -r 0:1 'exp2(x)' 'exp2(x)'");
    EXPECT_EQ(doc["f"], "exp2(x)");
    EXPECT_EQ(doc["g"], "exp2(x)");
    EXPECT_EQ(doc["range"]["xmin"]["text"], "0");
    EXPECT_EQ(doc["range"]["xmax"]["value"], "1.0");
    EXPECT_EQ(doc["degree"], 11);
    EXPECT_EQ(doc["type"], "double");
    EXPECT_EQ(doc["form"], "horner");
    EXPECT_GE(doc["iterations"].get<int>(), 2);

    // The literals are those of the code, highest power first there.
    std::vector<std::string> literals = measure::horner_literals(code.out);
    ASSERT_EQ(doc["coefficients"].size(), literals.size());
    std::vector<std::string> exact;
    for (size_t k = 0; k < literals.size(); k++) {
        json const &c = doc["coefficients"][k];
        std::string literal = c["literal"];
        EXPECT_EQ(literal, literals[literals.size() - 1 - k]);
        double value = std::strtod(literal.c_str(), nullptr);
        EXPECT_EQ(std::strtod(c["hex"].get<std::string>().c_str(), nullptr), value) << c;
        std::string digits = c["value"];
        EXPECT_LE(std::fabs(std::strtod(digits.c_str(), nullptr) - value),
                  std::fabs(value) * 2.3e-16)
            << c;
        exact.insert(exact.begin(), digits);
    }

    // The figures are those of the header, and the computed one is the MPFR measurement of
    // the 40-digit coefficients.
    json const &e = doc["error"];
    EXPECT_EQ(e["kind"], "relative");
    EXPECT_EQ(rounded(e["printed"]),
              measure::figure_after(code.out, "Maximum relative error as printed: "));
    EXPECT_EQ(
        rounded(e["computed"]),
        measure::figure_after(code.out, "Maximum relative error of the computed polynomial: "));
    double computed =
        measure::max_weighted_error(exact, 200, mpfr_functions::exp2, mpfr_functions::exp2, 0, 1);
    EXPECT_NEAR(std::strtod(e["computed"].get<std::string>().c_str(), nullptr), computed,
                computed * 0.01);
    EXPECT_LE(std::strtod(e["level"].get<std::string>().c_str(), nullptr), computed * 1.01);
    EXPECT_EQ(e["evaluation_warning"], code.out.find(" * Warning: ") != std::string::npos);
    EXPECT_EQ(rounded(e["evaluation_bound"]), measure::figure_after(code.out, "can lose up to "));
    EXPECT_NEAR(std::strtod(e["printed_epsilons"].get<std::string>().c_str(), nullptr), 0.10754,
                1e-4);

    // The reference: degree + 2 points in increasing order inside the range.
    json const &reference = doc["reference"];
    ASSERT_EQ(reference.size(), 13u);
    double previous = -1;
    for (auto const &x : reference) {
        double v = std::strtod(x.get<std::string>().c_str(), nullptr);
        EXPECT_GT(v, previous);
        EXPECT_LE(v, 1);
        previous = v;
    }
}

// The code's warning names another form exactly where the document's smallest bound of the
// forms lies below half the printed form's, and says no form avoids it elsewhere: in each of
// its three kinds, and from the Chebyshev form too.
TEST(json_output, warning_names_the_form_the_document_finds_best)
{
    const std::vector<std::vector<std::string>> cases = {
        {"-d", "16", "exp(x)"},                        // no form avoids it
        {"--form", "chebyshev", "-d", "32", "exp(x)"}, // no form avoids it
        {"-r", "10:11", "-d", "8", "log(x)"},          // the shifted form avoids it
        {"-r", "100:101", "-d", "6", "log(x)"}};       // the shifted form reduces it
    for (std::vector<std::string> args : cases) {
        cli::result code = cli::run(args, 60);
        args.insert(args.begin(), {"--format", "json"});
        cli::result r = cli::run(args, 60);
        ASSERT_EQ(r.status, 0) << r.out;
        json const e = json::parse(r.out)["error"];
        ASSERT_EQ(e["evaluation_warning"], true) << r.out;
        auto figure = [](json const &v) {
            return std::strtod(v.get<std::string>().c_str(), nullptr);
        };
        double best = figure(e["best_form"]["bound"]), own = figure(e["evaluation_bound"]);
        std::string form = e["best_form"]["form"];
        bool named = form != json::parse(r.out)["form"].get<std::string>() && best * 2 < own;
        EXPECT_EQ(code.out.find("--form " + form) != std::string::npos, named) << code.out << r.out;
        EXPECT_EQ(code.out.find("no form avoids it") != std::string::npos,
                  !named || best > figure(e["computed"]))
            << code.out << r.out;
    }
}

TEST(json_output, shifted_and_chebyshev_forms_carry_their_constants)
{
    cli::result r =
        cli::run({"--format", "json", "--form", "chebyshev", "-r", "0:1", "exp(x)"}, 60);
    ASSERT_EQ(r.status, 0) << r.out;
    json doc = json::parse(r.out);
    EXPECT_EQ(doc["form"], "chebyshev");
    EXPECT_EQ(doc["centre"]["literal"], "5.0e-1");
    EXPECT_EQ(doc["scale"]["literal"], "2.0");
    EXPECT_EQ(doc["g"], nullptr);
    EXPECT_EQ(doc["error"]["kind"], "absolute");
}

// Where the weight vanishes the computed polynomial meets f (to the zero's order), and the
// weighted error is a limit there. The printed function keeps it bounded only if it meets f
// there too: at 0 its constant is an exact zero, at a point the type holds it is printed with
// the factor (x - a), at pi nothing can meet it, and a constant far below the polynomial's
// size (f(0) = 1e-200 is 2^-660 of it) is dropped. MPFR decides from the printed values and
// factors, exactly, which ones meet f; the others are not finite as printed at that point.
TEST(json_output, a_zero_of_the_weight_the_printed_coefficients_miss_is_not_finite)
{
    struct zero_case
    {
        std::vector<std::string> args;
        const char *at;  // the zero, as the document names it
        const char *f_a; // f's value there; its derivative there is 0 where order is 2
        int order;
        bool missed;
        int factors; // (x - r)^k the code prints, counted with their orders
    };
    const zero_case cases[] = {
        {{"-d", "3", "sin(x)+1e-200", "x"}, "0.0", "1e-200", 1, true, 0},
        {{"-d", "5", "-r", "2:4", "sin(x)", "sin(x)"},
         "3.141592653589793238462643383279502884197",
         "0",
         1,
         true,
         0},
        {{"-d", "5", "-r", "0.5:2", "log(x)", "log(x)"}, "1.0", "0", 1, false, 1},
        {{"--float", "-d", "5", "-r", "0.5:2", "log(x)", "log(x)"}, "1.0", "0", 1, false, 1},
        {{"--form", "chebyshev", "-d", "5", "-r", "0.5:2", "log(x)", "log(x)"},
         "1.0",
         "0",
         1,
         false,
         1},
        {{"-d", "8", "-r", "0.5:1.5", "1-cos(x-1)", "1-cos(x-1)"}, "1.0", "0", 2, false, 2},
        {{"-d", "6", "exp(x)*(x^2-0.25)", "x^2-0.25"}, "0.5", "0", 1, false, 2},
        {{"-d", "5", "sin(x)", "sin(x)"}, "0.0", "0", 1, false, 0},
        {{"-d", "6", "1-cos(x)", "1-cos(x)"}, "0.0", "0", 2, false, 0},
        {{"-d", "4", "-r", "0:1", "exp(x)", "x"}, "0.0", "1", 1, false, 0},
        // Where f does not vanish, p meets f(a), not zero: no factor divides it.
        {{"-d", "3", "-r", "0.5:1", "exp(x-0.5)", "x-0.5"}, "5.0e-1", "1", 1, true, 0},
        // --rounded chooses the quotient's literals and keeps the factors.
        {{"--rounded", "-d", "5", "-r", "0.5:2", "log(x)", "log(x)"}, "1.0", "0", 1, false, 1},
        {{"--rounded", "-d", "8", "-r", "0.5:1.5", "1-cos(x-1)", "1-cos(x-1)"},
         "1.0",
         "0",
         2,
         false,
         2},
        {{"--rounded", "--float", "-d", "6", "exp(x)*(x^2-0.25)", "x^2-0.25"},
         "0.5",
         "0",
         1,
         false,
         2},
    };
    constexpr mpfr_prec_t bits = 2000;
    for (zero_case const &c : cases) {
        std::vector<std::string> args = c.args;
        args.insert(args.begin(), {"--format", "json"});
        cli::result r = cli::run(args, 60);
        ASSERT_EQ(r.status, 0) << r.out;
        json doc = json::parse(r.out);
        // The printed polynomial's value and slope at the zero, against f's.
        mpfr_t a, value, slope, c_k, f_a;
        for (mpfr_ptr v : {a, value, slope, c_k, f_a}) mpfr_init2(v, bits);
        if (std::string(c.at).rfind("3.14", 0) == 0)
            mpfr_const_pi(a, MPFR_RNDN);
        else
            mpfr_set_str(a, c.at, 10, MPFR_RNDN);
        mpfr_set_zero(value, 1);
        mpfr_set_zero(slope, 1);
        // The form's value and slope at a: Horner for the powers of x, Clenshaw's recurrence
        // with t = (x - m) s for the Chebyshev form; then each factor (x - r).
        json const &coefficients = doc["coefficients"];
        bool const chebyshev = doc["form"] == "chebyshev";
        mpfr_t t, dt, b1, b2, b0, root;
        for (mpfr_ptr v : {t, dt, b1, b2, b0, root}) mpfr_init2(v, bits);
        auto hex = [](json const &n) {
            return std::strtod(n["hex"].get<std::string>().c_str(), nullptr);
        };
        if (!chebyshev) {
            for (size_t k = coefficients.size(); k-- > 0;) {
                mpfr_set_d(c_k, hex(coefficients[k]), MPFR_RNDN);
                mpfr_mul(slope, slope, a, MPFR_RNDN); // Horner for p' alongside p
                mpfr_add(slope, slope, value, MPFR_RNDN);
                mpfr_mul(value, value, a, MPFR_RNDN);
                mpfr_add(value, value, c_k, MPFR_RNDN);
            }
        } else {
            mpfr_set_d(root, hex(doc["centre"]), MPFR_RNDN);
            mpfr_sub(t, a, root, MPFR_RNDN);
            mpfr_set_d(dt, hex(doc["scale"]), MPFR_RNDN);
            mpfr_mul(t, t, dt, MPFR_RNDN);
            // b_k = c_k + 2 t b_(k+1) - b_(k+2); the value c_0 + t b_1 - b_2. (Its cases are of
            // order 1: the slope is not needed.)
            ASSERT_EQ(c.order, 1);
            mpfr_set_zero(b1, 1);
            mpfr_set_zero(b2, 1);
            for (size_t k = coefficients.size(); k-- > 1;) {
                mpfr_set_d(c_k, hex(coefficients[k]), MPFR_RNDN);
                mpfr_mul(b0, t, b1, MPFR_RNDN);
                mpfr_mul_2ui(b0, b0, 1, MPFR_RNDN);
                mpfr_add(b0, b0, c_k, MPFR_RNDN);
                mpfr_sub(b0, b0, b2, MPFR_RNDN);
                mpfr_swap(b2, b1);
                mpfr_swap(b1, b0);
            }
            mpfr_set_d(c_k, hex(coefficients[0]), MPFR_RNDN);
            mpfr_fma(value, t, b1, c_k, MPFR_RNDN);
            mpfr_sub(value, value, b2, MPFR_RNDN);
        }
        int factors = 0;
        if (doc.contains("factors"))
            for (json const &factor : doc["factors"])
                for (int k = 0; k < factor["order"].get<int>(); k++, factors++) {
                    mpfr_set_d(root, hex(factor["root"]), MPFR_RNDN);
                    mpfr_sub(root, a, root, MPFR_RNDN); // (v, s) <- (v (a - r), s (a - r) + v)
                    mpfr_mul(slope, slope, root, MPFR_RNDN);
                    mpfr_add(slope, slope, value, MPFR_RNDN);
                    mpfr_mul(value, value, root, MPFR_RNDN);
                }
        for (mpfr_ptr v : {t, dt, b1, b2, b0, root}) mpfr_clear(v);
        EXPECT_EQ(factors, c.factors) << r.out;
        mpfr_set_str(f_a, c.f_a, 10, MPFR_RNDN);
        bool missed = !mpfr_equal_p(value, f_a) || (c.order > 1 && !mpfr_zero_p(slope));
        for (mpfr_ptr v : {a, value, slope, c_k, f_a}) mpfr_clear(v);
        EXPECT_EQ(missed, c.missed) << r.out;

        json const &e = doc["error"];
        if (c.missed) {
            EXPECT_EQ(e["printed"], "inf") << r.out;
            EXPECT_EQ(e["printed_at"], c.at) << r.out;
        } else {
            double computed = std::strtod(e["computed"].get<std::string>().c_str(), nullptr);
            double printed = std::strtod(e["printed"].get<std::string>().c_str(), nullptr);
            EXPECT_NEAR(printed, computed, computed * 0.01) << r.out;
        }
    }
}

// The progress and timing lines would break the document; they go to standard error.
TEST(json_output, standard_output_holds_the_document_alone)
{
    cli::result r = cli::run({"--format", "json", "--progress", "--stats", "-d", "3", "exp(x)"});
    ASSERT_EQ(r.status, 0) << r.out;
    EXPECT_EQ(json::parse(r.out)["degree"], 3);
    EXPECT_NE(r.err.find(" -:- timing for "), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("*x**3\n"), std::string::npos) << r.err;
}

TEST(json_output, failures_are_documents)
{
    struct failure
    {
        std::vector<std::string> args;
        const char *message;
    };
    const failure failures[] = {
        {{"--format", "json", "-r", "1:1", "x"}, "invalid range: xmin >= xmax"},
        {{"--format=json", "-d", "0", "x"}, "invalid degree: must be at least 1"},
        // The parser's own line goes to standard error, where it cannot break the document.
        {{"--format", "json", "x+"}, "invalid function: x+"},
        {{"--format", "json", "--bogus", "x"}, "invalid command line (see standard error)"},
        {{"--format", "json", "--form", "taylor", "x"},
         "invalid form: taylor (horner, shifted, chebyshev or estrin)"},
    };
    for (failure const &f : failures) {
        cli::result r = cli::run(f.args);
        EXPECT_EQ(r.status, 1) << r.out;
        json doc = json::parse(r.out);
        EXPECT_EQ(doc["ok"], false) << r.out;
        EXPECT_EQ(doc["message"], f.message) << r.out;
        EXPECT_EQ(doc["status"], 1) << r.out;
        EXPECT_EQ(doc["version"], "0.4") << r.out;
    }
    // Without JSON the same mistake is a plain error line.
    cli::expect({{"--format", "yaml", "x"},
                 1,
                 "Error: invalid format: yaml (code or json)\n" + cli::hint, cli::same_as_out});
}

namespace {

struct picture
{
    int width = 0, height = 0;
    std::vector<unsigned char> rgba;
    std::string svg; // the document it was rendered from
    bool is_curve_blue(int x, int y) const
    {
        unsigned char const *p = &rgba[4 * (size_t(y) * width + x)];
        return p[2] > 150 && p[0] < 90 && p[1] < 140;
    }
    bool is_curve_orange(int x, int y) const
    {
        unsigned char const *p = &rgba[4 * (size_t(y) * width + x)];
        return p[0] > 180 && p[1] < 120 && p[2] < 60;
    }
    bool is_background(int x, int y) const
    {
        unsigned char const *p = &rgba[4 * (size_t(y) * width + x)];
        return p[0] > 250 && p[1] > 250 && p[2] > 250;
    }
};

picture read_png(std::string const &path)
{
    picture pic;
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&image, path.c_str())) return pic;
    image.format = PNG_FORMAT_RGBA;
    pic.rgba.resize(PNG_IMAGE_SIZE(image));
    if (!png_image_finish_read(&image, nullptr, pic.rgba.data(), 0, nullptr)) return pic;
    pic.width = int(image.width);
    pic.height = int(image.height);
    return pic;
}

// Draws the plot of a run, checks it as XML, renders it and returns the picture.
picture plotted(std::vector<std::string> args)
{
    std::string dir = scratch_dir("quorvel_json_plot");
    std::string svg = dir + "/plot.svg", png = dir + "/plot.png";
    args.insert(args.begin(), {"--plot", svg});
    cli::result r = cli::run(args, 60);
    EXPECT_EQ(r.status, 0) << r.out;
    EXPECT_NE(r.out.find("double f(double x)"), std::string::npos) << r.out;
    std::string parse = "xmllint --noout " + svg;
    EXPECT_EQ(std::system(parse.c_str()), 0) << parse;
    std::string render = "rsvg-convert -o " + png + " " + svg;
    EXPECT_EQ(std::system(render.c_str()), 0) << render;
    picture pic = read_png(png);
    if (FILE *f = fopen(svg.c_str(), "r")) {
        char buffer[4096];
        for (size_t n; (n = fread(buffer, 1, sizeof buffer, f)) > 0;) pic.svg.append(buffer, n);
        fclose(f);
    }
    std::remove(svg.c_str());
    std::remove(png.c_str());
    rmdir(dir.c_str());
    return pic;
}

// The rows of the plot area that the curves reach.
int curve_rows(picture const &pic)
{
    std::set<int> rows;
    for (int y = 64; y < 438; y++)
        for (int x = 92; x < 600; x++)
            if (pic.is_curve_blue(x, y) || pic.is_curve_orange(x, y)) rows.insert(y);
    return int(rows.size());
}

} // namespace

// An error near 1e-4 and one near 1e-18 fill the plot area alike.
TEST(plot, renders_with_the_curves_scaled_to_the_error)
{
    for (auto const &args :
         {std::vector<std::string>{"-d", "4", "-r", "-1:1", "atan(exp(1+x))"},
          std::vector<std::string>{"-d", "11", "-r", "0:1", "exp2(x)", "exp2(x)"}}) {
        picture pic = plotted(args);
        ASSERT_EQ(pic.width, 800) << args.back();
        ASSERT_EQ(pic.height, 500) << args.back();
        int drawn = 0;
        for (int y = 64; y < 438; y++)
            for (int x = 92; x < 768; x++) drawn += !pic.is_background(x, y);
        EXPECT_GT(drawn, 2000) << args.back();
        EXPECT_GT(curve_rows(pic), 250) << args.back();
    }
}

// A range narrower than double resolves at its position: the x ticks used to be stepped in
// double, which never moved past the first one.
TEST(plot, narrow_range_far_from_zero_ends)
{
    std::string dir = scratch_dir("quorvel_json_plot");
    cli::result r = cli::run(
        {"--plot", dir + "/narrow.svg", "-d", "2", "-r", "1:1.0000000000000004", "exp(x)"}, 20);
    EXPECT_FALSE(r.timed_out);
    EXPECT_EQ(r.status, 0) << r.out;
    EXPECT_EQ(std::system(("xmllint --noout " + dir + "/narrow.svg").c_str()), 0);
    std::remove((dir + "/narrow.svg").c_str());
    rmdir(dir.c_str());
}

TEST(plot, unwritable_file_is_an_error)
{
    cli::expect({{"--plot", "/nonexistent/dir/plot.svg", "x*x"},
                 1,
                 "Error: cannot write the plot to /nonexistent/dir/plot.svg: No such file or "
                 "directory\n" +
                     cli::hint,
                 cli::any});
}

namespace {

// The x of each circle the picture marks a reference point with.
std::vector<double> circle_xs(std::string const &svg)
{
    std::vector<double> xs;
    for (size_t at = 0; (at = svg.find("<circle cx=\"", at)) != std::string::npos; at++)
        xs.push_back(std::atof(svg.c_str() + at + 12));
    return xs;
}

// Runs of drawn columns in the legend's row, split wherever at least `gap` columns are blank:
// one run per entry when no text runs into the next entry.
int legend_runs(picture const &pic, int gap)
{
    int runs = 0, blank = gap;
    for (int x = 0; x < pic.width; x++) {
        bool drawn = false;
        for (int y = 40; y < 56; y++) drawn = drawn || !pic.is_background(x, y);
        if (drawn && blank >= gap) runs++;
        blank = drawn ? 0 : blank + 1;
    }
    return runs;
}

} // namespace

// The legend's four entries stand apart; the printed curve, dashed, shows over the computed one
// where the two coincide; an odd or even problem has its reference points on both sides.
TEST(plot, legend_curves_and_reference_points_all_show)
{
    picture const pic = plotted({"-d", "11", "atan(x)"});
    ASSERT_EQ(pic.width, 800);
    EXPECT_EQ(legend_runs(pic, 12), 4);
    int both = 0;
    for (int x = 92; x < 768; x++) {
        bool blue = false, orange = false;
        for (int y = 64; y < 438; y++) {
            blue = blue || pic.is_curve_blue(x, y);
            orange = orange || pic.is_curve_orange(x, y);
        }
        both += blue && orange;
    }
    EXPECT_GT(both, 300) << "columns showing both curves";
    std::vector<double> const xs = circle_xs(pic.svg);
    int left_of_zero = 0, right_of_zero = 0;
    // The legend's own circle sits above the plot area, right of every point.
    for (double x : xs) (x < 435 ? left_of_zero : right_of_zero)++;
    EXPECT_EQ(left_of_zero, 7) << pic.svg;
    EXPECT_EQ(right_of_zero, 7 + 1) << pic.svg;
}

// --plot-scale log: the error's magnitude by decades, labelled as powers of ten, for errors
// far apart in size (the computed one of exp2 near 3e-18, the printed one near 2e-17).
TEST(plot, log_scale_shows_decades)
{
    picture const pic =
        plotted({"--plot-scale", "log", "-d", "11", "-r", "0:1", "exp2(x)", "exp2(x)"});
    ASSERT_EQ(pic.width, 800);
    EXPECT_NE(pic.svg.find(">|relative error|</text>"), std::string::npos);
    for (const char *decade : {">1e-17</text>", ">1e-18</text>", ">1e-19</text>"})
        EXPECT_NE(pic.svg.find(decade), std::string::npos) << decade;
    EXPECT_EQ(pic.svg.find("units of"), std::string::npos);
    EXPECT_GT(curve_rows(pic), 250);
    cli::expect({{"--plot-scale", "cubic", "x"},
                 1,
                 "Error: invalid plot scale: cubic (linear or log)\n" + cli::hint,
                 cli::same_as_out});
}

namespace {

// The y of each circle, in the order of circle_xs.
std::vector<double> circle_ys(std::string const &svg)
{
    std::vector<double> ys;
    for (size_t at = 0; (at = svg.find("<circle cx=\"", at)) != std::string::npos; at++) {
        size_t const y = svg.find("cy=\"", at);
        ys.push_back(std::atof(svg.c_str() + y + 4));
    }
    return ys;
}

} // namespace

// A rational function's plot: its error curves fill the area, the legend names p / q, and its
// reference points (mirrored where an odd form was solved on half the range) sit on the levels,
// the error at the top and bottom rows of the curve.
TEST(plot, rational_function_reference_points_lie_on_the_levels)
{
    struct plot_case
    {
        std::vector<std::string> args;
        const char *title;
        int left, right; // reference points left and right of the middle, the legend's not counted
    };
    const plot_case cases[] = {
        {{"-d", "4/4", "exp(x)"}, "f(x) = exp(x) on [ -1, 1 ], type 4/4", 5, 5},
        {{"-d", "5/4", "--odd", "atan(x)", "atan(x)"},
         "f(x) = atan(x), g(x) = atan(x) on [ -1, 1 ], type 5/4",
         5,
         6}, // 0 is a reference point, its own mirror image
    };
    for (plot_case const &c : cases) {
        picture const pic = plotted(c.args);
        ASSERT_EQ(pic.width, 800) << c.title;
        EXPECT_NE(pic.svg.find(c.title), std::string::npos) << pic.svg;
        EXPECT_NE(pic.svg.find(">computed rational function</text>"), std::string::npos);
        EXPECT_GT(curve_rows(pic), 250) << c.title;
        std::vector<double> const xs = circle_xs(pic.svg), ys = circle_ys(pic.svg);
        ASSERT_EQ(xs.size(), size_t(c.left + c.right + 1)) << pic.svg;
        int left = 0;
        double low = 1e9, high = -1e9;
        for (size_t i = 0; i + 1 < xs.size(); i++) {
            left += xs[i] < 435;
            low = std::min(low, ys[i]);
            high = std::max(high, ys[i]);
        }
        EXPECT_EQ(left, c.left) << pic.svg;
        for (size_t i = 0; i + 1 < ys.size(); i++)
            EXPECT_LT(std::min(ys[i] - low, high - ys[i]), 1.0) << c.title << " point " << i;
        EXPECT_GT(high - low, 300) << c.title;
    }
}

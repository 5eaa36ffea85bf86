// --certify of piecewise runs: every piece's proven enclosure holds an independent MPFR
// measurement of that piece's printed polynomial, the header and the document state the worst
// proven bounds and their pieces, the claim that the type computes t = x - centre exactly holds
// where it is made and fails where it is not, and a spike the samples missed is levelled in the
// piece that holds it, free or joined.
#include "cli_harness.h"
#include "printed_measure.h"
#include "support/scratch_dir.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <mpfr.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include <unistd.h>

namespace {

using json = nlohmann::json;
using mpfr_measure::number;

struct certified_case
{
    std::vector<std::string> options;
    const char *range;
    const char *f;
    int (*reference)(mpfr_ptr, mpfr_srcptr, mpfr_rnd_t);
    mpfr_prec_t type_bits;
};

long double figure(json const &text)
{
    return std::strtold(text.get<std::string>().c_str(), nullptr);
}

// A value of the document's exact form ("hex") exactly, at the measure's precision.
number exact_of(json const &value)
{
    number n;
    mpfr_set_str(n.v, value["hex"].get<std::string>().c_str(), 0, MPFR_RNDN);
    return n;
}

// The largest error of the piece's coefficients as printed, each read as a value of the type,
// against f(t + centre) on [lo - centre, hi - centre], in MPFR.
double measured_error(certified_case const &c, json const &piece)
{
    number const centre = exact_of(piece["centre"]);
    number lo = exact_of(piece["range"][0]), hi = exact_of(piece["range"][1]);
    mpfr_sub(lo.v, lo.v, centre.v, MPFR_RNDN);
    mpfr_sub(hi.v, hi.v, centre.v, MPFR_RNDN);
    std::vector<std::string> highest_first;
    for (json const &k : piece["coefficients"])
        highest_first.insert(highest_first.begin(), k["value"].get<std::string>());
    auto reference = c.reference;
    mpfr_measure::function const f = [centre, reference](mpfr_t out, mpfr_t const t) {
        number x;
        mpfr_add(x.v, t, centre.v, MPFR_RNDN);
        reference(out, x.v, MPFR_RNDN);
    };
    return measure::max_weighted_error(highest_first, c.type_bits, f, {}, lo.d(), hi.d());
}

// Whether the type subtracts the centre exactly from each of count + 1 values of the type
// spread evenly over the piece, its ends included.
bool subtracts_exactly(json const &piece, mpfr_prec_t type_bits, int count)
{
    number const centre = exact_of(piece["centre"]);
    number const lo = exact_of(piece["range"][0]), hi = exact_of(piece["range"][1]);
    mpfr_t x, rounded;
    mpfr_inits2(type_bits, x, rounded, (mpfr_ptr) nullptr);
    number exact;
    bool all = true;
    for (int i = 0; i <= count && all; i++) {
        number at;
        mpfr_sub(at.v, hi.v, lo.v, MPFR_RNDN);
        mpfr_mul_d(at.v, at.v, double(i) / count, MPFR_RNDN);
        mpfr_add(at.v, at.v, lo.v, MPFR_RNDN);
        mpfr_set(x, at.v, MPFR_RNDN); // a value of the type in the piece
        mpfr_sub(exact.v, x, centre.v, MPFR_RNDN);
        mpfr_set(rounded, exact.v, MPFR_RNDN);
        all = mpfr_equal_p(rounded, exact.v) != 0;
    }
    mpfr_clears(x, rounded, (mpfr_ptr) nullptr);
    return all;
}

TEST(pieces_certify, every_piece_is_proven_and_the_header_states_the_worst)
{
    const certified_case table[] = {
        {{"--pieces", "16", "-d", "6"}, "0:8", "erf(x)", mpfr_erf, 53},
        {{"--pieces", "64", "-d", "3", "--float"}, "1:2", "log2(x)", mpfr_log2, 24},
        {{"--pieces", "16", "-d", "4", "--continuous"}, "0:8", "erf(x)", mpfr_erf, 53},
        {{"--split", "--target", "1e-9", "-d", "4"}, "0:8", "erf(x)", mpfr_erf, 53},
        // Joined pieces keep x - lo: exact on [0.125, 0.5625] beyond 2 lo; not near 0 in
        // [-1, 0.35], nor past 1 in [0.35, 1.7], where the ulps of 0.35 are too fine.
        {{"--pieces", "2", "-d", "4", "--continuous"}, "0.125:1", "exp(x)", mpfr_exp, 53},
        {{"--pieces", "2", "-d", "4", "--continuous"}, "-1:1.7", "exp(x)", mpfr_exp, 53},
    };
    for (certified_case const &c : table) {
        std::vector<std::string> args = {"-q", "--certify"};
        args.insert(args.end(), c.options.begin(), c.options.end());
        args.insert(args.end(), {"-r", c.range, c.f});
        SCOPED_TRACE(c.options[0] + " " + c.options[1] + " " + c.f);
        std::vector<std::string> as_json = args;
        as_json.insert(as_json.end() - 1, {"--format", "json"});
        cli::result const run = cli::run(as_json, 120);
        ASSERT_EQ(run.status, 0) << run.out << run.err;
        json const doc = json::parse(run.out);
        json const &pieces = doc["pieces"];
        ASSERT_GT(pieces.size(), 1u);

        size_t upper_piece = 0, evaluation_piece = 0;
        for (size_t i = 0; i < pieces.size(); i++) {
            SCOPED_TRACE("piece " + std::to_string(i));
            json const &errors = pieces[i]["errors"];
            ASSERT_TRUE(errors["certified"].is_object()) << errors.dump();
            long double const lower = figure(errors["certified"]["lower"]);
            long double const upper = figure(errors["certified"]["upper"]);
            EXPECT_LE((upper - lower) / lower, std::ldexp(1.0L, -20));
            double const measured = measured_error(c, pieces[i]);
            // The measurement comes back rounded to double, which may lift it past a bound
            // proven to within that rounding.
            EXPECT_LE(measured, upper * (1 + std::ldexp(1.0L, -52)));
            // The measure samples a grid, which may fall a hair below the peak.
            EXPECT_GE(measured, lower * (1 - std::ldexp(1.0L, -10)));
            EXPECT_LE(figure(errors["printed"]), upper);
            if (upper > figure(pieces[upper_piece]["errors"]["certified"]["upper"]))
                upper_piece = i;
            if (figure(errors["certified"]["evaluation"]) >
                figure(pieces[evaluation_piece]["errors"]["certified"]["evaluation"]))
                evaluation_piece = i;
            // Where the document says t = x - centre is exact in the type, it is; where it
            // says not, some x of the piece rounds.
            EXPECT_EQ(errors["exact_variable"].get<bool>(),
                      subtracts_exactly(pieces[i], c.type_bits, 200));
        }
        json const &worst = doc["worst"]["certified"];
        ASSERT_TRUE(worst.is_object()) << doc["worst"].dump();
        EXPECT_EQ(worst["piece"], upper_piece);
        EXPECT_EQ(worst["upper"], pieces[upper_piece]["errors"]["certified"]["upper"]);
        EXPECT_EQ(worst["evaluation_piece"], evaluation_piece);
        EXPECT_EQ(worst["evaluation"], pieces[evaluation_piece]["errors"]["certified"]["evaluation"]);

        // The header's line: the worst bound rounded up to its six digits, and its piece.
        cli::result const code = cli::run(args, 120);
        ASSERT_EQ(code.status, 0) << code.err;
        std::string const piece = " in piece " + std::to_string(upper_piece) + " [";
        size_t const line = code.out.find("Certified: worst error as printed <= ");
        ASSERT_NE(line, std::string::npos) << code.out;
        EXPECT_NE(code.out.find(piece, line), std::string::npos) << code.out;
        double const stated = measure::figure_after(code.out, "Certified: worst error as printed <= ");
        long double const upper = figure(worst["upper"]);
        EXPECT_GE(stated, double(upper));
        EXPECT_LE(stated, double(upper) * (1 + 1e-5));
    }
}

// A spike narrower than the samples in piece 0: the proof finds it, the point joins that
// piece's samples and the piece is solved again (a joined piece joined again through the same
// shared values), so the table states the error the spike costs, proven, where without proofs
// it states one a thousand times smaller.
TEST(pieces_certify, a_spike_the_samples_missed_is_levelled_in_its_piece)
{
    for (bool const continuous : {false, true}) {
        SCOPED_TRACE(continuous ? "joined pieces" : "free pieces");
        std::vector<std::string> args = {"-q", "--pieces", "2", "-d", "4", "-r", "0:1",
                                         "--format", "json", "exp(x)+1e-3*exp(-1e14*(x-0.3)^2)"};
        if (continuous) args.insert(args.begin(), "--continuous");
        json const plain = json::parse(cli::run(args, 60).out);
        std::vector<std::string> with = args;
        with.insert(with.begin(), "--certify");
        cli::result const run = cli::run(with, 120);
        ASSERT_EQ(run.status, 0) << run.out << run.err;
        json const doc = json::parse(run.out);
        EXPECT_LT(figure(plain["worst"]["printed"]), 1e-5L);
        EXPECT_EQ(doc["worst"]["certified"]["piece"], 0);
        long double const stated = figure(doc["pieces"][0]["errors"]["printed"]);
        long double const upper = figure(doc["pieces"][0]["errors"]["certified"]["upper"]);
        EXPECT_GT(stated, 4e-4L);
        EXPECT_LE(stated, upper);
        EXPECT_GE(stated, upper * (1 - std::ldexp(1.0L, -10)));
    }
}

TEST(pieces_certify, the_gappa_script_stays_refused)
{
    std::string const dir = scratch_dir("pieces_certificate");
    ASSERT_FALSE(dir.empty());
    std::string const script = dir + "/pieces.g";
    cli::result const run =
        cli::run({"-q", "--pieces", "4", "-d", "3", "--certificate", script, "exp(x)"}, 60);
    EXPECT_EQ(run.status, 1);
    EXPECT_NE(run.err.find("--pieces prints plain Horner tables; it cannot take --certificate yet"),
              std::string::npos)
        << run.err;
    EXPECT_TRUE(file_text(script).empty());
    std::remove(script.c_str());
    rmdir(dir.c_str());
}

} // namespace

// Times real's arithmetic and elementary functions against MPFR at the same precision
// (513 bits, rounding toward zero) in one run, then prints each ratio real / MPFR (the
// medians when run with --benchmark_repetitions).
#include "real_support.h"

#include "zil/math/real_math.h"

#include <benchmark/benchmark.h>
#include <cstdio>
#include <map>
#include <memory>
#include <mpfr.h>
#include <random>
#include <string>
#include <vector>

using zil::real;

namespace {

// The number of operands each benchmark cycles through. The index wraps modulo this count, so a
// timing averages over many values instead of repeating one.
constexpr int operand_count = 256;
constexpr mpfr_prec_t precision = 513;

// Operands in [1, 2) × 2^(lowest..highest) with random fractions, shared by both sides.
// The reals lie one after another from a 64-byte boundary, as in an array of them: where
// a heap block happens to start moved real's add and sub between 11 and 26 ns from one link
// of the same code to another, through the limbs that straddle cache lines.
struct operands
{
    struct alignas(64) storage
    {
        real values[operand_count];
    };
    std::unique_ptr<storage> block = std::make_unique<storage>();
    real *reals = block->values;
    std::vector<mpfr_t> mpfrs;

    explicit operands(uint64_t seed, bool positive_only, int lowest = -8, int highest = 8)
        : mpfrs(operand_count)
    {
        std::mt19937_64 random(seed);
        for (int i = 0; i < operand_count; ++i) {
            real &r = reals[i];
            for (auto &w : r.m_mantissa) w = uint32_t(random());
            int const span = highest - lowest + 1;
            r.m_signexp = uint32_t(int(real::bias) + lowest + int(random() % unsigned(span)));
            if (!positive_only && random() % 2) r.m_signexp |= real::sign_mask;
            mpfr_init2(mpfrs[i], precision);
            real_test::to_mpfr(mpfrs[i], r);
        }
    }
    ~operands()
    {
        for (auto &m : mpfrs) mpfr_clear(m);
    }
};

operands &left()
{
    static operands values(1, false);
    return values;
}
operands &right()
{
    static operands values(2, false);
    return values;
}
operands &positive()
{
    static operands values(3, true);
    return values;
}
// The arc sine's and arc cosine's domain: [1/16, 1), both sides of the 1/2 where they change
// method.
operands &below_one()
{
    static operands values(4, true, -4, -1);
    return values;
}

template <class Op> void real_binary(benchmark::State &state, Op op, operands &first)
{
    real const *a = first.reals;
    real const *b = right().reals;
    int i = 0;
    for (auto _ : state) {
        real r = op(a[i], b[i]);
        benchmark::DoNotOptimize(r);
        i = (i + 1) % operand_count;
    }
}

template <class Op> void mpfr_binary(benchmark::State &state, Op op, operands &first)
{
    auto &a = first.mpfrs;
    auto &b = right().mpfrs;
    mpfr_t r;
    mpfr_init2(r, precision);
    int i = 0;
    for (auto _ : state) {
        op(r, a[i], b[i], MPFR_RNDZ);
        benchmark::DoNotOptimize(r);
        i = (i + 1) % operand_count;
    }
    mpfr_clear(r);
}

template <class Op> void real_unary(benchmark::State &state, Op op, operands &arguments)
{
    real const *a = arguments.reals;
    int i = 0;
    for (auto _ : state) {
        real r = op(a[i]);
        benchmark::DoNotOptimize(r);
        i = (i + 1) % operand_count;
    }
}

template <class Op> void mpfr_unary(benchmark::State &state, Op op, operands &arguments)
{
    auto &a = arguments.mpfrs;
    mpfr_t r;
    mpfr_init2(r, precision);
    int i = 0;
    for (auto _ : state) {
        op(r, a[i], MPFR_RNDZ);
        benchmark::DoNotOptimize(r);
        i = (i + 1) % operand_count;
    }
    mpfr_clear(r);
}

// Seconds each benchmark runs untimed first, so that the first one measured does not pay for
// the processor's clock ramping up.
constexpr double warm_up = 0.1;

// Each operation registers a real and an MPFR benchmark under "<side>/<name>".
// The first operands of a binary operation are signed unless given (pow takes positive bases).
void register_binary(char const *name, real (*real_op)(real const &, real const &),
                     int (*mpfr_op)(mpfr_ptr, mpfr_srcptr, mpfr_srcptr, mpfr_rnd_t),
                     operands &(*first)() = left)
{
    benchmark::RegisterBenchmark((std::string("real/") + name).c_str(), [real_op, first](
                                                                            benchmark::State &s) {
        real_binary(s, real_op, first());
    })->MinWarmUpTime(warm_up);
    benchmark::RegisterBenchmark((std::string("mpfr/") + name).c_str(), [mpfr_op, first](
                                                                            benchmark::State &s) {
        mpfr_binary(s, mpfr_op, first());
    })->MinWarmUpTime(warm_up);
}

void register_unary(char const *name, real (*real_op)(real const &),
                    int (*mpfr_op)(mpfr_ptr, mpfr_srcptr, mpfr_rnd_t),
                    operands &(*arguments)() = positive)
{
    benchmark::RegisterBenchmark((std::string("real/") + name).c_str(), [real_op, arguments](
                                                                            benchmark::State &s) {
        real_unary(s, real_op, arguments());
    })->MinWarmUpTime(warm_up);
    benchmark::RegisterBenchmark((std::string("mpfr/") + name).c_str(), [mpfr_op, arguments](
                                                                            benchmark::State &s) {
        mpfr_unary(s, mpfr_op, arguments());
    })->MinWarmUpTime(warm_up);
}

// Prints as usual and keeps each benchmark's time per iteration for the ratios.
class ratio_reporter : public benchmark::ConsoleReporter
{
  public:
    // Keyed by the run name without any aggregate suffix, such as "real/add". The map's order
    // makes the ratios print alphabetically.
    std::map<std::string, double> m_times;

    void ReportRuns(std::vector<Run> const &runs) override
    {
        ConsoleReporter::ReportRuns(runs);
        // With repetitions the median stands for the benchmark; otherwise the single run.
        for (auto const &run : runs) {
            // A single entry means no repetitions. With five repetitions the five iteration runs
            // are passed over here and the median aggregate supplies the time.
            if (run.run_type == Run::RT_Iteration && runs.size() == 1)
                m_times[run.run_name.str()] = run.GetAdjustedRealTime();
            if (run.run_type == Run::RT_Aggregate && run.aggregate_name == "median")
                m_times[run.run_name.str()] = run.GetAdjustedRealTime();
        }
    }
};

} // namespace

int main(int argc, char **argv)
{
    register_binary("add", &real::add, &mpfr_add);
    register_binary("sub", &real::sub, &mpfr_sub);
    register_binary("mul", &real::mul, &mpfr_mul);
    register_binary("div", &real::div, &mpfr_div);
    register_unary("sqrt", &zil::sqrt, &mpfr_sqrt);
    register_unary("exp", &zil::exp, &mpfr_exp);
    register_unary("log", &zil::log, &mpfr_log);
    register_unary("sin", &zil::sin, &mpfr_sin);
    register_unary("cos", &zil::cos, &mpfr_cos);
    register_unary("tan", &zil::tan, &mpfr_tan);
    register_unary("atan", &zil::atan, &mpfr_atan);
    register_unary("asin", &zil::asin, &mpfr_asin, below_one);
    register_unary("acos", &zil::acos, &mpfr_acos, below_one);
    register_unary("sinh", &zil::sinh, &mpfr_sinh);
    register_unary("cosh", &zil::cosh, &mpfr_cosh);
    register_unary("tanh", &zil::tanh, &mpfr_tanh);
    register_binary("pow", &zil::pow, &mpfr_pow, positive);

    benchmark::Initialize(&argc, argv);
    ratio_reporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    std::printf("\nratio real / mpfr (513 bits, toward zero):\n");
    for (auto const &[name, time] : reporter.m_times) {
        if (name.rfind("real/", 0) != 0) continue;
        auto const other = reporter.m_times.find("mpfr/" + name.substr(5));
        // The operation's name without the warm-up suffix the library appends.
        std::string const operation = name.substr(5, name.find('/', 5) - 5);
        if (other != reporter.m_times.end())
            std::printf("  %-6s %6.3f\n", operation.c_str(), time / other->second);
    }
    benchmark::Shutdown();
    return 0;
}

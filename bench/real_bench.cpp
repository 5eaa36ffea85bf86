// Times real's arithmetic and elementary functions against MPFR at the same precision
// (513 bits, rounding toward zero) in one run, then prints each ratio real / MPFR (the
// medians when run with --benchmark_repetitions).
#include "real_support.h"

#include "zil/math/real_math.h"

#include <benchmark/benchmark.h>
#include <cstdio>
#include <map>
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

// Operands in [1, 2) × 2^(-8..8) with random fractions, shared by both sides.
struct operands
{
    // Entry i of reals and entry i of mpfrs hold the same value, which is what makes the two
    // sides' timings comparable.
    std::vector<real> reals;
    std::vector<mpfr_t> mpfrs;

    // The seed fixes the sequence of the generator, so a later run times the same operands again.
    explicit operands(uint64_t seed, bool positive_only)
        : reals(operand_count), mpfrs(operand_count)
    {
        std::mt19937_64 random(seed);
        for (int i = 0; i < operand_count; ++i) {
            real &r = reals[i];
            for (auto &w : r.m_mantissa) w = uint32_t(random());
            // random() % 17 gives 0 to 16, so the exponent field runs from bias - 8 to bias + 8: a
            // draw of 3 gives bias - 5, a value in [1, 2) × 2^-5. The assignment also clears the
            // sign, which the next line may set.
            r.m_signexp = uint32_t(int(real::bias) + int(random() % 17) - 8);
            // With positive_only the test stops before the second random(), so no draw is spent on
            // the sign and the same seed yields other operands than it would with signs.
            if (!positive_only && random() % 2) r.m_signexp |= real::sign_mask;
            // An mpfr_t needs its storage before it can be written, so mpfr_init2 comes ahead of
            // the conversion. The destructor releases it with mpfr_clear.
            mpfr_init2(mpfrs[i], precision);
            real_test::to_mpfr(mpfrs[i], r);
        }
    }
    ~operands()
    {
        for (auto &m : mpfrs) mpfr_clear(m);
    }
};

// The static is built on the first call. The benchmark functions make that call before their
// timing loops, so generating operands is not measured.
operands &left()
{
    static operands values(1, false);
    return values;
}
// Its seed differs from left()'s, so a[i] and b[i] are unrelated; equal operands would make every
// subtraction cancel to zero.
operands &right()
{
    static operands values(2, false);
    return values;
}
// Used by the unary benchmarks, since sqrt and log need arguments above zero. The values lie
// between 2^-8 and 2^9.
operands &positive()
{
    static operands values(3, true);
    return values;
}

// Op is a function pointer here and in mpfr_binary, so both sides pay for a call through a
// pointer. DoNotOptimize keeps the compiler from dropping a result nobody reads.
template <class Op> void real_binary(benchmark::State &state, Op op)
{
    auto &a = left().reals;
    auto &b = right().reals;
    int i = 0;
    for (auto _ : state) {
        real r = op(a[i], b[i]);
        benchmark::DoNotOptimize(r);
        i = (i + 1) % operand_count;
    }
}

template <class Op> void mpfr_binary(benchmark::State &state, Op op)
{
    auto &a = left().mpfrs;
    auto &b = right().mpfrs;
    // One destination serves all iterations, so its allocation and release stay outside the timed
    // loop.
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

template <class Op> void real_unary(benchmark::State &state, Op op)
{
    auto &a = positive().reals;
    int i = 0;
    for (auto _ : state) {
        real r = op(a[i]);
        benchmark::DoNotOptimize(r);
        i = (i + 1) % operand_count;
    }
}

template <class Op> void mpfr_unary(benchmark::State &state, Op op)
{
    auto &a = positive().mpfrs;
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
void register_binary(char const *name, real (*real_op)(real const &, real const &),
                     int (*mpfr_op)(mpfr_ptr, mpfr_srcptr, mpfr_srcptr, mpfr_rnd_t))
{
    // The lambda holds the function pointer by value because it runs later, from
    // RunSpecifiedBenchmarks, when this function has long returned.
    benchmark::RegisterBenchmark((std::string("real/") + name).c_str(), [real_op](
                                                                            benchmark::State &s) {
        real_binary(s, real_op);
    })->MinWarmUpTime(warm_up);
    benchmark::RegisterBenchmark((std::string("mpfr/") + name).c_str(), [mpfr_op](
                                                                            benchmark::State &s) {
        mpfr_binary(s, mpfr_op);
    })->MinWarmUpTime(warm_up);
}

void register_unary(char const *name, real (*real_op)(real const &),
                    int (*mpfr_op)(mpfr_ptr, mpfr_srcptr, mpfr_rnd_t))
{
    benchmark::RegisterBenchmark((std::string("real/") + name).c_str(), [real_op](
                                                                            benchmark::State &s) {
        real_unary(s, real_op);
    })->MinWarmUpTime(warm_up);
    benchmark::RegisterBenchmark((std::string("mpfr/") + name).c_str(), [mpfr_op](
                                                                            benchmark::State &s) {
        mpfr_unary(s, mpfr_op);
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
    register_unary("atan", &zil::atan, &mpfr_atan);

    // Initialize reads the --benchmark flags, so it has to come before the run that obeys them.
    benchmark::Initialize(&argc, argv);
    ratio_reporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    std::printf("\nratio real / mpfr (513 bits, toward zero):\n");
    for (auto const &[name, time] : reporter.m_times) {
        // rfind with position 0 tests for the prefix alone, so the "mpfr/" entries are skipped and
        // each pair is printed once.
        if (name.rfind("real/", 0) != 0) continue;
        // Dropping the five characters of "real/" turns "real/add" into "mpfr/add". If a filter
        // kept the MPFR side from running, there is no partner and no ratio. A real time of 50
        // against 100 prints 0.500, so values below 1 mean real is faster.
        auto const other = reporter.m_times.find("mpfr/" + name.substr(5));
        if (other != reporter.m_times.end())
            std::printf("  %-6s %6.3f\n", name.c_str() + 5, time / other->second);
    }
    benchmark::Shutdown();
    return 0;
}

#include "zil/base/stopwatch.h"

#include <chrono>

namespace zil {

namespace {

int64_t now_ns()
{
    return std::chrono::duration_cast<std::chrono::nanoseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

} // namespace

stopwatch::stopwatch() : m_start(now_ns()) {}

double stopwatch::elapsed_ms() const
{
    // Milliseconds in single precision, as the statistics lines have always shown them.
    float ms = static_cast<float>(now_ns() - m_start) / 1e9f * 1000.0f;
    return static_cast<double>(ms);
}

} // namespace zil

// Elapsed wall time since construction, in milliseconds, for the statistics lines of a run.
#pragma once

#include <cstdint>

namespace zil {

class stopwatch
{
  public:
    stopwatch();
    double elapsed_ms() const;

  private:
    int64_t m_start;
};

} // namespace zil

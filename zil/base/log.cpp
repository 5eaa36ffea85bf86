// Logger lines go to standard error in a single write per message, so that lines from several
// threads never interleave. There is no debugger channel on this platform.
#include "zil/base/log.h"

#include "zil/base/assert.h"
#include "zil/base/string.h"

#include <csignal>
#include <cstdlib>
#include <unistd.h>

namespace zil {

namespace msg {
namespace {

const char *const level_names[] = {"DEBUG", "INFO", "WARN", "ERROR"};

// The environment is read once, on the first debug message, and the decision never changes.
bool debug_suppressed()
{
    static const char *const value = getenv("ZIL_DEBUG");
    static const bool suppressed = value == nullptr || value[0] == 0;
    return suppressed;
}

void write_line(String const &line)
{
    const char *p = line.c_str();
    size_t left = static_cast<size_t>(line.count());
    while (left > 0) {
        ssize_t n = ::write(STDERR_FILENO, p, left);
        if (n <= 0) return;
        p += n;
        left -= static_cast<size_t>(n);
    }
}

} // namespace

void vlog(level lvl, const char *format, va_list ap)
{
    if (lvl == level::DEBUG && debug_suppressed()) return;
    String line =
        String(level_names[static_cast<int>(lvl)]) + String(": ") + String::vformat(format, ap);
    write_line(line);
}

#define ZIL_LOG_ENTRY(name, lvl)                                                                   \
    void name(const char *format, ...)                                                             \
    {                                                                                              \
        va_list ap;                                                                                \
        va_start(ap, format);                                                                      \
        vlog(lvl, format, ap);                                                                     \
        va_end(ap);                                                                                \
    }
ZIL_LOG_ENTRY(debug, level::DEBUG)
ZIL_LOG_ENTRY(info, level::INFO)
ZIL_LOG_ENTRY(warn, level::WARN)
ZIL_LOG_ENTRY(error, level::ERROR)
#undef ZIL_LOG_ENTRY

} // namespace msg

// A trap stops an attached debugger at the failed check; without one SIGTRAP ends the process.
// abort() follows in case the signal is ignored, so the normal exit path never runs.
void debug_abort()
{
    raise(SIGTRAP);
    abort();
}

namespace detail {

void assert_failed(const char *file, int line, const char *text)
{
    msg::error("assertion at %s:%d: %s\n", file, line, text);
    debug_abort();
}

void index_failed(const char *file, int line, long index, long size)
{
    msg::error("assertion at %s:%d: cannot access index %ld in array of size %ld\n", file, line,
               index, size);
    debug_abort();
}

void remove_failed(const char *file, int line, long n, long pos, long size)
{
    msg::error("assertion at %s:%d: cannot remove %ld elements at %ld in array of size %ld\n", file,
               line, n, pos, size);
    debug_abort();
}

} // namespace detail
} // namespace zil

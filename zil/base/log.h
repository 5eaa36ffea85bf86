// The engine's message logger and the abnormal end that follows a failed check.
#pragma once

#include <cstdarg>

namespace zil {

namespace msg {
enum class level { DEBUG, INFO, WARN, ERROR };

void debug(const char *format, ...) __attribute__((format(printf, 1, 2)));
void info(const char *format, ...) __attribute__((format(printf, 1, 2)));
void warn(const char *format, ...) __attribute__((format(printf, 1, 2)));
void error(const char *format, ...) __attribute__((format(printf, 1, 2)));

// The body shared by the four entry points.
void vlog(level lvl, const char *format, va_list ap);
} // namespace msg

[[noreturn]] void debug_abort();

} // namespace zil

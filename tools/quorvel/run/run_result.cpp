#include "run/run_result.h"

#include <cstdarg>

run_result run_passed()
{
    run_result r;
    r.ok = true;
    return r;
}

run_result run_failed(const char *format, ...)
{
    run_result r;
    va_list ap;
    va_start(ap, format);
    r.message = zil::String::vformat(format, ap);
    va_end(ap);
    return r;
}

run_result run_parse_failed(zil::String const &parser_line, const char *format, ...)
{
    run_result r;
    r.parser_line = parser_line;
    va_list ap;
    va_start(ap, format);
    r.message = zil::String::vformat(format, ap);
    va_end(ap);
    return r;
}

/*
 * Builds run results as plain values: a passed one carries only ok, while a failed one keeps ok at
 * its default of false and takes a printf-style message, joined after a parse failure by what the
 * parser found.
 */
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

run_result run_parse_failed(grammar::parse_result const &parsed, zil::String const &text,
                            const char *format, ...)
{
    run_result r;
    r.parser_line = parsed.message;
    r.parsed_text = text;
    r.parse_position = parsed.position;
    r.parse_fault = parsed.fault;
    va_list ap;
    va_start(ap, format);
    r.message = zil::String::vformat(format, ap);
    va_end(ap);
    return r;
}

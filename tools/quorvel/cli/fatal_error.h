// Every user error ends the program here: "Error: ", the message and the hint on standard
// output (and on standard error too when standard output is not a terminal), then exit
// status 1.
#pragma once

#include "zil/base/string.h"

[[noreturn]] void fatal_error(const char *format, ...) __attribute__((format(printf, 1, 2)));

// The same after the parser's line about the text the error names (none when it is empty),
// which comes first on standard output.
[[noreturn]] void fatal_parse_error(zil::String const &parser_line, const char *format, ...)
    __attribute__((format(printf, 2, 3)));

// A line for standard error after the error lines of the next fatal error, which says more
// than a message fixed long ago can.
void add_error_note(const char *note);

// Every user error ends the program here: "Error: ", the message and the hint on standard
// output, then exit status 1.
#pragma once

[[noreturn]] void fatal_error(const char *format, ...) __attribute__((format(printf, 1, 2)));

#include "cli/fatal_error.h"

#include "cli/help_text.h"
#include "cli/result_output.h"
#include "output/json_result.h"

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <unistd.h>

namespace {

// The option parser has said on standard error what is wrong with the command line; the
// document still needs a message of its own.
const char *const option_message = "invalid command line (see standard error)";

const char *error_note = nullptr;

[[noreturn]] void json_error(const char *format, va_list ap)
{
    zil::String message = format ? zil::String::vformat(format, ap) : option_message;
    fflush(stdout);
    FILE *out = result_output();
    fputs(json_failure(tool_version(), json_error_command(), message.c_str()).c_str(), out);
    exit(1);
}

// The error lines stay on standard output; where that is a file or a pipe, `quorvel ... > f.c`
// would hide them in the result, so standard error carries them as well.
void print_error_lines(zil::String const &lines)
{
    fputs(lines.c_str(), stdout);
    if (isatty(STDOUT_FILENO)) return;
    fflush(stdout);
    fputs(lines.c_str(), stderr);
}

[[noreturn]] void vfatal_error(zil::String const &parser_line, const char *format, va_list ap)
{
    if (json_errors()) {
        // Standard output is standard error by now: the parser's line stays out of the document.
        if (parser_line.count() > 0) printf("%s\n", parser_line.c_str());
        json_error(format, ap);
    }
    zil::String lines;
    if (parser_line.count() > 0) lines = parser_line + "\n";
    if (format) lines = lines + "Error: " + zil::String::vformat(format, ap) + "\n";
    print_error_lines(lines + "Try 'quorvel --help' for more information.\n");
    if (error_note) fprintf(stderr, "%s\n", error_note);
    exit(1);
}

} // namespace

void add_error_note(const char *note)
{
    error_note = note;
}

void fatal_error(const char *format, ...)
{
    va_list ap;
    va_start(ap, format);
    vfatal_error(zil::String(), format, ap);
}

void fatal_parse_error(zil::String const &parser_line, const char *format, ...)
{
    va_list ap;
    va_start(ap, format);
    vfatal_error(parser_line, format, ap);
}

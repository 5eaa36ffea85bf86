#include "cli/fatal_error.h"

#include "cli/help_text.h"
#include "cli/result_output.h"
#include "output/json_result.h"

#include <cstdarg>
#include <cstdio>
#include <cstdlib>

namespace {

// The option parser has said on standard error what is wrong with the command line; the
// document still needs a message of its own.
const char *const option_message = "invalid command line (see standard error)";

[[noreturn]] void json_error(const char *format, va_list ap)
{
    zil::String message = format ? zil::String::vformat(format, ap) : option_message;
    fflush(stdout);
    FILE *out = result_output();
    fputs(json_failure(tool_version(), json_error_command(), message.c_str()).c_str(), out);
    exit(1);
}

[[noreturn]] void vfatal_error(const char *format, va_list ap)
{
    if (json_errors()) json_error(format, ap);
    if (format) {
        printf("Error: ");
        vprintf(format, ap);
        printf("\n");
    }
    printf("Try 'quorvel --help' for more information.\n");
    exit(1);
}

} // namespace

void fatal_error(const char *format, ...)
{
    va_list ap;
    va_start(ap, format);
    vfatal_error(format, ap);
}

void fatal_parse_error(zil::String const &parser_line, const char *format, ...)
{
    if (parser_line.count() > 0) printf("%s\n", parser_line.c_str());
    va_list ap;
    va_start(ap, format);
    vfatal_error(format, ap);
}

/*
 * Once diverted, results go through a stream on a duplicate of the original descriptor 1, while
 * descriptor 1 itself leads to standard error.
 */
#include "cli/result_output.h"

#include <unistd.h>

namespace {

FILE *diverted = nullptr;
bool json_mode = false;

zil::String &command_text()
{
    static zil::String text;
    return text;
}

} // namespace

FILE *result_output()
{
    return diverted ? diverted : stdout;
}

void divert_standard_output()
{
    if (diverted) return;
    // Text still buffered in stdout would otherwise come out on standard error after the dup2.
    fflush(stdout);
    int saved = dup(STDOUT_FILENO);
    // On failure diverted stays null, so result_output() remains stdout.
    if (saved < 0) return;
    diverted = fdopen(saved, "w");
    if (!diverted) {
        close(saved);
        return;
    }
    dup2(STDERR_FILENO, STDOUT_FILENO);
}

void use_json_errors(zil::String const &command)
{
    json_mode = true;
    command_text() = command;
}

bool json_errors()
{
    return json_mode;
}

zil::String const &json_error_command()
{
    return command_text();
}

// Where the result goes. Normally standard output; with --format json the run diverts
// standard output to standard error, so that the parser's lines, --stats and --progress cannot
// mix with the document, which alone goes to the original standard output.
#pragma once

#include "zil/base/string.h"

#include <cstdio>

FILE *result_output();
void divert_standard_output();

// From now on a failure is a JSON document with the message, this command line and the
// version, written to result_output().
void use_json_errors(zil::String const &command);
bool json_errors();
zil::String const &json_error_command();

// --calc: one constant expression, evaluated in real precision and printed with 40 digits on
// standard output, or into the file of an -o given before it.
#include "cli/calculator.h"

#include "cli/fatal_error.h"
#include "cli/result_file.h"
#include "run/calculation.h"

#include <cstdio>

int run_calculator(const char *text, zil::String const &output_path)
{
    run_result const r = calculate(text);
    if (!r.ok) fatal_parse_error(r.parser_line, "%s", r.message.c_str());
    result_file file(output_path);
    fprintf(file.stream(), "%s\n", r.code.c_str());
    file.commit();
    return 0;
}

// --calc as a value: one constant expression evaluated in real precision, its 40 significant
// digits in the result's code (without a newline), or the failure with the tool's message.
#pragma once

#include "run/run_result.h"

run_result calculate(const char *text);

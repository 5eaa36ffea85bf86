// A text the expression parser could not read, explained for a person in the manner of a
// compiler: the fault in words, the text, and a caret under the place.
#pragma once

#include "zil/base/string.h"

#include <cstddef>

// The lines for standard error, each ending in a newline. `position` is the parser's byte
// offset where the text stops making sense. The text is echoed with its control characters
// escaped and, when long, cut to about 200 characters around the place. `known`, where the
// parser said what is wrong in words, is the fault shown, marked from `position` on.
zil::String parse_diagnostic(const char *text, size_t position, const char *known = nullptr);

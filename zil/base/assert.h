// Assertions guard programming errors: the message goes through the logger, then the process
// ends abnormally. User input never reaches one; the front end rejects it first.
#pragma once

#include "zil/base/log.h"

#define zil_assert(cond)                                                                           \
    do {                                                                                           \
        if (!(cond)) [[unlikely]]                                                                  \
            ::zil::detail::assert_failed(__FILE__, __LINE__, #cond);                               \
    } while (0)

namespace zil::detail {

[[noreturn]] void assert_failed(const char *file, int line, const char *text);
[[noreturn]] void index_failed(const char *file, int line, long index, long size);
[[noreturn]] void remove_failed(const char *file, int line, long n, long pos, long size);

} // namespace zil::detail

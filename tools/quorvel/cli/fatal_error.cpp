#include "fatal_error.h"

#include <cstdarg>
#include <cstdio>
#include <cstdlib>

void fatal_error(const char *format, ...)
{
    if (format) {
        printf("Error: ");
        va_list ap;
        va_start(ap, format);
        vprintf(format, ap);
        va_end(ap);
        printf("\n");
    }
    printf("Try 'quorvel --help' for more information.\n");
    exit(1);
}

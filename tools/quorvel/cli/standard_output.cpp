#include "standard_output.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

void hold_standard_descriptors()
{
    // open returns the lowest free descriptor, so filling them in order fills the closed one.
    for (int fd = 0; fd <= 2; fd++)
        if (fcntl(fd, F_GETFD) == -1 && errno == EBADF && open("/dev/null", O_RDONLY) != fd) return;
}

int finish_output(int status)
{
    errno = 0;
    bool failed = fflush(stdout) != 0;
    int reason = errno;
    failed = ferror(stdout) || failed;
    if (!failed) return status;
    if (reason != 0)
        fprintf(stderr, "Error: cannot write to standard output: %s\n", strerror(reason));
    else
        fprintf(stderr, "Error: cannot write to standard output\n");
    return 1;
}

#include "cli/certify_handoff.h"

#include "cli/fatal_error.h"

#include <cerrno>
#include <climits>
#include <cstring>
#include <string>
#include <unistd.h>

namespace {

const char certifier_name[] = "quorvel-certify";

// The directory of this executable, with its final slash; empty when /proc cannot say.
std::string own_directory()
{
    char path[PATH_MAX];
    ssize_t const n = readlink("/proc/self/exe", path, sizeof path - 1);
    if (n <= 0) return {};
    std::string dir(path, size_t(n));
    return dir.substr(0, dir.rfind('/') + 1);
}

} // namespace

void hand_to_certifier(char **argv)
{
    std::string const dir = own_directory();
    if (!dir.empty()) {
        // In the build tree, next to this executable; installed, in libexec.
        std::string const next_to = dir + certifier_name;
        execv(next_to.c_str(), argv);
        std::string const installed = dir + QUORVEL_CERTIFIER_PATH;
        execv(installed.c_str(), argv);
    }
    execvp(certifier_name, argv);
    fatal_error("--certify needs %s, which is neither installed with quorvel nor on PATH: %s",
                certifier_name, strerror(errno));
}

// The atomic -o file. The temporary lives in the target's directory so that the rename is
// atomic; it is removed when the program ends without committing it, whether by a fatal error
// (exit, so an atexit handler) or by SIGINT, SIGTERM or SIGHUP (a handler that unlinks it and
// ends the process by the same signal).
#include "cli/result_file.h"

#include "cli/fatal_error.h"
#include "cli/result_output.h"

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// The pending temporary, in static storage for the handlers.
char pending_path[4096];
volatile sig_atomic_t pending = 0;

void remove_pending()
{
    if (pending) unlink(pending_path);
    pending = 0;
}

void remove_pending_and_die(int signal_number)
{
    if (pending) unlink(pending_path);
    pending = 0;
    std::signal(signal_number, SIG_DFL);
    raise(signal_number);
}

void arrange_cleanup()
{
    static bool arranged = false;
    if (arranged) return;
    arranged = true;
    atexit(remove_pending);
    for (int s : {SIGINT, SIGTERM, SIGHUP}) std::signal(s, remove_pending_and_die);
}

// The mode a plain shell redirection would give: the existing file's, or 0666 less the umask.
mode_t mode_for(const char *path)
{
    struct stat existing;
    if (stat(path, &existing) == 0) return existing.st_mode & 07777;
    mode_t const mask = umask(0);
    umask(mask);
    return 0666 & ~mask;
}

[[noreturn]] void cannot_write(const char *path, int error)
{
    remove_pending();
    fatal_error("cannot write %s: %s", path, strerror(error));
}

} // namespace

result_file::result_file(zil::String const &path) : m_path(path)
{
    // Standard output, or where a JSON run has kept it.
    m_stream = result_output();
    if (path.count() == 0 || strcmp(path.c_str(), "-") == 0) return;
    struct stat existing;
    if (stat(path.c_str(), &existing) == 0 && S_ISDIR(existing.st_mode))
        cannot_write(path.c_str(), EISDIR);

    const char *slash = strrchr(path.c_str(), '/');
    zil::String directory =
        slash ? zil::String(path.c_str(), int(slash - path.c_str()) + 1) : zil::String("");
    const char *base = slash ? slash + 1 : path.c_str();
    zil::String temporary = zil::String::format("%s.%s.XXXXXX", directory.c_str(), base);
    if (temporary.count() >= int(sizeof pending_path)) cannot_write(path.c_str(), ENAMETOOLONG);

    arrange_cleanup();
    int const fd = mkstemp(temporary.data());
    if (fd < 0) cannot_write(path.c_str(), errno);
    memcpy(pending_path, temporary.c_str(), size_t(temporary.count()) + 1);
    pending = 1;
    fchmod(fd, mode_for(path.c_str()));
    m_stream = fdopen(fd, "w");
    if (!m_stream) cannot_write(path.c_str(), errno);
}

result_file::~result_file()
{
    if (m_stream != result_output() && m_stream) fclose(m_stream);
    remove_pending();
}

void result_file::commit()
{
    if (m_stream == result_output()) return;
    FILE *stream = m_stream;
    m_stream = nullptr;
    errno = 0;
    bool written = fflush(stream) == 0 && !ferror(stream) && fsync(fileno(stream)) == 0;
    int error = errno;
    if (fclose(stream) != 0 && written) {
        written = false;
        error = errno;
    }
    if (!written) cannot_write(m_path.c_str(), error ? error : EIO);
    if (rename(pending_path, m_path.c_str()) != 0) cannot_write(m_path.c_str(), errno);
    pending = 0;
}

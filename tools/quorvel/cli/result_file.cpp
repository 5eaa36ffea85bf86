// The -o and --plot files. A regular file, or a path that does not exist yet, is replaced
// atomically: the result is written to an unnamed temporary (O_TMPFILE) in the final target's
// directory, linked to a fresh name there only once it is complete and renamed over the target,
// so nothing is left behind whatever ends the process before. Where the file system has no
// O_TMPFILE the temporary is named from the start, as .NAME.XXXXXX beside the target; a named
// temporary is removed when the program ends without committing it, whether by a fatal error
// (exit, so an atexit handler) or by SIGINT, SIGTERM or SIGHUP (a handler that unlinks it and
// ends the process by the same signal). A symbolic link is followed to its final target, which
// is replaced in its own directory, so the link stays a link. Anything else that exists -- a
// device, a FIFO, a socket, a descriptor such as /dev/stdout -- is opened and written in place,
// as a shell's redirection would.
#include "cli/result_file.h"

#include "cli/fatal_error.h"
#include "cli/result_output.h"

#include "zil/base/assert.h"

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// The named temporaries pending at once (the result and the plot), in static storage for the
// handlers.
constexpr int pending_slots = 2;
char pending_path[pending_slots][4096];
volatile sig_atomic_t pending[pending_slots] = {};

void remove_pending()
{
    for (int k = 0; k < pending_slots; ++k) {
        if (pending[k]) unlink(pending_path[k]);
        pending[k] = 0;
    }
}

void remove_pending_and_die(int signal_number)
{
    remove_pending();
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

// Records a named temporary for the handlers; the name is complete before it counts.
int hold_pending(zil::String const &name)
{
    arrange_cleanup();
    for (int k = 0; k < pending_slots; ++k) {
        if (pending[k]) continue;
        memcpy(pending_path[k], name.c_str(), size_t(name.count()) + 1);
        pending[k] = 1;
        return k;
    }
    zil_assert(false && "more files pending than slots");
    return -1;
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

zil::String directory_of(zil::String const &path)
{
    const char *slash = strrchr(path.c_str(), '/');
    return slash ? zil::String(path.c_str(), int(slash - path.c_str()) + 1) : zil::String("");
}

const char *base_of(zil::String const &path)
{
    const char *slash = strrchr(path.c_str(), '/');
    return slash ? slash + 1 : path.c_str();
}

// The descriptor a path of /proc/self/fd or /dev/fd names, or -1 for any other path.
int descriptor_named(const char *path)
{
    for (const char *prefix : {"/proc/self/fd/", "/dev/fd/"}) {
        size_t const length = strlen(prefix);
        if (strncmp(path, prefix, length) != 0) continue;
        char *end = nullptr;
        long const fd = strtol(path + length, &end, 10);
        if (end != path + length && *end == 0 && fd >= 0 && fd < 65536) return int(fd);
    }
    return -1;
}

// Where a path's chain of symbolic links ends, each link's text taken relative to the link's
// own directory. A chain through /proc ends there: its links name open descriptors, which have
// no directory to replace them in. Fails with ELOOP past 40 links, as the kernel does.
zil::String final_target(zil::String path, int &error)
{
    for (int links = 0; links <= 40; ++links) {
        if (strncmp(path.c_str(), "/proc/", 6) == 0) return path;
        struct stat s;
        if (lstat(path.c_str(), &s) != 0 || !S_ISLNK(s.st_mode)) return path;
        char text[4096];
        ssize_t const n = readlink(path.c_str(), text, sizeof text - 1);
        if (n < 0) return path;
        text[n] = 0;
        path = text[0] == '/' ? zil::String(text) : directory_of(path) + text;
    }
    error = ELOOP;
    return path;
}

// Links the finished unnamed temporary to a name beside the target that no file has yet, for
// the moment before the rename; returns its pending slot, or -1 with errno set.
int link_to_fresh_name(int fd, zil::String const &target)
{
    static unsigned counter = 0;
    char descriptor[64];
    snprintf(descriptor, sizeof descriptor, "/proc/self/fd/%d", fd);
    for (int attempt = 0; attempt < 100; ++attempt) {
        unsigned const salt =
            unsigned(getpid()) * 2654435761u ^ unsigned(time(nullptr)) ^ (++counter * 40503u);
        zil::String const name = zil::String::format("%s.%s.%06x", directory_of(target).c_str(),
                                                     base_of(target), salt & 0xffffff);
        if (name.count() >= int(sizeof pending_path[0])) {
            errno = ENAMETOOLONG;
            return -1;
        }
        int const slot = hold_pending(name);
        if (linkat(AT_FDCWD, descriptor, AT_FDCWD, name.c_str(), AT_SYMLINK_FOLLOW) == 0)
            return slot;
        // Without /proc, only the privileged form remains.
        if (errno == ENOENT && linkat(fd, "", AT_FDCWD, name.c_str(), AT_EMPTY_PATH) == 0)
            return slot;
        int const error = errno;
        pending[slot] = 0;
        errno = error;
        if (error != EEXIST) return -1;
    }
    return -1;
}

// The stream writes through these, which keep the reason of the first failed write: stdio
// reports only that one failed, and errno is long overwritten when the result is committed.
ssize_t sink_write(void *cookie, const char *data, size_t size)
{
    auto &s = *static_cast<result_file::sink *>(cookie);
    for (size_t done = 0; done < size;) {
        ssize_t const n = write(s.fd, data + done, size - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            if (s.error == 0) s.error = n < 0 ? errno : EIO;
            return -1;
        }
        done += size_t(n);
    }
    return ssize_t(size);
}

int sink_close(void *cookie)
{
    auto &s = *static_cast<result_file::sink *>(cookie);
    int const status = close(s.fd);
    if (status != 0 && s.error == 0) s.error = errno;
    s.fd = -1;
    return status;
}

} // namespace

result_file::result_file(zil::String const &path, kind k) : m_path(path), m_kind(k)
{
    // Standard output, or where a JSON run has kept it.
    m_stream = result_output();
    if (k == kind::result && (path.count() == 0 || strcmp(path.c_str(), "-") == 0)) return;
    m_stream = nullptr;
    int error = 0;
    m_target = final_target(path, error);
    if (error != 0) cannot_write(error);
    struct stat existing;
    bool const exists = stat(path.c_str(), &existing) == 0;
    if (exists && S_ISDIR(existing.st_mode)) cannot_write(EISDIR);
    if ((exists && !S_ISREG(existing.st_mode)) || strncmp(m_target.c_str(), "/proc/", 6) == 0)
        open_in_place();
    else
        open_temporary();
}

// A device, a FIFO (which waits here for its reader), a socket or an open descriptor: written
// as it is, no temporary and no rename. A descriptor of this process is shared, so that
// -o /dev/stdout writes where standard output goes and at its offset.
void result_file::open_in_place()
{
    m_in_place = true;
    int const named = descriptor_named(m_target.c_str());
    int const fd =
        named >= 0 ? dup(named) : open(m_target.c_str(), O_WRONLY | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) cannot_write(errno);
    open_stream(fd);
}

void result_file::open_stream(int fd)
{
    m_sink.fd = fd;
    m_stream = fopencookie(&m_sink, "w", {nullptr, sink_write, nullptr, sink_close});
    if (!m_stream) cannot_write(errno);
}

void result_file::open_temporary()
{
    zil::String const directory = directory_of(m_target);
    mode_t const mode = mode_for(m_target.c_str());
    int fd =
        open(directory.count() ? directory.c_str() : ".", O_TMPFILE | O_WRONLY | O_CLOEXEC, mode);
    if (fd < 0) {
        // No O_TMPFILE here (or no directory, which the named temporary reports as well).
        zil::String temporary =
            zil::String::format("%s.%s.XXXXXX", directory.c_str(), base_of(m_target));
        if (temporary.count() >= int(sizeof pending_path[0])) cannot_write(ENAMETOOLONG);
        fd = mkstemp(temporary.data());
        if (fd < 0) cannot_write(errno);
        m_slot = hold_pending(temporary);
    }
    fchmod(fd, mode);
    open_stream(fd);
}

void result_file::cannot_write(int error)
{
    remove_pending();
    if (m_kind == kind::plot)
        fatal_error("cannot write the plot to %s: %s", m_path.c_str(), strerror(error));
    if (m_kind == kind::certificate)
        fatal_error("cannot write the certificate to %s: %s", m_path.c_str(), strerror(error));
    fatal_error("cannot write %s: %s", m_path.c_str(), strerror(error));
}

result_file::~result_file()
{
    if (m_stream != result_output() && m_stream) fclose(m_stream);
    if (m_slot >= 0) {
        unlink(pending_path[m_slot]);
        pending[m_slot] = 0;
    }
}

void result_file::commit()
{
    if (m_stream == result_output()) return;
    FILE *stream = m_stream;
    m_stream = nullptr;
    bool written = fflush(stream) == 0 && !ferror(stream) && m_sink.error == 0;
    // A device or a FIFO has nothing to sync (fsync fails on them with EINVAL).
    if (written && !m_in_place && fsync(m_sink.fd) != 0) m_sink.error = errno;
    if (m_sink.error == 0 && !m_in_place && m_slot < 0) {
        m_slot = link_to_fresh_name(m_sink.fd, m_target);
        if (m_slot < 0) m_sink.error = errno;
    }
    fclose(stream);
    if (m_sink.error != 0 || !written) cannot_write(m_sink.error ? m_sink.error : EIO);
    if (m_in_place) return;
    if (rename(pending_path[m_slot], m_target.c_str()) != 0) cannot_write(errno);
    pending[m_slot] = 0;
    m_slot = -1;
}

// Where the result goes: standard output, or a file given with -o (and the --plot and
// --certificate files). A
// regular file is written as a temporary in its directory and renamed over it only once the
// whole result is written, so a failed or interrupted run leaves it as it was; a symbolic link
// is followed and its final target replaced, and a device, FIFO, socket or descriptor is
// written in place.
#pragma once

#include "zil/base/string.h"

#include <cstdio>

class result_file
{
  public:
    // What the file holds, which names it in the error messages; only a result's "-" (or an
    // empty path) is standard output.
    enum class kind { result, plot, certificate };

    // A file that cannot be created in the named directory is a fatal error now, before any
    // work is done.
    explicit result_file(zil::String const &path, kind k = kind::result);
    ~result_file();
    result_file(result_file const &) = delete;
    result_file &operator=(result_file const &) = delete;

    FILE *stream() const { return m_stream; }
    // Writes the result out: flushes and closes the temporary and renames it over the file (or
    // flushes and closes a file written in place). Any failure is a fatal error and leaves a
    // replaced file untouched.
    void commit();

    // The descriptor under the stream and the reason its first write failed (0 while none has).
    struct sink
    {
        int fd = -1;
        int error = 0;
    };

  private:
    void open_in_place();
    void open_stream(int fd);
    void open_temporary();
    [[noreturn]] void cannot_write(int error);

    zil::String m_path;   // as given, for the messages
    zil::String m_target; // where its symbolic links end
    kind m_kind;
    bool m_in_place = false;
    int m_slot = -1; // the pending slot of a named temporary
    sink m_sink;
    FILE *m_stream = stdout;
};

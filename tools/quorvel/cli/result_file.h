// Where the result goes: standard output, or a file given with -o. A file is written as a
// temporary beside it and renamed over it only once the whole result is written, so a failed
// or interrupted run leaves it as it was.
#pragma once

#include "zil/base/string.h"

#include <cstdio>

class result_file
{
  public:
    // An empty path or "-" is standard output. A file that cannot be created in the named
    // directory is a fatal error now, before any work is done.
    explicit result_file(zil::String const &path);
    ~result_file();
    result_file(result_file const &) = delete;
    result_file &operator=(result_file const &) = delete;

    FILE *stream() const { return m_stream; }
    // Writes the result out: flushes and closes the temporary and renames it over the file.
    // Any failure is a fatal error and leaves the file untouched.
    void commit();

  private:
    zil::String m_path;
    FILE *m_stream = stdout;
};

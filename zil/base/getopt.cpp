/*
 * Builds the option tables that getopt_long reads as options are registered, then carries the scan
 * position and the current argument between the object's fields and the library's globals around
 * each parse. An option must be added before the parse call that is to recognise it.
 */
#include "zil/base/getopt.h"

#include "zil/base/string.h"

#include <cctype>
#include <getopt.h>

namespace zil {

struct getopt::state
{
    int argc;
    char **argv;
    String short_options;
    // Always ends in the all-zero record up to which getopt_long reads the table.
    array<option> long_options;
};

getopt::getopt(int argc, char **argv) : m_state(new state{argc, argv, String(), {}})
{
    m_state->long_options.push(option{nullptr, 0, nullptr, 0});
}

getopt::~getopt()
{
    delete m_state;
}

void getopt::add_opt(int code, const char *name, bool has_argument)
{
    // The new option overwrites the closing zero record, and a fresh one is pushed behind it.
    m_state->long_options.last() = option{name, has_argument ? 1 : 0, nullptr, code};
    m_state->long_options.push(option{nullptr, 0, nullptr, 0});
    add_short_opt(code, has_argument);
}

void getopt::add_short_opt(int code, bool has_argument)
{
    // Other codes, such as 256 and up, are reachable by long name only.
    if (code >= 0 && code <= 255 && isalnum(code)) {
        m_state->short_options += static_cast<char>(code);
        if (has_argument) m_state->short_options += ':';
    }
}

const char *getopt::short_options() const
{
    return m_state->short_options.c_str();
}

int getopt::parse()
{
    optind = index;
    optarg = arg;
    int long_index = 0;
    int result = getopt_long(m_state->argc, m_state->argv, m_state->short_options.c_str(),
                             &m_state->long_options[0], &long_index);
    index = optind;
    arg = optarg;
    return result;
}

} // namespace zil

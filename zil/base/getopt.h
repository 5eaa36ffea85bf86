// A small object around getopt_long: options are registered once with a code of the caller's
// choosing, and parse() hands out one code per call.
#pragma once

namespace zil {

class getopt
{
  public:
    getopt(int argc, char **argv);
    ~getopt();
    getopt(getopt const &) = delete;
    getopt &operator=(getopt const &) = delete;

    void add_opt(int code, const char *name, bool has_argument);
    // A short option without a long name of its own, such as an alias letter.
    void add_short_opt(int code, bool has_argument);
    int parse();
    const char *short_options() const;

    int index = 1;
    char *arg = nullptr;

    struct state;

  private:
    state *m_state;
};

} // namespace zil

// Runs the built quorvel binary and checks what it prints. A table row is one line:
//   {{"-d", "0"}, 1, "Error: invalid degree: must be at least 1\n" + hint, ""}
// stdout and stderr are compared exactly unless given as cli::any.
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace cli {

struct result
{
    int status = -1; // exit status, or -1 when the process did not exit normally
    int signal = 0;  // the signal that ended it, if any
    bool timed_out = false;
    double seconds = 0;
    std::string out;
    std::string err;
};

// Where the program's standard output goes: a pipe the harness reads (the result's `out`), a
// regular file read back into `out` once the program has ended, or one of the places a write
// fails: /dev/full, a closed descriptor, a pipe whose reader has gone (with SIGPIPE ignored,
// so that the write returns EPIPE).
enum class output_to { pipe, file, full_device, closed, broken_pipe };

// Which of the two streams is a terminal (a pseudo-terminal in raw mode, so that its bytes
// arrive as written); the other stays a pipe.
enum class terminal_for { none, standard_output, standard_error };

// Runs quorvel with the given arguments (argv[0] is added), no standard input, and kills it
// after timeout_seconds times the factor in QUORVEL_TEST_TIME_SCALE (default 1).
result run(std::vector<std::string> const &args, double timeout_seconds = 20,
           output_to output = output_to::pipe);
result run_at_terminal(std::vector<std::string> const &args, terminal_for terminal,
                       double timeout_seconds = 20);
double time_scale();

inline const std::optional<std::string> any = std::nullopt;
// As a row's err: the same text as its out. An error's lines go to standard output and, since
// the harness's standard output is a pipe, to standard error as well.
inline const std::optional<std::string> same_as_out = std::string("\0same as out", 12);
// As a row's err for a text that does not parse: a diagnostic ("column N: ...", the text and
// the caret line), then the same text as out. The diagnostics' own table pins their words.
inline const std::optional<std::string> diagnosed = std::string("\0diagnosed", 10);

// Standard error without the counter's "Iteration: N" lines.
std::string without_counter(std::string err);

struct row
{
    std::vector<std::string> args;
    int status;
    std::optional<std::string> out;
    std::optional<std::string> err;
};

// The hint line every fatal error ends with.
inline const std::string hint = "Try 'quorvel --help' for more information.\n";

// Compiles a C program with the system compiler (C99, -Wall -Werror, -O1, no contraction of
// a * b + c, libm) in a fresh temporary folder, runs it and returns the numbers it prints, read
// as long double; empty, after a GoogleTest failure, when it does not compile.
std::vector<long double> compile_and_run(std::string const &source);

// A fresh folder under /tmp for the files a test compiles, removed with everything in it.
struct scratch
{
    std::string dir;
    explicit scratch(std::string const &prefix);
    ~scratch();
    scratch(scratch const &) = delete;
    scratch &operator=(scratch const &) = delete;
    // Writes the file and returns its path.
    std::string write(std::string const &name, std::string const &text) const;
};

// What a shell command prints on standard output; a GoogleTest failure when it does not end
// with status 0.
std::string output_of(std::string const &command);

// Checks one row with GoogleTest expectations, naming the arguments on failure.
void expect(row const &r, double timeout_seconds = 20);

} // namespace cli

/*
 * Forks and executes the quorvel binary with chosen descriptors, collects what it writes and how
 * it ended, and compares that with table rows. Both public run functions go through `run_with`,
 * which sets up pipes or a terminal, forks, polls the two streams until both close or the deadline
 * passes, then reaps the child. `expect` builds on `run` and reports through GoogleTest. The
 * remaining helpers trim text, compile and run C sources, and manage temporary folders.
 */
#include "cli_harness.h"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <poll.h>
#include <pty.h>
#include <termios.h>
#include <sys/wait.h>
#include <unistd.h>

namespace cli {
namespace {

std::string describe(std::vector<std::string> const &args)
{
    // Each argument is quoted so that an empty one, or one with spaces, stays visible in a
    // failure's trace.
    std::string text = "quorvel";
    for (auto const &a : args) text += " '" + a + "'";
    return text;
}

// In the child, before exec: points standard output where the test wants it.
void redirect_output(output_to output, int file)
{
    switch (output) {
    // Descriptor 1 already is the harness's pipe, put there by `run_with` before this call.
    case output_to::pipe:
        return;
    case output_to::file:
        dup2(file, 1);
        close(file);
        return;
    case output_to::full_device:
        dup2(open("/dev/full", O_WRONLY), 1);
        return;
    case output_to::closed:
        close(1);
        return;
    case output_to::broken_pipe: {
        int ends[2];
        // `_exit` rather than `exit`: the child must not flush stdio buffers or run exit handlers
        // copied from the test process.
        if (pipe(ends) != 0) _exit(126);
        close(ends[0]);
        dup2(ends[1], 1);
        close(ends[1]);
        signal(SIGPIPE, SIG_IGN); // an ignored signal stays ignored across exec
        return;
    }
    }
}

} // namespace

// Sanitizer builds run many times slower; their CI step stretches every time limit by the
// factor in QUORVEL_TEST_TIME_SCALE instead of loosening the limits for everyone.
double time_scale()
{
    const char *text = getenv("QUORVEL_TEST_TIME_SCALE");
    double scale = text ? atof(text) : 1;
    // `atof` gives 0 for text that is no number, so such a value, like any below 1, leaves the
    // limits unscaled; limits are never shortened.
    return scale >= 1 ? scale : 1;
}

namespace {

// A pseudo-terminal standing in for one end of a pipe: ends[0] the side the harness reads,
// ends[1] the one the program writes.
void open_terminal(int ends[2])
{
    if (openpty(&ends[0], &ends[1], nullptr, nullptr, nullptr) != 0)
        throw std::runtime_error("openpty failed");
    // Raw mode turns off output processing; otherwise the terminal would turn each "\n" into
    // "\r\n" and exact comparisons would fail.
    termios mode;
    tcgetattr(ends[1], &mode);
    cfmakeraw(&mode);
    tcsetattr(ends[1], TCSANOW, &mode);
}

result run_with(std::vector<std::string> const &args, double timeout_seconds, output_to output,
                terminal_for terminal);

} // namespace

result run(std::vector<std::string> const &args, double timeout_seconds, output_to output)
{
    return run_with(args, timeout_seconds, output, terminal_for::none);
}

result run_at_terminal(std::vector<std::string> const &args, terminal_for terminal,
                       double timeout_seconds)
{
    return run_with(args, timeout_seconds, output_to::pipe, terminal);
}

namespace {

result run_with(std::vector<std::string> const &args, double timeout_seconds, output_to output,
                terminal_for terminal)
{
    timeout_seconds *= time_scale();
    char file_name[] = "/tmp/quorvel_out_XXXXXX";
    int file = output == output_to::file ? mkstemp(file_name) : -1;
    if (output == output_to::file && file < 0) throw std::runtime_error("mkstemp failed");
    int out_pipe[2], err_pipe[2];
    if (terminal == terminal_for::standard_output)
        open_terminal(out_pipe);
    else if (pipe(out_pipe) != 0)
        throw std::runtime_error("pipe failed");
    if (terminal == terminal_for::standard_error)
        open_terminal(err_pipe);
    else if (pipe(err_pipe) != 0)
        throw std::runtime_error("pipe failed");
    // Taken before the fork, so the deadline and `seconds` both include process start-up.
    auto start = std::chrono::steady_clock::now();
    pid_t pid = fork();
    if (pid < 0) throw std::runtime_error("fork failed");
    if (pid == 0) {
        int devnull = open("/dev/null", O_RDONLY);
        dup2(devnull, 0);
        dup2(out_pipe[1], 1);
        dup2(err_pipe[1], 2);
        close(out_pipe[0]);
        close(err_pipe[0]);
        close(out_pipe[1]);
        close(err_pipe[1]);
        // Has to follow the `dup2` calls above, since it replaces descriptor 1. With that
        // replaced, the harness's output pipe has no writer left and reaches its end at once.
        redirect_output(output, file);
        std::vector<char *> argv;
        argv.push_back(const_cast<char *>(QUORVEL_BINARY));
        for (auto const &a : args) argv.push_back(const_cast<char *>(a.c_str()));
        argv.push_back(nullptr);
        execv(QUORVEL_BINARY, argv.data());
        // Reached only when `execv` fails; the test then sees exit status 127.
        _exit(127);
    }
    // While the parent held a write end, reading would never reach the end of the stream and each
    // run would last until its deadline.
    close(out_pipe[1]);
    close(err_pipe[1]);

    result r;
    pollfd fds[2] = {{out_pipe[0], POLLIN, 0}, {err_pipe[0], POLLIN, 0}};
    std::string *sinks[2] = {&r.out, &r.err};
    int open_count = 2;
    auto deadline = start + std::chrono::duration<double>(timeout_seconds);
    // Both streams are drained together, so the program cannot block on a full pipe while the
    // harness waits on the other one.
    while (open_count > 0) {
        auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                        deadline - std::chrono::steady_clock::now())
                        .count();
        if (left <= 0) {
            r.timed_out = true;
            kill(pid, SIGKILL);
            break;
        }
        // A timeout or an interrupted call goes back to the top, where the time left is worked out
        // anew.
        if (poll(fds, 2, static_cast<int>(left)) <= 0) continue;
        for (int i = 0; i < 2; i++) {
            if (fds[i].fd < 0 || !(fds[i].revents & (POLLIN | POLLHUP | POLLERR))) continue;
            char buffer[65536];
            ssize_t n = read(fds[i].fd, buffer, sizeof buffer);
            if (n > 0) {
                sinks[i]->append(buffer, static_cast<size_t>(n));
            } else {
                // Zero is the end of a pipe; a terminal whose writing side has closed gives an
                // error (EIO) on Linux instead, so both count as the end. `poll` skips the
                // negative descriptor from then on.
                close(fds[i].fd);
                fds[i].fd = -1;
                open_count--;
            }
        }
    }
    for (auto &f : fds)
        if (f.fd >= 0) close(f.fd);
    int status = 0;
    waitpid(pid, &status, 0);
    r.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    if (WIFEXITED(status)) r.status = WEXITSTATUS(status);
    if (WIFSIGNALED(status)) r.signal = WTERMSIG(status);
    if (file >= 0) {
        char buffer[65536];
        // The child inherited this same open file, offset included, so the position stands after
        // what it wrote.
        lseek(file, 0, SEEK_SET);
        for (ssize_t n; (n = read(file, buffer, sizeof buffer)) > 0;)
            r.out.append(buffer, static_cast<size_t>(n));
        close(file);
        unlink(file_name);
    }
    return r;
}

} // namespace

void expect(row const &c, double timeout_seconds)
{
    SCOPED_TRACE(describe(c.args));
    result r = run(c.args, timeout_seconds);
    EXPECT_FALSE(r.timed_out) << "still running after " << timeout_seconds << " s";
    EXPECT_EQ(r.signal, 0) << "ended by signal " << r.signal << "\nstderr: " << r.err;
    EXPECT_EQ(r.status, c.status);
    if (c.out) {
        EXPECT_EQ(r.out, *c.out);
    }
    // The two markers are set optionals themselves, so they must be tested before the plain
    // comparison. An `any` err matches no branch and goes unchecked.
    if (c.err == diagnosed) {
        size_t end = 0;
        // Moves `end` past three newlines: for "column 3: x\nab\n ^\nError" it goes 12, 15, 18,
        // and the rest is "Error". With fewer than three lines it becomes npos and the whole text
        // is compared.
        for (int line = 0; line < 3 && end != std::string::npos; line++) {
            size_t const newline = r.err.find('\n', end);
            end = newline == std::string::npos ? newline : newline + 1;
        }
        EXPECT_EQ(r.err.rfind("column ", 0), 0u) << r.err;
        EXPECT_EQ(end == std::string::npos ? r.err : r.err.substr(end),
                  c.out.value_or("(out given as any)"));
    } else if (c.err == same_as_out) {
        EXPECT_EQ(r.err, c.out.value_or("(out given as any)"));
    } else if (c.err) {
        EXPECT_EQ(r.err, *c.err);
    }
}

std::string without_counter(std::string err)
{
    // Each pass cuts from the marker through its newline, or to the end of the text without one:
    // "Iteration: 1\nIteration: 2\nNote\n" becomes "Note\n".
    for (size_t at; (at = err.find("Iteration: ")) != std::string::npos;) {
        size_t end = err.find('\n', at);
        err.erase(at, end == std::string::npos ? std::string::npos : end + 1 - at);
    }
    return err;
}

std::vector<long double> compile_and_run(std::string const &source)
{
    std::vector<long double> values;
    char pattern[] = "/tmp/quorvel_c_XXXXXX";
    const char *dir = mkdtemp(pattern);
    EXPECT_NE(dir, nullptr);
    if (!dir) return values;
    std::string const folder = dir;
    if (FILE *c = fopen((folder + "/program.c").c_str(), "w")) {
        fputs(source.c_str(), c);
        fclose(c);
    }
    std::string build = "cc -std=c99 -Wall -Werror -O1 -ffp-contract=off -o " + folder +
                        "/program " + folder + "/program.c -lm 2>&1";
    bool built = std::system(build.c_str()) == 0;
    EXPECT_TRUE(built) << source;
    FILE *out = built ? popen((folder + "/program").c_str(), "r") : nullptr;
    // Reading stops at the first output that is not a number, or at the end.
    long double v;
    while (out && fscanf(out, "%Le", &v) == 1) values.push_back(v);
    if (out) pclose(out);
    std::system(("rm -rf " + folder).c_str());
    return values;
}

scratch::scratch(std::string const &prefix)
{
    std::string pattern = "/tmp/" + prefix + "_XXXXXX";
    const char *made = mkdtemp(pattern.data());
    EXPECT_NE(made, nullptr);
    // `made` points into `pattern`, which `mkdtemp` filled in place, so the name is copied. On
    // failure `dir` stays empty, and the destructor then removes nothing.
    dir = made ? made : "";
}

scratch::~scratch()
{
    if (!dir.empty()) std::system(("rm -rf " + dir).c_str());
}

std::string scratch::write(std::string const &name, std::string const &text) const
{
    // The temporary stream closes at the end of this statement, so the text is written out before
    // the caller gets the path.
    std::ofstream(dir + "/" + name) << text;
    return dir + "/" + name;
}

std::string output_of(std::string const &command)
{
    std::string text;
    FILE *pipe = popen(command.c_str(), "r");
    char buffer[4096];
    size_t n;
    while (pipe && (n = fread(buffer, 1, sizeof buffer, pipe)) > 0) text.append(buffer, n);
    if (pipe) {
        // `pclose` waits for the command and returns its wait status, which is 0 only for a normal
        // exit with status 0; the text is returned either way.
        EXPECT_EQ(pclose(pipe), 0) << command;
    }
    return text;
}

} // namespace cli

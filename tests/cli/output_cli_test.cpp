// Where the result goes and what it is called: -o (an atomic replacement of the file), --name,
// -q, --lang and --glsl-version, and the errors of each.
#include "cli_harness.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <fstream>
#include <functional>
#include <memory>
#include <sstream>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace {

// Expected standard output of a refused run. The unnamed namespace keeps this helper apart from
// the one of the same name in the options test, so both can be linked into one program.
std::string error(std::string const &message)
{
    return "Error: " + message + "\n" + cli::hint;
}

struct temp_dir
{
    std::string path;
    temp_dir()
    {
        // mkdtemp writes the chosen name over the X characters, so the pattern has to be a
        // writable array, not a pointer to a literal.
        char pattern[] = "/tmp/quorvel_output_XXXXXX";
        path = mkdtemp(pattern);
    }
    // Write permission comes back first, because an ordinary user's rm cannot delete entries
    // inside a read-only directory such as the one made below. The path goes to the shell
    // unquoted, which works because the pattern has no spaces or special characters.
    ~temp_dir() { std::system(("chmod -R u+w " + path + "; rm -rf " + path).c_str()); }
    // Binds tighter than +, so "cannot write " + dir / "none/f.c" joins the path before the
    // message.
    std::string operator/(std::string const &name) const { return path + "/" + name; }

    // The names in the directory, sorted: a temporary left behind shows here.
    std::string listing() const { return listing_of(path); }
    static std::string listing_of(std::string const &path)
    {
        std::vector<std::string> names;
        DIR *d = opendir(path.c_str());
        while (dirent *e = d ? readdir(d) : nullptr)
            if (std::string(e->d_name) != "." && std::string(e->d_name) != "..")
                names.push_back(e->d_name);
        if (d) closedir(d);
        std::sort(names.begin(), names.end());
        std::string all;
        for (auto const &n : names) all += n + " ";
        return all;
    }
};

// A missing file reads as an empty string, just like an empty one; the tests use listing() to tell
// which files exist.
std::string contents(std::string const &path)
{
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// A result without the report line that quotes its own command line, which differs between
// runs that differ only in where the result goes.
std::string without_command(std::string text)
{
    // Text without the report line, such as an error message, is returned unchanged.
    size_t at = text.find(" * Made by quorvel ");
    if (at == std::string::npos) return text;
    size_t end = text.find(" */\n", at);
    return text.erase(at, end == std::string::npos ? std::string::npos : end - at);
}

// Replaces any earlier content. The stream is a temporary that is flushed and closed at the end of
// the statement, so the text is in place before the next run starts.
void write_file(std::string const &path, std::string const &text)
{
    std::ofstream(path) << text;
}

// The mask drops the file type and keeps the permission, set-id and sticky bits. A file that
// cannot be examined gives 0, which matches none of the modes expected below.
mode_t mode_of(std::string const &path)
{
    struct stat s;
    return stat(path.c_str(), &s) == 0 ? s.st_mode & 07777 : 0;
}

} // namespace

TEST(cli_output, file_holds_the_result_and_stdout_only_the_stats)
{
    temp_dir dir;
    cli::result plain = cli::run({"-q", "-d", "3", "-r", "0:1", "exp(x)"});
    ASSERT_EQ(plain.status, 0) << plain.out;

    cli::result r = cli::run({"-o", dir / "f.c", "--stats", "-d", "3", "-r", "0:1", "exp(x)"});
    EXPECT_EQ(r.status, 0) << r.out;
    EXPECT_EQ(without_command(contents(dir / "f.c")), without_command(plain.out));
    EXPECT_NE(r.out.find(" -:- timing for "), std::string::npos) << r.out;
    EXPECT_EQ(r.out.find("/*"), std::string::npos) << r.out;
    EXPECT_NE(r.err.find("Iteration: 0\n"), std::string::npos);
    EXPECT_EQ(dir.listing(), "f.c ");
    mode_t const mask = umask(0);
    umask(mask);
    EXPECT_EQ(mode_of(dir / "f.c"), 0666 & ~mask);

    // Replacing a file keeps its mode; "-" is standard output.
    write_file(dir / "g.c", "old\n");
    chmod((dir / "g.c").c_str(), 0640);
    EXPECT_EQ(cli::run({"-q", "-o", dir / "g.c", "-d", "3", "-r", "0:1", "exp(x)"}).status, 0);
    EXPECT_EQ(without_command(contents(dir / "g.c")), without_command(plain.out));
    EXPECT_EQ(mode_of(dir / "g.c"), 0640u);
    EXPECT_EQ(without_command(cli::run({"-q", "-o", "-", "-d", "3", "-r", "0:1", "exp(x)"}).out),
              without_command(plain.out));
}

TEST(cli_output, failed_runs_leave_the_file_as_it_was)
{
    temp_dir dir;
    write_file(dir / "f.c", "old\n");
    const struct
    {
        std::vector<std::string> args;
        std::string line;
    } rows[] = {
        {{"-r", "0:1", "log(x)"}, "Error: "},
        {{"-d", "0", "x"}, "Error: invalid degree: must be at least 1\n"},
        {{"exp(1000*x)"}, "Error: the constant coefficient is "},
        {{"--lang", "glsl", "--double", "x"}, "Error: GLSL has double only from version 4.00"},
        {{"x+"}, "Error: invalid function: x+\n"},
    };
    for (auto const &row : rows) {
        std::vector<std::string> args = {"-q", "-o", dir / "f.c"};
        args.insert(args.end(), row.args.begin(), row.args.end());
        cli::result r = cli::run(args);
        SCOPED_TRACE(row.args.back());
        EXPECT_EQ(r.status, 1);
        EXPECT_NE(r.out.find(row.line), std::string::npos) << r.out;
        EXPECT_EQ(contents(dir / "f.c"), "old\n");
        EXPECT_EQ(dir.listing(), "f.c ");
    }
}

TEST(cli_output, places_that_cannot_be_written)
{
    temp_dir dir;
    std::string locked = dir / "locked";
    mkdir(locked.c_str(), 0555);
    // Root writes into a read-only directory all the same; /sys refuses everyone.
    std::string unwritable = geteuid() == 0 ? "/sys/quorvel.c" : locked + "/f.c";
    const cli::row rows[] = {
        {{"-o", unwritable, "x"},
         1,
         error("cannot write " + unwritable + ": Permission denied"), cli::same_as_out},
        {{"-o", dir / "none/f.c", "x"},
         1,
         error("cannot write " + dir / "none/f.c" + ": No such file or directory"), cli::same_as_out},
        {{"-o", dir.path, "x"}, 1, error("cannot write " + dir.path + ": Is a directory"), cli::same_as_out},
    };
    for (auto const &row : rows) cli::expect(row);
    EXPECT_EQ(dir.listing(), "locked ");
}

// Whether the process has a file open in the directory: the temporary, named or not.
bool has_file_open_in(pid_t pid, std::string const &dir)
{
    std::string const fds = "/proc/" + std::to_string(pid) + "/fd";
    DIR *d = opendir(fds.c_str());
    bool found = false;
    while (dirent *e = d && !found ? readdir(d) : nullptr) {
        char target[4096];
        ssize_t const n = readlink((fds + "/" + e->d_name).c_str(), target, sizeof target - 1);
        if (n > 0) found = std::string(target, size_t(n)).rfind(dir + "/", 0) == 0;
    }
    if (d) closedir(d);
    return found;
}

// Whatever ends the run -- a signal the tool handles or SIGKILL -- f.c stays as it was and no
// temporary stays beside it: an unnamed one has no name to leave, a named one (where the file
// system has no O_TMPFILE) is removed by the handler.
TEST(cli_output, interrupted_run_leaves_no_temporary)
{
    for (int signal_number : {SIGTERM, SIGKILL}) {
        SCOPED_TRACE(strsignal(signal_number));
        temp_dir dir, logs;
        write_file(dir / "f.c", "old\n");
        pid_t pid = fork();
        ASSERT_GE(pid, 0);
        if (pid == 0) {
            std::string const sink = logs / "output.txt";
            freopen(sink.c_str(), "w", stdout);
            freopen(sink.c_str(), "w", stderr);
            std::string out = dir / "f.c";
            execl(QUORVEL_BINARY, QUORVEL_BINARY, "-q", "-o", out.c_str(), "-d", "200", "atan(x)",
                  static_cast<char *>(nullptr));
            _exit(127);
        }
        // Killed once the temporary is open, long before degree 200 can finish.
        auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (!has_file_open_in(pid, dir.path) && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        kill(pid, signal_number);
        int status = 0;
        waitpid(pid, &status, 0);
        EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == signal_number) << status;
        EXPECT_EQ(contents(dir / "f.c"), "old\n");
        EXPECT_EQ(dir.listing(), "f.c ");
    }
}

bool is_link_to(std::string const &path, std::string const &text)
{
    char target[4096];
    ssize_t const n = readlink(path.c_str(), target, sizeof target - 1);
    return n >= 0 && std::string(target, size_t(n)) == text;
}

// The kind of file at a path, without following a link.
mode_t type_of(std::string const &path)
{
    struct stat s;
    return lstat(path.c_str(), &s) == 0 ? s.st_mode & S_IFMT : 0;
}

// Reads a FIFO to its end on a thread of its own, as a reader in a pipeline would; gives up
// after 20 s, so that a FIFO replaced by a regular file fails the test instead of hanging it.
struct fifo_reader
{
    std::string text;
    std::thread thread;
    explicit fifo_reader(std::string const &path)
        : thread([this, path] {
              // Nonblocking, the open returns at once and a read finds no data (-1) while the
              // writer is still at work, and the end (0) only before it opens or once it closes.
              int const fd = open(path.c_str(), O_RDONLY | O_NONBLOCK);
              auto const deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
              while (fd >= 0 && std::chrono::steady_clock::now() < deadline) {
                  char buffer[4096];
                  ssize_t const n = read(fd, buffer, sizeof buffer);
                  if (n > 0)
                      text.append(buffer, size_t(n));
                  else if (n == 0 && !text.empty())
                      break;
                  else
                      std::this_thread::sleep_for(std::chrono::milliseconds(2));
              }
              if (fd >= 0) close(fd);
          })
    {
    }
};

// Where -o points. A link is followed and its final target replaced in the target's own
// directory (the link stays); a FIFO, a socket or a descriptor is written in place, never
// replaced by a regular file.
TEST(cli_output, links_fifos_sockets_and_descriptors)
{
    std::vector<std::string> const run = {"-q", "-d", "3", "-r", "0:1", "exp(x)"};
    std::string const plain = without_command(cli::run(run).out);
    temp_dir dir;
    mkdir((dir / "sub").c_str(), 0755);
    struct row
    {
        const char *what;
        std::string target;
        std::function<void()> make;
        int status;
        std::string out; // standard output, without the line that quotes the command
        std::function<void()> check;
    };
    std::unique_ptr<fifo_reader> reader;
    row const rows[] = {
        {"a link to a file keeps its mode and stays a link", dir / "link.c",
         [&] {
             write_file(dir / "real.c", "old\n");
             chmod((dir / "real.c").c_str(), 0640);
             symlink("real.c", (dir / "link.c").c_str());
         },
         0, "",
         [&] {
             EXPECT_TRUE(is_link_to(dir / "link.c", "real.c"));
             EXPECT_EQ(without_command(contents(dir / "real.c")), plain);
             EXPECT_EQ(mode_of(dir / "real.c"), 0640u);
         }},
        {"a chain of links, relative then absolute, to a new file in another directory",
         dir / "first.c",
         [&] {
             symlink("second.c", (dir / "first.c").c_str());
             symlink((dir / "sub/new.c").c_str(), (dir / "second.c").c_str());
         },
         0, "",
         [&] {
             EXPECT_TRUE(is_link_to(dir / "first.c", "second.c"));
             EXPECT_TRUE(is_link_to(dir / "second.c", dir / "sub/new.c"));
             EXPECT_EQ(without_command(contents(dir / "sub/new.c")), plain);
         }},
        {"a FIFO with a reader", dir / "fifo",
         [&] {
             mkfifo((dir / "fifo").c_str(), 0644);
             reader = std::make_unique<fifo_reader>(dir / "fifo");
         },
         0, "",
         [&] {
             reader->thread.join();
             EXPECT_EQ(without_command(reader->text), plain);
             EXPECT_EQ(type_of(dir / "fifo"), mode_t(S_IFIFO));
         }},
        {"a socket cannot be opened", dir / "socket",
         [&] {
             int const fd = socket(AF_UNIX, SOCK_STREAM, 0);
             sockaddr_un address{};
             address.sun_family = AF_UNIX;
             std::strncpy(address.sun_path, (dir / "socket").c_str(), sizeof address.sun_path - 1);
             bind(fd, reinterpret_cast<sockaddr *>(&address), sizeof address);
             close(fd);
         },
         1, error("cannot write " + dir / "socket" + ": No such device or address"),
         [&] { EXPECT_EQ(type_of(dir / "socket"), mode_t(S_IFSOCK)); }},
        {"a link to standard output writes where standard output goes", dir / "out",
         [&] { symlink("/dev/stdout", (dir / "out").c_str()); }, 0, plain,
         [&] { EXPECT_TRUE(is_link_to(dir / "out", "/dev/stdout")); }},
    };
    for (row const &r : rows) {
        SCOPED_TRACE(r.what);
        r.make();
        std::vector<std::string> args = {"-o", r.target};
        args.insert(args.end(), run.begin(), run.end());
        cli::result const result = cli::run(args);
        EXPECT_EQ(result.status, r.status) << result.out;
        EXPECT_EQ(without_command(result.out), r.out);
        r.check();
    }
    EXPECT_EQ(dir.listing(), "fifo first.c link.c out real.c second.c socket sub ");
}

// Device nodes of our own (never the system's): one that discards everything, like a null
// device, and one whose every write fails with ENOSPC, like a full one. Both stay devices.
TEST(cli_output, device_nodes_are_written_in_place)
{
    if (geteuid() != 0) GTEST_SKIP() << "making device nodes needs root";
    temp_dir dir;
    for (const char *name : {"discard", "full"}) {
        dev_t const device = makedev(1, std::string(name) == "full" ? 7 : 3);
        if (mknod((dir / name).c_str(), S_IFCHR | 0666, device) != 0)
            GTEST_SKIP() << "mknod: " << strerror(errno);
    }
    cli::expect({{"-q", "-o", dir / "discard", "-d", "3", "exp(x)"}, 0, "", ""});
    cli::expect({{"-q", "-o", dir / "full", "-d", "3", "exp(x)"},
                 1,
                 error("cannot write " + dir / "full" + ": No space left on device"),
                 cli::same_as_out});
    cli::expect({{"-o", dir / "full", "--calc", "1+2"},
                 1,
                 error("cannot write " + dir / "full" + ": No space left on device"),
                 cli::same_as_out});
    for (const char *name : {"discard", "full"}) {
        struct stat s;
        ASSERT_EQ(lstat((dir / name).c_str(), &s), 0);
        EXPECT_TRUE(S_ISCHR(s.st_mode)) << name;
    }
    EXPECT_EQ(dir.listing(), "discard full ");
}

// On a full file system neither the result nor the plot replaces what was there. A tmpfs of a
// few pages, filled up but for a page, mounted in the scratch directory.
TEST(cli_output, full_file_system_leaves_the_files_as_they_were)
{
    if (geteuid() != 0) GTEST_SKIP() << "mounting a small tmpfs needs root";
    temp_dir dir;
    std::string const mounted = dir / "small";
    mkdir(mounted.c_str(), 0755);
    if (mount("tmpfs", mounted.c_str(), "tmpfs", 0, "size=16k") != 0)
        GTEST_SKIP() << "mount: " << strerror(errno);
    write_file(mounted + "/f.c", "old\n");
    write_file(mounted + "/plot.svg", "<svg/>\n");
    // The SVG of a degree-8 run is several pages; what is left is less than one.
    std::ofstream(mounted + "/filler") << std::string(16384 - 4096 - 2048, 'x');
    cli::result const result = cli::run({"-q", "-o", mounted + "/f.c", "-d", "8", "exp(x)"});
    cli::result const plot = cli::run({"-q", "--plot", mounted + "/plot.svg", "-d", "8", "exp(x)"});
    std::string const listing = temp_dir::listing_of(mounted);
    std::string const kept_result = contents(mounted + "/f.c");
    std::string const kept_plot = contents(mounted + "/plot.svg");
    umount(mounted.c_str());
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.out, error("cannot write " + mounted + "/f.c: No space left on device"));
    EXPECT_EQ(plot.status, 1);
    EXPECT_NE(plot.out.find("Error: cannot write the plot to " + mounted +
                            "/plot.svg: No space left on device\n"),
              std::string::npos)
        << plot.out;
    EXPECT_EQ(kept_result, "old\n");
    EXPECT_EQ(kept_plot, "<svg/>\n");
    EXPECT_EQ(listing, "f.c filler plot.svg ");
}

// Runs quorvel with its files limited to `limit` bytes (RLIMIT_FSIZE, SIGXFSZ ignored), so that
// every write past it fails with EFBIG as on a full disk; any user can set it. Returns the exit
// status and puts standard output in `out`.
int run_with_file_size_limit(std::vector<std::string> const &args, rlim_t limit,
                             std::string const &log, std::string &out)
{
    pid_t pid = fork();
    if (pid < 0) return -1;
    if (pid == 0) {
        freopen(log.c_str(), "w", stdout);
        rlimit const size{limit, limit};
        setrlimit(RLIMIT_FSIZE, &size);
        std::signal(SIGXFSZ, SIG_IGN);
        std::vector<char *> argv = {const_cast<char *>(QUORVEL_BINARY)};
        for (auto const &a : args) argv.push_back(const_cast<char *>(a.c_str()));
        argv.push_back(nullptr);
        execv(QUORVEL_BINARY, argv.data());
        _exit(127);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    out = contents(log);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// The same without root: writes that fail part way, from a limit on the size of a file.
TEST(cli_output, failing_writes_leave_the_files_as_they_were)
{
    temp_dir dir, logs;
    write_file(dir / "f.c", "old\n");
    write_file(dir / "plot.svg", "<svg/>\n");
    std::string out;
    EXPECT_EQ(run_with_file_size_limit({"-q", "-o", dir / "f.c", "-d", "8", "exp(x)"}, 200,
                                       logs / "result.txt", out),
              1);
    EXPECT_EQ(out, error("cannot write " + dir / "f.c" + ": File too large"));
    EXPECT_EQ(run_with_file_size_limit({"-q", "--plot", dir / "plot.svg", "-d", "8", "exp(x)"},
                                       2000, logs / "plot.txt", out),
              1);
    EXPECT_NE(
        out.find("Error: cannot write the plot to " + dir / "plot.svg" + ": File too large\n"),
        std::string::npos)
        << out;
    EXPECT_EQ(contents(dir / "f.c"), "old\n");
    EXPECT_EQ(contents(dir / "plot.svg"), "<svg/>\n");
    EXPECT_EQ(dir.listing(), "f.c plot.svg ");
}

TEST(cli_output, calculator_value_into_the_file)
{
    temp_dir dir;
    cli::expect({{"-o", dir / "v.txt", "--calc", "1+2"}, 0, "", ""});
    EXPECT_EQ(contents(dir / "v.txt"), "3.0\n");
    cli::expect({{"-o", dir / "v.txt", "--calc", "x"},
                 1,
                 error("invalid range: expression must be constant"),
                 error("invalid range: expression must be constant") +
                     "That is the expression of --calc, which must not use x.\n"});
    EXPECT_EQ(contents(dir / "v.txt"), "3.0\n");
    EXPECT_EQ(dir.listing(), "v.txt ");
}

TEST(cli_output, quiet_has_no_counter)
{
    cli::result r = cli::run({"-q", "-d", "2", "exp(x)"});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.err, "");
    cli::result loud = cli::run({"-d", "2", "exp(x)"});
    EXPECT_EQ(without_command(loud.out), without_command(r.out));
    EXPECT_EQ(loud.err.rfind("Iteration: 0\n", 0), 0u) << loud.err;
}

TEST(cli_output, names)
{
    cli::result r = cli::run({"-q", "--name", "exp_poly2", "-d", "2", "exp(x)"});
    EXPECT_EQ(r.status, 0);
    EXPECT_NE(r.out.find("\ndouble exp_poly2(double x)\n"), std::string::npos) << r.out;
    r = cli::run({"-q", "--lang", "rust", "--name", "ExpPoly", "-d", "2", "exp(x)"});
    EXPECT_NE(r.out.find("\n#[allow(non_snake_case)]\npub fn ExpPoly(x: f64) -> f64 {\n"),
              std::string::npos)
        << r.out;

    const std::string not_identifier =
        " is not an identifier (letters, digits and _, not starting with a digit)";
    const cli::row rows[] = {
        {{"--name", "2f", "x"}, 1, error("invalid name: 2f" + not_identifier), cli::same_as_out},
        {{"--name", "my-f", "x"}, 1, error("invalid name: my-f" + not_identifier), cli::same_as_out},
        {{"--name", "", "x"}, 1, error("invalid name: " + not_identifier), cli::same_as_out},
        {{"--name", "f\xcf\x80", "x"}, 1, error("invalid name: f\xcf\x80" + not_identifier), cli::same_as_out},
        {{"--name", "double", "x"}, 1, error("invalid name: double is reserved in C"), cli::same_as_out},
        {{"--name", "typeof", "x"}, 1, error("invalid name: typeof is reserved in C"), cli::same_as_out},
        {{"--name", "main", "x"}, 1, error("invalid name: main is the program's entry point"), cli::same_as_out},
        {{"--lang", "rust", "--name", "fn", "x"},
         1,
         error("invalid name: fn is reserved in Rust"), cli::same_as_out},
        {{"--lang", "rust", "--name", "_", "x"},
         1,
         error("invalid name: _ is reserved in Rust"), cli::same_as_out},
        {{"--lang", "glsl", "--float", "--name", "vec3", "x"},
         1,
         error("invalid name: vec3 is reserved in GLSL"), cli::same_as_out},
        {{"--lang", "glsl", "--float", "--name", "sin", "x"},
         1,
         error("invalid name: sin is reserved in GLSL"), cli::same_as_out},
        {{"--lang", "glsl", "--float", "--name", "gl_f", "x"},
         1,
         error("invalid name: gl_f is reserved in GLSL"), cli::same_as_out},
        // The check comes before the range and the arguments.
        {{"--name", "1", "-r", "1:0"}, 1, error("invalid name: 1" + not_identifier), cli::same_as_out},
    };
    for (auto const &row : rows) cli::expect(row);
}

TEST(cli_output, languages_and_types)
{
    const cli::row rows[] = {
        {{"--lang", "fortran", "x"}, 1, error("invalid language: fortran (c, glsl or rust)"), cli::same_as_out},
        {{"--glsl-version", "200", "x"},
         1,
         error("invalid GLSL version: 200 (100, 300 es, 310 es, 320 es, or 110 to 460)"), cli::same_as_out},
        {{"--glsl-version", "450 es", "x"},
         1,
         error("invalid GLSL version: 450 es (100, 300 es, 310 es, 320 es, or 110 to 460)"), cli::same_as_out},
        {{"--glsl-version", "450", "x"}, 1, error("--glsl-version needs --lang glsl"), cli::same_as_out},
        {{"--lang", "glsl", "--double", "x"},
         1,
         error("GLSL has double only from version 4.00: use --float, or --glsl-version 400 or "
               "later"), cli::same_as_out},
        {{"--lang", "glsl", "--glsl-version", "300 es", "--double", "x"},
         1,
         error("GLSL 300 es has no double (it needs version 4.00 or later): use --float"), cli::same_as_out},
        {{"--lang", "glsl", "--glsl-version", "330", "--double", "x"},
         1,
         error("GLSL 330 has no double (it needs version 4.00 or later): use --float"), cli::same_as_out},
        {{"--lang", "glsl", "--glsl-version", "450", "--long-double", "x"},
         1,
         error("GLSL has no long double: use --float or --double"), cli::same_as_out},
        {{"--lang", "rust", "--long-double", "x"},
         1,
         error("Rust has no long double: use --float or --double"), cli::same_as_out},
    };
    for (auto const &row : rows) cli::expect(row);
    for (std::vector<std::string> args : {std::vector<std::string>{"--lang", "glsl", "--float"},
                                          {"--lang", "glsl", "--glsl-version", "400", "--double"},
                                          {"--lang", "glsl", "--glsl-version", "300es", "--float"},
                                          {"--lang", "rust", "--float"},
                                          {"--lang", "c", "--long-double"}}) {
        args.insert(args.end(), {"-q", "-d", "2", "exp(x)"});
        EXPECT_EQ(cli::run(args).status, 0) << args[1] << " " << args[2];
    }
}

// Every GLSL version has float, so GLSL without a type is float: the same function as with
// --float, under any version, and double only when asked for.
TEST(cli_output, glsl_defaults_to_float)
{
    for (std::vector<std::string> version :
         {std::vector<std::string>{}, {"--glsl-version", "100"}, {"--glsl-version", "450"}}) {
        std::vector<std::string> args = {"-q", "--lang", "glsl", "-d", "3", "exp(x)"};
        args.insert(args.begin() + 3, version.begin(), version.end());
        std::vector<std::string> with_float = args;
        with_float.insert(with_float.begin() + 3, "--float");
        cli::result const plain = cli::run(args), typed = cli::run(with_float);
        ASSERT_EQ(plain.status, 0) << plain.out;
        EXPECT_EQ(without_command(plain.out), without_command(typed.out));
        EXPECT_NE(plain.out.find("\nfloat f(float x)\n"), std::string::npos) << plain.out;
    }
    cli::result const typed = cli::run({"-q", "--lang", "glsl", "--glsl-version", "400",
                                        "--double", "-d", "3", "exp(x)"});
    EXPECT_NE(typed.out.find("\ndouble f(double x)\n"), std::string::npos) << typed.out;
}

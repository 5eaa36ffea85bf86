// Where the result goes and what it is called: -o (an atomic replacement of the file), --name,
// -q, --lang and --glsl-version, and the errors of each.
#include "cli_harness.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <dirent.h>
#include <fstream>
#include <sstream>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace {

std::string error(std::string const &message)
{
    return "Error: " + message + "\n" + cli::hint;
}

struct temp_dir
{
    std::string path;
    temp_dir()
    {
        char pattern[] = "/tmp/quorvel_output_XXXXXX";
        path = mkdtemp(pattern);
    }
    ~temp_dir() { std::system(("chmod -R u+w " + path + "; rm -rf " + path).c_str()); }
    std::string operator/(std::string const &name) const { return path + "/" + name; }

    // The names in the directory, sorted: a temporary left behind shows here.
    std::string listing() const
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
    size_t at = text.find(" * Made by quorvel ");
    if (at == std::string::npos) return text;
    size_t end = text.find(" */\n", at);
    return text.erase(at, end == std::string::npos ? std::string::npos : end - at);
}

void write_file(std::string const &path, std::string const &text)
{
    std::ofstream(path) << text;
}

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

TEST(cli_output, interrupted_run_leaves_no_temporary)
{
    temp_dir dir;
    write_file(dir / "f.c", "old\n");
    pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        freopen("/dev/null", "w", stdout);
        freopen("/dev/null", "w", stderr);
        std::string out = dir / "f.c";
        execl(QUORVEL_BINARY, QUORVEL_BINARY, "-q", "-o", out.c_str(), "-d", "200", "atan(x)",
              static_cast<char *>(nullptr));
        _exit(127);
    }
    // Killed once the temporary beside f.c exists, long before degree 200 can finish.
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (dir.listing() == "f.c " && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    EXPECT_EQ(dir.listing().rfind(".f.c.", 0), 0u) << dir.listing();
    kill(pid, SIGTERM);
    int status = 0;
    waitpid(pid, &status, 0);
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGTERM) << status;
    EXPECT_EQ(contents(dir / "f.c"), "old\n");
    EXPECT_EQ(dir.listing(), "f.c ");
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

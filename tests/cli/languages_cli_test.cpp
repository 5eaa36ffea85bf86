// The printed GLSL and Rust compile, and compute what the printed C computes. GLSL goes
// through glslangValidator under #version 100, 300 es and 450 (double under 450 only); no GPU
// runs it here, so its text is also compiled as C (the lf suffix dropped, float literals given
// C's f, GLSL's constant functions allowed their unused x) and evaluated beside the C output. Rust
// goes through Debian's rustc with warnings as errors. Same literals and the same operations in the
// same order: the results agree bit for bit at every point.
#include "cli_harness.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <regex>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

struct language_case
{
    bool is_float;
    std::vector<std::string> args; // degree, range, function
};

const language_case cases[] = {
    {true, {"-d", "5", "-r", "-1:1", "exp(x)"}},
    {true, {"-d", "8", "-r", "-1:1", "cos(x)"}}, // odd steps left out
    {true, {"-d", "4", "3"}},                    // a constant: x unused
    {false, {"-d", "7", "-r", "0:2", "atan(x)"}},
    {false, {"-d", "6", "-r", "0:1", "sin(x)", "sin(x)"}}, // no constant term
};

const char *const rustc = "/usr/bin/rustc";

struct scratch
{
    std::string dir;
    scratch()
    {
        char pattern[] = "/tmp/quorvel_languages_XXXXXX";
        dir = mkdtemp(pattern);
    }
    ~scratch() { std::system(("rm -rf " + dir).c_str()); }
    std::string write(std::string const &name, std::string const &text) const
    {
        std::ofstream(dir + "/" + name) << text;
        return dir + "/" + name;
    }
};

std::string printed(language_case const &c, std::vector<std::string> lang, std::string name)
{
    std::vector<std::string> args = {"-q", "--name", name};
    if (c.is_float) args.push_back("--float");
    args.insert(args.end(), lang.begin(), lang.end());
    args.insert(args.end(), c.args.begin(), c.args.end());
    cli::result r = cli::run(args, 60);
    EXPECT_EQ(r.status, 0) << r.out;
    return r.out;
}

std::string output_of(std::string const &command)
{
    std::string text;
    FILE *pipe = popen(command.c_str(), "r");
    char buffer[4096];
    size_t n;
    while (pipe && (n = fread(buffer, 1, sizeof buffer, pipe)) > 0) text.append(buffer, n);
    if (pipe) {
        EXPECT_EQ(pclose(pipe), 0) << command;
    }
    return text;
}

// GLSL's literals as C reads them in the same type.
std::string glsl_as_c(std::string const &glsl, bool is_float)
{
    std::regex literal(R"((\d+\.\d*(?:e[+-]?\d+)?)(lf)?)");
    return std::regex_replace(glsl, literal, is_float ? "$1f" : "$1");
}

// The bits of f(x) at 201 points of the range, one hexadecimal line each, in C and in Rust.
std::string range_of(language_case const &c)
{
    for (size_t i = 0; i + 1 < c.args.size(); i++)
        if (c.args[i] == "-r") return c.args[i + 1];
    return "-1:1";
}

std::string c_loop(language_case const &c, std::string const &name)
{
    std::string r = range_of(c), lo = r.substr(0, r.find(':')), hi = r.substr(r.find(':') + 1);
    std::string type = c.is_float ? "float" : "double", bits = c.is_float ? "uint32_t" : "uint64_t";
    return "    for (int i = 0; i <= 200; i++) {\n"
           "        double x = " +
           lo + ".0 + (" + hi + ".0 - " + lo +
           ".0) * i / 200.0;\n"
           "        " +
           type + " y = " + name + "((" + type +
           ")x);\n"
           "        " +
           bits +
           " b;\n"
           "        memcpy(&b, &y, sizeof b);\n"
           "        printf(\"%llx\\n\", (unsigned long long)b);\n"
           "    }\n";
}

std::string rust_loop(language_case const &c, std::string const &name)
{
    std::string r = range_of(c), lo = r.substr(0, r.find(':')), hi = r.substr(r.find(':') + 1);
    return "    for i in 0..=200 {\n"
           "        let x: f64 = " +
           lo + ".0 + (" + hi + ".0 - " + lo +
           ".0) * (i as f64) / 200.0;\n"
           "        println!(\"{:x}\", " +
           name + "(x as " + (c.is_float ? "f32" : "f64") +
           ").to_bits());\n"
           "    }\n";
}

void expect_glsl_compiles(scratch const &s, std::string const &code, bool is_float,
                          std::string const &name)
{
    std::vector<std::string> versions = {"100", "300 es", "450"};
    if (!is_float) versions = {"450"};
    for (auto const &v : versions) {
        std::string call = is_float ? name + "(0.5)" : "float(" + name + "(0.5lf))";
        std::string file = s.write("shader.vert", "#version " + v + "\n" + code +
                                                      "void main()\n{\n    gl_Position = vec4(" +
                                                      call + ");\n}\n");
        std::string log = output_of("glslangValidator " + file + " 2>&1; echo status $?");
        EXPECT_NE(log.find("status 0"), std::string::npos) << "#version " << v << "\n"
                                                           << code << log;
    }
}

} // namespace

TEST(printed_languages, glsl_and_rust_compile_and_compute_what_c_computes)
{
    ASSERT_EQ(access(rustc, X_OK), 0) << "Debian's rustc is missing (scripts/setup.sh test)";
    scratch s;
    std::string c_program = "#include <stdint.h>\n#include <stdio.h>\n#include <string.h>\n\n";
    std::string c_main = "int main(void)\n{\n";
    std::string rust_program, rust_main = "fn main() {\n";
    for (size_t k = 0; k < std::size(cases); k++) {
        language_case const &c = cases[k];
        SCOPED_TRACE(c.args.back());
        std::string n = std::to_string(k);
        std::string c_code = printed(c, {"--lang", "c"}, "c_" + n);
        std::vector<std::string> glsl_lang = {"--lang", "glsl"};
        if (!c.is_float) glsl_lang.insert(glsl_lang.end(), {"--glsl-version", "450"});
        std::string glsl_code = printed(c, glsl_lang, "g_" + n);
        std::string rust_code = printed(c, {"--lang", "rust"}, "r_" + n);
        if (c.is_float) {
            EXPECT_EQ(glsl_code.find("f;"), std::string::npos) << glsl_code;
        }

        expect_glsl_compiles(s, glsl_code, c.is_float, "g_" + n);
        std::string lib = s.write("lib.rs", rust_code);
        EXPECT_EQ(output_of(std::string(rustc) + " --crate-type=lib -D warnings -o " + s.dir +
                            "/lib.rlib " + lib + " 2>&1"),
                  "")
            << rust_code;

        c_program += c_code + "\n" + glsl_as_c(glsl_code, c.is_float) + "\n";
        c_main += c_loop(c, "c_" + n) + c_loop(c, "g_" + n);
        rust_program += rust_code + "\n";
        rust_main += rust_loop(c, "r_" + n) + rust_loop(c, "r_" + n);
    }
    std::string c_source = s.write("all.c", c_program + c_main + "    return 0;\n}\n");
    std::string rust_source = s.write("all.rs", rust_program + rust_main + "}\n");
    EXPECT_EQ(
        output_of(
            "cc -std=c99 -O1 -ffp-contract=off -Wall -Wextra -Wno-unused-parameter -Werror -o " +
            s.dir + "/c_all " + c_source + " 2>&1"),
        "");
    EXPECT_EQ(output_of(std::string(rustc) + " -O -D warnings -o " + s.dir + "/rust_all " +
                        rust_source + " 2>&1"),
              "");
    std::string from_c = output_of(s.dir + "/c_all");
    std::string from_rust = output_of(s.dir + "/rust_all");
    // Each case prints its C values, then the GLSL's (C side) or the Rust's again (Rust side).
    EXPECT_EQ(std::count(from_c.begin(), from_c.end(), '\n'), 201 * 2 * long(std::size(cases)));
    EXPECT_EQ(from_c, from_rust);
}

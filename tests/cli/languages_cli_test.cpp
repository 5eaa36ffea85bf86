// The printed GLSL and Rust compile, and compute what the printed C computes. GLSL goes
// through glslangValidator under #version 100, 300 es and 450 (double under 450 only) and then
// runs on Mesa's software renderer (llvmpipe, through EGL without a display): under 100 and
// 300 es in a vertex shader whose results transform feedback captures, under 450 in a compute
// shader over a storage buffer. Rust goes through the rustc on the PATH (Debian's or a rustup
// one) with warnings as errors. The C, the Rust and each GLSL run are evaluated at the same 201
// points of the range: the same literals and the same operations in the same order (llvmpipe
// does not contract u * x + c into a fused multiply-add), so all of them agree bit for bit.
#include "cli_harness.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

// One approximation to print in every language. printed hands args to the tool, and range_of reads
// the sampling range back out of the same args, so the tested points follow the case.
struct language_case
{
    // Chooses the tool's --float option, the C and Rust types and the GLSL runs. A double case
    // runs under 450 alone, because GLSL 100 and 300 es have no double type.
    bool is_float;
    std::vector<std::string> args; // degree, range, function
};

const language_case cases[] = {
    {true, {"-d", "5", "-r", "-1:1", "exp(x)"}},
    {true, {"-d", "8", "-r", "-1:1", "cos(x)"}}, // odd steps left out
    {true, {"-d", "4", "3"}},                    // a constant: x unused
    {false, {"-d", "7", "-r", "0:2", "atan(x)"}},
    {false, {"-d", "6", "-r", "0:1", "sin(x)", "sin(x)"}}, // no constant term
    // The other forms: their locals and Clenshaw's two alternating ones in every language.
    {true, {"--form", "shifted", "-d", "5", "-r", "2:3", "exp(x)"}},
    {false, {"--form", "chebyshev", "-d", "7", "-r", "0:2", "atan(x)"}},
    {true, {"--form", "chebyshev", "-d", "1", "-r", "0:1", "exp(x)"}},
    // Estrin's locals: the pairs a_i and the powers x2, x4 ...
    {true, {"--form", "estrin", "-d", "6", "-r", "-1:1", "exp(x)"}},
    {false, {"--form", "estrin", "-d", "9", "-r", "0:2", "atan(x)"}},
    // Zeros of the weight printed as factors, one of them negative.
    {true, {"-d", "4", "-r", "1:3", "log(x)", "log(x)"}},
    {false, {"-d", "5", "exp(x)*(x^2-0.25)", "x^2-0.25"}},
    // Rational functions: p / q, and x * P(z) / Q(z) in z = x * x.
    {true, {"-d", "3/2", "-r", "-1:1", "exp(x)"}},
    {false, {"-d", "5/4", "--odd", "-r", "-1:1", "atan(x)", "atan(x)"}},
    // and both in t = x - m.
    {true, {"--form", "shifted", "-d", "3/3", "-r", "1:3", "log(x)"}},
    // and each side by Estrin's scheme, q declaring the power p lacks.
    {true, {"--form", "estrin", "-d", "2/5", "-r", "-1:1", "exp(x)"}},
    {false, {"--form", "estrin", "-d", "5/4", "--odd", "-r", "-1:1", "atan(x)", "atan(x)"}},
};

const std::string rustc = "rustc";

using cli::output_of;

// Runs the tool once and returns the code it prints for the case in the language given by lang.
// The case's own args go last, so the function, and the weight if there is one, stay at the end of
// the command line.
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

// The bits of f(x) at 201 points of the range, one hexadecimal line each, in C and in Rust.
std::string range_of(language_case const &c)
{
    // The bound i + 1 < size ensures that a value follows the option before it is read.
    for (size_t i = 0; i + 1 < c.args.size(); i++)
        if (c.args[i] == "-r") return c.args[i + 1];
    // Cases without -r, such as the constant, are sampled over this range.
    return "-1:1";
}

std::string c_loop(language_case const &c, std::string const &name)
{
    // Splits at the colon; r is declared first because lo and hi are cut from it. For "-1:1" the
    // printed expression is -1.0 + (1.0 - -1.0) * i / 200.0, where the space after the minus keeps
    // the two signs from joining into a decrement.
    std::string r = range_of(c), lo = r.substr(0, r.find(':')), hi = r.substr(r.find(':') + 1);
    // The integer has the same width as the floating type, so the memcpy in the printed loop moves
    // the whole value. A float result of 1 is printed as 3f800000.
    std::string type = c.is_float ? "float" : "double", bits = c.is_float ? "uint32_t" : "uint64_t";
    // x is computed in double, multiplied by i before the division, and only then narrowed to the
    // function's type. The Rust loop and the GLSL runner keep this order too; another order could
    // round x differently and break the bitwise comparison.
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

// The Rust counterpart of c_loop. {:x} on to_bits gives lower-case digits without leading zeros,
// just as %llx does in C, so the two outputs can be compared as text. The range 0..=200 includes
// its end and gives 201 points.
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

// Runs one GLSL shader on Mesa's llvmpipe through a surfaceless EGL display: "vertex" feeds x
// as a float attribute and captures the output y by transform feedback (GLSL 100 and 300 es),
// "compute" applies the function in place over a storage buffer (GLSL 450). It prints the bits
// of f at the 201 points of [lo, hi] as the C loop computes them.
const char *const glsl_runner_source = R"(#define GL_GLEXT_PROTOTYPES 1
#include <EGL/egl.h>
#include <EGL/eglext.h>
#include <GL/glcorearb.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

static char *read_file(const char *path)
{
    static char text[1 << 16];
    FILE *f = fopen(path, "r");
    size_t n = f ? fread(text, 1, sizeof text - 1, f) : 0;
    if (f) fclose(f);
    text[n] = 0;
    return text;
}

static void fail(const char *what, GLuint object, int program)
{
    char log[4096] = "";
    if (program) glGetProgramInfoLog(object, sizeof log, NULL, log);
    else glGetShaderInfoLog(object, sizeof log, NULL, log);
    fprintf(stderr, "%s: %s\n", what, log);
    exit(1);
}

int main(int argc, char **argv)
{
    if (argc != 6) return 2;
    int vertex = strcmp(argv[1], "vertex") == 0, is_double = strcmp(argv[2], "double") == 0;
    const char *source = read_file(argv[3]);
    double lo = atof(argv[4]), hi = atof(argv[5]);
    PFNEGLGETPLATFORMDISPLAYEXTPROC get_display =
        (PFNEGLGETPLATFORMDISPLAYEXTPROC)eglGetProcAddress("eglGetPlatformDisplayEXT");
    EGLDisplay display = get_display ? get_display(EGL_PLATFORM_SURFACELESS_MESA,
                                                   EGL_DEFAULT_DISPLAY, NULL) : EGL_NO_DISPLAY;
    if (!eglInitialize(display, NULL, NULL) || !eglBindAPI(EGL_OPENGL_API)) return 3;
    const EGLint attributes[] = {EGL_CONTEXT_MAJOR_VERSION, 4, EGL_CONTEXT_MINOR_VERSION, 5,
                                 EGL_CONTEXT_OPENGL_PROFILE_MASK,
                                 EGL_CONTEXT_OPENGL_CORE_PROFILE_BIT, EGL_NONE};
    EGLContext context = eglCreateContext(display, EGL_NO_CONFIG_KHR, EGL_NO_CONTEXT, attributes);
    if (context == EGL_NO_CONTEXT) return 4;
    eglMakeCurrent(display, EGL_NO_SURFACE, EGL_NO_SURFACE, context);

    GLuint shader = glCreateShader(vertex ? GL_VERTEX_SHADER : GL_COMPUTE_SHADER);
    glShaderSource(shader, 1, &source, NULL);
    glCompileShader(shader);
    GLint ok;
    glGetShaderiv(shader, GL_COMPILE_STATUS, &ok);
    if (!ok) fail("compile", shader, 0);
    GLuint program = glCreateProgram();
    glAttachShader(program, shader);
    const char *captured[] = {"y"};
    if (vertex) {
        glTransformFeedbackVaryings(program, 1, captured, GL_INTERLEAVED_ATTRIBS);
        glBindAttribLocation(program, 0, "x");
    }
    glLinkProgram(program);
    glGetProgramiv(program, GL_LINK_STATUS, &ok);
    if (!ok) fail("link", program, 1);
    glUseProgram(program);

    enum { count = 201 };
    float xf[count], yf[count];
    double xd[count];
    for (int i = 0; i < count; i++) {
        double x = lo + (hi - lo) * i / 200.0;
        xf[i] = (float)x;
        xd[i] = x;
    }
    GLuint buffers[2];
    glGenBuffers(2, buffers);
    if (vertex) {
        GLuint framebuffer, renderbuffer, array;
        glGenFramebuffers(1, &framebuffer);
        glBindFramebuffer(GL_FRAMEBUFFER, framebuffer);
        glGenRenderbuffers(1, &renderbuffer);
        glBindRenderbuffer(GL_RENDERBUFFER, renderbuffer);
        glRenderbufferStorage(GL_RENDERBUFFER, GL_RGBA8, 1, 1);
        glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER,
                                  renderbuffer);
        glGenVertexArrays(1, &array);
        glBindVertexArray(array);
        glBindBuffer(GL_ARRAY_BUFFER, buffers[0]);
        glBufferData(GL_ARRAY_BUFFER, sizeof xf, xf, GL_STATIC_DRAW);
        glVertexAttribPointer(0, 1, GL_FLOAT, GL_FALSE, 0, 0);
        glEnableVertexAttribArray(0);
        glBindBuffer(GL_TRANSFORM_FEEDBACK_BUFFER, buffers[1]);
        glBufferData(GL_TRANSFORM_FEEDBACK_BUFFER, sizeof yf, NULL, GL_STATIC_READ);
        glBindBufferBase(GL_TRANSFORM_FEEDBACK_BUFFER, 0, buffers[1]);
        glEnable(GL_RASTERIZER_DISCARD);
        glBeginTransformFeedback(GL_POINTS);
        glDrawArrays(GL_POINTS, 0, count);
        glEndTransformFeedback();
        glGetBufferSubData(GL_TRANSFORM_FEEDBACK_BUFFER, 0, sizeof yf, yf);
    } else {
        glBindBuffer(GL_SHADER_STORAGE_BUFFER, buffers[0]);
        if (is_double) glBufferData(GL_SHADER_STORAGE_BUFFER, sizeof xd, xd, GL_DYNAMIC_COPY);
        else glBufferData(GL_SHADER_STORAGE_BUFFER, sizeof xf, xf, GL_DYNAMIC_COPY);
        glBindBufferBase(GL_SHADER_STORAGE_BUFFER, 0, buffers[0]);
        glDispatchCompute(count, 1, 1);
        glMemoryBarrier(GL_BUFFER_UPDATE_BARRIER_BIT);
        if (is_double) glGetBufferSubData(GL_SHADER_STORAGE_BUFFER, 0, sizeof xd, xd);
        else glGetBufferSubData(GL_SHADER_STORAGE_BUFFER, 0, sizeof yf, yf);
    }
    if (glGetError() != GL_NO_ERROR) return 5;
    for (int i = 0; i < count; i++) {
        uint64_t bits = 0;
        if (is_double) memcpy(&bits, &xd[i], sizeof xd[i]);
        else memcpy(&bits, &yf[i], sizeof yf[i]);
        printf("%llx\n", (unsigned long long)bits);
    }
    return 0;
}
)";

// Splits at newlines. The newline that ends the last line adds no empty entry, so 201 printed
// lines give exactly 201 strings, and empty text gives none.
std::vector<std::string> lines_of(std::string const &text)
{
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

struct glsl_run
{
    // Placed verbatim after #version, hence the "es" inside "300 es".
    const char *version;
    const char *stage; // glslangValidator's name of the shader stage
};

// The printed function in a shader of each kind the runner takes.
std::string glsl_shader(glsl_run const &run, std::string const &code, std::string const &name,
                        bool is_float)
{
    // The version directive has to come before the declarations and code of a shader, so it is put
    // in front of everything else.
    std::string version = std::string("#version ") + run.version + "\n";
    if (std::string(run.stage) == "vert") {
        // GLSL 100 declares vertex inputs and outputs with attribute and varying, 300 es with in
        // and out. The names x and y must stay as they are, because the runner binds the attribute
        // "x" and captures the varying "y".
        bool const old = std::string(run.version) == "100";
        return version + code +
               (old ? "attribute float x;\nvarying float y;\n" : "in float x;\nout float y;\n") +
               "void main()\n{\n    y = " + name + "(x);\n    gl_Position = vec4(0.0);\n}\n";
    }
    // The buffer's element type must match the array the runner uploads. Under std430 an array of
    // float or double is tightly packed, so v[i] lines up with element i of the C array.
    std::string type = is_float ? "float" : "double";
    // With a local size of 1 and the runner's dispatch of 201 groups, each invocation gets its own
    // index from 0 to 200 and overwrites its own element, so no two of them touch the same value.
    return version +
           "layout(local_size_x = 1) in;\nlayout(std430, binding = 0) buffer values\n{\n" + "    " +
           type + " v[];\n};\n" + code +
           "void main()\n{\n    uint i = gl_GlobalInvocationID.x;\n    v[i] = " + name +
           "(v[i]);\n}\n";
}

} // namespace

TEST(printed_languages, glsl_and_rust_compile_and_compute_what_c_computes)
{
    ASSERT_EQ(output_of("command -v rustc >/dev/null && echo found"), "found\n")
        << "no rustc on the PATH (Debian's rustc: scripts/setup.sh test)";
    cli::scratch s("quorvel_languages");
    std::string runner = s.dir + "/glsl_runner";
    std::string runner_source = s.write("glsl_runner.c", glsl_runner_source);
    ASSERT_EQ(output_of("cc -std=c99 -O1 -Wall -Werror -o " + runner + " " + runner_source +
                        " -lEGL -lOpenGL 2>&1"),
              "")
        << "EGL and OpenGL for Mesa's llvmpipe are missing (scripts/setup.sh test)";

    std::string c_program = "#include <stdint.h>\n#include <stdio.h>\n#include <string.h>\n\n";
    std::string c_main = "int main(void)\n{\n";
    std::string rust_program, rust_main = "fn main() {\n";
    std::vector<std::vector<std::string>> glsl_results; // per case, one text per run
    for (size_t k = 0; k < std::size(cases); k++) {
        language_case const &c = cases[k];
        SCOPED_TRACE(c.args.back());
        std::string n = std::to_string(k);
        std::string c_code = printed(c, {"--lang", "c"}, "c_" + n);
        std::vector<std::string> glsl_lang = {"--lang", "glsl"};
        if (!c.is_float) glsl_lang.insert(glsl_lang.end(), {"--glsl-version", "450", "--double"});
        std::string glsl_code = printed(c, glsl_lang, "g_" + n);
        std::string rust_code = printed(c, {"--lang", "rust"}, "r_" + n);
        if (c.is_float) {
            EXPECT_EQ(glsl_code.find("f;"), std::string::npos) << glsl_code;
        }

        std::vector<glsl_run> runs = {{"100", "vert"}, {"300 es", "vert"}, {"450", "comp"}};
        if (!c.is_float) runs = {{"450", "comp"}};
        std::string r = range_of(c), lo = r.substr(0, r.find(':')), hi = r.substr(r.find(':') + 1);
        glsl_results.emplace_back();
        for (glsl_run const &run : runs) {
            std::string file = s.write(std::string("shader.") + run.stage,
                                       glsl_shader(run, glsl_code, "g_" + n, c.is_float));
            std::string log = output_of("glslangValidator " + file + " 2>&1; echo status $?");
            EXPECT_NE(log.find("status 0"), std::string::npos) << "#version " << run.version << "\n"
                                                               << glsl_code << log;
            // Mesa's software renderer even where a GPU exists, and no shader cache on disk.
            glsl_results.back().push_back(
                output_of("LIBGL_ALWAYS_SOFTWARE=1 MESA_SHADER_CACHE_DISABLE=true " + runner + " " +
                          (run.stage == std::string("vert") ? "vertex" : "compute") + " " +
                          (c.is_float ? "float" : "double") + " " + file + " " + lo + " " + hi));
        }

        std::string lib = s.write("lib.rs", rust_code);
        EXPECT_EQ(output_of(rustc + " --crate-type=lib -D warnings -o " + s.dir + "/lib.rlib " +
                            lib + " 2>&1"),
                  "")
            << rust_code;
        c_program += c_code + "\n";
        c_main += c_loop(c, "c_" + n);
        rust_program += rust_code + "\n";
        rust_main += rust_loop(c, "r_" + n);
    }
    std::string c_source = s.write("all.c", c_program + c_main + "    return 0;\n}\n");
    std::string rust_source = s.write("all.rs", rust_program + rust_main + "}\n");
    EXPECT_EQ(output_of("cc -std=c99 -O1 -ffp-contract=off -Wall -Wextra -Werror -o " + s.dir +
                        "/c_all " + c_source + " 2>&1"),
              "");
    EXPECT_EQ(
        output_of(rustc + " -O -D warnings -o " + s.dir + "/rust_all " + rust_source + " 2>&1"),
        "");
    std::string from_c = output_of(s.dir + "/c_all");
    EXPECT_EQ(std::count(from_c.begin(), from_c.end(), '\n'), 201 * long(std::size(cases)));
    EXPECT_EQ(output_of(s.dir + "/rust_all"), from_c);
    std::vector<std::string> c_lines = lines_of(from_c);
    for (size_t k = 0; k < std::size(cases); k++)
        for (std::string const &glsl : glsl_results[k]) {
            std::vector<std::string> g = lines_of(glsl);
            ASSERT_EQ(g.size(), 201u) << cases[k].args.back();
            for (size_t i = 0; i < 201; i++)
                EXPECT_EQ(g[i], c_lines[201 * k + i]) << cases[k].args.back() << " at point " << i;
        }
}

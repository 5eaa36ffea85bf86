// quorvel as a library: minimax polynomial approximations (the Remez exchange in a 512-bit
// software float) and the 40-digit calculator, for programs that would otherwise run the tool
// and read its output.
//
//     quorvel::problem p;
//     p.f = "exp(x)";
//     p.degree = 6;
//     quorvel::outcome<quorvel::approximation> const a = quorvel::minimax(p);
//     if (!a) std::fprintf(stderr, "%s\n", a.error().message.c_str());
//     else for (auto const &c : a->coefficients()) std::printf("%.17g\n", (double)c.value);
//
// Every failure is a value (an outcome holding a failure with the tool's message); nothing is
// thrown, printed or ends the process. Any number of threads may call at once: the solves run on
// engines shared by the whole process, each with its own worker threads, started on first use.
// The header holds only standard-library types, so a build links against it without the
// engine's headers.
#pragma once

#include <atomic>
#include <cstddef>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <variant>
#include <vector>

// What the shared library exports: the API alone, the layers under it stay hidden.
#define QUORVEL_API __attribute__((visibility("default")))

namespace quorvel {

// Why there is no result: the text the tool prints after "Error: ", and where the failure is a
// text that does not parse, the parser's line about it (which the tool prints before).
struct failure
{
    std::string message;
    std::string parser_line;
};

// A value or the failure that stands in its place.
template <class T> class outcome
{
  public:
    outcome(T value) : m_state(std::move(value)) {}
    outcome(failure f) : m_state(std::move(f)) {}

    bool ok() const { return m_state.index() == 0; }
    explicit operator bool() const { return ok(); }
    // Only where ok().
    T const &value() const { return std::get<0>(m_state); }
    T const &operator*() const { return value(); }
    T const *operator->() const { return &value(); }
    // Only where !ok().
    failure const &error() const { return std::get<1>(m_state); }

  private:
    std::variant<T, failure> m_state;
};

// Which powers of x the polynomial uses: all up to the degree (unless f is found odd or even
// on a range symmetric about 0, as the tool finds it), only odd or only even ones, or a list.
enum class terms { automatic, odd, even, list };

// A coefficient held at a value: the power and the value as an expression text.
struct fixed_coefficient
{
    int power = 0;
    std::string value;
};

// What to approximate, as the tool's options say it. Texts are expressions in the tool's
// language, read as the tool reads them.
struct problem
{
    std::string f;
    std::optional<std::string> weight; // g; none for the absolute error
    std::string xmin = "-1", xmax = "1";
    int degree = 0; // 0: the tool's default, or chosen by the target
    std::optional<std::string> target; // the error whose smallest degree is searched for
    quorvel::terms terms = terms::automatic;
    std::vector<int> powers; // with terms::list
    std::vector<fixed_coefficient> fixed;
    std::string type = "double"; // "float", "double" or "long double"
    bool rounded = false;        // coefficients chosen among the type's numbers
    // Prove the figures of the function as printed, as --certify does (approximation::certified).
    // The forms are then those the proofs model: Horner's rule, shifted or Chebyshev.
    bool certify = false;
    // A table of polynomials in place of one: the range in this many equal pieces (--pieces);
    // with split, as many pieces as the target needs at the degree (--split); with
    // continuous, neighbouring pieces take the same value in the type at their common end.
    int pieces = 0;
    bool split = false;
    bool continuous = false;
};

// How the result is printed: the language ("c", "glsl", "rust"), the form ("horner",
// "shifted", "chebyshev", "estrin"), the function's name, and for GLSL the version the code must
// compile under ("100", "300 es", "450"...; empty for every version, so float only).
struct code_options
{
    code_options(std::string lang_ = "c", std::string form_ = "horner", std::string name_ = "f",
                 std::string glsl_version_ = "")
        : lang(std::move(lang_)), form(std::move(form_)), name(std::move(name_)),
          glsl_version(std::move(glsl_version_))
    {
    }
    std::string lang;
    std::string form;
    std::string name;
    std::string glsl_version;
};

// A 512-bit figure as 40 significant digits, and the nearest long double.
struct number
{
    std::string text;
    long double value = 0;
};

// The coefficient of x^power: the computed one and the one the type holds, which the printed
// literal stands for.
struct coefficient
{
    int power = 0;
    number exact;
    long double value = 0;
};

// The figures of the result's header, for the function as printed in its form.
struct error_figures
{
    std::string kind;  // "error", "weighted error" or "relative error"
    number level;      // the levelled error of the last exchange
    number computed;   // the largest error of the computed polynomial
    number as_printed; // the same with the coefficients as printed
    number at;         // where that largest error lies
    number evaluation_bound;      // bound of the rounding of evaluating the form in the type
    number best_evaluation_bound; // the smallest such bound over the forms
    std::string best_form;
};

// The proven figures of the function as printed, as --certify states them: an enclosure
// [lower, upper] of its largest error over the whole range, a bound of the error of evaluating
// the printed code in the type, their sum (total), rounded outwards, and the cells of the
// proof. Where the error could not be proven, certified is false, with the reason and the point
// where; evaluation and total are empty texts where only they are unproven.
struct certified_figures
{
    bool certified = false;
    number lower, upper, evaluation, total;
    int cells = 0;
    std::string reason;
    number where;
};

// One piece of a piecewise result: its range, the point its variable x - centre starts from,
// its coefficients of (x - centre)^k as the type holds them, and its errors.
struct piece
{
    number lo, hi, centre;
    std::vector<long double> coefficients;
    number computed;   // the largest error of its computed polynomial
    number as_printed; // the same with the coefficients as printed
    number at;         // where that largest error lies, in x
    int iterations = 0;
};

class approximation;

// Follows and stops a solve. progress(iteration, error) is called on the solving thread after
// each iteration's search for the extrema, with the largest weighted error it found; a cancel
// flag set from any thread ends the solve before its next iteration with the failure
// "cancelled".
struct solve_options
{
    std::function<void(int iteration, double error)> progress;
    std::atomic<bool> const *cancel = nullptr;
    // How the result is printed by approximation::code() without options.
    code_options code;
};

QUORVEL_API outcome<approximation> minimax(problem const &p, solve_options const &options = {});

// A constant expression to 40 significant digits, as --calc prints it (without the newline).
QUORVEL_API outcome<std::string> calc(std::string const &expression);

// The library's version, as --version prints it.
QUORVEL_API std::string version();

class QUORVEL_API approximation
{
  public:
    int degree() const;
    std::string const &type() const;
    // By increasing power, 0 up to the degree; powers not printed have zeros.
    std::vector<coefficient> const &coefficients() const;
    error_figures const &figures() const;
    std::vector<number> const &reference() const;
    int iterations() const;
    // With problem::certify, the proven figures; absent without it. A piecewise result's are
    // those of the piece with the largest proven bound (or of the first piece left unproven).
    std::optional<certified_figures> const &certified() const;
    // A piecewise result: its pieces in the order of the range, and the bytes of its tables;
    // no pieces and 0 for one polynomial. Its coefficients() and reference() are then empty,
    // its figures() those of the worst piece, and its iterations() those of all pieces.
    std::vector<piece> const &pieces() const;
    std::size_t table_bytes() const;

    // The printed function as the tool prints it with the options the solve was given.
    std::string const &code() const;
    // Printed again in another language, form or name, without solving again (the figures of
    // the form are measured again). Fails as the tool does where the language refuses the
    // type or the name, or the form does not fit the terms.
    outcome<std::string> code(code_options const &options) const;
    // The tool's --format json document and its --plot picture.
    outcome<std::string> json() const;
    outcome<std::string> svg() const;

    // The printed function evaluated as compiled code evaluates it: in the type, operation by
    // operation, without contraction into fused operations. x is first rounded to the type.
    long double operator()(long double x) const;
    void evaluate(float const *x, float *y, std::size_t n) const;
    void evaluate(double const *x, double *y, std::size_t n) const;
    void evaluate(long double const *x, long double *y, std::size_t n) const;

    struct state;
    explicit approximation(std::shared_ptr<state const> s);

  private:
    std::shared_ptr<state const> m_state;
};

} // namespace quorvel

// The Python module quorvel._quorvel, which quorvel/__init__.py re-exports: minimax() solves
// with the GIL released, follows the solve through progress= and stops it on Ctrl-C; an
// Approximation holds the result and evaluates the printed function on NumPy arrays in its type.
#include <quorvel/quorvel.hpp>

#include <pybind11/functional.h>
#include <pybind11/numpy.h>
#include <pybind11/pybind11.h>
#include <pybind11/stl.h>

#include <atomic>
#include <optional>
#include <string>

namespace py = pybind11;

namespace {

// quorvel.Error, a ValueError with the tool's message and, for a text that does not parse,
// the parser's line in .parser_line.
py::object &error_type()
{
    // The object is made on the first call, with the GIL held, and is never deleted, so no
    // destructor drops a Python reference after the interpreter has shut down.
    static py::object *type = nullptr;
    if (!type) {
        // With ValueError as its base, a caller's `except ValueError` catches it as well.
        PyObject *made = PyErr_NewExceptionWithDoc(
            "quorvel.Error",
            "A problem quorvel cannot solve or a text it cannot read; str() is the tool's "
            "message, .parser_line the parser's line about the text (or '').",
            PyExc_ValueError, nullptr);
        // PyErr_NewExceptionWithDoc returns a new reference; stealing takes that one over without
        // adding a second.
        type = new py::object(py::reinterpret_steal<py::object>(made));
    }
    return *type;
}

// Turns a failure into a pending Python error and leaves by a C++ exception, which pybind11 hands
// to the interpreter at the module's boundary. It creates Python objects, so the GIL must be held.
[[noreturn]] void raise(quorvel::failure const &f)
{
    // The instance is built here, rather than by PyErr_SetObject from a message, so that the
    // attribute can be set on it before it is raised.
    py::object e = error_type()(f.message);
    e.attr("parser_line") = f.parser_line;
    // This must come before the throw: the constructor of error_already_set picks up the error
    // that is pending at that moment.
    PyErr_SetObject(error_type().ptr(), e.ptr());
    throw py::error_already_set();
}

// The reference returned points into o, so it must be copied before o goes away. Callers that pass
// a temporary return the value by copy within the same full expression. The GIL must be held,
// since the failing path builds a Python exception.
template <class T> T const &value_or_raise(quorvel::outcome<T> const &o)
{
    if (!o) raise(o.error());
    return o.value();
}

// A printing again, which measures the form on an engine of the shared pool, without the GIL:
// the threads solving on those engines take it to report their progress.
template <class F> auto unlocked(F const &print)
{
    // The result is constructed before this guard is destroyed, so the caller receives it with the
    // GIL held again. print must not touch a Python object; its failure comes back as a value and
    // is raised by the caller afterwards.
    py::gil_scoped_release released;
    return print();
}

// A number or an expression text: numbers as their shortest decimal (repr), which the tool
// reads as that decimal.
std::string text_of(py::handle v)
{
    // A text passes through unchanged, so "pi/4" stays an expression for the parser and is not
    // evaluated here.
    if (py::isinstance<py::str>(v)) return v.cast<std::string>();
    // Python's bool is a subclass of int; without this test before the next one, True would pass
    // as a number and become the text "True".
    if (py::isinstance<py::bool_>(v)) throw py::type_error("expected a number or a text");
    if (py::isinstance<py::int_>(v) || py::isinstance<py::float_>(v))
        return py::repr(v).cast<std::string>();
    throw py::type_error("expected a number or a text, not " +
                         py::repr(py::type::of(v)).cast<std::string>());
}

// Translates the Python arguments into the library's problem. Only the shape of the arguments and
// a clash between the choices of terms are checked here; the texts are not parsed. It reads Python
// objects throughout, so it has to finish before the GIL is released.
quorvel::problem problem_of(std::string const &f, int degree, py::tuple interval,
                            py::object weight, std::string const &type, bool odd, bool even,
                            py::object terms, py::object fix, bool rounded, py::object target,
                            bool certify, int pieces, bool split, bool continuous)
{
    quorvel::problem p;
    p.f = f;
    p.degree = degree;
    if (interval.size() != 2) throw py::value_error("interval is (xmin, xmax)");
    p.xmin = text_of(interval[0]);
    p.xmax = text_of(interval[1]);
    // None leaves the optional empty, which means the absolute error.
    if (!weight.is_none()) p.weight = text_of(weight);
    p.type = type;
    // These two tests leave at most one of odd, even and terms in force, so the order of the
    // assignments to p.terms below does not matter.
    if (odd && even) raise({"choose the terms with one of --odd, --even and --terms", ""});
    if ((odd || even) && !terms.is_none())
        raise({"choose the terms with one of --odd, --even and --terms", ""});
    if (odd) p.terms = quorvel::terms::odd;
    if (even) p.terms = quorvel::terms::even;
    // An empty list is not None: it still selects terms::list, with no powers in it.
    if (!terms.is_none()) {
        p.terms = quorvel::terms::list;
        p.powers = terms.cast<std::vector<int>>();
    }
    if (!fix.is_none()) {
        // A dict is read through items(), anything else is iterated as it is, so {1: "1"} and [(1,
        // "1")] both give the one entry {1, "1"}. A list can name a power twice, and both entries
        // are then passed on in their order.
        py::object items = py::isinstance<py::dict>(fix) ? fix.attr("items")() : fix;
        for (py::handle item : items) {
            // The cast converts other sequences too, so a pair may be a list as well as a tuple.
            py::tuple pair = item.cast<py::tuple>();
            if (pair.size() != 2) throw py::value_error("fix holds (power, value) pairs");
            // The value takes the same path as the interval's ends: 0.5 becomes "0.5", and "1/3"
            // stays an expression.
            p.fixed.push_back({pair[0].cast<int>(), text_of(pair[1])});
        }
    }
    p.rounded = rounded;
    p.certify = certify;
    // None leaves the optional empty, so no degree is searched for.
    if (!target.is_none()) p.target = text_of(target);
    p.pieces = pieces;
    p.split = split;
    p.continuous = continuous;
    return p;
}

// What the solving thread does between iterations: with the GIL taken back, progress= is
// called and pending signals are run (Ctrl-C raises KeyboardInterrupt there); an exception of
// either cancels the solve and is raised again once the GIL is held for good.
struct python_follower
{
    // The callback or None. Calling it needs the GIL; comparing it with None does not.
    py::object progress;
    // The solver reads this flag through solve_options::cancel before its next iteration. It is
    // set together with raised, so a cancelled solve has an exception waiting in solve().
    std::atomic<bool> cancel{false};
    // Optional because error_already_set has no empty state: its default constructor takes over a
    // pending Python error.
    std::optional<py::error_already_set> raised;

    // Runs while solve() has the GIL released. With no callback, or once the solve is cancelled,
    // it returns without taking the GIL; this also keeps an exception stored by check_signals()
    // from being overwritten.
    void call_progress(int iteration, double error)
    {
        if (progress.is_none() || cancel) return;
        // Held for the call and for storing the exception, and given back when the function
        // returns, so other Python threads run between the iterations.
        py::gil_scoped_acquire gil;
        try {
            progress(iteration, error);
        } catch (py::error_already_set &e) {
            // The exception is stored instead of passing through the solver's frames; solve()
            // raises it again after minimax() has returned.
            raised.emplace(std::move(e));
            cancel = true;
        }
    }
    void check_signals()
    {
        if (cancel) return;
        py::gil_scoped_acquire gil;
        // Nonzero means that a signal handler raised, and its error is now pending. Python runs
        // handlers only on the main thread, so on another thread this call finds nothing to do.
        if (PyErr_CheckSignals() != 0) {
            // The default constructor moves the pending error into raised and clears it from the
            // interpreter, so none is left pending when the GIL is given back.
            raised.emplace();
            cancel = true;
        }
    }
};

// Runs minimax() without the GIL while the follower takes it back briefly at each iteration.
// Afterwards an exception kept by the follower comes first, then a signal that is still pending,
// and only then the outcome of the solve itself.
quorvel::approximation solve(quorvel::problem const &p, py::object progress)
{
    // Options hold a pointer to this object's flag and a lambda that refers to it, so it must
    // outlive the call of minimax().
    python_follower follower;
    follower.progress = progress;
    quorvel::solve_options options;
    options.cancel = &follower.cancel;
    options.progress = [&](int iteration, double error) {
        // Signals come first: if Ctrl-C has raised, cancel is already set and call_progress()
        // skips the callback.
        follower.check_signals();
        follower.call_progress(iteration, error);
    };
    // Declared outside the block so that it outlives the release of the GIL, and optional because
    // an outcome has no default constructor.
    std::optional<quorvel::outcome<quorvel::approximation>> result;
    {
        py::gil_scoped_release released;
        // No Python object may be used directly in this block; the follower's two methods take the
        // GIL for themselves.
        result.emplace(quorvel::minimax(p, options));
    }
    // This has to precede the look at the result: a cancelled solve returns the failure
    // "cancelled", which would otherwise surface as quorvel.Error in place of KeyboardInterrupt or
    // the callback's own exception. An exception from the last iteration is raised even if the
    // solve completed.
    if (follower.raised) {
        // Makes the stored error pending again, for the new error_already_set to pick up.
        follower.raised->restore();
        throw py::error_already_set();
    }
    // A Ctrl-C during the last iteration or the report.
    if (PyErr_CheckSignals() != 0) throw py::error_already_set();
    // The approximation is copied out of the local result; the copy shares the solved state
    // through its shared_ptr.
    return value_or_raise(*result);
}

// The printed function at each point of x, in the result's type, with the GIL released.
template <class T> py::object evaluate(quorvel::approximation const &a, py::object x)
{
    // A Python number gives a Python number back. The argument is rounded to T first, so with
    // float 0.1 becomes the nearest float. A long double result is narrowed to a Python float
    // here, while an array keeps the type.
    if (py::isinstance<py::float_>(x) || py::isinstance<py::int_>(x)) {
        T const v = x.cast<T>();
        T y;
        a.evaluate(&v, &y, 1);
        return py::cast(y);
    }
    // Accepts lists, other element types and strided arrays by converting them to a contiguous
    // row-major array of T; an array that already fits is used without a copy. A failed conversion
    // gives an empty handle with the Python error cleared, hence the test that follows.
    auto in = py::array_t<T, py::array::c_style | py::array::forcecast>::ensure(x);
    if (!in) throw py::type_error("expected a number or an array of numbers");
    // The output has the shape of the input and the same row-major layout, so one flat index
    // serves both: for shape (2, 3), n is 6 and element 4 is [1][1] in each.
    py::array_t<T> out(std::vector<py::ssize_t>(in.shape(), in.shape() + in.ndim()));
    // The pointers are fetched while the GIL is held. The references in `in` and `out` keep both
    // buffers alive during the block without it.
    T const *from = in.data();
    T *to = out.mutable_data();
    std::size_t const n = static_cast<std::size_t>(in.size());
    {
        py::gil_scoped_release released;
        a.evaluate(from, to, n);
    }
    return out;
}

// The array type follows the type the result was solved for, not that of x: a float64 array given
// to a "float" result is converted to float32. Whatever is neither "float" nor "double" is
// evaluated as long double.
py::object call(quorvel::approximation const &a, py::object x)
{
    if (a.type() == "float") return evaluate<float>(a, x);
    if (a.type() == "double") return evaluate<double>(a, x);
    return evaluate<long double>(a, x);
}

// A piecewise result has no coefficients of its own, so it gives an array of length 0.
py::array as_numpy(quorvel::approximation const &a)
{
    auto const &c = a.coefficients();
    // Instantiated once for each element type. The assignment narrows from long double, but the
    // value is already one that the result's type holds.
    auto fill = [&](auto out) {
        for (std::size_t k = 0; k < c.size(); k++) out.mutable_at(k) = c[k].value;
        return py::array(out);
    };
    py::ssize_t const n = static_cast<py::ssize_t>(c.size());
    if (a.type() == "float") return fill(py::array_t<float>(n));
    if (a.type() == "double") return fill(py::array_t<double>(n));
    return fill(py::array_t<long double>(n));
}

// Each character of the input is looked at once, so the & of an inserted entity is not escaped
// again: "a<b" becomes "a&lt;b". Quotes are left alone, so the result suits text between tags, not
// an attribute's value.
std::string html_escaped(std::string const &text)
{
    std::string out;
    for (char c : text) {
        if (c == '<') out += "&lt;";
        else if (c == '>') out += "&gt;";
        else if (c == '&') out += "&amp;";
        else out += c;
    }
    return out;
}

} // namespace

PYBIND11_MODULE(_quorvel, m)
{
    m.doc() = "quorvel: best polynomial approximations in the minimax sense.";
    m.attr("Error") = error_type();
    m.attr("__version__") = quorvel::version();

    // A figure the proof did not state (the evaluation where it is unproven) is None.
    using certified = quorvel::certified_figures;
    // Makes a getter for one number of the figures from a pointer to the member. The inner lambda
    // copies that pointer because the getter outlives this call.
    auto figure = [](quorvel::number certified::*which) {
        return [which](certified const &c) -> py::object {
            quorvel::number const &n = c.*which;
            // The text decides, not the value: an unstated number has the value 0, which would
            // read as a proven bound of zero.
            if (n.text.empty()) return py::none();
            return py::float_(static_cast<double>(n.value));
        };
    };
    py::class_<certified>(m, "Certified",
                          R"(The proven figures of the function as printed.

certified: whether the error as printed is proven; lower and upper enclose its maximum over the
whole range, evaluation bounds the rounding of the printed code in its type, total is their
sum (None where the proof states none), cells the cells of the proof. Where certified is False,
reason says why and where near which x. decimals holds the 40-digit texts, rounded outwards.)")
        .def_readonly("certified", &certified::certified)
        .def_property_readonly("lower", figure(&certified::lower))
        .def_property_readonly("upper", figure(&certified::upper))
        .def_property_readonly("evaluation", figure(&certified::evaluation))
        .def_property_readonly("total", figure(&certified::total))
        .def_readonly("cells", &quorvel::certified_figures::cells)
        .def_readonly("reason", &quorvel::certified_figures::reason)
        .def_property_readonly("where", figure(&certified::where))
        .def_property_readonly("decimals",
                               [](quorvel::certified_figures const &c) {
                                   // An unstated figure appears here as an empty string, where the
                                   // property of the same name gives None.
                                   py::dict d;
                                   d["lower"] = c.lower.text;
                                   d["upper"] = c.upper.text;
                                   d["evaluation"] = c.evaluation.text;
                                   d["total"] = c.total.text;
                                   return d;
                               })
        .def("__repr__", [](quorvel::certified_figures const &c) {
            if (!c.certified) return "<quorvel.Certified no: " + c.reason + ">";
            return "<quorvel.Certified error as printed <= " + c.upper.text.substr(0, 7) +
                   "..., " + std::to_string(c.cells) + " cells>";
        });

    py::class_<quorvel::approximation>(m, "Approximation", R"(A solved approximation.

Calling it evaluates the printed function, as compiled code does, in its type: on a
number, or element by element on an array (float32 for "float", float64 for "double").)")
        .def_property_readonly("degree", &quorvel::approximation::degree,
                               "The degree of the polynomial.")
        .def_property_readonly("type", &quorvel::approximation::type,
                               "'float', 'double' or 'long double'.")
        .def_property_readonly(
            "coefficients",
            [](quorvel::approximation const &a) {
                // Python floats are doubles, so the coefficients of a "long double" result are
                // rounded here; as_numpy() keeps them in their type.
                std::vector<double> out;
                for (auto const &c : a.coefficients()) out.push_back(static_cast<double>(c.value));
                return out;
            },
            "The coefficients of x^0 ... x^degree as the type holds them (the printed "
            "literals' values), as Python floats.")
        .def("as_numpy", &as_numpy,
             "The coefficients as a NumPy array of the type (float32, float64 or longdouble).")
        .def_property_readonly(
            "exact",
            [](quorvel::approximation const &a) {
                std::vector<std::string> out;
                for (auto const &c : a.coefficients()) out.push_back(c.exact.text);
                return out;
            },
            "The computed coefficients before rounding to the type, as 40-digit strings "
            "(fractions.Fraction reads them exactly).")
        .def_property_readonly(
            "error",
            [](quorvel::approximation const &a) {
                return static_cast<double>(a.figures().computed.value);
            },
            "The largest (weighted) error of the computed polynomial.")
        .def_property_readonly(
            "error_as_printed",
            [](quorvel::approximation const &a) {
                return static_cast<double>(a.figures().as_printed.value);
            },
            "The largest (weighted) error with the coefficients as printed.")
        .def_property_readonly(
            "level",
            [](quorvel::approximation const &a) {
                return static_cast<double>(a.figures().level.value);
            },
            "The levelled error of the last exchange.")
        .def_property_readonly(
            "evaluation_bound",
            [](quorvel::approximation const &a) {
                return static_cast<double>(a.figures().evaluation_bound.value);
            },
            "A bound of what evaluating the printed form in the type can add to the error.")
        .def_property_readonly(
            "error_kind", [](quorvel::approximation const &a) { return a.figures().kind; },
            "'error', 'weighted error' or 'relative error'.")
        .def_property_readonly(
            "reference",
            [](quorvel::approximation const &a) {
                std::vector<double> out;
                for (auto const &x : a.reference()) out.push_back(static_cast<double>(x.value));
                return out;
            },
            "The reference points of the last exchange.")
        .def_property_readonly("iterations", &quorvel::approximation::iterations,
                               "The iterations of the exchange.")
        .def_property_readonly(
            "certified",
            [](quorvel::approximation const &a) -> py::object {
                if (!a.certified()) return py::none();
                // The cast copies the figures, so the Certified object does not depend on the
                // lifetime of the Approximation.
                return py::cast(*a.certified());
            },
            "With minimax(certify=True), the proven figures (a Certified); else None.")
        .def_property_readonly(
            "pieces",
            [](quorvel::approximation const &a) {
                // Each access builds a new list of new dicts; changing them does not affect the
                // result.
                py::list out;
                for (quorvel::piece const &p : a.pieces()) {
                    py::dict d;
                    d["lo"] = static_cast<double>(p.lo.value);
                    d["hi"] = static_cast<double>(p.hi.value);
                    d["centre"] = static_cast<double>(p.centre.value);
                    std::vector<double> c;
                    for (long double v : p.coefficients) c.push_back(static_cast<double>(v));
                    d["coefficients"] = c;
                    d["error"] = static_cast<double>(p.computed.value);
                    d["error_as_printed"] = static_cast<double>(p.as_printed.value);
                    d["at"] = static_cast<double>(p.at.value);
                    d["iterations"] = p.iterations;
                    out.append(d);
                }
                return out;
            },
            "A piecewise result's pieces in the order of the range, each a dict of lo, hi, "
            "centre, coefficients (of (x - centre)^k, in the type), error, error_as_printed, "
            "at and iterations; empty for one polynomial.")
        .def_property_readonly("table_bytes", &quorvel::approximation::table_bytes,
                               "The bytes of a piecewise result's tables; 0 otherwise.")
        .def(
            "code",
            [](quorvel::approximation const &a, std::string const &lang, std::string const &form,
               std::string const &name) {
                // minimax() prints with the defaults: that code is kept.
                if (lang == "c" && form == "horner" && name == "f") return a.code();
                // The failure, if there is one, is raised only after unlocked() has taken the GIL
                // back. The GLSL version keeps its default, the empty text, which code_options
                // describes as fitting every version and so float only.
                return value_or_raise(unlocked([&] { return a.code({lang, form, name}); }));
            },
            py::arg("lang") = "c", py::arg("form") = "horner", py::arg("name") = "f",
            "The function as quorvel prints it, in 'c', 'glsl' or 'rust', in the form "
            "'horner', 'shifted', 'chebyshev' or 'estrin', named `name`; printed again without "
            "solving.")
        .def(
            "json",
            [](quorvel::approximation const &a) {
                return value_or_raise(unlocked([&] { return a.json(); }));
            },
            "The result as quorvel --format json writes it.")
        .def(
            "svg",
            [](quorvel::approximation const &a) {
                return value_or_raise(unlocked([&] { return a.svg(); }));
            },
            "The picture of the errors, as quorvel --plot draws it.")
        .def(
            "_repr_html_",
            [](quorvel::approximation const &a) {
                // The picture goes in as markup, while the code is escaped because it is shown as
                // text and may hold characters such as < and &.
                return value_or_raise(unlocked([&] { return a.svg(); })) + "<pre>" +
                       html_escaped(a.code()) + "</pre>";
            },
            "The error plot and the code, for notebooks.")
        .def("__repr__",
             [](quorvel::approximation const &a) {
                 return "<quorvel.Approximation degree " + std::to_string(a.degree()) + " in " +
                        a.type() + ", " + a.figures().kind + " as printed " +
                        a.figures().as_printed.text.substr(0, 7) + "...>";
             })
        .def("__call__", &call, py::arg("x"),
             "The printed function at x (a number or an array), in the type.");

    m.def(
        "minimax",
        [](std::string const &f, int degree, py::tuple interval, py::object weight,
           std::string const &type, bool odd, bool even, py::object terms, py::object fix,
           bool rounded, py::object target, py::object progress, bool certify, int pieces, bool split,
           bool continuous) {
            // The arguments are converted first, with the GIL held, so a wrong one raises before
            // any solving starts. The default interval (-1, 1) reaches the library as the texts
            // "-1" and "1".
            return solve(problem_of(f, degree, interval, weight, type, odd, even, terms, fix,
                                    rounded, target, certify, pieces, split, continuous),
                         progress);
        },
        py::arg("f"), py::arg("degree") = 0, py::arg("interval") = py::make_tuple(-1, 1),
        py::arg("weight") = py::none(), py::arg("type") = "double", py::arg("odd") = false,
        py::arg("even") = false, py::arg("terms") = py::none(), py::arg("fix") = py::none(),
        py::arg("rounded") = false, py::arg("target") = py::none(),
        py::arg("progress") = py::none(), py::arg("certify") = false,
        py::arg("pieces") = 0, py::arg("split") = false,
        py::arg("continuous") = false,
        R"(The best polynomial approximation of f (an expression in x) in the minimax sense.

degree: the degree (0: 4, or chosen by target); interval: (xmin, xmax), numbers or
expression texts such as "pi/4"; weight: g, the error minimised being (p - f) / g (f
itself for the relative error); type: "float", "double" or "long double"; odd, even or
terms (a list of powers) choose the powers; fix: {power: value} held coefficients;
rounded: coefficients chosen among the type's numbers; target: the error whose smallest
degree is searched for; progress: called as progress(iteration, error) after each
iteration; certify: prove the figures of the function as printed (.certified), as
quorvel --certify does; pieces: a table of that many polynomials on equal pieces (split: as many as
target needs at the degree; continuous: neighbouring pieces meet in the type). Numbers are
passed as their repr; give a text for an exact expression.
Raises quorvel.Error with quorvel's message; Ctrl-C stops the solve (KeyboardInterrupt).)");

    // A text that does not parse raises quorvel.Error, with the parser's line in its parser_line.
    m.def(
        "calc", [](std::string const &expression) { return value_or_raise(quorvel::calc(expression)); },
        py::arg("expression"),
        "A constant expression to 40 significant digits, as quorvel --calc prints it.");
}

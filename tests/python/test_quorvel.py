"""The Python module against the tool run as a process and against compiled C.

Run by ctest with the module of the build on PYTHONPATH and QUORVEL_BINARY naming the tool;
QUORVEL_SOURCE_DIR is the source tree, whose README holds an example run here.
"""
import doctest
import json
import os
import re
import signal
import subprocess
import sys
import tempfile
import threading
import time

import numpy as np
import pytest

import quorvel

TOOL = os.environ["QUORVEL_BINARY"]
SOURCE = os.environ["QUORVEL_SOURCE_DIR"]


def tool(*args):
    return subprocess.run([TOOL, *args], capture_output=True, text=True, timeout=120)


# minimax()'s arguments and the tool's for the same run, in the order the header names them.
CASES = [
    (dict(f="exp(x)", degree=6), ["-d", "6", "exp(x)"]),
    (dict(f="atan(exp(1+x))", weight="exp(1+x)", degree=4, interval=(0, "pi/4")),
     ["-d", "4", "-r", "0:pi/4", "atan(exp(1+x))", "exp(1+x)"]),
    (dict(f="sin(x)", weight="sin(x)", degree=7, interval=(0, "pi/4"), type="float", odd=True,
          fix={1: 1}),
     ["-d", "7", "-r", "0:pi/4", "--float", "--odd", "--fix", "1=1", "sin(x)", "sin(x)"]),
    (dict(f="cos(x)", degree=8, type="long double", even=True),
     ["-d", "8", "--long-double", "--even", "cos(x)"]),
    (dict(f="exp(x)", degree=6, interval=(0, 1), terms=[0, 2, 3, 6]),
     ["-d", "6", "-r", "0:1", "--terms", "0,2,3,6", "exp(x)"]),
    (dict(f="exp(x)", degree=5, interval=(0, 0.5), type="float", rounded=True),
     ["-d", "5", "-r", "0:0.5", "--float", "--rounded", "exp(x)"]),
    (dict(f="atan(x)", target=1e-9), ["--target", "1e-09", "atan(x)"]),
]


@pytest.mark.parametrize("kwargs,args", CASES, ids=[" ".join(a) for _, a in CASES])
def test_results_equal_the_tools(kwargs, args):
    a = quorvel.minimax(**kwargs)
    out = tool(*args)
    assert out.returncode == 0, out.stdout
    assert a.code() == out.stdout
    # The literals the code prints, read in the type, are among the coefficients' values.
    values = a.as_numpy()
    body = out.stdout.split("{")[1]
    printed = [values.dtype.type(v) for v in re.findall(r"\d\.\d+(?:e[-+]\d+)?", body)]
    assert printed and all(np.any(np.abs(values) == p) for p in printed)


# certify=True: the figures quorvel --certify proves, digit for digit; the measured maximum
# lies in the enclosure, which is at most 2^-20 wide. Without it there are none.
PROVEN = [(kwargs, args) for kwargs, args in CASES if "target" not in kwargs]


@pytest.mark.parametrize("kwargs,args", PROVEN, ids=[" ".join(a) for _, a in PROVEN])
def test_certified_figures_are_the_tools(kwargs, args):
    a = quorvel.minimax(**kwargs, certify=True)
    out = tool("--certify", "--format", "json", *args)
    assert out.returncode == 0, out.stdout
    doc = json.loads(out.stdout)["error"]["certified"]
    c = a.certified
    assert isinstance(c, quorvel.Certified) and c.certified, c
    for name in ("lower", "upper", "evaluation", "total"):
        assert c.decimals[name] == (doc[name] or ""), name
        assert (getattr(c, name) is None) == (doc[name] is None), name
    assert c.cells == doc["cells"] >= 1
    assert c.lower <= a.error_as_printed * (1 + 2**-10)
    assert a.error_as_printed <= c.upper
    assert c.upper - c.lower <= c.upper * 2**-20
    assert c.evaluation > 0 and c.reason == ""


def test_no_certified_figures_unless_asked():
    assert quorvel.minimax("exp(x)", degree=4).certified is None


def test_code_printed_again_and_the_plot_are_the_tools():
    a = quorvel.minimax("exp(x)", degree=6, interval=(2, 3))
    assert a.code(lang="rust", form="chebyshev", name="g") == tool(
        "-d", "6", "-r", "2:3", "--lang", "rust", "--form", "chebyshev", "--name", "g", "exp(x)"
    ).stdout
    with tempfile.TemporaryDirectory() as d:
        plot = os.path.join(d, "p.svg")
        assert tool("--plot", plot, "-d", "6", "-r", "2:3", "exp(x)").returncode == 0
        with open(plot) as f:
            assert a.svg() == f.read()
        assert a._repr_html_().startswith(a.svg())
    document = a.json()
    assert '"ok": true' in document and '"degree": 6' in document


def test_values_and_figures():
    a = quorvel.minimax("exp(x)", degree=6)
    assert a.degree == 6 and a.type == "double" and a.iterations > 0
    assert len(a.coefficients) == 7 and len(a.exact) == 7 and len(a.reference) == 8
    assert a.as_numpy().dtype == np.float64
    assert list(a.as_numpy()) == a.coefficients
    for value, exact in zip(a.coefficients, a.exact):
        assert abs(value - float(exact)) <= abs(value) * 2**-52
    assert 0 < a.level <= a.error <= a.error_as_printed < 1e-5
    assert a.error_kind == "error"
    f = quorvel.minimax("sin(x)", degree=5, type="float", odd=True)
    assert f.as_numpy().dtype == np.float32
    assert f(np.zeros(3)).dtype == np.float32
    assert quorvel.calc("atan2(1,1)*4") == tool("--calc", "atan2(1,1)*4").stdout.strip()


def compiled(code, ctype, x):
    """The printed function compiled as C (no contraction of a * b + c) at the points x."""
    program = code + f"""
#include <stdio.h>
int main(void)
{{
    {ctype} x;
    while (fread(&x, sizeof x, 1, stdin) == 1) {{
        {ctype} y = f(x);
        fwrite(&y, sizeof y, 1, stdout);
    }}
    return 0;
}}
"""
    with tempfile.TemporaryDirectory() as d:
        source, binary = os.path.join(d, "f.c"), os.path.join(d, "f")
        with open(source, "w") as out:
            out.write(program)
        subprocess.run(["cc", "-std=c99", "-O1", "-ffp-contract=off", "-o", binary, source],
                       check=True)
        out = subprocess.run([binary], input=x.tobytes(), capture_output=True, check=True)
        return np.frombuffer(out.stdout, dtype=x.dtype)


@pytest.mark.parametrize("kwargs,dtype,ctype", [
    (dict(f="exp(x)", degree=6), np.float64, "double"),
    (dict(f="sin(x)", weight="sin(x)", degree=7, interval=(0, "pi/4"), type="float", odd=True,
          fix={1: 1}), np.float32, "float"),
    (dict(f="log(x)", degree=9, interval=(1, 2)), np.float64, "double"),
    (dict(f="erf(x)", degree=5, interval=(0, 8), pieces=16), np.float64, "double"),
    (dict(f="exp(x)", degree=3, interval=(-1, 3), type="float", pieces=8, continuous=True),
     np.float32, "float"),
])
def test_numpy_evaluation_equals_the_compiled_c(kwargs, dtype, ctype):
    a = quorvel.minimax(**kwargs)
    lo, hi = (float(quorvel.calc(str(v))) for v in kwargs.get("interval", (-1, 1)))
    x = np.random.default_rng(1).uniform(lo, hi, 10**5).astype(dtype)
    y = a(x)
    assert y.dtype == dtype
    assert np.array_equal(y.view(np.uint8), compiled(a.code(), ctype, x).view(np.uint8))
    assert a(float(x[7])) == y[7]


def test_pieces_are_the_tools_table():
    a = quorvel.minimax("erf(x)", degree=4, interval=(0, 8), target=1e-9, split=True)
    out = tool("-d", "4", "-r", "0:8", "--target", "1e-09", "--split", "erf(x)")
    assert out.returncode == 0, out.stdout
    assert a.code() == out.stdout
    doc = json.loads(a.json())
    assert a.table_bytes == doc["table_bytes"]
    assert [p["lo"] for p in a.pieces] == [float(p["range"][0]["value"]) for p in doc["pieces"]]
    assert [p["coefficients"] for p in a.pieces] == [
        [float.fromhex(c["hex"]) for c in p["coefficients"]] for p in doc["pieces"]]
    assert max(p["error_as_printed"] for p in a.pieces) == a.error_as_printed <= 1e-9


@pytest.mark.parametrize("kwargs,args", [
    (dict(f="exp(x", degree=3), ["-d", "3", "exp(x"]),
    (dict(f="exp(x)", interval=(1, 0)), ["-r", "1:0", "exp(x)"]),
    (dict(f="log(x)", degree=3, interval=(0, 1)), ["-d", "3", "-r", "0:1", "log(x)"]),
    (dict(f="x^3", terms=[1, 1]), ["--terms", "1,1", "x^3"]),
    (dict(f="x^3", degree=3, target="1e-9"), ["-d", "3", "--target", "1e-9", "x^3"]),
])
def test_errors_raise_quorvel_error_with_the_tools_message(kwargs, args):
    with pytest.raises(quorvel.Error) as raised:
        quorvel.minimax(**kwargs)
    assert isinstance(raised.value, ValueError)
    out = tool(*args).stdout.splitlines()
    line = raised.value.parser_line
    assert out[:-1] == ([line] if line else []) + ["Error: " + str(raised.value)]


def test_errors_of_the_arguments():
    a = quorvel.minimax("x^3", degree=3, type="long double")
    with pytest.raises(quorvel.Error, match="GLSL"):
        a.code(lang="glsl")
    with pytest.raises(quorvel.Error, match="invalid form: clenshaw"):
        a.code(form="clenshaw")
    with pytest.raises(quorvel.Error, match="invalid type: half"):
        quorvel.minimax("x", type="half")
    with pytest.raises(quorvel.Error, match="one of --odd, --even and --terms"):
        quorvel.minimax("x", odd=True, even=True)
    with pytest.raises(TypeError):
        quorvel.minimax("x", interval=(None, 1))
    with pytest.raises(quorvel.Error, match="invalid range syntax"):
        quorvel.calc("2*")


def test_progress_follows_the_iterations_and_its_exception_stops_the_solve():
    seen = []
    a = quorvel.minimax("exp(x)", degree=8, progress=lambda n, e: seen.append((n, e)))
    assert [n for n, _ in seen] == list(range(a.iterations))
    assert seen[-1][1] == pytest.approx(a.error, rel=1e-6)

    def stop(n, e):
        raise RuntimeError(f"stopped at {n}")

    with pytest.raises(RuntimeError, match="stopped at 0"):
        quorvel.minimax("exp(x)", degree=8, progress=stop)


def test_threads_at_once_equal_one_at_a_time():
    problems = [dict(f=f, degree=d) for f in ("exp(x)", "atan(x)", "sin(x)+x^2") for d in (4, 7)]
    alone = [quorvel.minimax(**p).code() for p in problems]
    together = [None] * len(problems)

    def solve(i):
        together[i] = quorvel.minimax(**problems[i]).code()

    threads = [threading.Thread(target=solve, args=(i,)) for i in range(len(problems))]
    for t in threads:
        t.start()
    for t in threads:
        t.join()
    assert together == alone


def test_ctrl_c_stops_a_long_solve_with_keyboard_interrupt():
    # A degree search through every degree for an error none reaches (the error falls
    # geometrically, but slowly): far longer than the test waits.
    script = ("import quorvel, sys\nprint('solving', flush=True)\n"
              "quorvel.minimax('log(x+1.0001)', target='1e-300')\nprint('finished')\n")
    child = subprocess.Popen([sys.executable, "-c", script], stdout=subprocess.PIPE,
                             stderr=subprocess.PIPE, text=True)
    assert child.stdout.readline() == "solving\n"
    time.sleep(0.5)
    started = time.monotonic()
    child.send_signal(signal.SIGINT)
    out, err = child.communicate(timeout=60)
    assert time.monotonic() - started < 10
    # Python ends on an uncaught KeyboardInterrupt by the signal itself, after the traceback.
    assert child.returncode == -signal.SIGINT and "finished" not in out
    assert err.rstrip().endswith("KeyboardInterrupt"), err


def readme_python_example():
    """The README's Python session: the indented block that starts with '>>> import'."""
    with open(os.path.join(SOURCE, "README.md")) as f:
        lines = f.read().split("\n")
    start = next(i for i, l in enumerate(lines) if l.startswith("    >>> import"))
    block = []
    for line in lines[start:]:
        if not line.startswith("    "):
            break
        block.append(line[4:])
    return "\n".join(block) + "\n"


def test_the_readme_example_runs_as_shown():
    test = doctest.DocTestParser().get_doctest(readme_python_example(), {}, "README.md",
                                               "README.md", 0)
    runner = doctest.DocTestRunner(optionflags=doctest.ELLIPSIS)
    runner.run(test)
    assert runner.failures == 0 and runner.tries >= 8

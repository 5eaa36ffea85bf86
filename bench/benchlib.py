"""What the bench scripts share: timing whole processes, running Sollya on a script, and
reading the numbers and term names quorvel prints.

run_suite, rounded_suite and terms_vs_sollya import it from their own folder."""

import contextlib
import decimal
import os
import re
import shutil
import statistics
import subprocess
import sys
import tempfile
import time
from fractions import Fraction

REPO = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
# The executable the tests build (scripts/run-tests).
BUILT_QUORVEL = os.path.join(REPO, "build", "tools", "quorvel", "quorvel")


# ---------------------------------------------------------------- timing


def time_once(cmd):
    """Wall time and user+system CPU time of one whole process, in seconds; its output is
    discarded and a failure raises."""
    start = time.perf_counter()
    proc = subprocess.Popen(cmd, stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                            stderr=subprocess.DEVNULL)
    _, status, usage = os.wait4(proc.pid, 0)
    wall = time.perf_counter() - start
    code = os.waitstatus_to_exitcode(status)
    if code != 0:
        raise RuntimeError("%s exited with %d" % (" ".join(cmd), code))
    return wall, usage.ru_utime + usage.ru_stime


def time_runs(cmd, runs, warmup=0):
    """`runs` timed processes after `warmup` untimed ones: the median, spread and CPU time."""
    return time_alternating([cmd], runs, warmup)[0]


def time_alternating(cmds, runs, warmup=0):
    """time_runs of each command, taking turns run by run so that a change of the machine's
    load falls on all of them alike."""
    for _ in range(warmup):
        for cmd in cmds:
            time_once(cmd)
    times = [([], []) for _ in cmds]
    for _ in range(runs):
        for cmd, (walls, cpus) in zip(cmds, times):
            wall, cpu = time_once(cmd)
            walls.append(wall)
            cpus.append(cpu)
    return [timing(walls, cpus) for walls, cpus in times]


def timing(walls, cpus):
    """The figures of a set of timed runs."""
    return {
        "median": statistics.median(walls),
        "min": min(walls),
        "max": max(walls),
        "stdev": statistics.stdev(walls) if len(walls) > 1 else 0.0,
        "cpu_median": statistics.median(cpus),
        "walls": walls,
    }


def median_seconds(cmd, runs):
    """The median wall time of `runs` whole processes."""
    return time_runs(cmd, runs)["median"]


# ---------------------------------------------------------------- Sollya


def have_sollya():
    """Whether Sollya is on the path; says how to install it when not."""
    if shutil.which("sollya"):
        return True
    sys.stderr.write("Sollya is missing. Install it with:\n  apt-get install sollya\n")
    return False


@contextlib.contextmanager
def sollya_file(script):
    """The path of a temporary file holding `script`, removed when the block ends."""
    with tempfile.NamedTemporaryFile("w", suffix=".sollya", delete=False) as f:
        f.write(script)
        path = f.name
    try:
        yield path
    finally:
        os.unlink(path)


def sollya_command(path, warnings_on_stderr=False):
    """The command that runs a script file; with warnings_on_stderr, Sollya's warnings stay
    out of the standard output the caller reads numbers from."""
    return ["sollya", "--nocolor"] + (["--warnonstderr"] if warnings_on_stderr else []) + [path]


def run_sollya(path, warnings_on_stderr=False, timeout=600):
    """Runs a script file; the completed process, its output as text."""
    return subprocess.run(sollya_command(path, warnings_on_stderr), capture_output=True,
                          text=True, timeout=timeout, stdin=subprocess.DEVNULL)


# ---------------------------------------------------------------- quorvel's output

# The line --stats ends with: the final weighted error.
ERROR_LINE = re.compile(r"^ -:- error: (\S+)$")


def exact_decimal(text):
    """A printed decimal as the exact fraction it names."""
    return Fraction(decimal.Decimal(text))


def power_of(name):
    """A term's name as the headers print it ("1", "x", "x^3") to its power."""
    return 0 if name == "1" else 1 if name == "x" else int(name[2:])


def term_powers(names):
    """A header's list of terms to their powers: 'x, x^3, ..., x^11' -> [1, 3, 5, 7, 9, 11]."""
    parts = names.split(", ")
    if "..." in parts:
        first, second, last = power_of(parts[0]), power_of(parts[1]), power_of(parts[-1])
        return list(range(first, last + 1, second - first))
    return [power_of(p) for p in parts]


def command_label(args, plain=r"[-\w.:]+"):
    """Arguments as a shell would take them: quoted where a word is not `plain`."""
    return " ".join(a if re.fullmatch(plain, a) else '"%s"' % a for a in args)

"""quorvel: best polynomial approximations in the minimax sense.

    >>> import quorvel
    >>> a = quorvel.minimax("exp(x)", degree=6, interval=(-1, 1))
    >>> a.coefficients, a.error_as_printed, a(0.5)

minimax() returns an Approximation; errors raise quorvel.Error (a ValueError) with
quorvel's message; calc() is the 40-digit calculator.
"""
from ._quorvel import Approximation, Certified, Error, __version__, calc, minimax

Error.__module__ = "quorvel"
__all__ = ["Approximation", "Certified", "Error", "calc", "minimax", "__version__"]

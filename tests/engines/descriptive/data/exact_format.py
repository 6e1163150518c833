# Shared by the exact oracles of tests/engines/descriptive: a rational number printed as a report prints it.
from fractions import Fraction as F


def decimal(q, places):
    """q rounded to the given decimals, half to even, as text."""
    scaled = q * 10**places
    whole = scaled.numerator // scaled.denominator
    rest = scaled - whole
    if rest > F(1, 2) or (rest == F(1, 2) and whole % 2):
        whole += 1
    sign = '-' if whole < 0 else ''
    whole = abs(whole)
    return sign + str(whole // 10**places) + '.' + str(whole % 10**places).zfill(places)

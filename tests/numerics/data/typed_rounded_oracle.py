#!/usr/bin/python3
# Expected texts of typedRounded (tests/numerics/typed_decimal_test.cpp): each typed text rounded
# once from its decimal digits with Python's decimal module, half to even, to `decimals` decimals
# and at most `significant` significant digits; fixed notation, or from 1e301 on the mantissa
# without trailing zeros and "E+" exponent. The echoes of tests/engines/calculators/
# probability_calculators_test.cpp (ReportsEchoTypedNumbersRoundedOnce) are rows of this table.
# Run: python3 typed_rounded_oracle.py
import decimal
import re
from decimal import Decimal, ROUND_HALF_EVEN

ctx = decimal.getcontext()
ctx.prec = 400
ctx.Emax = decimal.MAX_EMAX
ctx.Emin = decimal.MIN_EMIN

CASES = [
    ('0.6291448058899450', 14, 18),     # a tie: its long double lies above it
    ('0,6291448058899550', 14, 18),     # a tie after an odd digit, decimal comma
    ('0.62914480588994500001', 14, 18), # just beyond the tie
    ('0.62914480588994499999', 14, 18), # just below it
    (' \t-969000.0037 ', 14, 18),       # blanks, sign
    ('9.781e-05', 14, 18),
    ('3,93237E-5', 14, 18),
    ('2e15', 14, 18),
    ('123456789012345678901', 14, 18),  # more than 18 significant digits in the whole part
    ('99999999999999999999.5', 14, 18), # the carry adds a place
    ('12345678901234567890e-5', 14, 18),
    ('0.99999999999999999999', 14, 18),
    ('0.999999999999994999', 14, 18),
    ('1e-4940', 14, 18),
    ('5e-15', 14, 18),                  # a tie at the last decimal: to the even 0
    ('1.5e-14', 14, 18),
    ('2.5e-14', 14, 18),
    ('-4e-15', 14, 18),                 # rounds to a negative zero
    ('0', 14, 18),
    ('000.000', 14, 18),
    ('.5', 0, 18),
    ('1.5', 0, 18),
    ('2.5', 0, 18),
    ('+5.', 2, 18),
    ('0.123456785', 8, 18),
    ('0.123456775', 8, 18),
    ('3.14159265358979323846', 18, 18),
    ('0.123456725', 8, 18),             # a tie the long double read lies above
    ('10.00000000000000005', 18, 18),   # likewise, at the 18th significant digit
    ('1.5e310', 14, 18),
    ('-2.25E+400', 14, 18),
    ('9.9999999999999999995e300', 14, 18),   # rounds up to 1e301: scientific
    ('1234567890123456789012345E+290', 14, 18),
    ('abc', 14, 18),
    ('1,2.3', 14, 18),
    ('1e', 14, 18),
    ('', 14, 18),
]

GRAMMAR = re.compile(r'[+-]?(\d+[.,]?\d*|[.,]\d+)([eE][+-]?\d+)?')


def typed_rounded(text, decimals, significant):
    t = text.strip(' \t')
    if not GRAMMAR.fullmatch(t):
        return ''
    d = Decimal(t.replace(',', '.'))
    if d != 0:
        place = max(-decimals, d.adjusted() - significant + 1)
        d = d.quantize(Decimal(1).scaleb(place), rounding=ROUND_HALF_EVEN)
    if d != 0 and d.adjusted() >= 301:
        sign, digits, _ = d.as_tuple()
        m = ''.join(map(str, digits)).rstrip('0')
        m = m[0] + ('.' + m[1:] if len(m) > 1 else '')
        return ('-' if sign else '') + m + 'E+' + str(d.adjusted())
    return format(d.quantize(Decimal(1).scaleb(-decimals)), 'f')


def cpp(s):
    return '"' + s.replace('\\', '\\\\').replace('\t', '\\t').replace('"', '\\"') + '"'


for text, decimals, significant in CASES:
    print(f'        {{{cpp(text)}, {decimals}, {significant}, {cpp(typed_rounded(text, decimals, significant))}}},')

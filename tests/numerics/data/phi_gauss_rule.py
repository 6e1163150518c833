#!/usr/bin/python3
# Nodes and weights of the n-point Gauss rule for the weight Phi(-sqrt z) / 2 on z > 0 (printed as
# y = sqrt z and w), used by the non-central t near a narrow step of its normal factor:
# the integral of Phi(-y) D(y) over y > 0, D odd, is the sum of w_i D(y_i) / y_i.
# Moments mu_k = integral of y^(2k+1) Phi(-y) dy = E|Z|^(2k+2) / (2 (2k+2)), then Golub-Welsch
# (Cholesky of the Hankel matrix) at 150 digits.
#
# Run:  /usr/bin/python3 phi_gauss_rule.py 10
import sys

import mpmath as mp

mp.mp.dps = 150


def moment(k):
    m = 2 * k + 1
    return mp.mpf(2) ** (mp.mpf(m + 1) / 2) * mp.gamma(mp.mpf(m + 2) / 2) / mp.sqrt(mp.pi) / (2 * (m + 1))


def rule(n):
    mom = [moment(k) for k in range(2 * n + 1)]
    hankel = mp.matrix(n + 1, n + 1)
    for i in range(n + 1):
        for j in range(n + 1):
            hankel[i, j] = mom[i + j]
    r = mp.cholesky(hankel).T
    alpha = [r[k, k + 1] / r[k, k] - (r[k - 1, k] / r[k - 1, k - 1] if k > 0 else 0) for k in range(n)]
    beta = [r[k + 1, k + 1] / r[k, k] for k in range(n - 1)]
    jacobi = mp.matrix(n, n)
    for i in range(n):
        jacobi[i, i] = alpha[i]
        if i < n - 1:
            jacobi[i, i + 1] = jacobi[i + 1, i] = beta[i]
    z, q = mp.eigsy(jacobi)
    return [(mp.sqrt(z[i]), mom[0] * q[0, i] ** 2) for i in range(n)]


if __name__ == '__main__':
    n = int(sys.argv[1]) if len(sys.argv) > 1 else 10
    nodes = rule(n)
    # The rule must take Phi(-y) sinh(y) / y exactly: a check against direct quadrature.
    exact = mp.quad(lambda y: mp.ncdf(-y) * mp.sinh(y), [0, 3, 6, 10, 20, 40])
    assert abs(sum(w * mp.sinh(y) / y for y, w in nodes) / exact - 1) < mp.mpf(10) ** -20
    for y, w in nodes:
        print(mp.nstr(y, 25), mp.nstr(w, 25))

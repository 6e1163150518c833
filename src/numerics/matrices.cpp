#include "numerics/matrices.h"

#include "numerics/report_format.h"
#include "numerics/report_sink.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <limits>

namespace quorel {

MatrixElements::MatrixElements(std::int32_t rows, std::int32_t cols) : block_(std::make_shared<Block>()) {
    block_->rows = std::max<std::int32_t>(rows, 0);
    block_->cols = std::max<std::int32_t>(cols, 0);
    block_->values.assign(static_cast<std::size_t>(block_->rows) * block_->cols, 0.0L);
}

Matrizes::Matrizes(std::int32_t rows, std::int32_t cols)
    : M(rows, cols), nl(std::max<std::int32_t>(rows, 0)), nc(std::max<std::int32_t>(cols, 0)) {}

void Matrizes::resize(std::int32_t rows, std::int32_t cols) {
    rows = std::max<std::int32_t>(rows, 0);
    cols = std::max<std::int32_t>(cols, 0);
    const bool own = M.block_ && M.block_.use_count() == 1;
    if (own && M.block_->cols == cols) {
        // Same row length: rows are appended or dropped in place (amortised growth).
        M.block_->values.resize(static_cast<std::size_t>(rows) * cols, 0.0L);
        M.block_->rows = rows;
    } else {
        MatrixElements fresh(rows, cols);
        const std::int32_t r = std::min(rows, M.rows());
        const std::int32_t c = std::min(cols, M.cols());
        for (std::int32_t i = 0; i < r; ++i)
            std::copy(M[i], M[i] + c, fresh[i]);
        M = std::move(fresh);
    }
    nl = rows;
    nc = cols;
}

bool Matrizes::shapeFits() const {
    return nl >= 0 && nc >= 0 && (nl == 0 || nc == 0 || (nl <= M.rows() && nc <= M.cols()));
}

namespace {

// A record that could not be produced.
Matrizes failed() {
    Matrizes r;
    r.erro = true;
    return r;
}

bool square(const Matrizes& A) { return A.nl == A.nc; }

// The tolerance below which a pivot, a diagonal element or an eigenvalue of an n x n matrix counts
// as zero, relative to the scale it is compared with: the rounding of data held as doubles, grown
// by the size of the matrix. Scaling a matrix scales its tolerances with it, so its rank never
// depends on its units.
long double zeroTolerance(std::int32_t n, long double scale)
{
    return 16.0L * std::max<std::int32_t>(n, 1) * DBL_EPSILON * scale;
}

// Largest absolute element of column k of A, rows first..last.
long double columnScale(const Matrizes& A, std::int32_t k, std::int32_t first, std::int32_t last)
{
    long double m = 0;
    for (std::int32_t i = first; i <= last; ++i) m = std::max(m, std::fabs(A.M[i][k]));
    return m;
}

template <class Op>
Matrizes elementwise(const Matrizes& A, const Matrizes& B, Op op) {
    if (A.nl != B.nl || A.nc != B.nc || !A.shapeFits() || !B.shapeFits()) return failed();
    Matrizes R(A.nl, A.nc);
    for (std::int32_t i = 0; i < A.nl; ++i)
        for (std::int32_t j = 0; j < A.nc; ++j) R.M[i][j] = op(A.M[i][j], B.M[i][j]);
    return R;
}

} // namespace

void PrintMatrix(ReportSink& sink, const std::string& name, std::int32_t decimals, const Matrizes& A) {
    if (A.erro || !A.shapeFits()) {
        sink.append("\r\nMatriz  " + name + " não foi impressa devido a ocorrência de um erro \r\n");
        return;
    }
    std::string text = "\r\n" + name + "\r\n";
    for (std::int32_t i = 0; i < A.nl; ++i) {
        for (std::int32_t j = 0; j < A.nc; ++j) {
            text += fmtFixed(A.M[i][j], 15, decimals);
            text += ' ';
        }
        text += "\r\n\r\n";
    }
    sink.append(text);
}

Matrizes OrdenaColuna(Matrizes A, std::int32_t k) {
    if (A.nl < 2 || k < 0 || k > A.nc - 1 || !A.shapeFits()) return A;
    const MatrixElements& M = A.M;
    heapSortOneBased(
        A.nl, [&](std::int64_t p) { return M[p - 1][k]; },
        [&](std::int64_t p, long double v) { M[p - 1][k] = v; },
        [](long double a, long double b) { return a < b; });
    return A;
}

Matrizes Transposta(const Matrizes& A) {
    if (!A.shapeFits()) return failed();
    Matrizes R(A.nc, A.nl);
    for (std::int32_t i = 0; i < A.nl; ++i)
        for (std::int32_t j = 0; j < A.nc; ++j) R.M[j][i] = A.M[i][j];
    return R;
}

Matrizes SomaMat(const Matrizes& A, const Matrizes& B) {
    return elementwise(A, B, [](long double a, long double b) { return a + b; });
}

Matrizes SubMat(const Matrizes& A, const Matrizes& B) {
    return elementwise(A, B, [](long double a, long double b) { return a - b; });
}

Matrizes ProdElem(const Matrizes& A, const Matrizes& B) {
    return elementwise(A, B, [](long double a, long double b) { return a * b; });
}

Matrizes CopiaMat(const Matrizes& A) {
    if (!A.shapeFits()) return failed();
    Matrizes R(A.nl, A.nc);
    for (std::int32_t i = 0; i < A.nl; ++i) std::copy(A.M[i], A.M[i] + A.nc, R.M[i]);
    R.erro = A.erro;
    return R;
}

Matrizes ProdMat(const Matrizes& A, const Matrizes& B) {
    if (A.nc != B.nl || !A.shapeFits() || !B.shapeFits()) return failed();
    Matrizes R(A.nl, B.nc);
    for (std::int32_t i = 0; i < A.nl; ++i)
        for (std::int32_t j = 0; j < B.nc; ++j) {
            long double s = 0.0L;
            for (std::int32_t m = 0; m < A.nc; ++m) s += A.M[i][m] * B.M[m][j];
            R.M[i][j] = s;
        }
    return R;
}

Matrizes MatConst(std::int32_t rows, std::int32_t columns, long double value) {
    Matrizes R(rows, columns);
    for (std::int32_t i = 0; i < R.nl; ++i) std::fill(R.M[i], R.M[i] + R.nc, value);
    return R;
}

Matrizes Identidade(std::int32_t n) {
    Matrizes R(n, n);
    for (std::int32_t i = 0; i < R.nl; ++i) R.M[i][i] = 1.0L;
    return R;
}

Matrizes Diag(const Matrizes& A) {
    if (!A.shapeFits()) return failed();
    if (square(A)) {
        Matrizes R(A.nl, A.nl);
        for (std::int32_t i = 0; i < A.nl; ++i) R.M[i][i] = A.M[i][i];
        return R;
    }
    if (A.nl == 1 || A.nc == 1) {
        const std::int32_t n = A.nl == 1 ? A.nc : A.nl;
        Matrizes R(n, n);
        for (std::int32_t i = 0; i < n; ++i) R.M[i][i] = A.nl == 1 ? A.M[0][i] : A.M[i][0];
        return R;
    }
    return failed();
}

Matrizes VecDiag(const Matrizes& A) {
    if (!square(A) || A.erro || !A.shapeFits()) return failed();
    Matrizes R(A.nl, 1);
    for (std::int32_t i = 0; i < A.nl; ++i) R.M[i][0] = A.M[i][i];
    return R;
}

long double Traco(const Matrizes& A) {
    if (!square(A) || !A.shapeFits()) return 0.0L;
    long double s = 0.0L;
    for (std::int32_t i = 0; i < A.nl; ++i) s += A.M[i][i];
    return s;
}

std::int32_t NLin(const Matrizes& A) { return A.nl; }
std::int32_t NCol(const Matrizes& A) { return A.nc; }

bool MatNula(const Matrizes& A) {
    if (!A.shapeFits()) return false;
    for (std::int32_t i = 0; i < A.nl; ++i)
        for (std::int32_t j = 0; j < A.nc; ++j)
            if (A.M[i][j] != 0.0L) return false;
    return true;
}

Matrizes Sweep(const Matrizes& A, long double& det) {
    if (!square(A) || !A.shapeFits()) return failed();
    const std::int32_t n = A.nl;
    Matrizes W = CopiaMat(A);
    W.erro = false;
    const MatrixElements& w = W.M;
    std::vector<int> sign(n, 1);
    // Element (i, j) of the swept matrix; only the upper triangle is kept up to date.
    auto at = [&](std::int32_t i, std::int32_t j) {
        return i <= j ? w[i][j] : sign[i] * sign[j] * w[j][i];
    };
    det = 1.0L;
    for (std::int32_t k = 0; k < n; ++k) {
        const long double d = w[k][k];
        det *= d;
        // A pivot no larger than rounding in its own column of A is singular.
        if (d <= zeroTolerance(n, columnScale(A, k, 0, n - 1)) && sign[k] == 1) {
            // Singular pivot: left unswept, and its whole row and column are cleared so that the
            // result stays a generalised inverse of A.
            for (std::int32_t i = 0; i < n; ++i) {
                if (i <= k) w[i][k] = 0.0L;
                if (i >= k) w[k][i] = 0.0L;
            }
            det = 0.0L;
            continue;
        }
        for (std::int32_t i = 0; i < n; ++i) {
            if (i == k) continue;
            const long double b = at(i, k) / d;
            for (std::int32_t j = i; j < n; ++j)
                if (j != k) w[i][j] -= b * at(k, j);
        }
        for (std::int32_t i = 0; i < k; ++i) w[i][k] = -w[i][k] / d;
        for (std::int32_t j = k + 1; j < n; ++j) w[k][j] = w[k][j] / d;
        w[k][k] = 1.0L / d;
        sign[k] = -sign[k];
    }
    for (std::int32_t i = 0; i < n; ++i)
        for (std::int32_t j = 0; j < i; ++j) w[i][j] = w[j][i];
    return W;
}

Matrizes Cholesky(const Matrizes& A, long double& det) {
    if (!square(A) || !A.shapeFits()) return failed();
    const std::int32_t n = A.nl;
    Matrizes R(n, n);
    const MatrixElements& r = R.M;
    long double prod = 1.0L;
    for (std::int32_t i = 0; i < n; ++i) {
        long double s = A.M[i][i];
        for (std::int32_t m = 0; m < i; ++m) s -= r[m][i] * r[m][i];
        // What is left of the diagonal counts as 0 when it is within rounding of the diagonal.
        if (std::fabs(s) <= zeroTolerance(n, std::fabs(A.M[i][i]))) s = 0.0L;
        if (s < 0.0L) {
            R.erro = true;
            return R;
        }
        r[i][i] = std::sqrt(s);
        for (std::int32_t j = i + 1; j < n; ++j) {
            if (r[i][i] == 0.0L) {
                r[i][j] = 0.0L;
                continue;
            }
            long double t = A.M[i][j];
            for (std::int32_t m = 0; m < i; ++m) t -= r[m][i] * r[m][j];
            r[i][j] = t / r[i][i];
        }
        prod *= r[i][i];
    }
    det = prod * prod;
    return R;
}

Matrizes InvTriang(const Matrizes& R) {
    if (!square(R) || !R.shapeFits()) return failed();
    const std::int32_t n = R.nl;
    Matrizes T(n, n);
    const MatrixElements& t = T.M;
    for (std::int32_t i = 0; i < n; ++i) {
        // A diagonal element within rounding of its column is taken as 0.
        const bool zero = std::fabs(R.M[i][i]) <= zeroTolerance(n, columnScale(R, i, 0, i));
        t[i][i] = zero ? 0.0L : 1.0L / R.M[i][i];
        for (std::int32_t j = 0; j < i; ++j) {
            if (t[i][i] == 0.0L) {
                t[j][i] = 0.0L;
                continue;
            }
            long double s = 0.0L;
            for (std::int32_t m = j; m < i; ++m) s += t[j][m] * R.M[m][i];
            t[j][i] = -t[i][i] * s;
        }
    }
    return T;
}

Matrizes InvChol(const Matrizes& A) {
    long double det = 0.0L;
    Matrizes R = Cholesky(A, det);
    if (R.erro) return failed();
    Matrizes T = InvTriang(R);
    return ProdMat(T, Transposta(T));
}

namespace {

// Householder reduction of the symmetric a (n x n, overwritten by the orthogonal transformation)
// to tridiagonal form: diagonal d, subdiagonal e[1..n-1] (e[0] = 0).
void householderTridiagonal(std::vector<std::vector<long double>>& a, std::vector<long double>& d,
                            std::vector<long double>& e) {
    const int n = static_cast<int>(a.size());
    for (int i = n - 1; i > 0; --i) {
        const int l = i - 1;
        long double h = 0.0L;
        if (l > 0) {
            long double scale = 0.0L;
            for (int k = 0; k <= l; ++k) scale += std::fabs(a[i][k]);
            if (scale == 0.0L) {
                e[i] = a[i][l];
            } else {
                for (int k = 0; k <= l; ++k) {
                    a[i][k] /= scale;
                    h += a[i][k] * a[i][k];
                }
                long double f = a[i][l];
                long double g = f >= 0.0L ? -std::sqrt(h) : std::sqrt(h);
                e[i] = scale * g;
                h -= f * g;
                a[i][l] = f - g;
                f = 0.0L;
                for (int j = 0; j <= l; ++j) {
                    a[j][i] = a[i][j] / h;
                    g = 0.0L;
                    for (int k = 0; k <= j; ++k) g += a[j][k] * a[i][k];
                    for (int k = j + 1; k <= l; ++k) g += a[k][j] * a[i][k];
                    e[j] = g / h;
                    f += e[j] * a[i][j];
                }
                const long double hh = f / (h + h);
                for (int j = 0; j <= l; ++j) {
                    f = a[i][j];
                    e[j] = g = e[j] - hh * f;
                    for (int k = 0; k <= j; ++k) a[j][k] -= (f * e[k] + g * a[i][k]);
                }
            }
        } else {
            e[i] = a[i][l];
        }
        d[i] = h;
    }
    d[0] = 0.0L;
    e[0] = 0.0L;
    for (int i = 0; i < n; ++i) {
        const int l = i - 1;
        if (d[i] != 0.0L) {
            for (int j = 0; j <= l; ++j) {
                long double g = 0.0L;
                for (int k = 0; k <= l; ++k) g += a[i][k] * a[k][j];
                for (int k = 0; k <= l; ++k) a[k][j] -= g * a[k][i];
            }
        }
        d[i] = a[i][i];
        a[i][i] = 1.0L;
        for (int j = 0; j <= l; ++j) a[j][i] = a[i][j] = 0.0L;
    }
}

// Implicit symmetric QR iterations on the tridiagonal (d, e), deflating from the last row upward,
// with the shift from the eigenvalues of the trailing 2 x 2 block. The plane rotations are
// accumulated into the columns of z. Returns false when an eigenvalue does not converge.
bool tridiagonalQR(std::vector<long double>& d, std::vector<long double>& e,
                   std::vector<std::vector<long double>>& z) {
    const int n = static_cast<int>(d.size());
    // Off-diagonal element i couples rows i-1 and i.
    long double norm = 0.0L;
    for (int i = 0; i < n; ++i) norm = std::max(norm, std::fabs(d[i]) + std::fabs(e[i]));
    // Relative to the matrix's own size, so that a scaled matrix deflates at the same steps.
    const long double tol = 4.0L * std::numeric_limits<long double>::epsilon() * norm;
    const int maxIterations = 60 * std::max(n, 1);
    int iterations = 0;
    int m = n - 1;
    while (m > 0) {
        if (std::fabs(e[m]) <= tol) {
            e[m] = 0.0L;
            --m;
            continue;
        }
        // The unreduced block l..m.
        int l = m - 1;
        while (l > 0 && std::fabs(e[l]) > tol) --l;
        if (l > 0) e[l] = 0.0L;
        if (++iterations > maxIterations || !std::isfinite(e[m])) return false;
        // Shift: the eigenvalue of the trailing 2 x 2 block nearer to d[m].
        const long double delta = (d[m - 1] - d[m]) / 2.0L;
        const long double b2 = e[m] * e[m];
        const long double root = std::sqrt(delta * delta + b2);
        const long double mu = d[m] - b2 / (delta + (delta >= 0.0L ? root : -root));
        long double x = d[l] - mu;
        long double y = e[l + 1];
        for (int k = l; k < m; ++k) {
            // Rotation in the plane (k, k+1) that zeroes y.
            const long double r = std::hypot(x, y);
            const long double c = r == 0.0L ? 1.0L : x / r;
            const long double s = r == 0.0L ? 0.0L : -y / r;
            if (k > l) e[k] = r;
            const long double dk = d[k], dk1 = d[k + 1], ek1 = e[k + 1];
            d[k] = c * c * dk - 2.0L * c * s * ek1 + s * s * dk1;
            d[k + 1] = s * s * dk + 2.0L * c * s * ek1 + c * c * dk1;
            e[k + 1] = c * s * (dk - dk1) + (c * c - s * s) * ek1;
            if (k < m - 1) {
                x = e[k + 1];
                y = -s * e[k + 2];
                e[k + 2] = c * e[k + 2];
            }
            for (auto& row : z) {
                const long double zk = row[k], zk1 = row[k + 1];
                row[k] = c * zk - s * zk1;
                row[k + 1] = s * zk + c * zk1;
            }
        }
    }
    return true;
}

} // namespace

Matrizes AutoSistema(const Matrizes& A, char option, long double& det, long double& rank, long double& trace) {
    if (!square(A) || !A.shapeFits() || MatNula(A)) return failed();
    const std::int32_t n = A.nl;
    std::vector<std::vector<long double>> z(n, std::vector<long double>(n));
    for (std::int32_t i = 0; i < n; ++i)
        for (std::int32_t j = 0; j < n; ++j) z[i][j] = A.M[i][j];
    std::vector<long double> d(n), e(n);
    householderTridiagonal(z, d, e);
    if (!tridiagonalQR(d, e, z)) return failed();
    // Descending order by adjacent swaps; the eigenvector columns move with their eigenvalues.
    for (std::int32_t pass = 0; pass < n; ++pass)
        for (std::int32_t i = 0; i + 1 < n - pass; ++i)
            if (d[i] < d[i + 1]) {
                std::swap(d[i], d[i + 1]);
                for (auto& row : z) std::swap(row[i], row[i + 1]);
            }
    det = 1.0L;
    trace = 0.0L;
    rank = 0.0L;
    long double largest = 0.0L;
    for (long double v : d) largest = std::max(largest, std::fabs(v));
    const long double rankTolerance = zeroTolerance(n, largest);
    for (long double v : d) {
        det *= v;
        trace += v;
        if (std::fabs(v) > rankTolerance) rank += 1.0L;
    }
    Matrizes R(n, n);
    for (std::int32_t i = 0; i < n; ++i) {
        if (option == 'A') {
            R.M[i][i] = d[i];
        } else {
            for (std::int32_t j = 0; j < n; ++j) R.M[i][j] = z[i][j];
        }
    }
    return R;
}

} // namespace quorel

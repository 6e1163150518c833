#include "regression/regression_refinement.h"

#include "numerics/doubled_arithmetic.h"
#include "regression/record_passes.h"

#include <Eigen/Dense>

#include <algorithm>
#include <cmath>
#include <limits>

namespace quorel::regression {

namespace {

constexpr long double kNaN = std::numeric_limits<long double>::quiet_NaN();
constexpr long double kInfinite = std::numeric_limits<long double>::infinity();
constexpr long double kUnit = kLongDoubleRounding;

} // namespace

std::vector<DoubledExtended> factorCoefficients(const RegressionFit& fit) {
    const RegressionFit::Factor& fa = fit.factor;
    const std::size_t q = fa.pivots.size();
    const long double sy = fa.scale[static_cast<std::size_t>(fit.m())];
    std::vector<DoubledExtended> c(q);
    DoubledExtended c0 = fit.coefficient(0);
    c0 -= DoubledExtended(fa.shift[static_cast<std::size_t>(fit.m())]);
    for (std::size_t j = 1; j < q; ++j) {
        const auto pv = static_cast<std::size_t>(fa.pivots[j]);
        const DoubledExtended b = fit.coefficient(static_cast<int>(pv - 1));
        c[j] = b * DoubledExtended(sy / fa.scale[pv]);
        c0.addProduct(fa.shift[pv], b);
    }
    if (q > 0) c[0] = c0 * DoubledExtended(sy);
    return c;
}

void coefficientBounds(RegressionFit& fit, long double alpha, long double room) {
    const RegressionFit::Factor& fa = fit.factor;
    const long double sy = fa.scale[static_cast<std::size_t>(fit.m())];
    auto& out = fit.accuracy.coef;
    out.assign(static_cast<std::size_t>(fit.p + 1), 0.0L);
    if (fa.pivots.empty()) return;
    long double size = std::fabs(fit.coef[0]);
    for (std::size_t j = 1; j < fa.pivots.size(); ++j) {
        const auto pv = static_cast<std::size_t>(fa.pivots[j]);
        size += std::fabs(fit.coef[pv - 1] * fa.shift[pv]);
    }
    for (int pv : fa.pivots) {
        const auto i = static_cast<Eigen::Index>(pv - 1);
        out[static_cast<std::size_t>(i)] = fa.inverseRows.row(i).norm() * room * alpha / sy;
    }
    out[0] += 8 * kDoubledRounding * size;
    fit.accuracy.fitted = alpha / sy;
}

namespace {

// A doubled value times a power of two: exact.
DoubledExtended timesPowerOfTwo(const DoubledExtended& v, long double two) {
    DoubledExtended r;
    r.hi = v.hi * two;
    r.lo = v.lo * two;
    return r;
}

// The model's columns of a record in the factor's units and doubled precision: the intercept's 1,
// the estimable terms about their origins and in their scales, in the order of the pivots, then
// the response; with bounds on their errors (the terms' own; the rest is exact).
struct ColumnMap {
    std::vector<std::size_t> at;            // by pivot order, then the response: index in the row
    std::vector<long double> shift, scale;  // the same
    std::size_t q = 0;

    explicit ColumnMap(const RegressionFit& fit) {
        const RegressionFit::Factor& fa = fit.factor;
        q = fa.pivots.size();
        for (std::size_t j = 0; j <= q; ++j) {
            const auto pv = static_cast<std::size_t>(j < q ? fa.pivots[j] : fit.m());
            at.push_back(static_cast<std::size_t>(fa.source[pv]));
            shift.push_back(fa.shift[pv]);
            scale.push_back(fa.scale[pv]);
        }
    }
    void read(const RowSpace& s, std::vector<DoubledExtended>& w, std::vector<long double>& e) const {
        w.resize(q + 1);
        e.assign(q + 1, 0.0L);
        w[0] = DoubledExtended(1.0L);
        for (std::size_t j = 1; j <= q; ++j) {
            DoubledExtended v = s.zd[at[j]];
            v -= DoubledExtended(shift[j]);
            w[j] = timesPowerOfTwo(v, scale[j]);
            e[j] = s.errors[at[j]] * scale[j];
        }
    }
};

// A symmetric positive definite matrix in doubled precision (row-major) as L D L', L unit lower
// triangular; the last pivot of an augmented matrix may be any (a residual sum of squares).
struct DoubledLdl {
    std::size_t n = 0;
    std::vector<DoubledExtended> L, D;

    bool factor(const std::vector<DoubledExtended>& A, std::size_t size, std::size_t positive) {
        n = size;
        L.assign(n * n, DoubledExtended());
        D.assign(n, DoubledExtended());
        std::vector<DoubledExtended> v(n);
        for (std::size_t j = 0; j < n; ++j) {
            DoubledExtended d = A[j * n + j];
            for (std::size_t k = 0; k < j; ++k) {
                v[k] = L[j * n + k] * D[k];
                d -= v[k] * L[j * n + k];
            }
            if (j < positive && !(d.hi > 0)) return false;
            D[j] = d;
            L[j * n + j] = DoubledExtended(1.0L);
            for (std::size_t i = j + 1; i < n && j < positive; ++i) {
                DoubledExtended x = A[i * n + j];
                for (std::size_t k = 0; k < j; ++k) x -= L[i * n + k] * v[k];
                L[i * n + j] = x / d;
            }
        }
        return true;
    }
    // Solves with the leading q rows and columns.
    std::vector<DoubledExtended> solve(std::vector<DoubledExtended> b, std::size_t q) const {
        for (std::size_t i = 0; i < q; ++i)
            for (std::size_t k = 0; k < i; ++k) b[i] -= L[i * n + k] * b[k];
        for (std::size_t i = 0; i < q; ++i) b[i] = b[i] / D[i];
        for (std::size_t i = q; i-- > 0;)
            for (std::size_t k = i + 1; k < q; ++k) b[i] -= L[k * n + i] * b[k];
        return b;
    }
};

// A bound on the relative error of a sum of n doubled products made as the passes make it
// (chunks of records summed in order, then the chunks in order): one rounding for each addition.
long double sumRounding(long n) {
    const long chunk = std::min<long>(n, kChunkRecords);
    return static_cast<long double>(chunk + n / kChunkRecords + 16) * kDoubledRounding;
}

long double norm(const std::vector<long double>& v) {
    long double s = 0;
    for (long double x : v) s += x * x;
    return std::sqrt(s);
}

// The refinement of one fit: its coefficients corrected by the residuals of passes over the
// records, through a preconditioner M (the factor's R'R, or the cross products A summed in
// doubled precision) whose distance from the exact A = X'X bounds the convergence:
// rho = |M^-1| |A - M| < 1. A correction d = M^-1 X'(r + dr) + M^-1 o (dr the residuals' own
// errors, o the rest of the errors of X'r) leaves an error R^-1 v with
// |v| <= |dr| + |R^-1| (1 + rho) (|A - M| (|e| + |R^-1| |dr|) + |o|), |e| the error before it,
// at most (|d| + |R^-1| |dr| + |M^-1| |o|) / (1 - rho); and as A^-1 X' = R^-1 Q', the residuals'
// errors reach the coefficients through R^-1 alone.
class Refinement {
public:
    Refinement(RegressionFit& fit, const RowSource& src, const RecordsDone& done)
        : fit_(fit), fa_(fit.factor), src_(src), done_(done), map_(fit), q_(fit.factor.pivots.size()),
          sy_(fit.factor.scale[static_cast<std::size_t>(fit.m())]) {
        useFactor();
    }

    bool convergent() const { return rho_ < 0.125L; }

    // One pass of residuals and the correction they give. Returns the size of the correction
    // (factor units), infinite when the pass could not correct.
    long double correct();
    // The cross products of the columns in doubled precision: the better preconditioner, the
    // coefficients solved from them, the inverse of X'X and the sequential sums of squares.
    bool useCrossProducts();
    bool usingCrossProducts() const { return gram_; }
    // A fit whose residual sum of squares may be zero: the coefficients rounded to long double
    // are tried, and kept with no error when every residual vanishes.
    void tryExact();

private:
    struct Sums;
    Sums residualPass(const std::vector<DoubledExtended>& c) const;
    void useFactor();
    void setPreconditioner(long double minvNorm, long double gap);
    void setCoefficients(const std::vector<DoubledExtended>& b);
    std::vector<DoubledExtended> dataCoefficients(const std::vector<DoubledExtended>& c) const;
    void setSums(long double sse, long double sst);

    RegressionFit& fit_;
    RegressionFit::Factor& fa_;
    const RowSource& src_;
    const RecordsDone& done_;
    const ColumnMap map_;
    const std::size_t q_;
    const long double sy_;
    long double minvNorm_ = 0, gap_ = 0, rho_ = kInfinite;   // |M^-1|, |A - M| and rho
    long double wNorm_ = 0;                // norm of R^-1 (with room for its errors)
    long double room_ = 1;                 // that room
    bool gram_ = false;
    DoubledLdl ldl_;
    std::vector<long double> sequential_; // by pivot order: sequential SS (data units), with gram_
};

struct Refinement::Sums {
    std::vector<DoubledExtended> g;   // X'r
    DoubledExtended rr, ys, yy;       // r'r, and the response's sum and sum of squares (factor units)
    long double dr2 = 0;              // squared norm of the residuals' error bounds
    std::vector<long double> n2, t2;  // per column: squared norms of the column and of its errors
};

void Refinement::useFactor() {
    const auto q = static_cast<Eigen::Index>(q_);
    const Matrix W = fa_.R.triangularView<Eigen::Upper>().solve(Matrix::Identity(q, q));
    // R^-1 of the computed factor is that of the columns to a relative 2 |W| |E| (while small).
    const long double spread = W.norm() * fa_.backward;
    room_ = spread < 0.25L ? 1 + 4 * spread : kInfinite;
    wNorm_ = W.norm() * room_;
    setPreconditioner(Matrix(W * W.transpose()).norm(), 2 * fa_.R.norm() * fa_.backward + fa_.backward * fa_.backward);
    gram_ = false;
}

void Refinement::setPreconditioner(long double minvNorm, long double gap) {
    minvNorm_ = minvNorm;
    gap_ = gap;
    rho_ = minvNorm * gap;
}

Refinement::Sums Refinement::residualPass(const std::vector<DoubledExtended>& c) const {
    const std::size_t q = q_;
    auto make = [q] {
        Sums s;
        s.g.assign(q, DoubledExtended());
        s.n2.assign(q, 0.0L);
        s.t2.assign(q, 0.0L);
        return s;
    };
    struct Space {
        std::vector<DoubledExtended> w;
        std::vector<long double> e;
    };
    auto visit = [this, &c, q](Sums& s, const RowSpace& row) {
        if (!termsFinite(row.z)) return;
        thread_local Space sp;
        map_.read(row, sp.w, sp.e);
        // The response in the factor's units, exactly.
        DoubledExtended y(row.z[map_.at[q]]);
        y -= DoubledExtended(map_.shift[q]);
        y = timesPowerOfTwo(y, map_.scale[q]);
        DoubledExtended r = y;
        long double size = std::fabs(y.hi), carried = 0;
        for (std::size_t j = 0; j < q; ++j) {
            const DoubledExtended cw = c[j] * sp.w[j];
            r -= cw;
            size += std::fabs(cw.hi);
            carried += std::fabs(c[j].hi) * sp.e[j];
        }
        const long double dr = static_cast<long double>(2 * q + 8) * kDoubledRounding * size + carried;
        s.dr2 += dr * dr;
        for (std::size_t j = 0; j < q; ++j) {
            s.g[j] += sp.w[j] * r;
            s.n2[j] += sp.w[j].hi * sp.w[j].hi;
            s.t2[j] += sp.e[j] * sp.e[j];
        }
        s.rr += r * r;
        s.ys += y;
        s.yy += y * y;
    };
    Sums total = make();
    auto merge = [&total, q](Sums&& s) {
        for (std::size_t j = 0; j < q; ++j) {
            total.g[j] += s.g[j];
            total.n2[j] += s.n2[j];
            total.t2[j] += s.t2[j];
        }
        total.rr += s.rr;
        total.ys += s.ys;
        total.yy += s.yy;
        total.dr2 += s.dr2;
    };
    overRecords(src_, Evaluation::Doubled, done_, make, visit, [](Sums&) {}, merge);
    return total;
}

std::vector<DoubledExtended> Refinement::dataCoefficients(const std::vector<DoubledExtended>& c) const {
    // b_j = c_j scale_j / s_y; b_0 = shift_y + c_0 / s_y - sum b_j shift_j.
    std::vector<DoubledExtended> b(q_);
    DoubledExtended b0(map_.shift[q_]);
    b0 += timesPowerOfTwo(c[0], 1 / sy_);
    for (std::size_t j = 1; j < q_; ++j) {
        b[j] = timesPowerOfTwo(c[j], map_.scale[j] / sy_);
        b0 -= b[j] * DoubledExtended(map_.shift[j]);
    }
    b[0] = b0;
    return b;
}

void Refinement::setCoefficients(const std::vector<DoubledExtended>& b) {
    for (std::size_t j = 0; j < q_; ++j) {
        const auto k = static_cast<std::size_t>(fa_.pivots[j] - 1);
        fit_.coef[k] = b[j].hi;
        fit_.coefRest[k] = b[j].lo;
    }
    DoubledExtended part = b[0];
    for (std::size_t j = 1; j < q_; ++j) part += b[j] * DoubledExtended(map_.shift[j]);
    fa_.interceptPart = part.value();
}

// The residual and corrected total sums of squares (data units); the sequential sums of squares
// of the terms follow the cross products when they were summed, the factor's otherwise, the first
// term's taking up what the totals changed.
void Refinement::setSums(long double sse, long double sst) {
    auto& sq = fit_.sqRes;
    const int p = fit_.p;
    std::vector<long double> seq(static_cast<std::size_t>(p + 2), 0.0L);
    for (int k = 1; k <= p; ++k) seq[static_cast<std::size_t>(k)] = sq[static_cast<std::size_t>(k)] - sq[static_cast<std::size_t>(k + 1)];
    if (gram_)
        for (std::size_t j = 1; j < q_; ++j) seq[static_cast<std::size_t>(fa_.pivots[j] - 1)] = sequential_[j];
    sq[static_cast<std::size_t>(p + 1)] = sse;
    for (int k = p; k >= 2; --k) sq[static_cast<std::size_t>(k)] = sq[static_cast<std::size_t>(k + 1)] + seq[static_cast<std::size_t>(k)];
    if (p >= 1) sq[1] = sst;
    fit_.uncorrectedTotal = static_cast<long double>(fit_.n) * fit_.mean * fit_.mean + sst;
}

long double Refinement::correct() {
    if (!(rho_ < 0.5L)) return kInfinite;
    const std::vector<DoubledExtended> c = factorCoefficients(fit_);
    const Sums s = residualPass(c);
    ++fit_.refinements;
    const long double rn = std::sqrt(std::max(0.0L, s.rr.value())), drn = std::sqrt(s.dr2);
    // The errors of X'r beyond X' dr (dr the residuals' own errors): the terms' errors times the
    // residuals, and the roundings of the products.
    std::vector<long double> other(q_), g(q_);
    long double columns2 = 0;
    for (std::size_t j = 0; j < q_; ++j) {
        const long double nj = std::sqrt(s.n2[j]);
        other[j] = std::sqrt(s.t2[j]) * (rn + drn) + sumRounding(fit_.n) * nj * rn;
        g[j] = s.g[j].value();
        columns2 += s.n2[j];
    }
    const long double otherNorm = norm(other);
    // The correction, in doubled precision through the cross products, else through R.
    std::vector<DoubledExtended> d(q_);
    if (gram_) {
        d = ldl_.solve(s.g, q_);
    } else {
        const auto q = static_cast<Eigen::Index>(q_);
        Vector gv(q);
        for (Eigen::Index j = 0; j < q; ++j) gv(j) = g[static_cast<std::size_t>(j)];
        const Vector dv = fa_.R.triangularView<Eigen::Upper>().solve(
            Vector(fa_.R.transpose().triangularView<Eigen::Lower>().solve(gv)));
        for (Eigen::Index j = 0; j < q; ++j) d[static_cast<std::size_t>(j)] = DoubledExtended(dv(j));
    }
    std::vector<DoubledExtended> cn = c;
    std::vector<long double> dn(q_);
    DoubledExtended gd;
    for (std::size_t j = 0; j < q_; ++j) {
        cn[j] += d[j];
        dn[j] = d[j].value();
        gd += d[j] * s.g[j];
    }
    setCoefficients(dataCoefficients(cn));

    // The error left, as R^-1 v: the residuals' errors through the columns' own factor
    // (A^-1 X' dr = R^-1 Q' dr), the preconditioner's share of the last error and the rest of g's
    // errors through M^-1 (= R^-1 R^-T to within rho).
    const long double step = norm(dn);
    const long double through = wNorm_ * drn * (1 + rho_);
    const long double last = (step + through + minvNorm_ * otherNorm) / (1 - rho_);
    const long double alpha = (drn + wNorm_ * (1 + rho_) * (gap_ * (last + wNorm_ * drn) + otherNorm)) * 1.0625L;
    coefficientBounds(fit_, alpha, room_);
    // The residual sum of squares after the correction, r'r - g'M^-1 g, against the least,
    // r*'r* - g*'A^-1 g*: the residuals' errors, those of g (through A^-1 g* = the exact
    // correction, at most `last`), and M^-1 against A^-1.
    DoubledExtended sse = s.rr;
    sse -= gd;
    const long double sseValue = std::max(0.0L, sse.value());
    const long double reach = drn + std::sqrt(minvNorm_) * otherNorm;
    const long double sseError = 2 * rn * drn + drn * drn + 2 * (drn * std::sqrt(columns2) + otherNorm) * last +
                                 reach * reach + gap_ * last * last + sumRounding(fit_.n) * rn * rn;
    fit_.accuracy.ssE = (sseError + 4 * kUnit * sseValue) / (sy_ * sy_);
    DoubledExtended sst = s.yy;
    sst -= s.ys * s.ys / DoubledExtended(static_cast<long double>(fit_.n));
    const long double sstValue = sst.value();
    fit_.accuracy.ssT = sstValue > 0 ? 4 * sumRounding(fit_.n) * s.yy.value() / sstValue + 4 * kUnit : 0;
    setSums(sseValue / (sy_ * sy_), sstValue / (sy_ * sy_));
    return step;
}

bool Refinement::useCrossProducts() {
    const std::size_t q = q_, n = q_ + 1;
    struct Gram {
        std::vector<DoubledExtended> G;   // upper triangle, row-major n x n
        std::vector<long double> n2, t2;
    };
    auto make = [n] {
        Gram s;
        s.G.assign(n * n, DoubledExtended());
        s.n2.assign(n, 0.0L);
        s.t2.assign(n, 0.0L);
        return s;
    };
    auto visit = [this, n, q](Gram& s, const RowSpace& row) {
        if (!termsFinite(row.z)) return;
        thread_local std::vector<DoubledExtended> w;
        thread_local std::vector<long double> e;
        map_.read(row, w, e);
        DoubledExtended y(row.z[map_.at[q]]);
        y -= DoubledExtended(map_.shift[q]);
        w[q] = timesPowerOfTwo(y, map_.scale[q]);
        // The intercept's column is 1: its row of products is the columns themselves.
        for (std::size_t l = 0; l < n; ++l) s.G[l] += w[l];
        for (std::size_t k = 0; k < n; ++k) {
            for (std::size_t l = k; k > 0 && l < n; ++l) s.G[k * n + l] += w[k] * w[l];
            s.n2[k] += w[k].hi * w[k].hi;
            s.t2[k] += e[k] * e[k];
        }
    };
    Gram total = make();
    auto merge = [&total, n](Gram&& s) {
        for (std::size_t k = 0; k < n * n; ++k) total.G[k] += s.G[k];
        for (std::size_t k = 0; k < n; ++k) {
            total.n2[k] += s.n2[k];
            total.t2[k] += s.t2[k];
        }
    };
    overRecords(src_, Evaluation::Doubled, done_, make, visit, [](Gram&) {}, merge);
    ++fit_.refinements;
    std::vector<DoubledExtended> A(n * n);
    for (std::size_t k = 0; k < n; ++k)
        for (std::size_t l = k; l < n; ++l) A[k * n + l] = A[l * n + k] = total.G[k * n + l];
    DoubledLdl ldl;
    if (!ldl.factor(A, n, q)) return false;
    // How far the summed A may be from the exact one: the roundings of the sums and of the
    // factorisation, and the terms' errors.
    long double n2 = 0, t2 = 0;
    for (std::size_t k = 0; k < q; ++k) {
        n2 += total.n2[k];
        t2 += total.t2[k];
    }
    // Element (k, l) is within sums * N_k N_l + N_k T_l + T_k N_l of the exact one (N a column's
    // norm, T that of its errors); its Frobenius norm bounds the whole.
    const long double sums = sumRounding(fit_.n) + 4 * static_cast<long double>(q) * kDoubledRounding;
    const long double gap = sums * n2 + 2 * std::sqrt(n2 * t2);
    // The inverse of A, and of X'X in the data's units: C A^-1 C', where C takes the factor's
    // coefficients to the data's (b_j = scale_j f_j, b_0 = f_0 - sum scale_j shift_j f_j).
    std::vector<std::vector<DoubledExtended>> inv(q);
    Matrix minv(static_cast<Eigen::Index>(q), static_cast<Eigen::Index>(q));
    for (std::size_t i = 0; i < q; ++i) {
        std::vector<DoubledExtended> unit(q);
        unit[i] = DoubledExtended(1.0L);
        inv[i] = ldl.solve(unit, q);
        for (std::size_t k = 0; k < q; ++k) minv(static_cast<Eigen::Index>(k), static_cast<Eigen::Index>(i)) = inv[i][k].value();
    }
    const long double minvNorm = minv.norm();
    if (!(minvNorm * gap < 0.5L)) return false;
    // Columns of V = A^-1 C': the data's coefficient j as a combination of the factor's.
    std::vector<std::vector<DoubledExtended>> V(q, std::vector<DoubledExtended>(q));
    for (std::size_t j = 1; j < q; ++j)
        for (std::size_t k = 0; k < q; ++k) V[j][k] = timesPowerOfTwo(inv[j][k], map_.scale[j]);
    for (std::size_t k = 0; k < q; ++k) {
        DoubledExtended v = inv[0][k];
        for (std::size_t j = 1; j < q; ++j) v -= V[j][k] * DoubledExtended(map_.shift[j]);
        V[0][k] = v;
    }
    auto cRow = [this](std::size_t i, std::size_t k) -> DoubledExtended {
        if (i == 0) return k == 0 ? DoubledExtended(1.0L) : DoubledExtended(-map_.scale[k] * map_.shift[k]);
        return k == i ? DoubledExtended(map_.scale[i]) : DoubledExtended();
    };
    fa_.inverse = Matrix::Constant(fit_.p + 1, fit_.p + 1, kNaN);
    for (std::size_t i = 0; i < q; ++i) {
        const auto bi = static_cast<Eigen::Index>(fa_.pivots[i] - 1);
        for (std::size_t l = 0; l < q; ++l) {
            DoubledExtended x;
            for (std::size_t k = 0; k < q; ++k) x += cRow(l, k) * V[i][k];
            fa_.inverse(bi, static_cast<Eigen::Index>(fa_.pivots[l] - 1)) = x.value();
        }
        // The diagonal moves by v' dA v (v = A^-1 C_i'): the sums' roundings element by element,
        // and the terms' errors E as 2 v'X'E v <= 2 |X v| |E v|, where |X v|^2 = v'A v is the
        // diagonal itself.
        long double vn = 0, vt = 0;
        for (std::size_t k = 0; k < q; ++k) {
            vn += std::fabs(V[i][k].hi) * std::sqrt(total.n2[k]);
            vt += std::fabs(V[i][k].hi) * std::sqrt(total.t2[k]);
        }
        const long double diagonal = fa_.inverse(bi, bi);
        fit_.accuracy.inverse[static_cast<std::size_t>(bi)] =
            diagonal > 0 ? (sums * vn * vn + 2 * std::sqrt(diagonal) * vt) / (1 - minvNorm * gap) / diagonal +
                               8 * static_cast<long double>(q) * kDoubledRounding
                         : kInfinite;
    }
    // Coefficients from the cross products, and the sequential sums of squares: the reduction of
    // the response's pivot by each term's.
    std::vector<DoubledExtended> rhs(q);
    for (std::size_t k = 0; k < q; ++k) rhs[k] = A[k * n + q];
    setCoefficients(dataCoefficients(ldl.solve(rhs, q)));
    sequential_.assign(q, 0.0L);
    for (std::size_t j = 1; j < q; ++j) {
        const DoubledExtended l = ldl.L[q * n + j];
        sequential_[j] = (l * l * ldl.D[j]).value() / (sy_ * sy_);
    }
    ldl_ = std::move(ldl);
    setPreconditioner(minvNorm, gap);
    gram_ = true;
    return true;
}

void Refinement::tryExact() {
    std::vector<DoubledExtended> b(q_);
    for (std::size_t j = 0; j < q_; ++j) b[j] = DoubledExtended(fit_.coef[static_cast<std::size_t>(fa_.pivots[j] - 1)]);
    const std::vector<long double> rest = fit_.coefRest;
    const long double part = fa_.interceptPart;
    setCoefficients(b);
    const Sums s = residualPass(factorCoefficients(fit_));
    ++fit_.refinements;
    if (s.rr.hi != 0 || s.rr.lo != 0) {
        fit_.coefRest = rest;
        fa_.interceptPart = part;
        return;
    }
    std::fill(fit_.accuracy.coef.begin(), fit_.accuracy.coef.end(), 0.0L);
    fit_.accuracy.ssE = 0;
    fit_.accuracy.fitted = 0;
    setSums(0, fit_.ssT());
}

} // namespace

void refine(RegressionFit& fit, const RowSource& src, const std::function<bool(const RegressionFit&)>& enough,
            const RecordsDone& done) {
    if (fit.factor.pivots.empty()) return;
    Refinement r(fit, src, done);
    // Through R while it converges fast and its inverse holds what the standard errors and t
    // print (what they would show with exact coefficients and sums of squares); through the cross
    // products when it would not, or when the corrections stop shrinking before the printed
    // digits are held.
    RegressionFit exact = fit;
    std::fill(exact.accuracy.coef.begin(), exact.accuracy.coef.end(), 0.0L);
    exact.accuracy.ssE = exact.accuracy.fitted = 0;
    if ((!r.convergent() || !enough(exact)) && !r.useCrossProducts() && !r.convergent()) return;
    long double last = kInfinite;
    for (int pass = 0; pass < 6; ++pass) {
        const long double step = r.correct();
        if (enough(fit)) break;
        if (!(step < last / 4)) {
            if (r.usingCrossProducts() || !r.useCrossProducts()) break;
            last = kInfinite;
            continue;
        }
        last = step;
    }
    // A residual sum of squares that may be zero: the exact fit is tried (its sum of squares is
    // printed even where nothing else asks for more digits).
    if (fit.accuracy.ssE > 0 && fit.accuracy.ssE >= fit.ssE()) r.tryExact();
}

} // namespace quorel::regression

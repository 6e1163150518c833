#include "regression/regression_fit.h"

#include "numerics/doubled_arithmetic.h"
#include "numerics/progress.h"
#include "regression/record_passes.h"
#include "regression/regression_columns.h"
#include "regression/regression_refinement.h"
#include "shell/command_guard.h"
#include "shell/data_table.h"

#include <Eigen/Dense>

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <optional>

namespace quorel::regression {

namespace {

std::vector<std::string> fieldNames(const DataTable& table) {
    std::vector<std::string> names;
    names.reserve(static_cast<std::size_t>(table.fieldCount()));
    for (int i = 0; i < table.fieldCount(); ++i) names.push_back(table.field(i).name.toStdString());
    return names;
}

std::string quoted(const std::string& s) { return "\"" + s + "\""; }

constexpr long double kNaN = std::numeric_limits<long double>::quiet_NaN();

// Rows gathered before they are folded into a chunk's factor.
constexpr int kFoldRows = 64;

constexpr long double kInfinite = std::numeric_limits<long double>::infinity();
constexpr long double kUnit = kLongDoubleRounding;

// Folds the first `rows` rows of B into the upper triangular R by Householder reflections
// (each reflection takes one column of R and the rows below it; B is left spent).
void fold(Matrix& R, Matrix& B, int rows) {
    const int m = static_cast<int>(R.cols());
    for (int j = 0; j < m; ++j) {
        auto x = B.col(j).head(rows);
        const long double xx = x.squaredNorm();
        if (xx == 0) continue;
        const long double alpha = R(j, j);
        const long double norm = std::sqrt(alpha * alpha + xx);
        const long double beta = alpha > 0 ? -norm : norm;
        const long double tau = (beta - alpha) / beta;
        x /= alpha - beta;
        for (int k = j + 1; k < m; ++k) {
            auto y = B.col(k).head(rows);
            const long double w = tau * (R(j, k) + x.dot(y));
            R(j, k) -= w;
            y -= w * x;
        }
        R(j, j) = beta;
    }
}

// A chunk's share of the factorisation.
struct FoldState {
    Matrix R, B;
    int rows = 0;
    long n = 0, leftOut = 0, folds = 0;
    std::vector<long> nonFinite;
    std::vector<long double> valueError2;   // per term: sum of the squared error bounds
};

// The origin and power-of-two scale of every column, from the first records used: each column
// is taken as (value - mean of those records) * 2^-e, with 2^e just above their largest
// distance from that mean (from the mean's own size when they are all equal).
void chooseScaling(const RowSource& src, Factorisation& f) {
    const int m = f.columns();
    f.shift.assign(static_cast<std::size_t>(m), 0.0L);
    f.scale.assign(static_cast<std::size_t>(m), 1.0L);
    std::vector<std::vector<long double>> first;
    RowSpace space;
    for (int r = 0; r < src.table.recordCount() && static_cast<int>(first.size()) < kFoldRows; ++r) {
        if (!readRecord(src.table, r, src.fields, space.values.data())) continue;
        evaluateRow(src.terms.compiled, space.values.data(), src.responseField, space.z);
        if (termsFinite(space.z)) first.push_back(space.z);
    }
    if (first.empty()) return;
    for (int c = 1; c < m; ++c) {
        const auto k = static_cast<std::size_t>(c + 1);
        long double sum = 0;
        for (const auto& z : first) sum += z[k];
        const long double mean = sum / static_cast<long double>(first.size());
        long double far = 0;
        for (const auto& z : first) far = std::max(far, std::fabs(z[k] - mean));
        if (far == 0) far = std::fabs(mean);
        int e = 0;
        if (far > 0 && std::isfinite(far)) std::frexp(far, &e);
        f.shift[static_cast<std::size_t>(c)] = mean;
        f.scale[static_cast<std::size_t>(c)] = std::ldexp(1.0L, -e);
    }
}

} // namespace

ModelTerms prepareTerms(const DataTable& table, const std::vector<std::string>& typed) {
    if (table.fieldCount() > kValueSlots)
        throw CommandError("O arquivo tem mais de " + std::to_string(kValueSlots) +
                           " campos: a regressão usa no máximo " + std::to_string(kValueSlots) + ".");
    if (static_cast<int>(typed.size()) > kMaxModelTerms)
        throw CommandError("O modelo tem mais de " + std::to_string(kMaxModelTerms) + " termos.");
    ModelTerms t;
    const auto names = fieldNames(table);
    for (const auto& term : typed) {
        PreparedTerm pt = prepareTerm(term, names);
        if (!pt.error.empty()) throw CommandError(pt.error);
        std::string& tr = pt.translated;
        CompiledTerm& ct = pt.compiled;
        for (int slot : ct.slotsRead()) {
            if (slot > table.fieldCount())
                throw CommandError(termFaultText(TermFault::UnknownField) + " no termo " + quoted(term) + ".");
            if (isTextKind(table.field(slot - 1).kind))
                throw CommandError("O termo " + quoted(term) + " usa o campo de texto " +
                                   quoted(names[static_cast<std::size_t>(slot - 1)]) + ".");
        }
        t.typed.push_back(term);
        t.translated.push_back(std::move(tr));
        t.compiled.push_back(std::move(ct));
    }
    return t;
}

void checkResponseField(const DataTable& table, int f) {
    if (f < 0 || f >= table.fieldCount())
        throw CommandError("Variável resposta não encontrada no arquivo.");
    if (isTextKind(table.field(f).kind))
        throw CommandError("A variável resposta " + quoted(table.field(f).name.toStdString()) +
                           " é um campo de texto.");
}

std::vector<int> fieldsUsed(const ModelTerms& terms, int responseField) {
    std::vector<int> f{responseField};
    for (const auto& t : terms.compiled)
        for (int s : t.slotsRead()) f.push_back(s - 1);
    std::sort(f.begin(), f.end());
    f.erase(std::unique(f.begin(), f.end()), f.end());
    return f;
}

bool readRecord(const DataTable& table, int row, const std::vector<int>& fields, long double* values) {
    for (int f : fields) {
        if (table.isNullAt(row, f)) return false;
        values[f + 1] = table.numberAt(row, f);
    }
    return true;
}

void evaluateRow(const std::vector<CompiledTerm>& terms, long double* values, int responseField,
                 std::vector<long double>& z) {
    const std::size_t p = terms.size();
    z.resize(p + 3);
    z[1] = 1;
    for (std::size_t k = 0; k < p; ++k) z[k + 2] = terms[k].evaluate(values);
    z[p + 2] = values[responseField + 1];
}

void evaluateRow(const std::vector<CompiledTerm>& terms, long double* values, int responseField,
                 std::vector<long double>& z, std::vector<long double>& errors) {
    const std::size_t p = terms.size();
    z.resize(p + 3);
    errors.resize(p + 3);
    z[1] = 1;
    errors[1] = errors[p + 2] = 0;
    for (std::size_t k = 0; k < p; ++k) {
        const CompiledTerm& t = terms[k];
        const long double known = t.relativeError();
        if (known >= 0) {
            z[k + 2] = t.evaluate(values);
            errors[k + 2] = known * std::fabs(z[k + 2]);
        } else {
            z[k + 2] = t.evaluate(values, errors[k + 2]);
        }
    }
    z[p + 2] = values[responseField + 1];
}

void evaluateRow(const std::vector<CompiledTerm>& terms, long double* values, int responseField,
                 std::vector<long double>& z, std::vector<DoubledExtended>& zd, std::vector<long double>& errors) {
    const std::size_t p = terms.size();
    z.resize(p + 3);
    zd.resize(p + 3);
    errors.resize(p + 3);
    errors[1] = errors[p + 2] = 0;
    z[1] = 1;
    zd[1] = DoubledExtended(1.0L);
    // Each term in doubled precision first: its long double evaluation may assign a value the
    // next terms read.
    for (std::size_t k = 0; k < p; ++k) {
        const CompiledTerm& t = terms[k];
        if (t.relativeError() == 0) {
            // A field or a number: its long double value is exact.
            errors[k + 2] = 0;
            zd[k + 2] = DoubledExtended(z[k + 2] = t.evaluate(values));
            continue;
        }
        zd[k + 2] = t.evaluateDoubled(values, errors[k + 2]);
        z[k + 2] = t.evaluate(values);
    }
    z[p + 2] = values[responseField + 1];
    zd[p + 2] = DoubledExtended(z[p + 2]);
}

bool termsFinite(const std::vector<long double>& z) {
    for (std::size_t k = 2; k + 1 < z.size(); ++k)
        if (!std::isfinite(z[k])) return false;
    return true;
}

long double Factorisation::centredNorm(int c) const { return c == 0 ? 0.0L : R.col(c).segment(1, c).norm(); }

Factorisation factorise(const RowSource& src, const RecordsDone& done) {
    Factorisation f;
    f.terms = static_cast<int>(src.terms.size());
    const int m = f.columns();
    chooseScaling(src, f);
    f.R = Matrix::Zero(m, m);
    f.nonFinite.assign(static_cast<std::size_t>(f.terms), 0);
    // The terms whose errors are known only from their values; the others' follow from the
    // columns' norms.
    std::vector<std::size_t> tracked;
    for (std::size_t k = 0; k < src.terms.size(); ++k)
        if (src.terms.compiled[k].relativeError() < 0) tracked.push_back(k);
    auto make = [m, &f] {
        FoldState s;
        s.R = Matrix::Zero(m, m);
        s.B.resize(kFoldRows, m);
        s.nonFinite.assign(static_cast<std::size_t>(f.terms), 0);
        s.valueError2.assign(static_cast<std::size_t>(f.terms), 0.0L);
        return s;
    };
    auto visit = [m, &f, &tracked](FoldState& s, const RowSpace& space) {
        const std::vector<long double>& z = space.z;
        if (!termsFinite(z)) {
            ++s.leftOut;
            for (int k = 0; k < f.terms; ++k)
                if (!std::isfinite(z[static_cast<std::size_t>(k + 2)])) ++s.nonFinite[static_cast<std::size_t>(k)];
            return;
        }
        s.B(s.rows, 0) = 1;
        for (int c = 1; c < m; ++c) {
            const auto uc = static_cast<std::size_t>(c);
            s.B(s.rows, c) = (z[uc + 1] - f.shift[uc]) * f.scale[uc];
        }
        for (std::size_t k : tracked) {
            const long double e = space.errors[k + 2];
            s.valueError2[k] += e * e;
        }
        ++s.n;
        if (++s.rows == kFoldRows) {
            fold(s.R, s.B, s.rows);
            ++s.folds;
            s.rows = 0;
        }
    };
    auto finish = [](FoldState& s) {
        if (s.rows > 0) {
            fold(s.R, s.B, s.rows);
            ++s.folds;
        }
        s.rows = 0;
    };
    std::vector<long double> valueError2(static_cast<std::size_t>(f.terms), 0.0L);
    auto merge = [m, &f, &valueError2](FoldState&& s) {
        fold(f.R, s.R, m);
        f.n += s.n;
        f.leftOut += s.leftOut;
        f.folds += s.folds + 1;
        for (std::size_t k = 0; k < f.nonFinite.size(); ++k) {
            f.nonFinite[k] += s.nonFinite[k];
            valueError2[k] += s.valueError2[k];
        }
    };
    overRecords(src, tracked.empty() ? Evaluation::Plain : Evaluation::WithErrors, done, make, visit, finish, merge);

    for (int k = 0; k < f.terms; ++k) {
        const long bad = f.nonFinite[static_cast<std::size_t>(k)];
        if (bad > 0 && bad == f.n + f.leftOut)
            throw CommandError("O termo " + quoted(src.terms.typed[static_cast<std::size_t>(k)]) +
                               " não tem valor finito em nenhum registro (estouro, divisão por zero ou "
                               "potência sem valor real).");
    }
    if (f.n == 0 && f.leftOut > 0)
        throw CommandError("Nenhum registro tem valor finito em todos os termos do modelo.");
    for (int c = 0; c < m; ++c) {
        if (f.R.col(c).allFinite()) continue;
        const std::string what = c == m - 1 ? "da variável resposta"
                                            : "do termo " + quoted(src.terms.typed[static_cast<std::size_t>(c - 1)]);
        throw CommandError("Os valores " + what + " são grandes demais para o ajuste.");
    }
    // A non-negative diagonal: rows are turned by a sign where needed.
    for (int i = 0; i < m; ++i)
        if (f.R(i, i) < 0) f.R.row(i) = -f.R.row(i);
    // The norms of the terms' errors: summed, or a known relative error times the norm of the
    // values, sum (z - s)^2 + 2 s sum (z - s) + n s^2, read from the factor (its first row is the
    // column's sum over sqrt(n)).
    f.valueError.assign(static_cast<std::size_t>(m), 0.0L);
    for (int k = 0; k < f.terms; ++k) {
        const auto c = static_cast<std::size_t>(k + 1);
        const long double known = src.terms.compiled[static_cast<std::size_t>(k)].relativeError();
        if (known < 0) {
            f.valueError[c] = std::sqrt(valueError2[static_cast<std::size_t>(k)]);
            continue;
        }
        const long double sc = f.scale[c], sh = f.shift[c];
        const long double about = f.R.col(static_cast<Eigen::Index>(c)).squaredNorm() / (sc * sc);
        const long double sum = f.R(0, static_cast<Eigen::Index>(c)) * f.R(0, 0) / sc;
        const long double squares = about + 2 * sh * sum + static_cast<long double>(f.n) * sh * sh;
        f.valueError[c] = known * std::sqrt(std::max(0.0L, squares));
    }
    return f;
}

namespace {

// The relative backward error of a column of the factor: the roundings of its Householder
// reflections, taken as growing with the square root of the blocks folded, and its rounding
// about its origin.
long double factorRounding(int columns, long folds) {
    return kUnit * (4 * static_cast<long double>(columns + 6) * std::sqrt(static_cast<long double>(folds + 1)) + 1);
}

// The bounds of a fit made from the factor. Each column's backward error (the factorisation's
// roundings, the rounding of the column about its origin, the errors of the term values) is
// carried to the coefficients, the inverse and the sums of squares by first-order perturbation of
// least squares through R^-1: with W = R^-1, the model's columns perturbed by E and the response
// by f, dc = W W' X'(f - E c) + W W' E' r, so |dc_i| <= |W_i| (|f - E c| + |W| |E| |r|); the
// residual's norm moves by at most |f - E c| (r is orthogonal to X); the inverse's diagonal by a
// relative 2 |W| |E|. Norms are Frobenius norms; the Householder roundings are taken as growing
// with the square root of the number of blocks folded.
void boundErrors(RegressionFit& fit, long double residual) {
    RegressionFit::Factor& fa = fit.factor;
    RegressionFit::Accuracy& a = fit.accuracy;
    const auto q = static_cast<Eigen::Index>(fa.pivots.size());
    const int m = fit.m();
    const long double sy = fa.scale[static_cast<std::size_t>(m)];
    a.inverse.assign(static_cast<std::size_t>(fit.p + 1), 0.0L);
    a.coef.assign(static_cast<std::size_t>(fit.p + 1), 0.0L);
    a.ssE = a.ssT = a.fitted = 0;
    if (q == 0) return;
    const long double rounding = factorRounding(static_cast<int>(q), fa.folds);
    const std::vector<DoubledExtended> c = factorCoefficients(fit);
    long double s = rounding * fa.columns.col(m - 1).norm(), e2 = 0;
    for (Eigen::Index j = 0; j < q; ++j) {
        const auto pv = static_cast<std::size_t>(fa.pivots[static_cast<std::size_t>(j)]);
        const long double eta = rounding * fa.columns.col(static_cast<Eigen::Index>(pv - 1)).norm() +
                                fa.scale[pv] * fa.valueError[pv];
        s += eta * std::fabs(c[static_cast<std::size_t>(j)].hi);
        e2 += eta * eta;
    }
    fa.backward = std::sqrt(e2);
    const Matrix W = fa.R.triangularView<Eigen::Upper>().solve(Matrix::Identity(q, q));
    const long double wF = W.norm();
    const long double spread = wF * fa.backward;
    if (!(spread < 0.25L)) {
        std::fill(a.coef.begin(), a.coef.end(), kInfinite);
        std::fill(a.inverse.begin(), a.inverse.end(), kInfinite);
        a.ssE = a.ssT = a.fitted = kInfinite;
        return;
    }
    const long double moved = 1.25L * (s + spread * residual);
    coefficientBounds(fit, moved, 1 + 4 * spread);
    for (Eigen::Index j = 0; j < q; ++j)
        a.inverse[static_cast<std::size_t>(fa.pivots[static_cast<std::size_t>(j)] - 1)] = 2.5L * spread + 8 * kUnit;
    // The residual's norm moves by at most 1.25 s.
    a.ssE = (2.5L * s * residual + 1.6L * s * s) / (sy * sy) + 4 * kUnit * fit.ssE();
    const long double total = std::sqrt(std::max(0.0L, fit.ssT())) * sy;
    a.ssT = total > 0 ? 2.5L * s / total + 8 * kUnit : s == 0 ? 0 : kInfinite;
}

} // namespace

RegressionFit fitModel(const Factorisation& f, const std::vector<int>& terms) {
    RegressionFit fit;
    const int p = static_cast<int>(terms.size());
    const int m = p + 2;
    const int rows = f.columns();
    fit.p = p;
    fit.n = f.n;
    fit.leftOut = f.leftOut;
    for (int t : terms) fit.nonFinite.push_back(f.nonFinite[static_cast<std::size_t>(t)]);

    // The model's columns of the factorisation: the intercept, the terms in order, the response.
    std::vector<int> source(static_cast<std::size_t>(m));
    source[0] = 0;
    for (int t = 0; t < p; ++t) source[static_cast<std::size_t>(t + 1)] = terms[static_cast<std::size_t>(t)] + 1;
    source[static_cast<std::size_t>(m - 1)] = f.terms + 1;
    RegressionFit::Factor& fa = fit.factor;
    fa.source.assign(static_cast<std::size_t>(m + 1), 0);
    for (int c = 0; c < m; ++c) fa.source[static_cast<std::size_t>(c + 1)] = source[static_cast<std::size_t>(c)] + 1;
    fa.columns.resize(rows, m);
    fa.shift.assign(static_cast<std::size_t>(m + 1), 0.0L);
    fa.scale.assign(static_cast<std::size_t>(m + 1), 1.0L);
    fa.valueError.assign(static_cast<std::size_t>(m + 1), 0.0L);
    fa.folds = f.folds;
    for (int c = 0; c < m; ++c) {
        const auto s = static_cast<std::size_t>(source[static_cast<std::size_t>(c)]);
        fa.columns.col(c) = f.R.col(static_cast<Eigen::Index>(s));
        fa.shift[static_cast<std::size_t>(c + 1)] = f.shift[s];
        fa.scale[static_cast<std::size_t>(c + 1)] = f.scale[s];
        if (s < f.valueError.size()) fa.valueError[static_cast<std::size_t>(c + 1)] = f.valueError[s];
    }

    // Householder reflections in the order typed; a column whose part left by the earlier ones
    // is negligible against its own spread gets no reflection and takes no part.
    Matrix W = fa.columns;
    fit.notEstimable.assign(static_cast<std::size_t>(m + 1), 0);
    int r = 0;
    // A part left that the roundings of the column's values could make up is no part either.
    const long double rounding = factorRounding(m, f.folds);
    for (int c = 0; c + 1 < m; ++c) {
        auto x = W.col(c).segment(r, rows - r);
        const long double rest = x.norm();
        const long double own = c == 0 ? rest : f.centredNorm(source[static_cast<std::size_t>(c)]);
        const auto k = static_cast<std::size_t>(c + 1);
        const long double noise =
            rounding * fa.columns.col(c).norm() + fa.scale[k] * fa.valueError[k];
        if (rest == 0 || own == 0 || (c > 0 && (rest <= kRankTolerance * own || rest <= 2 * noise))) {
            fit.notEstimable[static_cast<std::size_t>(c + 1)] = 1;
            continue;
        }
        const long double alpha = x(0);
        const long double beta = alpha > 0 ? -rest : rest;
        const long double tau = (beta - alpha) / beta;
        Vector v = x;
        v /= alpha - beta;
        v(0) = 1;
        for (int k = c + 1; k < m; ++k) {
            auto y = W.col(k).segment(r, rows - r);
            const long double w = tau * v.dot(y);
            y -= w * v;
        }
        x.setZero();
        x(0) = beta;
        fa.pivots.push_back(c + 1);
        ++r;
    }
    const int q = r;
    fa.R.resize(q, q);
    Vector z = W.col(m - 1).head(q);
    for (int j = 0; j < q; ++j) fa.R.col(j) = W.col(fa.pivots[static_cast<std::size_t>(j)] - 1).head(q);
    for (int i = 0; i < q; ++i)
        if (fa.R(i, i) < 0) {
            fa.R.row(i) = -fa.R.row(i);
            z(i) = -z(i);
        }
    const long double residual = W.col(m - 1).segment(q, rows - q).norm();
    const long double sy = fa.scale[static_cast<std::size_t>(m)], shy = fa.shift[static_cast<std::size_t>(m)];

    fit.coef.assign(static_cast<std::size_t>(p + 1), 0.0L);
    std::vector<long double> seq(static_cast<std::size_t>(p + 2), 0.0L);
    fa.inverseRows = Matrix::Constant(p + 1, q, kNaN);
    if (q > 0) {
        const Vector c = fa.R.triangularView<Eigen::Upper>().solve(z);
        const Matrix inv = fa.R.triangularView<Eigen::Upper>().solve(Matrix::Identity(q, q));
        DoubledExtended intercept(shy);
        intercept += c(0) / sy;
        fa.interceptPart = intercept.value();
        Vector means(q - 1);   // means of the terms, each times its scale
        for (int j = 1; j < q; ++j) {
            const auto pv = static_cast<std::size_t>(fa.pivots[static_cast<std::size_t>(j)]);
            const long double b = c(j) * fa.scale[pv] / sy;
            fit.coef[pv - 1] = b;
            intercept.addProduct(-b, fa.shift[pv]);
            seq[pv - 1] = (z(j) / sy) * (z(j) / sy);
            fa.inverseRows.row(static_cast<Eigen::Index>(pv - 1)) = fa.scale[pv] * inv.row(j);
            means(j - 1) = fa.scale[pv] * fa.shift[pv] + fa.R(0, j) / fa.R(0, 0);
        }
        fit.coef[0] = intercept.value();
        fit.mean = shy + z(0) / fa.R(0, 0) / sy;
        // The intercept's row: 1/sqrt(n), then minus the means through the inverse of the terms'
        // own factor.
        const Vector u = fa.R.bottomRightCorner(q - 1, q - 1).transpose().triangularView<Eigen::Lower>().solve(means);
        fa.inverseRows(0, 0) = 1 / fa.R(0, 0);
        fa.inverseRows.row(0).tail(q - 1) = -u.transpose();
    } else {
        fit.mean = kNaN;
    }
    fit.dfM = std::max(0, q - 1);
    fit.sqRes.assign(static_cast<std::size_t>(p + 2), 0.0L);
    fit.sqRes[static_cast<std::size_t>(p + 1)] = (residual / sy) * (residual / sy);
    for (int k = p; k >= 1; --k)
        fit.sqRes[static_cast<std::size_t>(k)] = fit.sqRes[static_cast<std::size_t>(k + 1)] + seq[static_cast<std::size_t>(k)];
    fit.uncorrectedTotal = q > 0 ? fit.n * fit.mean * fit.mean + fit.sqRes[1] : 0.0L;
    fit.coefRest.assign(static_cast<std::size_t>(p + 1), 0.0L);
    boundErrors(fit, residual);
    return fit;
}

DoubledExtended RegressionFit::coefficient(int i) const {
    const auto k = static_cast<std::size_t>(i);
    return doubled(coef[k], k < coefRest.size() ? coefRest[k] : 0.0L);
}

long double RegressionFit::inverse(int i, int j) const {
    if (aliased(i + 1) || aliased(j + 1)) return kNaN;
    if (factor.inverse.size() > 0) return factor.inverse(i, j);
    return factor.inverseRows.row(i).dot(factor.inverseRows.row(j));
}

long double RegressionFit::crossProduct(int i, int j) const {
    // Column c of X in the data's units: shift * the intercept's column + the column / scale.
    auto column = [this](int c) -> Vector {
        if (c == 0) return factor.columns.col(0);
        const auto u = static_cast<std::size_t>(c + 1);
        return factor.shift[u] * factor.columns.col(0) + factor.columns.col(c) / factor.scale[u];
    };
    return column(i).dot(column(j));
}

long double RegressionFit::centredSS(int i) const {
    const long double s = factor.scale[static_cast<std::size_t>(i + 1)];
    const auto col = factor.columns.col(i);
    return col.tail(col.size() - 1).squaredNorm() / (s * s);
}

long double RegressionFit::partialSS(int i) const {
    if (aliased(i + 1)) return 0;
    const long double b = coef[static_cast<std::size_t>(i)];
    return b * b / inverse(i, i);
}

long double RegressionFit::predicted(const std::vector<long double>& z) const {
    long double y = factor.interceptPart;
    for (std::size_t j = 1; j < factor.pivots.size(); ++j) {
        const auto pv = static_cast<std::size_t>(factor.pivots[j]);
        y += coef[pv - 1] * (z[pv] - factor.shift[pv]);
    }
    return y;
}

long double RegressionFit::predictedError(const std::vector<long double>& z, const std::vector<long double>& zError) const {
    // The coefficients' share, the roundings of the sum (one unit of each partial sum at most),
    // and the terms' own errors times their coefficients.
    long double size = std::fabs(factor.interceptPart), carried = 0;
    for (std::size_t j = 1; j < factor.pivots.size(); ++j) {
        const auto pv = static_cast<std::size_t>(factor.pivots[j]);
        size += std::fabs(coef[pv - 1] * (z[pv] - factor.shift[pv]));
        carried += std::fabs(coef[pv - 1]) * zError[pv];
    }
    return accuracy.fitted + carried + 2 * kUnit * static_cast<long double>(factor.pivots.size() + 1) * size;
}

DoubledExtended RegressionFit::predictedDoubled(const std::vector<DoubledExtended>& z) const {
    DoubledExtended y = coefficient(0);
    for (std::size_t j = 1; j < factor.pivots.size(); ++j) {
        const auto pv = static_cast<std::size_t>(factor.pivots[j]);
        y += coefficient(static_cast<int>(pv - 1)) * z[pv];
    }
    return y;
}

long double RegressionFit::leverage(const std::vector<long double>& z) const {
    const std::size_t q = factor.pivots.size();
    if (q == 0) return kNaN;
    // ||R'^-1 z|| squared, z about the origins and in the scales of the factor, solved in place.
    std::array<long double, kMaxModelTerms + 2> w;
    long double h = 0;
    for (std::size_t j = 0; j < q; ++j) {
        const auto pv = static_cast<std::size_t>(factor.pivots[j]);
        long double v = j == 0 ? 1.0L : (z[pv] - factor.shift[pv]) * factor.scale[pv];
        const long double* col = factor.R.data() + j * q;
        for (std::size_t i = 0; i < j; ++i) v -= col[i] * w[i];
        w[j] = v / col[j];
        h += w[j] * w[j];
    }
    return h;
}

RegressionFit fitRegression(const RowSource& src) {
    const int rows = src.table.recordCount();
    std::optional<ProgressScope> progress;
    if (rows > kLongRegressionTable) progress.emplace("Ajustando a regressão", 2 * static_cast<std::int64_t>(rows));
    // The factorisation is the first half; the passes that refine share the second, each taking
    // half of what is left.
    int pass = 0;
    bool refining = false;
    const RecordsDone done = [&](long d) {
        if (!progress) return;
        if (refining && d == 0) ++pass;
        const long double share = pass == 0 ? 1 : std::ldexp(1.0L, -pass);
        const long double before = pass == 0 ? 0 : 2 - 2 * share;
        progress->step(static_cast<std::int64_t>(static_cast<long double>(rows) * before + share * static_cast<long double>(d)));
    };
    const Factorisation f = factorise(src, done);
    std::vector<int> all(src.terms.size());
    for (std::size_t t = 0; t < all.size(); ++t) all[t] = static_cast<int>(t);
    RegressionFit fit = fitModel(f, all);
    refining = true;
    if (!printedDigitsHeld(fit)) refine(fit, src, printedDigitsHeld, done);
    if (progress) progress->step(2 * static_cast<std::int64_t>(rows));
    return fit;
}

} // namespace quorel::regression

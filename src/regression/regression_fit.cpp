#include "regression/regression_fit.h"

#include "numerics/doubled_arithmetic.h"
#include "numerics/parallel_chunks.h"
#include "numerics/progress.h"
#include "regression/regression_columns.h"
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

// Records a worker takes at a time: every sum is made of these chunks, combined in their order,
// so a fit is the same on any number of cores.
constexpr int kChunkRecords = 16384;
// Rows gathered before they are folded into a chunk's factor.
constexpr int kFoldRows = 64;

constexpr long double kInfinite = std::numeric_limits<long double>::infinity();
constexpr long double kUnit = kLongDoubleRounding;

// How a pass evaluates the terms of a record: their long double values, with the bounds on their
// errors, or also in doubled precision.
enum class Evaluation { Plain, WithErrors, Doubled };

// Work space of the records of one chunk.
struct RowSpace {
    std::array<long double, kValueSlots + 1> values{};
    std::vector<long double> z, errors;
    std::vector<DoubledExtended> zd;
};

// Visits the records of the source with no missing field, evaluated into the row space:
// visit(state, space) for each, on a state made by make() for each chunk of kChunkRecords
// records; finish(state) ends a chunk and merge(state) takes the chunks in order. A long table
// goes several chunks at a time on every core, with done() told the records finished after each
// wave, unless a term assigns to the row value array: then the value it leaves carries from
// record to record, in order.
template <class Make, class Visit, class Finish, class Merge>
void overRecords(const RowSource& src, Evaluation how, const RecordsDone& done, Make make, Visit visit, Finish finish,
                 Merge merge) {
    const int rows = src.table.recordCount();
    const int chunks = (rows + kChunkRecords - 1) / kChunkRecords;
    const bool carried = std::any_of(src.terms.compiled.begin(), src.terms.compiled.end(),
                                     [](const CompiledTerm& t) { return t.assigns(); });
    const bool parallel = rows > kLongRegressionTable && !carried;
    const int wave = parallel ? static_cast<int>(2 * std::max(1u, std::thread::hardware_concurrency())) : 1;
    RowSpace shared;
    using State = decltype(make());
    std::vector<std::optional<State>> states(static_cast<std::size_t>(wave));
    if (done) done(0);
    for (int first = 0; first < chunks; first += wave) {
        const int count = std::min(wave, chunks - first);
        auto chunk = [&](std::size_t i) {
            RowSpace own;
            RowSpace& space = parallel ? own : shared;
            std::optional<State>& state = states[i];
            state.emplace(make());
            const int begin = (first + static_cast<int>(i)) * kChunkRecords;
            const int end = std::min(rows, begin + kChunkRecords);
            const auto& terms = src.terms.compiled;
            for (int r = begin; r < end; ++r) {
                if (!readRecord(src.table, r, src.fields, space.values.data())) continue;
                long double* values = space.values.data();
                switch (how) {
                case Evaluation::Plain: evaluateRow(terms, values, src.responseField, space.z); break;
                case Evaluation::WithErrors: evaluateRow(terms, values, src.responseField, space.z, space.errors); break;
                case Evaluation::Doubled:
                    evaluateRow(terms, values, src.responseField, space.z, space.zd, space.errors);
                    break;
                }
                visit(*state, space);
            }
            finish(*state);
        };
        if (parallel) forEachChunk(static_cast<std::size_t>(count), chunk);
        else
            for (int i = 0; i < count; ++i) chunk(static_cast<std::size_t>(i));
        for (int i = 0; i < count; ++i) {
            merge(std::move(*states[static_cast<std::size_t>(i)]));
            states[static_cast<std::size_t>(i)].reset();
        }
        if (done) done(std::min(rows, (first + count) * kChunkRecords));
    }
}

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
        zd[k + 2] = terms[k].evaluateDoubled(values, errors[k + 2]);
        z[k + 2] = terms[k].evaluate(values);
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

// The factor's coefficients: c_j = b_j * s_y / scale_j for the terms, c_0 = s_y (b_0 - shift_y +
// sum b_j shift_j) for the intercept, in the order of the pivots.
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

// The coefficients' bounds from a bound on their error in the factor's units written as R^-1 v
// with |v| <= alpha: each coefficient's row of C R^-1 (C taking the factor's coefficients to the
// data's: the rows of the inverse of X'X, fa.inverseRows, good to `room`) times alpha, and the
// roundings of the doubled sums that make the intercept. Predicted values move by at most alpha.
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
    const long double rounding =
        kUnit * (4 * static_cast<long double>(q + 6) * std::sqrt(static_cast<long double>(fa.folds + 1)) + 1);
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
    for (int c = 0; c + 1 < m; ++c) {
        auto x = W.col(c).segment(r, rows - r);
        const long double rest = x.norm();
        const long double own = c == 0 ? rest : f.centredNorm(source[static_cast<std::size_t>(c)]);
        if (rest == 0 || own == 0 || (c > 0 && rest <= kRankTolerance * own)) {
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

// Relative error of one doubled operation (a product or a sum loses at most about 2^-127 of the
// size of its operands), and a bound on that of a sum of n doubled products made as the passes
// make it (chunks of records summed in order, then the chunks in order): one step for each
// addition.
constexpr long double kDoubledStep = 0x1p-125L;
long double sumRounding(long n) {
    const long chunk = std::min<long>(n, kChunkRecords);
    return static_cast<long double>(chunk + n / kChunkRecords + 16) * kDoubledStep;
}

long double norm(const std::vector<long double>& v) {
    long double s = 0;
    for (long double x : v) s += x * x;
    return std::sqrt(s);
}

// The refinement of one fit: its coefficients corrected by the residuals of passes over the
// records, through a preconditioner M (the factor's R'R, or the cross products A summed in
// doubled precision) whose distance from the exact A bounds the convergence: with
// rho = |M^-1| |A - M| < 1, each correction d leaves an error e with
// |e_i| <= |row i of M^-1| (|A - M| (|d| + |M^-1| |dg|) / (1 - rho) + |dg|), dg the error of the
// residuals' products with the columns.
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
    void setPreconditioner(const Matrix& minv, long double gap);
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
    Matrix minv_;                          // M^-1 in the factor's units (long double)
    long double minvNorm_ = 0, gap_ = 0, rho_ = kInfinite;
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
    setPreconditioner(W * W.transpose(), 2 * fa_.R.norm() * fa_.backward + fa_.backward * fa_.backward);
    gram_ = false;
}

void Refinement::setPreconditioner(const Matrix& minv, long double gap) {
    minv_ = minv;
    minvNorm_ = minv.norm();
    gap_ = gap;
    rho_ = minvNorm_ * gap;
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
        const long double dr = static_cast<long double>(2 * q + 8) * kDoubledStep * size + carried;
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
        for (std::size_t k = 0; k < n; ++k) {
            for (std::size_t l = k; l < n; ++l) s.G[k * n + l] += w[k] * w[l];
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
    const long double sums = sumRounding(fit_.n) + 4 * static_cast<long double>(q) * kDoubledStep;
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
                               64 * static_cast<long double>(q) * kDoubledRounding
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
    setPreconditioner(minv, gap);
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
    if ((!r.convergent() || !enough(exact)) && !r.useCrossProducts()) return;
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

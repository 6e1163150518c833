#include "regression/regression_fit.h"

#include "numerics/doubled_extended.h"
#include "numerics/parallel_chunks.h"
#include "numerics/progress.h"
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

// Work space of the records of one chunk.
struct RowSpace {
    std::array<long double, kValueSlots + 1> values{};
    std::vector<long double> z;
};

// Visits the records of the source with no missing field, evaluated into z: visit(state, z) for
// each, on a state made by make() for each chunk of kChunkRecords records; finish(state) ends a
// chunk and merge(state) takes the chunks in order. A long table goes several chunks at a time
// on every core, with done() told the records finished after each wave, unless a term assigns to
// the row value array: then the value it leaves carries from record to record, in order.
template <class Make, class Visit, class Finish, class Merge>
void overRecords(const RowSource& src, const RecordsDone& done, Make make, Visit visit, Finish finish, Merge merge) {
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
            for (int r = begin; r < end; ++r) {
                if (!readRecord(src.table, r, src.fields, space.values.data())) continue;
                evaluateRow(src.terms.compiled, space.values.data(), src.responseField, space.z);
                visit(*state, space.z);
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
    long n = 0, leftOut = 0;
    std::vector<long> nonFinite;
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
    auto make = [m, &f] {
        FoldState s;
        s.R = Matrix::Zero(m, m);
        s.B.resize(kFoldRows, m);
        s.nonFinite.assign(static_cast<std::size_t>(f.terms), 0);
        return s;
    };
    auto visit = [m, &f](FoldState& s, const std::vector<long double>& z) {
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
        ++s.n;
        if (++s.rows == kFoldRows) {
            fold(s.R, s.B, s.rows);
            s.rows = 0;
        }
    };
    auto finish = [](FoldState& s) {
        if (s.rows > 0) fold(s.R, s.B, s.rows);
        s.rows = 0;
    };
    auto merge = [m, &f](FoldState&& s) {
        fold(f.R, s.R, m);
        f.n += s.n;
        f.leftOut += s.leftOut;
        for (std::size_t k = 0; k < f.nonFinite.size(); ++k) f.nonFinite[k] += s.nonFinite[k];
    };
    overRecords(src, done, make, visit, finish, merge);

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
    return f;
}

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
    for (int c = 0; c < m; ++c) {
        const auto s = static_cast<std::size_t>(source[static_cast<std::size_t>(c)]);
        fa.columns.col(c) = f.R.col(static_cast<Eigen::Index>(s));
        fa.shift[static_cast<std::size_t>(c + 1)] = f.shift[s];
        fa.scale[static_cast<std::size_t>(c + 1)] = f.scale[s];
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
        // The factor's condition, its columns taken to unit length (Frobenius norms, squared).
        Matrix unit = inv;
        for (int j = 0; j < q; ++j) unit.row(j) *= fa.R.col(j).norm();
        fa.condition2 = static_cast<long double>(q) * unit.squaredNorm();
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
    return fit;
}

bool RegressionFit::Factor::correctable() const {
    return condition2 * std::numeric_limits<long double>::epsilon() < 1.0L / 1024;
}

bool RegressionFit::worthRefining() const {
    if (factor.pivots.empty()) return false;
    // Nearly exact fits (1 - R^2 below 2^-20): the factor's residual has lost digits to the
    // response's spread. Ill-conditioned factors: the coefficients have lost digits, which the
    // correction restores where the condition allows it.
    if (ssE() <= std::ldexp(ssT(), -20)) return true;
    return factor.condition2 >= std::ldexp(1.0L, 24) && factor.correctable();
}

long double RegressionFit::inverse(int i, int j) const {
    if (aliased(i + 1) || aliased(j + 1)) return kNaN;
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

void refine(RegressionFit& fit, const RowSource& src, const RecordsDone& done) {
    RegressionFit::Factor& fa = fit.factor;
    const auto q = static_cast<Eigen::Index>(fa.pivots.size());
    if (q == 0) return;
    // Where each pivot's value is in the rows the source evaluates.
    const auto& at = fa.source;
    const auto y = static_cast<std::size_t>(at[static_cast<std::size_t>(fit.p + 2)]);
    const bool correct = fa.correctable();

    struct Sums {
        DoubledExtended r, rr;
        std::vector<DoubledExtended> xr;
    };
    for (int pass = 1; pass <= 3; ++pass) {
        Sums total;
        total.xr.resize(static_cast<std::size_t>(q));
        auto make = [q] {
            Sums s;
            s.xr.resize(static_cast<std::size_t>(q));
            return s;
        };
        auto visit = [&fit, &fa, &at, q, y](Sums& s, const std::vector<long double>& z) {
            if (!termsFinite(z)) return;
            // The residual in doubled precision: every product exact, every rounding kept.
            DoubledExtended r(z[y]);
            r.addLazily(-fit.coef[0]);
            for (Eigen::Index j = 1; j < q; ++j) {
                const auto pv = static_cast<std::size_t>(fa.pivots[static_cast<std::size_t>(j)]);
                long double p, e;
                DoubledExtended::twoProduct(-fit.coef[pv - 1], z[static_cast<std::size_t>(at[pv])], p, e);
                r.addLazily(p);
                r.lo += e;
            }
            r.normalize();
            s.r.addLazily(r.hi);
            s.r.lo += r.lo;
            long double p, e;
            DoubledExtended::twoProduct(r.hi, r.hi, p, e);
            s.rr.addLazily(p);
            s.rr.lo += e + 2 * r.hi * r.lo;
            // The products with the terms, each about its origin, rounded once: their error is of
            // the order of the data's about their means.
            for (Eigen::Index j = 1; j < q; ++j) {
                const auto pv = static_cast<std::size_t>(fa.pivots[static_cast<std::size_t>(j)]);
                const long double x = z[static_cast<std::size_t>(at[pv])] - fa.shift[pv];
                DoubledExtended& xr = s.xr[static_cast<std::size_t>(j)];
                xr.addLazily(x * r.hi);
                xr.lo += x * r.lo;
            }
        };
        auto merge = [&total, q](Sums&& s) {
            total.r += s.r;
            total.rr += s.rr;
            for (Eigen::Index j = 1; j < q; ++j) total.xr[static_cast<std::size_t>(j)] += s.xr[static_cast<std::size_t>(j)];
        };
        overRecords(src, done, make, visit, [](Sums&) {}, merge);

        // X'r in the factor's units, then the correction of the coefficients there and here.
        Vector g(q);
        g(0) = total.r.value();
        for (Eigen::Index j = 1; j < q; ++j) {
            const auto pv = static_cast<std::size_t>(fa.pivots[static_cast<std::size_t>(j)]);
            g(j) = total.xr[static_cast<std::size_t>(j)].value() * fa.scale[pv];
        }
        const long double before = total.rr.value();
        long double sse = before;
        if (correct) {
            const Vector d = fa.R.triangularView<Eigen::Upper>().solve(
                Vector(fa.R.transpose().triangularView<Eigen::Lower>().solve(g)));
            DoubledExtended after = total.rr;
            DoubledExtended intercept(fit.coef[0]);
            intercept += d(0);
            for (Eigen::Index j = 1; j < q; ++j) {
                const auto pv = static_cast<std::size_t>(fa.pivots[static_cast<std::size_t>(j)]);
                const long double dj = d(j) * fa.scale[pv];
                fit.coef[pv - 1] += dj;
                intercept.addProduct(-dj, fa.shift[pv]);
            }
            fit.coef[0] = intercept.value();
            // The predicted values' constant: the intercept plus each slope times its origin.
            for (Eigen::Index j = 1; j < q; ++j) {
                const auto pv = static_cast<std::size_t>(fa.pivots[static_cast<std::size_t>(j)]);
                intercept.addProduct(fit.coef[pv - 1], fa.shift[pv]);
            }
            fa.interceptPart = intercept.value();
            for (Eigen::Index j = 0; j < q; ++j) after.addProduct(-d(j), g(j));
            sse = std::max(0.0L, after.value());
        }
        // A correction that took away most of the residual leaves its sums to be made again.
        if (!correct || sse >= before / 4 || pass == 3) {
            const long double step = sse - fit.ssE();
            for (int k = 1; k <= fit.p + 1; ++k) fit.sqRes[static_cast<std::size_t>(k)] += step;
            fit.sqRes[static_cast<std::size_t>(fit.p + 1)] = sse;
            break;
        }
    }
}

RegressionFit fitRegression(const RowSource& src) {
    const int rows = src.table.recordCount();
    std::optional<ProgressScope> progress;
    if (rows > kLongRegressionTable) progress.emplace("Ajustando a regressão", 2 * static_cast<std::int64_t>(rows));
    long offset = 0;
    const RecordsDone done = [&](long d) {
        if (progress) progress->step(std::min<std::int64_t>(offset + d, 2 * static_cast<std::int64_t>(rows)));
    };
    const Factorisation f = factorise(src, done);
    std::vector<int> all(src.terms.size());
    for (std::size_t t = 0; t < all.size(); ++t) all[t] = static_cast<int>(t);
    RegressionFit fit = fitModel(f, all);
    offset = rows;
    if (fit.worthRefining()) refine(fit, src, done);
    else done(rows);
    return fit;
}

} // namespace quorel::regression

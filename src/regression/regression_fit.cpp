#include "regression/regression_fit.h"

#include "numerics/progress.h"
#include "shell/command_guard.h"
#include "shell/data_table.h"

#include <algorithm>
#include <array>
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

void sweepPivot(RegressionFit& f, int k) {
    const int m = f.m();
    auto& s = f.sign;
    const double d = static_cast<double>(f.z(k, k));
    if (d < static_cast<double>(kPivotTolerance) && s[static_cast<std::size_t>(k)] == 1)
        f.singular[static_cast<std::size_t>(k)] = 1;
    if (f.aliased(k)) return;
    const long double sk = s[static_cast<std::size_t>(k)];
    for (int i = 1; i <= m; ++i) {
        if (i == k) continue;
        const long double si = s[static_cast<std::size_t>(i)];
        const double b = static_cast<double>(i < k ? f.z(i, k) / d : f.z(k, i) * si * sk / d);
        for (int j = i; j <= m; ++j) {
            if (j == k) continue;
            const long double sj = s[static_cast<std::size_t>(j)];
            const double c = static_cast<double>(j > k ? f.z(k, j) : f.z(j, k) * sj * sk);
            const double bc = b * c;
            f.z(i, j) = f.z(i, j) - static_cast<long double>(bc);
        }
    }
    for (int i = 1; i < k; ++i) f.z(i, k) = -f.z(i, k) / d;
    for (int j = k + 1; j <= m; ++j) f.z(k, j) = f.z(k, j) / d;
    f.z(k, k) = 1.0 / d;
    s[static_cast<std::size_t>(k)] = -s[static_cast<std::size_t>(k)];
}

RegressionFit fitRegression(const DataTable& table, const std::vector<CompiledTerm>& terms,
                            int responseField, const std::vector<int>& excludeIfMissing) {
    RegressionFit f;
    f.p = static_cast<int>(terms.size());
    const int m = f.m();
    const auto size = static_cast<std::size_t>((m + 1) * (m + 1));
    f.X.assign(size, 0.0L);
    f.sign.assign(static_cast<std::size_t>(m + 1), 1);
    f.singular.assign(static_cast<std::size_t>(m + 1), 0);
    f.sqRes.assign(static_cast<std::size_t>(m + 1), 0.0L);

    // The fields read for each record: those that exclude a record when missing, and slot 102
    // when the table reaches it (an assignment term writes there).
    std::vector<int> read = excludeIfMissing;
    std::array<long double, kValueSlots + 1> values{};
    std::vector<long double> z;
    const int rows = table.recordCount();
    std::optional<ProgressScope> progress;
    if (rows > kLongRegressionTable) progress.emplace("Ajustando a regressão", rows);
    for (int r = 0; r < rows; ++r) {
        if (progress && r % 4096 == 0) progress->step(r);
        if (!readRecord(table, r, read, values.data())) continue;
        evaluateRow(terms, values.data(), responseField, z);
        for (int k = 1; k <= m; ++k) {
            const long double zk = z[static_cast<std::size_t>(k)];
            for (int l = k; l <= m; ++l) f.x(k, l) += zk * z[static_cast<std::size_t>(l)];
        }
        ++f.n;
    }
    for (int k = 1; k <= m; ++k)
        for (int l = 1; l < k; ++l) f.x(k, l) = f.x(l, k);

    f.Z = f.X;
    sweepPivot(f, 1);
    f.sqRes[1] = f.z(m, m);
    f.uncorrectedTotal = f.x(m, m);
    for (int k = 2; k <= f.p + 1; ++k) {
        sweepPivot(f, k);
        f.sqRes[static_cast<std::size_t>(k)] = f.z(m, m);
        if (!f.aliased(k)) ++f.dfM;
    }
    return f;
}

} // namespace quorel::regression

/*
 * Builds the plot records of a randomised design and puts them into a table and a field book.
 * Gera_Parcelas lays the records out in a fixed order, and Casualiza_DIC or Casualiza_DBC permutes
 * them in place by swapping whole records with draws from a Random. numberPlots then numbers the
 * plots in their new order, and writePlots copies them into a table prepared by createDesignTable.
 * saveDesignTable and Relatorio_Campo work from that table. fitsPlots checks the record count in
 * 128 bits, so the long long counts P, S, T and N are used only for a design that fits.
 */
#include "engines/designs/randomised_design.h"

#include "data/bdt_file.h"
#include "data/data_table.h"
#include "engines/designs/field_book.h"
#include "numerics/progress.h"
#include "numerics/report_sink.h"
#include "services/command_guard.h"
#include "services/random.h"

#include <QDir>
#include <algorithm>
#include <string>

namespace quorel::designs {

const char* const kRule = "--------------------------------------------------------------------------------";

namespace {
// Records (or units) between two reports of progress.
constexpr long long kProgressEvery = 4096;
} // namespace

long long RandomisedDesign::plotCombinations() const {
    long long p = 1;
    // The product of the first Num_FP level counts, or 1 with no plot factors. A level list
    // shorter than the factor count ends the product early.
    for (int i = 0; i < Num_FP && i < static_cast<int>(Niveis_Fator.size()); ++i) p *= Niveis_Fator[i];
    return p;
}

long long RandomisedDesign::subplotCombinations() const {
    long long s = 1;
    // The product of the level counts that follow the plot factors, or 1 when there are none.
    for (int i = Num_FP; i < factors() && i < static_cast<int>(Niveis_Fator.size()); ++i) s *= Niveis_Fator[i];
    return s;
}

namespace {

// R times every factor's level count, exactly (saturating far beyond any count a dialog lets
// through: 10000 repetitions of 7 factors of 10000 levels make 10^32).
unsigned __int128 exactPlots(const RandomisedDesign& d) {
    constexpr unsigned __int128 kCeiling = ~static_cast<unsigned __int128>(0);
    // Negative counts are taken as 0. A product that overflows 128 bits returns the all-ones
    // ceiling, which is above kMaxPlots, so fitsPlots rejects it.
    unsigned __int128 n = static_cast<unsigned __int128>(std::max(d.Num_Rep, 0));
    for (int i = 0; i < d.factors() && i < static_cast<int>(d.Niveis_Fator.size()); ++i)
        if (__builtin_mul_overflow(n, static_cast<unsigned __int128>(std::max(d.Niveis_Fator[static_cast<std::size_t>(i)], 0)), &n))
            return kCeiling;
    return n;
}

} // namespace

bool RandomisedDesign::fitsPlots() const { return exactPlots(*this) <= static_cast<unsigned __int128>(kMaxPlots); }

QString RandomisedDesign::plotsText() const {
    unsigned __int128 n = exactPlots(*this);
    QString digits;
    // The do-while makes a count of 0 still produce "0". Digits are produced least significant
    // first and prepended.
    do {
        digits.prepend(QChar(u'0' + static_cast<char16_t>(n % 10)));
        n /= 10;
    } while (n > 0);
    return digits;
}

QString RandomisedDesign::repetitionFieldName() const {
    return dic ? QStringLiteral("Repetições") : QStringLiteral("Blocos");
}

PlotRecords::PlotRecords(int width, long long count)
    : width_(width), count_(count), values_(static_cast<std::size_t>(width) * static_cast<std::size_t>(count), 0.0) {}

void PlotRecords::swap(long long a, long long b) {
    if (a == b) return;
    // Swapping the whole range moves the plot number, repetition and levels together.
    std::swap_ranges(at(a), at(a) + width_, at(b));
}

PlotRecords Gera_Parcelas(const RandomisedDesign& d) {
    const int F = d.factors();
    const long long N = d.plots();
    PlotRecords plots(F + 2, N);
    // c[0] is the repetition or block, c[j] the level of factor j: an odometer whose last digit
    // turns fastest.
    std::vector<int> c(static_cast<std::size_t>(F) + 1, 1);
    ProgressScope progress("Gerando as parcelas", N);
    for (long long k = 1; k <= N; ++k) {
        if (k % kProgressEvery == 0) progress.step(k);
        double* rec = plots.at(k);
        // rec[0] is the plot number k, rec[1] the repetition or block, and rec[2] to rec[F+1] the
        // levels. They are copied before the odometer advances.
        rec[0] = static_cast<double>(k);
        for (int j = 0; j <= F; ++j) rec[j + 1] = c[static_cast<std::size_t>(j)];
        int j = F;
        // A digit already at its factor's level count (Niveis_Fator[j−1] for factor j) resets to 1
        // and carries left. R = 2 with levels 2 and 3 gives (1,1,1), (1,1,2), (1,1,3), (1,2,1) …
        // (1,2,3), then (2,1,1).
        while (j >= 1 && c[static_cast<std::size_t>(j)] >= d.Niveis_Fator[static_cast<std::size_t>(j) - 1])
            c[static_cast<std::size_t>(j--)] = 1;
        if (j >= 1)
            ++c[static_cast<std::size_t>(j)];
        else
            c[0] = c[0] < d.Num_Rep ? c[0] + 1 : 1;
    }
    return plots;
}

namespace {

// Gives each whole plot a uniform random order of its S subplot records.
void shuffleSubplots(PlotRecords& plots, const RandomisedDesign& d, Random& rng, ProgressScope& progress) {
    // Whole plot (r, p) occupies the S records that start at (r−1)·T + (p−1)·S + 1, so b walks its
    // subplots and t never leaves them.
    const long long P = d.plotCombinations(), S = d.subplotCombinations(), T = P * S;
    long long done = 0;
    for (long long r = 1; r <= d.Num_Rep; ++r)
        for (long long p = 1; p <= P; ++p) {
            for (long long s = 1; s <= S; ++s) {
                const long long b = (r - 1) * T + (p - 1) * S + s;
                // t lies between b and the whole plot's last subplot, which gives S − s + 1
                // choices.
                const long long t = b + static_cast<long long>(rng.below64(static_cast<std::uint64_t>(S - s + 1)));
                plots.swap(b, t);
            }
            // The check fires when done has just crossed a multiple of kProgressEvery. With S = 3,
            // done going from 4095 to 4098 leaves 4098 mod 4096 = 2 < 3.
            if ((done += S) % kProgressEvery < S) progress.step(done);
        }
}

// A uniformly random order of count units of size consecutive records from position start (the
// Fisher-Yates shuffle): for unit c = 0 .. count - 2, t = c + Random(count - c) and units c and t
// exchange their records, which keep their order within the unit.
void shuffleUnits(PlotRecords& plots, long long start, long long count, long long size, Random& rng,
                  ProgressScope& progress) {
    for (long long c = 0; c + 1 < count; ++c) {
        const long long t = c + static_cast<long long>(rng.below(static_cast<std::uint32_t>(count - c)));
        if (t != c)
            for (long long i = 0; i < size; ++i) plots.swap(start + c * size + i, start + t * size + i);
        if ((c + 1) % kProgressEvery == 0) progress.step(start + c * size);
    }
}

} // namespace

void Casualiza_DIC(PlotRecords& plots, const RandomisedDesign& d, Random& rng) {
    ProgressScope progress("Casualizando as parcelas", plots.count());
    if (d.Num_FS == 0) {
        // Without subplots, each record is a unit of one, shuffled over the whole experiment.
        shuffleUnits(plots, 1, plots.count(), 1, rng, progress);
        return;
    }
    // Subplots are shuffled first. The whole plots are then moved as blocks of S records, so each
    // subplot order travels with its whole plot.
    shuffleSubplots(plots, d, rng, progress);
    // Whole plots over the whole experiment, each keeping its subplots in order.
    shuffleUnits(plots, 1, d.Num_Rep * d.plotCombinations(), d.subplotCombinations(), rng, progress);
}

void Casualiza_DBC(PlotRecords& plots, const RandomisedDesign& d, Random& rng) {
    ProgressScope progress("Casualizando as parcelas", plots.count());
    // Block b holds T consecutive records starting at (b−1)·T + 1, so each shuffle stays inside
    // its block.
    const long long T = d.combinations();
    if (d.Num_FS == 0) {
        for (long long b = 1; b <= d.Num_Rep; ++b) shuffleUnits(plots, (b - 1) * T + 1, T, 1, rng, progress);
        return;
    }
    shuffleSubplots(plots, d, rng, progress);
    // Whole plots within each block.
    for (long long b = 1; b <= d.Num_Rep; ++b)
        shuffleUnits(plots, (b - 1) * T + 1, d.plotCombinations(), d.subplotCombinations(), rng, progress);
}

void numberPlots(PlotRecords& plots, int first) {
    // Position c gets first − 1 + c. With first = 101, the records read 101, 102, … in their
    // randomised order.
    for (long long c = 1; c <= plots.count(); ++c) plots.at(c)[0] = static_cast<double>(first - 1 + c);
}

void createDesignTable(DataTable& table, const RandomisedDesign& d) {
    // The field order (plot number, repetition or block, then one field per factor) matches the
    // record layout that writePlots copies field by field.
    std::vector<QString> names{QStringLiteral("Parcelas"), d.repetitionFieldName()};
    names.insert(names.end(), d.Nome_Fator.begin(), d.Nome_Fator.end());
    createNumericTable(table, names);
}

void writePlots(DataTable& table, const PlotRecords& plots) {
    if (!table.active()) throw CommandError("Erro: Tabela não está ativa");
    table.disableControls();
    // The destructor turns the controls back on when the function leaves, including when a write
    // throws.
    struct ControlsBack {
        DataTable& t;
        ~ControlsBack() { t.enableControls(); }
    } back{table};
    // An empty table gets N appended records. Otherwise its records are overwritten in order from
    // the first, one per plot.
    const bool appending = table.recordCount() == 0;
    if (!appending) table.first();
    for (long long k = 1; k <= plots.count(); ++k) {
        if (appending)
            table.append();
        else
            table.gotoRecord(static_cast<int>(k));
        const double* rec = plots.at(k);
        for (int f = 0; f < plots.width(); ++f) table.setValue(f, rec[f]);
        table.post();
    }
    table.first();
}

QString saveDesignTable(DataTable& table, const QString& fileName, const QString& fallbackDir,
                        const QString& fallbackName) {
    table.checkBrowseMode();
    const QString target = fileName.isEmpty() ? QDir(fallbackDir).filePath(fallbackName) : fileName;
    saveBdtFile(table, target);
    return target;
}

void Relatorio_Campo(const DataTable& table, const RandomisedDesign& d, const QString& fileName, ReportSink& report) {
    // Built in memory and handed to the report at once: a long field book fills a report
    // window far faster in one piece.
    StringReportSink out;
    const int F = d.factors();
    out.append("\r\n\r\n\r\n");
    out.append("Arquivo: " + fileName.toStdString() + "\r\n");
    out.append("\r\n\r\n\r\nPlantio em __/__/____  Colheita em __/__/____\r\n");
    out.append("\r\n\r\n\r\nCodificação usada para os fatores da parcela ou da subparcela será:\r\n");
    // Factor i is field 1 + i, after the plot and repetition fields, and is coded as i.
    for (int i = 1; i <= F; ++i) out.append(table.field(1 + i).name.toStdString() + ": " + std::to_string(i) + "\r\n");

    const std::string title = "             Fatores                  Variáveis";
    std::string header = std::string("Parcela ") + (d.dic ? " Rep." : "Bloco");
    for (int i = 1; i <= F; ++i) header += "     " + std::to_string(i);
    // This is the number of 7-column observation cells. Two factors give (64 − 10 − 1)/7 = 7
    // cells, and seven factors give 4.
    const int cells = (64 - 5 * F - 1) / 7;
    FieldBookPage page{title, header, cells};
    page.begin(out);
    page.rows(table, out, [F](const DataTable& t, int row) {
        // Each row has the plot number in 7 columns, the repetition or block in 5, and each
        // factor's level in 5.
        std::string s = fmtPlotValue(t, row, 0, 7) + fmtPlotValue(t, row, 1, 5);
        for (int i = 1; i <= F; ++i) s += fmtPlotValue(t, row, 1 + i, 5);
        return s;
    });
    report.append(out.text());
}

} // namespace quorel::designs

#pragma once
// Completely randomised (DIC) and randomised-block (DBC) designs, with or without subplot
// factors: the systematic layout of the plots, its randomisation by record swaps, the plot
// numbers, the table that holds the design and its field book. Plain QtCore.
#include <QString>
#include <cstdint>
#include <vector>

namespace quorel {
class DataTable;
class Random;
class ReportSink;
}

namespace quorel::designs {

// Bounds of what one design may ask for: the table and its field book must fit in memory and
// in a report window.
inline constexpr int kMaxFactors = 7;
inline constexpr int kMaxRepetitions = 10000;
inline constexpr int kMaxLevels = 10000;
inline constexpr long long kMaxPlots = 100000;
// The field books print plot numbers in 7 columns: no plot may be numbered beyond this.
inline constexpr long long kMaxPlotNumber = 9999999;

// The 80-character rule of the field books.
extern const char* const kRule;

// One design as the dialogs collect it.
struct RandomisedDesign {
    bool dic = false;              // completely randomised (repetitions) or randomised blocks
    int Num_Rep = 2;               // repetitions or blocks
    int Num_FP = 1;                // plot factors
    int Num_FS = 0;                // subplot factors
    int Parcela_Inicial = 1;       // number of the first plot
    std::vector<QString> Nome_Fator;   // the F factor names, plot factors first
    std::vector<int> Niveis_Fator;     // their level counts

    int factors() const { return Num_FP + Num_FS; }
    // Whether the design has at most kMaxPlots records, counted without overflow however many
    // the levels make; and that count in decimal, exact. Only a design that fits may be asked
    // for its counts below.
    bool fitsPlots() const;
    QString plotsText() const;
    // Plot-factor combinations (P), subplot combinations (S, 1 without subplots), all
    // combinations (T = P·S) and records (N = R·T).
    long long plotCombinations() const;
    long long subplotCombinations() const;
    long long combinations() const { return plotCombinations() * subplotCombinations(); }
    long long plots() const { return Num_Rep * combinations(); }
    // Name of the second field: "Repetições" for a DIC, "Blocos" for a DBC.
    QString repetitionFieldName() const;
};

// The records of a design in table order: each holds F + 2 values (plot number, repetition or
// block, one level code per factor). Positions count from 1.
class PlotRecords {
public:
    PlotRecords(int width, long long count);
    int width() const { return width_; }
    long long count() const { return count_; }
    double* at(long long position) { return values_.data() + (position - 1) * width_; }
    const double* at(long long position) const { return values_.data() + (position - 1) * width_; }
    // Exchanges every value of the records at two positions.
    void swap(long long a, long long b);

private:
    int width_;
    long long count_;
    std::vector<double> values_;
};

// The systematic layout: record (r−1)·T + (p−1)·S + s holds repetition or block r, plot-factor
// combination p and subplot combination s, counted with the last factor fastest; plot numbers
// 1 to N.
PlotRecords Gera_Parcelas(const RandomisedDesign& d);
// Randomisations of the systematic layout, drawn from rng, every order equally likely (the
// Fisher-Yates shuffle: unit c of m takes the place of c + Random(m - c + 1), c = 1 .. m - 1).
// Without subplots: the plots over the whole experiment (DIC) or within each block (DBC). With
// subplots: first the subplots within every whole plot (t = b + Random64(S - s + 1)), then the
// whole plots over the experiment (DIC) or within each block (DBC), each keeping its subplots
// together and in order.
void Casualiza_DIC(PlotRecords& plots, const RandomisedDesign& d, Random& rng);
void Casualiza_DBC(PlotRecords& plots, const RandomisedDesign& d, Random& rng);
// Numbers the plots consecutively from first in table order.
void numberPlots(PlotRecords& plots, int first);

// Replaces the table's structure by the design's F + 2 numeric fields and opens it empty.
void createDesignTable(DataTable& table, const RandomisedDesign& d);
// Writes the records into the open table: appended when it is empty, over its records in order
// otherwise.
void writePlots(DataTable& table, const PlotRecords& plots);
// Saves the table as a data file under fileName, or, when fileName is empty, under fallbackName
// in fallbackDir. Returns the name written.
QString saveDesignTable(DataTable& table, const QString& fileName, const QString& fallbackDir,
                        const QString& fallbackName);

// The field book of the design in the open table: file name, planting and harvest dates, the
// factors' coding and one ruled row per plot with empty observation cells, 15 plots on the first
// page and 30 on every further one.
void Relatorio_Campo(const DataTable& table, const RandomisedDesign& d, const QString& fileName, ReportSink& report);

} // namespace quorel::designs

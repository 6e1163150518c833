#pragma once
// Options of the descriptive statistics of the data table, as the dialog and its option dialogs
// collect them; the analyses read nothing else.
namespace quorel::desc {

enum class PercentileMethod { WeightedNp = 1, NearestNp = 2, Empirical = 3, WeightedN1p = 4, EmpiricalAveraged = 5 };
enum class Alternative { TwoSided, Greater, Less };   // H1: m <> m0, m > m0, m < m0
enum class ClassRule { Empirical, Scott, Manual };

struct DescriptiveOptions {
    int decimals = 12;              // decimals of the report numbers, 0 to 19
    long double alfa = 0.05L;       // significance level, 0 to 0.5

    bool percentiles = false;
    PercentileMethod percentileMethod = PercentileMethod::WeightedNp;
    int percentileRows = 20;        // 20 (steps of 5 %), 40 (2.5 %) or 100 (1 %)

    bool normality = false;

    bool meanTests = false;
    bool tTest = false, signTest = false, wilcoxon = false;
    long double m0 = 0;
    Alternative alternative = Alternative::TwoSided;

    bool frequencyTable = false;    // "Distribuição de frequências"
    bool histogram = false;         // "Histograma e polígono de freqüências"
    ClassRule classRule = ClassRule::Empirical;
    long double manualClasses = 0;  // the count typed for ClassRule::Manual
    bool normalCurve = false;       // "Distribuição Normal" on the histogram
};

// The rule of 80 '-' that separates the report blocks.
inline const char* reportRule() {
    return "--------------------------------------------------------------------------------";
}

} // namespace quorel::desc

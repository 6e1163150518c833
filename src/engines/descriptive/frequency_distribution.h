#pragma once
// Class table of a sample (in any order): the number of classes by a rule, equal-width classes centred
// from the minimum to the maximum, their frequencies, the modal class and the mode, and the
// frequency table of the report.
#include "engines/descriptive/basic_statistics.h"
#include "engines/descriptive/descriptive_table_options.h"

#include <string>
#include <vector>

namespace quorel {
class ReportSink;
}

namespace quorel::desc {

// The most classes a typed count may ask for.
constexpr int kMaxClasses = 10000;

struct FrequencyClass {
    long double amplitude_c = 0, LI = 0, LS = 0, ponto_medio = 0, FO = 0, Fr = 0, Fr_perc = 0;
};

struct FrequencyTable {
    std::vector<FrequencyClass> classes;
    int k = 0;
    ClassRule rule = ClassRule::Empirical;
    int classe_moda = 0;   // from 0
    long double moda = 0, delta1 = 0, delta2 = 0;
};

// The number of classes by the rule (at least 1; 1 when all values are equal).
int numberOfClasses(ClassRule rule, long long n, long double range, long double sd, long double manual);

FrequencyTable frequencyTable(const std::vector<long double>& x, const BasicStatistics& s, ClassRule rule,
                              long double manual);

// The block "Distribuição de freqüências". A column whose numbers need more than its usual width
// (many decimals, large values) widens to hold them, one blank apart from the column before, and
// the heading and the rules around the table widen with it.
void writeFrequencyTable(ReportSink& out, const FrequencyTable& t, int decimals);

// The width of a report column: its usual width, or its widest text plus gap blanks before it.
int columnWidth(const std::vector<std::string>& texts, int usual, int gap);

} // namespace quorel::desc

// The NIST StRD linear-regression sets (tests/regression/data/strd: the public data and certified
// values), fitted through the report as a user reads it. Every printed coefficient, standard
// error, residual standard deviation ("Raiz do QME") and R^2 is held against the exact least
// squares of the stored data (data/strd/strd_oracle.py: rational arithmetic) to every printed
// digit, except on Filip, Wampler4 and Wampler5, where seven significant digits are asked; and
// against the certified values to seven significant digits wherever they are not zero.
#include "regression/regression_report.h"
#include "regression_fixture.h"

#include "numerics/report_sink.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>

using namespace quorel;
using namespace quorel::regression;
using namespace quorel::regression::testing;

namespace {

// Exact least-squares results for one StRD set, kept as decimal strings so that strtold reads them
// at long double precision rather than through a double literal.
struct Exact {
    const char* set;
    // Entry i of coef and se belongs to B(i), with B0 the intercept; the test takes the model's
    // number of terms p from coef.size() - 1.
    std::vector<const char*> coef, se;
    const char* sd;
    const char* r2;
};

// python3 data/strd/strd_oracle.py --cpp
const Exact kExact[] = {
    {"Norris", {"-0.2623230737740267447107771", "1.002116818020454395992394"},
     {"0.2328182343011548105127748", "0.0004297968481999411745940057"},
     "0.8847963961443813281444045", "0.9999937458837117249310845"},
    {"Pontius", {"0.0006735657894736631677019128", "0.0000007320591604010025464782062", "-0.00000000000000316081871345030553265515"},
     {"0.0001079386120330753417485256", "0.0000000001578173999816563041767524", "0.00000000000000004866528499920285770107707"},
     "0.0002051774240761815680303219", "0.9999999001785371589076293"},
    {"NoInt1", {"70.0", "1.0"},
     {"0.0", "0.0"},
     "0.0", "1.0"},
    {"NoInt2", {"1.166666666666666666666667", "0.5"},
     {"1.462494064565353676734398", "0.2886751345948128822545744"},
     "0.408248290463863016366214", "0.75"},
    {"Filip", {"-1467.48961422978839459578", "-2772.179591933409774942366", "-2316.371081608918904029035", "-1127.973940983709902731819", "-354.478233703346939447088", "-75.1242017393753224431894", "-10.87531803553419381584592", "-1.062214985889461996707197", "-0.06701911545934047425522376", "-0.002467810782754772878301871", "-0.00004029625250804013979198794"},
     {"298.0845309955368470487667", "559.7798654749496247509548", "466.4775721277962531837926", "227.2042744777512179550698", "71.64786608759270952672492", "15.28971787474000091393805", "2.236911598160331987248239", "0.2216243219342273309217798", "0.01423637631547239064339197", "0.0005356174088898207885150216", "0.0000089663283737386799489018"},
     "0.003348010513245434361409509", "0.9967274161856201599761229"},
    {"Longley", {"-3482258.63459581841802688", "15.06187227137332372675452", "-0.03581917929259102191616651", "-2.020229803816825146525111", "-1.033226867173591998847799", "-0.0511041056535807100602909", "1829.151464613551892102375"},
     {"890420.3836073725853098826", "84.9149257747669620280648", "0.03349100777224318402568474", "0.4883996816516993935845763", "0.2142741631616752640582741", "0.2260732000693702067384369", "455.4784991422120122690824"},
     "304.8540735619648003204206", "0.9954790045772956009540439"},
    {"Wampler1", {"1.0", "1.0", "1.0", "1.0", "1.0", "1.0"},
     {"0.0", "0.0", "0.0", "0.0", "0.0", "0.0"},
     "0.0", "1.0"},
    {"Wampler2", {"0.999999999999999739086257", "0.1000000000000008099492185", "0.009999999999999616229752418", "0.001000000000000062987356922", "0.00009999999999999588295035024", "0.00001000000000000009139237947"},
     {"0.0000000000000006385093232145038915664981", "0.000000000000000701171497936386836796875", "0.0000000000000002312001291703046781969213", "0.00000000000000003010373438771421287592397", "0.000000000000000001674843589045736001750176", "0.00000000000000000003332230281013217162628151"},
     "0.0000000000000007001608627331804230771122", "1.0"},
    {"Wampler3", {"1.0", "1.0", "1.0", "1.0", "1.0", "1.0"},
     {"2152.326246781696807931979", "2363.55173469680520856761", "779.3435243315830908070104", "101.4755075503496479558139", "5.645665121707515677431834", "0.1123248546793119370184851"},
     "2360.145023792676459972137", "0.9999955590258198895856354"},
    {"Wampler4", {"1.0", "1.0", "1.0", "1.0", "1.0", "1.0"},
     {"215232.6246781696807931979", "236355.173469680520856761", "77934.35243315830908070104", "10147.55075503496479558139", "564.5665121707515677431834", "11.23248546793119370184851"},
     "236014.5023792676459972137", "0.9574784408256621788167704"},
    {"Wampler5", {"1.0", "1.0", "1.0", "1.0", "1.0", "1.0"},
     {"21523262.46781696807931979", "23635517.3469680520856761", "7793435.243315830908070104", "1014755.075503496479558139", "56456.65121707515677431834", "1123.248546793119370184851"},
     "23601450.23792676459972137", "0.00224668921574939805928315"},
};

// A set's data file: the certified values ("# certified B0 estimate sd", "sd", "r2") and the
// columns, y first.
struct StrdSet {
    // Keyed by the third word of a "# certified" line (B0, B1, …, sd, r2). For a B key, [0] is the
    // estimate and [1] its standard deviation; for sd and r2 only [0] is read.
    std::map<std::string, std::vector<long double>> certified;
    // Column 0 is named y and column c is named xc, in the order the words appear on each data
    // row.
    std::vector<NumberColumn> columns;
};

// A file that will not open is only recorded as a failure. The returned set then has no columns
// and no certified values, and the loop goes on to fit it.
StrdSet readSet(const std::string& name) {
    const auto file = std::filesystem::path(QUOREL_TEST_DATA "/../regression/data/strd/" + name + ".dat").lexically_normal();
    std::ifstream in(file);
    EXPECT_TRUE(in) << name;
    StrdSet s;
    std::string line;
    while (std::getline(in, line)) {
        std::istringstream words(line);
        // rfind with position 0 is a prefix test: it matches only at the start of the line.
        if (line.rfind("# certified ", 0) == 0) {
            std::string hash, label, key, v;
            // hash takes "#" and label takes "certified"; every word after key is one certified
            // number.
            words >> hash >> label >> key;
            while (words >> v) s.certified[key].push_back(std::strtold(v.c_str(), nullptr));
        } else if (!line.empty() && line[0] != '#') {
            std::string v;
            for (std::size_t c = 0; words >> v; ++c) {
                // Columns are created as the first data row is read: one for each word it holds.
                if (s.columns.size() <= c) s.columns.push_back({c == 0 ? "y" : "x" + std::to_string(c), {}});
                // Data values go through stod, as the table stores doubles; certified values keep
                // long double precision.
                s.columns[c].values.push_back(std::stod(v));
            }
        }
    }
    return s;
}

// A printed number and the value of one unit of its last digit.
struct Printed {
    // The number as printed, parsed at long double precision.
    long double value = 0;
    // The size of one step in the last printed digit; half of it is the rounding the printed text
    // may carry.
    long double unit = 0;
};

// Only an uppercase E is treated as an exponent marker.
Printed parsePrinted(const std::string& text) {
    Printed p;
    std::string t = text;
    // A field of nothing but blanks trims to an empty string, which gives value 0 and unit 1.
    t.erase(0, t.find_first_not_of(' '));
    t.erase(t.find_last_not_of(' ') + 1);
    p.value = std::strtold(t.c_str(), nullptr);
    const std::size_t dot = t.find('.'), e = t.find('E');
    const std::size_t digitsEnd = e == std::string::npos ? t.size() : e;
    // Counts the digits between the point and the E. For example, "0.0412387" has 7 decimals and
    // no exponent, so unit = 1e-7, while "1.25E+03" has 2 decimals and exponent 3, so unit = 10.
    const int decimals = dot == std::string::npos ? 0 : static_cast<int>(digitsEnd - dot - 1);
    const int exponent = e == std::string::npos ? 0 : std::stoi(t.substr(e + 1));
    p.unit = std::pow(10.0L, static_cast<long double>(exponent - decimals));
    return p;
}

// The report's line that starts with `start`, and the field of width w at column `at`.
std::string field(const std::string& report, const std::string& start, std::size_t at, std::size_t w) {
    // Searching for CRLF followed by start anchors the match to the beginning of a report line, so
    // a label appearing inside another line cannot match. The + 2 in the substring then skips the
    // CRLF.
    const std::size_t i = report.find("\r\n" + start);
    EXPECT_NE(i, std::string::npos) << start;
    // On a miss the empty field parses as 0 with unit 1, and the comparison that follows fails as
    // well, adding to the failure already recorded.
    return i == std::string::npos ? std::string() : report.substr(i + 2 + at, w);
}

// Printed against exact: every printed digit, or seven significant digits.
void expectDigits(const std::string& printed, const char* exact, bool everyDigit, const std::string& what) {
    const Printed p = parsePrinted(printed);
    const long double v = std::strtold(exact, nullptr);
    // For every digit, the bound is half a unit of the last printed digit, widened by one part in
    // 1e9 so that long double rounding of the unit does not fail a correctly rounded print. For
    // seven digits it is 5e-8 of the exact value plus that half unit; Wampler5's SE0 of
    // 21523262.47 therefore allows about 1.08 plus half a unit.
    const long double allowed = everyDigit ? 0.5L * p.unit * (1 + 1e-9L) : 5e-8L * std::fabs(v) + 0.5L * p.unit;
    EXPECT_LE(std::fabs(p.value - v), allowed) << what << ": printed \"" << printed << "\", exact " << exact;
}

void expectCertified(const std::string& printed, long double certified, const std::string& what) {
    // The bound below is relative to the certified value, so for a zero value it would only test
    // the rounding; zeros are left to the comparison against the exact values.
    if (certified == 0) return;
    const Printed p = parsePrinted(printed);
    EXPECT_LE(std::fabs(p.value - certified), 5e-8L * std::fabs(certified) + 0.5L * p.unit)
        << what << ": printed \"" << printed << "\", certified " << static_cast<double>(certified);
}

} // namespace

// For each set, the test fits the typed model, writes the report and reads the numbers back from
// its fixed-width lines.
TEST(RegressionStrd, EveryPrintedValueOfTheCertifiedSets) {
    for (const Exact& x : kExact) {
        const std::string name = x.set;
        SCOPED_TRACE(name);
        const StrdSet set = readSet(name);
        DataTable t;
        fillTable(t, set.columns);
        // Polynomials in x (Longley: its six fields), as the user types them.
        std::vector<std::string> typed;
        // p is the number of terms besides the intercept: 1 for Norris and 10 for Filip.
        const std::size_t p = x.coef.size() - 1;
        for (std::size_t k = 1; k <= p; ++k)
            typed.push_back(set.columns.size() > 2 ? "x" + std::to_string(k) : k == 1 ? "x1" : "x1^" + std::to_string(k));
        const ModelTerms terms = prepareTerms(t, typed);
        const auto used = fieldsUsed(terms, 0);
        const RegressionFit f = fitRegression(RowSource{t, terms, 0, used});
        StringReportSink sink;
        writeRegressionReport(sink, {f, terms, "y", &t, 0, used}, {});
        const std::string report = sink.text();
        // The rows read below assume one coefficient line for each of b(0)..b(p). ASSERT returns
        // from the whole test, so no set after this one is checked.
        ASSERT_EQ(f.dfM, static_cast<int>(p)) << report;

        // On these three sets only seven significant digits are required.
        const bool everyDigit = name != "Filip" && name != "Wampler4" && name != "Wampler5";
        for (std::size_t i = 0; i <= p; ++i) {
            // The index is right-aligned in three characters: i = 3 gives "(  3)" and i = 10 gives
            // "( 10)".
            const std::string head = "b      (" + std::string(i < 10 ? "  " : " ") + std::to_string(i) + ")  1 ";
            // Offsets count from the start of the line: the coefficient takes columns 16–35 and
            // its standard error columns 37–51.
            const std::string b = field(report, head, 16, 20), se = field(report, head, 37, 15);
            expectDigits(b, x.coef[i], everyDigit, "B" + std::to_string(i));
            expectDigits(se, x.se[i], everyDigit, "SE" + std::to_string(i));
            const auto c = set.certified.find("B" + std::to_string(i));
            if (c != set.certified.end()) {
                expectCertified(b, c->second[0], "certified B" + std::to_string(i));
                expectCertified(se, c->second[1], "certified SE" + std::to_string(i));
            }
        }
        // 13 is the length of the label searched for, so the value starts right after it.
        const std::string sd = report.substr(report.find("Raiz do QME  ") + 13, 18);
        const std::string r2 = field(report, "R^2          ", 13, 18);
        expectDigits(sd, x.sd, everyDigit, "residual SD");
        expectDigits(r2, x.r2, everyDigit, "R^2");
        // The code assumes a set that certifies sd also certifies r2; at() would throw if it did
        // not.
        if (set.certified.count("sd")) {
            expectCertified(sd, set.certified.at("sd")[0], "certified residual SD");
            expectCertified(r2, set.certified.at("r2")[0], "certified R^2");
        }
    }
}

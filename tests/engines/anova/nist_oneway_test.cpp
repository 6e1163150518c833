// The NIST StRD one-way analyses of variance (SiRstv, SmLs01-09, AtmWtAg) and four of them without
// their first observation: every sum of squares, mean square, F, probability and general mean the
// report prints equals the exact analysis of the stored doubles to half a unit of its last printed
// digit. Expected values: rational arithmetic of the doubles (data/nist_oneway_oracle.py, data of
// SiRstv and AtmWtAg in data/nist_*.txt, the SmLs sets built from their published definition).
#include "anova_fixture.h"
#include "printed_numbers.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QString>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <sstream>

using namespace quorel;
using namespace quorel::anova;
using namespace quorel::anova::test;

namespace {

using Rows = std::vector<std::vector<Value>>;

// Group and value, one a line, from a data file beside the tests.
Rows readSet(const std::string& file) {
    // The path joins the build's QUOREL_TEST_DATA directory and the file name, normalised by
    // QDir::cleanPath. A file that fails to open is reported as a non-fatal failure and then
    // yields an empty row set.
    std::ifstream in(QDir::cleanPath(QStringLiteral(QUOREL_TEST_DATA "/") + QString::fromStdString(file)).toStdString());
    EXPECT_TRUE(in.good()) << file;
    Rows rows;
    std::string line;
    while (std::getline(in, line)) {
        // Blank lines and lines beginning with '#' are skipped, so data files may carry header
        // comments.
        if (line.empty() || line[0] == '#') continue;
        std::istringstream s(line);
        std::string g, v;
        // Only the first two whitespace-separated tokens of a line are read. strtod turns both
        // into doubles, so the group becomes a number such as 1.0, and a token with no number in
        // it becomes 0.
        s >> g >> v;
        rows.push_back({std::strtod(g.c_str(), nullptr), std::strtod(v.c_str(), nullptr)});
    }
    return rows;
}

// SmLs k: 9 treatments of 21, 201 or 2001 replicates; replicate j of treatment t is offset + b(t) +
// b(j) written in decimal, b(1) = 0.2, b(i) = 0.1 for even i, 0.3 for odd i > 1.
Rows smls(int k) {
    // (k - 1) / 3 picks the offset and (k - 1) % 3 picks the replicate count. SmLs01-03 use 1,
    // SmLs04-06 use 1000000 and SmLs07-09 use 1000000000000; e.g. SmLs05 gets offset 1000000 with
    // 201 replicates.
    const char* offset[] = {"1", "1000000", "1000000000000"};
    const int reps[] = {21, 201, 2001};
    // tenths gives b() as a count of tenths: 2 for i = 1, 1 for even i and 3 for odd i. Their sum
    // ranges from 2 to 6, so it is always one decimal digit; e.g. t = 1, j = 2 gives 2 + 1 = 3,
    // the text "1.3" for SmLs01.
    const auto tenths = [](int i) { return i == 1 ? 2 : (i % 2 == 0 ? 1 : 3); };
    Rows rows;
    for (int t = 1; t <= 9; ++t)
        for (int j = 1; j <= reps[(k - 1) % 3]; ++j) {
            // Each value is written as decimal text and parsed, so every observation is the double
            // nearest that decimal, as a typed entry would be, rather than a sum of separately
            // rounded doubles.
            const std::string text = std::string(offset[(k - 1) / 3]) + "." + std::to_string(tenths(t) + tenths(j));
            // The treatment number is stored as the group, and treatments come out in order 1 to 9
            // with their replicates consecutive.
            rows.push_back({double(t), std::strtod(text.c_str(), nullptr)});
        }
    return rows;
}

// The expected values are kept as text so they carry more digits than a double and exponents such
// as e-2477, below the double range; printedExactly parses them with strtold.
struct Exact {
    const char *between, *within, *total, *msBetween, *msWithin, *F, *pr, *mean;
};

struct Case {
    const char* name;
    // The degrees of freedom are compared as text with the first field of the "trat" and "erro"
    // lines. For 9 treatments of 21 that is 9 - 1 = 8 between and 189 - 9 = 180 within.
    int dfBetween, dfWithin;
    Exact exact;
};

// With PrintTo, gtest shows the case name in failure messages instead of the struct's raw bytes.
void PrintTo(const Case& c, std::ostream* os) { *os << c.name; }

// In each case the between and within sums add to the total, and each mean square is its sum over
// its degrees of freedom. For SmLs01: 1.68 + 1.80 = 3.48, 1.68 / 8 = 0.21, 1.80 / 180 = 0.01 and F
// = 0.21 / 0.01 = 21. Each "less its first observation" case has one less within degree of freedom
// (180 becomes 179).
const Case kCases[] = {
    {"SiRstv", 4, 20,
     {"0.0511462615999995187379681738617", "0.216636560000016491530914210573", "0.267782821600016010268882384435",
      "0.0127865653999998796844920434654", "0.0108318280000008245765457105286", "1.180462374402446780257682955",
      "0.349447493402234857747662582465", "196.189156000000003814420779236"}},
    {"SmLs01", 8, 180,
     {"1.68000000000000103028696685215", "1.80000000000000097699626167014", "3.48000000000000200728322852228",
      "0.210000000000000128785870856518", "0.0100000000000000054277570092785", "21.0000000000000014802973661669",
      "0.000000000000000000000258326433726896374953717406972", "1.39999999999999997462347372285"}},
    {"SmLs02", 8, 1800,
     {"16.0800000000000106226138996135", "18.0000000000000097699626167014", "34.0800000000000203925765163149",
      "2.01000000000000132782673745169", "0.0100000000000000054277570092785", "201.00000000000002368475785867",
      "4.03714188575378131229520890971e-243", "1.39999999999999997304533154144"}},
    {"SmLs03", 8, 18000,
     {"160.080000000000106545883227227", "180.000000000000097699626167014", "340.080000000000204245509394241",
      "20.0100000000000133182354034034", "0.0100000000000000054277570092785", "2001.0000000000002457293627837",
      "2.11843327943908281475847112066e-2477", "1.39999999999999997287970942345"}},
    {"SmLs04", 8, 180,
     {"1.68000000014901161195612209627", "1.80000000009313225762624332443", "3.4800000002421438695823654207",
      "0.210000000018626451494515262034", "0.0100000000005174014312569073579", "21.0000000007761021437718651157",
      "0.00000000000000000000025832643332656848993912093637", "1000000.39999999999864490101577"}},
    {"SmLs05", 8, 1800,
     {"16.0800000018253922464479767199", "18.0000000009313225761468466588", "34.0800000027567148225948233786",
      "2.01000000022817403080599708998", "0.0100000000005174014311926925882", "201.000000012417634312984097799",
      "4.03714178023609651098523017444e-243", "1000000.39999999999754169967176"}},
    {"SmLs06", 8, 18000,
     {"160.080000018589198591369699998", "180.000000009313225761347161325", "340.080000027902424352716861324",
      "20.0100000023236498239212124998", "0.010000000000517401431185953407", "2001.00000012883295600514613767",
      "2.11843270183599309074143786557e-2477", "1000000.39999999999742592141976"}},
    {"SmLs07", 8, 180,
     {"1.68015626940146955863508597884", "1.8000978373345874604724702381", "3.48025410673605701910755621693",
      "0.210019533675183694829385747354", "0.0100005435407477081137359457672", "21.0008118878187712370903139541",
      "0.000000000000000000000257907989017643786169483188306", "1000000000000.39999857907572751"}},
    {"SmLs08", 8, 1800,
     {"16.0819142842042373648791632117", "18.0009782462570797744675062189", "34.0828925304613171393466694306",
      "2.01023928552552967060989540146", "0.0100005434701428220969263923438", "201.01300409594845467487763943",
      "3.92814078523830819962399464613e-243", "1000000000000.39999742228527501"}},
    {"SmLs09", 8, 18000,
     {"160.099494435725110687521907449", "180.009782329194251446054316592", "340.109276764919362133576224041",
      "20.0124368044656388359402384311", "0.0100005434627330139692252398107", "2001.13492622095050905102121896",
      "1.5922203147573878923898427995e-2477", "1000000000000.39999730088297865"}},
    {"AtmWtAg", 1, 46,
     {"0.00000000363834187479071330699599381995", "0.0000000104951729167974709230889313487", "0.0000000141335147915881842300849251686",
      "0.00000000363834187479071330699599381995", "0.000000000228155932973858063545411551058", "15.9467335666769261816843247931",
      "0.000232684448440616688146230510506", "107.868145060416665318806887323"}},
    {"SmLs04 less its first observation", 8, 179,
     {"1.68000000014901161195551182825", "1.80000000009313225762624332443", "3.48000000024214386958175515268",
      "0.210000000018626451494438978531", "0.0100558659223080014392527560024", "20.8833333341051237985211021167",
      "0.000000000000000000000353433007644172718712799742931", "1000000.3999999999985138469554"}},
    {"SmLs07 less its first observation", 8, 179,
     {"1.6801562687304727695391654002", "1.8000978373345874604724702381", "3.4802541060650602300116356383",
      "0.210019533591309096192395675025", "0.0100564124990759076004048616653", "20.8841407023238129787823028296",
      "0.000000000000000000000352863803121971850946653745487", "1000000000000.39999844165558511"}},
    {"SmLs09 less its first observation", 8, 17999,
     {"160.099494434989945361657880765", "180.009782329194251446054316592", "340.109276764184196807712197357",
      "20.0124368043737431702072350956", "0.0100010990793485333321881391517", "2001.02375204919412178917348062",
      "2.18822510037364362092387060404e-2477", "1000000000000.39999729937736006"}},
    {"AtmWtAg less its first observation", 1, 45,
     {"0.00000000350719292347595351744696857721", "0.0000000104855717574039217143461495239", "0.0000000139927646808798752317931181012",
      "0.00000000350719292347595351744696857721", "0.000000000233012705720087149207692211643", "15.0515093700043310682466109777",
      "0.000338506396439396946866194856638", "107.868144810638296619683697305"}},
};

Rows rowsOf(const Case& c) {
    const std::string name = c.name;
    // The case name picks the data: names starting with SiRstv or AtmWtAg read their files, and
    // every other name is an SmLs set. For those, the two characters after "SmLs" give k; e.g.
    // "SmLs07 less its first observation" gives smls(7).
    Rows rows = name.rfind("SiRstv", 0) == 0    ? readSet("nist_SiRstv.txt")
                : name.rfind("AtmWtAg", 0) == 0 ? readSet("nist_AtmWtAg.txt")
                                                : smls(std::stoi(name.substr(4, 2)));
    // For SmLs sets the first row is treatment 1's first replicate, because smls emits treatment 1
    // first; for file sets it is the first data line of the file.
    if (name.find("less its first") != std::string::npos) rows.erase(rows.begin());
    return rows;
}

class NistOneWay : public ::testing::TestWithParam<Case> {};

TEST_P(NistOneWay, EveryPrintedNumberIsTheExactAnalysis) {
    const Case& c = GetParam();
    AnovaFixture fx;
    const std::string report = fx.runOneWay(rowsOf(c));
    // fields returns the tokens after each label. The trat line gives GL, SQ, QM, F and Pr; erro
    // gives GL, SQ and QM; Total corrigido gives GL and SQ. The Média geral line also carries the
    // observation count, hence only a lower bound on its size.
    const std::vector<std::string> trat = fields(report, "trat"), erro = fields(report, "erro"),
                                   total = fields(report, "Total corrigido"), media = fields(report, "Média geral:");
    // These ASSERTs end the case before any index below could run past a vector.
    ASSERT_EQ(trat.size(), 5u) << report;
    ASSERT_EQ(erro.size(), 3u) << report;
    ASSERT_EQ(total.size(), 2u) << report;
    ASSERT_GE(media.size(), 1u) << report;
    EXPECT_EQ(trat[0], std::to_string(c.dfBetween));
    EXPECT_EQ(erro[0], std::to_string(c.dfWithin));
    // printedExactly passes when the printed number lies within half a unit of its last printed
    // digit. E.g. a printed 1.180 against SiRstv's F of 1.18046 passes, since the gap of 0.00046
    // is within 0.0005.
    EXPECT_TRUE(printedExactly(trat[1], c.exact.between));
    EXPECT_TRUE(printedExactly(trat[2], c.exact.msBetween));
    EXPECT_TRUE(printedExactly(trat[3], c.exact.F));
    EXPECT_TRUE(printedExactly(trat[4], c.exact.pr));
    EXPECT_TRUE(printedExactly(erro[1], c.exact.within));
    EXPECT_TRUE(printedExactly(erro[2], c.exact.msWithin));
    EXPECT_TRUE(printedExactly(total[1], c.exact.total));
    EXPECT_TRUE(printedExactly(media[0], c.exact.mean));
    // The run must not have raised any message for the user.
    EXPECT_TRUE(fx.msg.asked.empty());
}

// gtest test names allow only letters, digits and '_', so spaces become '_'. The cast to unsigned
// char keeps isalnum defined for bytes above 127.
INSTANTIATE_TEST_SUITE_P(Sets, NistOneWay, ::testing::ValuesIn(kCases), [](const ::testing::TestParamInfo<Case>& i) {
    std::string n = i.param.name;
    for (char& ch : n)
        if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
    return n;
});

// SmLs07's treatment means are about 1e12 + 0.3 (even treatments), + 0.4 (the first) and + 0.5 (odd
// ones): with Tukey's difference of about 0.097 they form three groups. The means printed are those
// of the stored doubles (fractions): 1e12 + 0.29999070, + 0.40002441, + 0.5 exactly.
TEST(NistOneWay, TukeyOnSmLs07FindsThreeGroups) {
    AnovaFixture fx;
    fillTable(fx.table, numbers({"trat", "y"}), smls(7));
    setModel(fx.st, {"trat"});
    setResponses(fx.st, {{"y", {}}});
    fx.st.Opcao_FV[1][0] = 1;
    fx.st.Opcao_FV[1][1] = TestTukey;
    fx.st.Alpha_FV[1][1] = 0.05L;
    const std::string report = fx.run();
    // Each expected line fixes the column layout, the six printed decimals and the group letter.
    // Treatment 2 stands for the even treatments, 1 for the first and 9 for the odd ones, each
    // alone in its own group a1, a2 or a3.
    for (const char* linha : {"\r\n2                              1000000000000.299991 a1       \r\n",
                              "\r\n1                              1000000000000.400024    a2    \r\n",
                              "\r\n9                              1000000000000.500000       a3 \r\n"})
        EXPECT_NE(report.find(linha), std::string::npos) << linha << report;
}

} // namespace

// A data file holding NaN and infinities in numeric fields: the analysis of variance sees
// exactly what it sees in the same file with those cells missing.
#include "anova_fixture.h"
#include "shell/bdt_file.h"

#include <QDir>
#include <gtest/gtest.h>

using namespace quorel;
using namespace quorel::anova::test;

namespace {

// Files made by tests/shell/data/make_nonfinite_bdt.py.
QString shellData(const char* name) {
    return QDir::cleanPath(QStringLiteral(QUOREL_TEST_DATA "/../shell/data/") + QString::fromUtf8(name));
}

} // namespace

TEST(NonFiniteValues, OneWayAnalysisOfAFileWithNanAndInfinitiesIsThatOfTheFileWithThoseCellsMissing) {
    std::string reports[2];
    std::size_t nonFinite[2] = {};
    const char* files[2] = {"nonfinite.bdt", "nonfinite_missing.bdt"};
    for (int i = 0; i < 2; ++i) {
        AnovaFixture fx;
        nonFinite[i] = loadBdtFile(fx.table, shellData(files[i])).nonFinite;
        setModel(fx.st, {"trat"});
        setResponses(fx.st, {{"y", {}}});
        reports[i] = fx.run();
    }
    EXPECT_EQ(nonFinite[0], 4u);
    EXPECT_EQ(nonFinite[1], 0u);
    EXPECT_EQ(reports[0], reports[1]);
    // The nine finite rows, as R analyses them (tests/shell/data/nonfinite_oracle.R).
    for (const char* line : {"trat                    2          42.735556         21.367778     42.081 0.0003",
                             "erro                    6           3.046667          0.507778",
                             "Média geral:         11.3444444      Número de observações:            9"})
        EXPECT_NE(reports[0].find(line), std::string::npos) << line;
}

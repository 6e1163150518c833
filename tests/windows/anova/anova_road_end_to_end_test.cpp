// The "&Anava" road from the model dialog to the report, driven through the real dialogs.
#include "windows/anova/anava_road.h"
#include "windows/anova/line_options_forms.h"
#include "windows/anova/response_forms.h"

// GCC 12 reports a spurious maybe-uninitialized optional<QString> in the scripted input box
// when it is inlined into this file.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#include "engines/anova/anova_fixture.h"
#include "support/dialog_driver.h"
#pragma GCC diagnostic pop
#include "engines/anova/anova_goldens.h"

#include <QApplication>
#include <gtest/gtest.h>

using namespace quorel;
using namespace quorel::anova;

TEST(AnavaRoadEndToEnd, SplitPlotFromTheDialogsToTheShownReport) {
    DataFileServices& files = dataFileServices();
    // Drives the whole road with the dialogs scripted in order, so a split plot typed in the model
    // dialog must come out as the golden report.
    files.openTable = [] {
        // Opening a file loads a 3 x 4 x 2 design (24 rows of A, Bloco, B and y) instead of
        // reading from disk.
        std::vector<std::vector<Value>> rows = anova::test::design({3, 4, 2}, anova::test::kYSplit);
        quorel::test::loadTable({{"A", KindNumber}, {"Bloco", KindNumber}, {"B", KindNumber}, {"y", KindNumber}}, rows);
    };
    // The report's header prints this name, as the expected text below shows.
    files.currentFileName = [] { return QStringLiteral("/dados/subdividida.bdt"); };

    StringReportSink report;
    quorel::test::ScopedPrompts p;
    quorel::test::DialogDriver driver;
    driver.on<TForm_modelo>([&](TForm_modelo& f) {
        f.Bt_Ab_Arq->click();
        // The error line erro=A*Bloco closes the whole plot, so A is tested against it and B and
        // A*B against the residual.
        for (const char* line : {"A", "Bloco", "erro=A*Bloco", "B", "A*B"}) {
            f.Edit_FV->setText(QString::fromLatin1(line));
            f.Butt_add->click();
        }
        // Queued before Bt_fim because that click asks whether to close the model, and Yes is the
        // only answer given.
        p.answers = {Answer::Yes};   // close the model
        f.Bt_fim->click();
    });
    driver.on<TForm_Anova1>([](TForm_Anova1& f) { f.Bt_Ok->click(); });
    driver.on<TForm_VarToAnal>([](TForm_VarToAnal& f) {
        quorel::test::clickRow(f.Lb_Var_Arq, QStringLiteral("y"));
        f.Bt_fim->click();
    });
    driver.on<TForm_Sel_Transf>([](TForm_Sel_Transf& f) { f.Bt_fim->click(); });

    // 7 is the report's number and comes back in its caption.
    runAnavaRoad(report, 7);
    // Fails if any handler never ran or a dialog opened without one.
    ASSERT_TRUE(driver.finished()) << driver.errors.join('\n').toStdString();

    EXPECT_EQ(report.text(), "Arquivo analisado:\r\n\r\n/dados/subdividida.bdt\r\n\r\n" + anova::test::joinLines(golden::kSplitPlot));
    EXPECT_EQ(report.caption(), "Relatório 7");
    EXPECT_EQ(report.timesShown(), 1);
    // The close question is the only prompt, so nothing else failed along the road.
    ASSERT_EQ(p.asked.size(), 1u);
    EXPECT_EQ(p.asked[0].text, QString::fromUtf8("Quer encerrar o quadro de análise de variância?"));
    // Even after a success, the table's controls and the busy cursor must be restored.
    EXPECT_FALSE(table1().controlsDisabled());
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
}

TEST(AnavaRoadEndToEnd, AFailingAnalysisIsShownAndLeavesTheReportHidden) {
    DataFileServices& files = dataFileServices();
    // With false the last field, y, and its column are dropped from every row.
    const auto splitPlot = [](bool withResponse) {
        std::vector<std::vector<Value>> rows = anova::test::design({3, 4, 2}, anova::test::kYSplit);
        std::vector<std::pair<QString, int>> fields = {{"A", KindNumber}, {"Bloco", KindNumber}, {"B", KindNumber}, {"y", KindNumber}};
        if (!withResponse) {
            fields.pop_back();
            for (auto& r : rows) r.pop_back();
        }
        quorel::test::loadTable(fields, rows);
    };
    files.openTable = [&] { splitPlot(true); };
    files.currentFileName = [] { return QStringLiteral("/dados/subdividida.bdt"); };

    StringReportSink report;
    quorel::test::ScopedPrompts p;
    quorel::test::DialogDriver driver;
    driver.on<TForm_modelo>([&](TForm_modelo& f) {
        f.Bt_Ab_Arq->click();
        f.Edit_FV->setText(QStringLiteral("A"));
        f.Butt_add->click();
        p.answers = {Answer::Yes};
        f.Bt_fim->click();
    });
    driver.on<TForm_Anova1>([](TForm_Anova1& f) { f.Bt_Ok->click(); });
    driver.on<TForm_VarToAnal>([](TForm_VarToAnal& f) {
        quorel::test::clickRow(f.Lb_Var_Arq, QStringLiteral("y"));
        f.Bt_fim->click();
    });
    // The table loses the response before the analysis starts.
    driver.on<TForm_Sel_Transf>([&](TForm_Sel_Transf& f) {
        // Runs after y was chosen, so the analysis looks for a response the table no longer has.
        splitPlot(false);
        f.Bt_fim->click();
    });

    runAnavaRoad(report, 8);
    ASSERT_TRUE(driver.finished()) << driver.errors.join('\n').toStdString();
    // A failed analysis never shows the report.
    EXPECT_EQ(report.timesShown(), 0);
    // The close question comes first, the analysis error second.
    ASSERT_EQ(p.asked.size(), 2u);
    EXPECT_EQ(p.asked[1].text, QString::fromUtf8("Variável resposta não encontrada no arquivo: y"));
    EXPECT_FALSE(table1().controlsDisabled());
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
}

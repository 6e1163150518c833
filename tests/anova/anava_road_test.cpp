// The "&Anava" road from the model to the transformations, driven through the dialogs.
#include "anova/anava_road.h"
#include "anova/line_options_forms.h"
#include "anova/response_forms.h"
#include "dialog_driver.h"
#include "numerics/report_sink.h"
#include "shell/main_window.h"
#include "shell/report_preparation.h"
#include "shell/report_window.h"
#include "support/scripted_prompts.h"

#include <QApplication>
#include <QLabel>
#include <gtest/gtest.h>

using namespace quorel;
using namespace quorel::anova;
using quorel::test::clickRow;
using quorel::test::DialogDriver;
using quorel::test::ScopedPrompts;

namespace {

void addLine(TForm_modelo& f, std::initializer_list<const char*> pieces) {
    for (const char* piece : pieces) {
        const QString p = QString::fromUtf8(piece);
        if (p == "erro=") f.Btn_erro->click();
        else if (p == "*") f.Butt_Ast->click();
        else test::clickRow(f.ListBox_Variaveis, p);
    }
    f.Butt_add->click();
}

// Queues the choice of one response, analysed as it is.
void analyseAsItIs(DialogDriver& driver, const char* response) {
    driver.on<TForm_VarToAnal>([response](TForm_VarToAnal& f) {
        clickRow(f.Lb_Var_Arq, response);
        f.Bt_fim->click();
    });
    driver.on<TForm_Sel_Transf>([](TForm_Sel_Transf& f) { f.Bt_fim->click(); });
}

// One analysis of Z on A, B and A*B with Tukey of A within B into report (the file opened first
// or left open by an earlier analysis).
void anavaOfZ(ScopedPrompts& p, bool openFile, ReportSink& report, int reportNumber) {
    DialogDriver driver;
    driver.on<TForm_modelo>([&](TForm_modelo& f) {
        if (openFile) f.Bt_Ab_Arq->click();
        EXPECT_EQ(f.ListBox_Variaveis->count(), 6);
        addLine(f, {"A"});
        addLine(f, {"B"});
        addLine(f, {"A", "*", "B"});
        p.answers = {Answer::Yes};
        f.Bt_fim->click();
    });
    driver.on<TForm_Anova1>([&](TForm_Anova1& f) {
        clickRow(f.LstBox_FV1, "A*B");
        f.Bt_Ok->click();
    });
    driver.on<TForm_Opcao>([](TForm_Opcao& f) {
        EXPECT_EQ(f.LB_var->count(), 2);
        clickRow(f.LB_var, "A");
        f.RB_op[TestTukey]->click();
        f.Bt_Fim->click();
    });
    analyseAsItIs(driver, "Z");
    runAnavaRoad(report, reportNumber);
    EXPECT_TRUE(driver.finished()) << driver.errors.join('\n').toStdString();
}

// The same as the "&Anava" item runs it: into the roads' report, prepared by the item.
void anavaOfZ(ScopedPrompts& p, bool openFile) { anavaOfZ(p, openFile, roadReport(), prepareReport(ReportRoad::Anava)); }

int reportWindows() {
    int n = 0;
    for (QWidget* w : QApplication::allWidgets())
        if (qobject_cast<TFormNotaRich*>(w)) ++n;
    return n;
}

// The shared report window empty and holding the roads' report, as at start-up.
void freshReports() {
    FormNotaRich().clear();
    roadReport().clear();
}

} // namespace

// Split plot: A in blocks (whole plots, error a = A*Bloco), B in the subplots. Tukey on A,
// a quadratic regression on the levels of B, and A within each level of B against the complex
// variance (QMEa + 2 QMEb) / 3; response Y, analysed as it is and as log10(Y).
TEST(AnavaRoad, AFullPassLeavesTheSplitPlotRunState) {
    test::useSplitPlotFile();
    StringReportSink report;
    report.append("old text");
    ScopedPrompts p;
    DialogDriver driver;
    driver.on<TForm_modelo>([&](TForm_modelo& f) {
        f.Bt_Ab_Arq->click();
        addLine(f, {"A"});
        addLine(f, {"Bloco"});
        addLine(f, {"erro=", "A", "*", "Bloco"});
        addLine(f, {"B"});
        addLine(f, {"A", "*", "B"});
        p.answers = {Answer::Yes};   // close the model
        f.Bt_fim->click();
    });
    driver.on<TForm_Anova1>([&](TForm_Anova1& f) {
        EXPECT_EQ(f.LstBox_FV1->count(), 5);
        clickRow(f.LstBox_FV1, "A");
        clickRow(f.LstBox_FV1, "B");
        p.answers = {Answer::Yes};   // complex variance for A*B
        clickRow(f.LstBox_FV1, "A*B");
        f.Bt_Ok->click();
    });
    driver.on<TForm_Opcao>([](TForm_Opcao& f) {   // A: Tukey at 5%
        EXPECT_FALSE(f.LB_var->isVisible());
        f.RB_op[TestTukey]->click();
        test::type(f.Edit_alpha, "0.05");
        f.Bt_Fim->click();
    });
    driver.on<TForm_Opcao>([](TForm_Opcao& f) {   // B: regression
        f.RB_op[TestRegression]->click();
        test::type(f.Edit_alpha, "0.01");
        f.Bt_Fim->click();
    });
    driver.on<TForm_Var_Camp>([](TForm_Var_Camp& f) {
        EXPECT_EQ(f.Lb_numerros->text(), QStringLiteral("Número de erros da TABELA de ANAVA é: 2"));
        test::type(f.Ed_b, "2");
        test::type(f.Ed_k, "3");
        test::type(f.Ed_qma, "1");
        test::type(f.Ed_qmb, "2");
        f.Bt_ok->click();
    });
    driver.on<TForm_Opcao>([](TForm_Opcao& f) {   // A*B: Tukey of A within B
        EXPECT_TRUE(f.LB_var->isVisible());
        EXPECT_EQ(f.Lb_FV->text(), QStringLiteral("FV: A*B"));
        clickRow(f.LB_var, "A");
        f.RB_op[TestTukey]->click();
        test::type(f.Edit_alpha, "0.05");
        f.Bt_Fim->click();
    });
    driver.on<TForm_Reg_OP_Fv>([](TForm_Reg_OP_Fv& f) {
        EXPECT_EQ(f.Lb1->text(), QStringLiteral("B"));
        EXPECT_EQ(f.Lb2->text(), QStringLiteral("1"));
        f.cb[2]->click();
        f.cb[1]->click();
        f.Bt_ok->click();
    });
    driver.on<TForm_VarToAnal>([](TForm_VarToAnal& f) {
        clickRow(f.Lb_Var_Arq, "Y");
        f.Bt_fim->click();
    });
    driver.on<TForm_Sel_Transf>([](TForm_Sel_Transf& f) {
        clickRow(f.Lb_VA, "Y");
        f.Bt_fim->click();
    });
    driver.on<TForm_Op_VA>([](TForm_Op_VA& f) {
        EXPECT_EQ(f.Lb_nva->text(), QStringLiteral("Y"));
        f.rd_log->click();
        f.Bt_fim->click();
    });

    runAnavaRoad(report, 3);
    ASSERT_TRUE(driver.finished()) << driver.errors.join('\n').toStdString();
    // Y is exactly additive, so both error strata are 0 untransformed: the complex term of A*B is
    // refused there; under the logarithm it is sound.
    EXPECT_EQ(p.messages(), (QStringList{"Quer encerrar o quadro de análise de variância?",
                                         "Voce vai usar variância complexa?",
                                         "Variância complexa da FV A*B, teste 1:\n"
                                         "a variância complexa resultante (0) não é um número positivo!\n"
                                         "O teste não foi feito."}));

    EXPECT_EQ(report.caption(), "Relatório 3");
    EXPECT_EQ(report.fontFamily(), "Courier New");
    EXPECT_EQ(report.fontSize(), 8);
    // The analysis tables follow the model header, and the report is shown.
    EXPECT_EQ(report.text().rfind("Arquivo analisado:\r\n\r\n/dados/parcela.bdt\r\n\r\n", 0), 0u);
    EXPECT_EQ(report.timesShown(), 1);

    const AnovaState& s = Form_modelo().state();
    EXPECT_EQ(s.lines, (std::vector<std::string>{"A", "Bloco", "erro=A*Bloco", "B", "A*B", "Fim"}));
    EXPECT_EQ(s.fieldNames, (std::vector<std::string>{"A", "Bloco", "B", "Y", "Z", "Nome"}));
    EXPECT_EQ(s.Num_FV, 6);
    EXPECT_EQ(s.Num_Erros, 2);
    EXPECT_EQ(s.Cod_Erro, 0);
    EXPECT_FALSE(s.Abandona);
    EXPECT_TRUE(s.Finalizado);
    const int kinds[] = {0, KindMain, KindMain, KindError, KindMain, KindInteraction, KindError};
    for (int i = 1; i <= 6; ++i) EXPECT_EQ(s.Tipo_FV[i], kinds[i]) << "line " << i;
    const int tests[] = {0, 1, 0, 0, 1, 1};
    for (int i = 1; i <= 5; ++i) EXPECT_EQ(s.Opcao_FV[i][0], tests[i]) << "line " << i;

    EXPECT_EQ(s.Opcao_FV[1][1], TestTukey);
    EXPECT_EQ(s.Alpha_FV[1][1], 0.05L);
    EXPECT_FALSE(s.V_Complexa[1][1].Usa_VC);

    EXPECT_EQ(s.Opcao_FV[4][1], TestRegression);
    EXPECT_EQ(s.Alpha_FV[4][1], 0.01L);
    EXPECT_EQ(s.Mod_Reg[4][1][0], 2);
    EXPECT_EQ(s.Mod_Reg[4][1][1], 1);
    EXPECT_EQ(s.Mod_Reg[4][1][2], 2);

    EXPECT_EQ(s.Opcao_FV[5][1], TestTukey);
    EXPECT_EQ(s.Alpha_FV[5][1], 0.05L);
    EXPECT_EQ(s.Fator_Desdob[5][1], 1);
    const Var_Complexa& vc = s.V_Complexa[5][1];
    EXPECT_TRUE(vc.Usa_VC);
    EXPECT_EQ(vc.Ordem_a, 1);
    EXPECT_EQ(vc.Ordem_b, 2);
    EXPECT_EQ(vc.Coef_b, 2);
    EXPECT_EQ(vc.Div_k, 3);

    EXPECT_EQ(s.Num_Var, 1);
    EXPECT_EQ(s.responses, std::vector<std::string>{"Y"});
    EXPECT_EQ(s.Transf_Var[1][0], 1);
    EXPECT_EQ(s.Transf_Var[1][1], 4);
}

// A source clicked twice with the same test (the dialog opens at the test chosen last) gets one
// section for it; a further test gets its own.
TEST(AnavaRoad, EachChosenTestWritesOneSection) {
    test::useSplitPlotFile();
    StringReportSink report;
    ScopedPrompts p;
    DialogDriver driver;
    driver.on<TForm_modelo>([&](TForm_modelo& f) {
        f.Bt_Ab_Arq->click();
        addLine(f, {"A"});
        addLine(f, {"Bloco"});
        p.answers = {Answer::Yes};   // close the model
        f.Bt_fim->click();
    });
    driver.on<TForm_Anova1>([](TForm_Anova1& f) {
        for (int n = 0; n < 3; ++n) clickRow(f.LstBox_FV1, "A");
        f.Bt_Ok->click();
    });
    driver.on<TForm_Opcao>([](TForm_Opcao& f) {
        f.RB_op[TestTukey]->click();
        test::type(f.Edit_alpha, "0.05");
        f.Bt_Fim->click();
    });
    driver.on<TForm_Opcao>([](TForm_Opcao& f) { f.Bt_Fim->click(); });   // Tukey again, as it opens
    driver.on<TForm_Opcao>([](TForm_Opcao& f) {
        f.RB_op[TestSNK]->click();
        f.Bt_Fim->click();
    });
    analyseAsItIs(driver, "Y");

    runAnavaRoad(report, 4);
    ASSERT_TRUE(driver.finished()) << driver.errors.join('\n').toStdString();
    const auto count = [&](const std::string& piece) {
        std::size_t n = 0;
        for (std::size_t at = report.text().find(piece); at != std::string::npos; at = report.text().find(piece, at + 1)) ++n;
        return n;
    };
    EXPECT_EQ(count("Teste Tukey para a FV A\r\n"), 1u);
    EXPECT_EQ(count("Teste SNK para a FV A\r\n"), 1u);
    EXPECT_EQ(Form_modelo().state().Opcao_FV[1][0], 2);
}

TEST(AnavaRoad, AbandoningTheModelEndsTheRoadWithTheReportPrepared) {
    test::useSplitPlotFile();
    StringReportSink report;
    report.append("old text");
    ScopedPrompts p;
    DialogDriver driver;
    driver.on<TForm_modelo>([&](TForm_modelo& f) {
        p.answers = {Answer::Ok};
        f.close();
    });
    runAnavaRoad(report, 4);
    EXPECT_TRUE(driver.finished()) << driver.errors.join('\n').toStdString();
    EXPECT_TRUE(Form_modelo().state().Abandona);
    EXPECT_EQ(report.caption(), "Relatório 4");
    EXPECT_EQ(report.text(), "");
    EXPECT_EQ(report.timesShown(), 0);
}

TEST(AnavaRoad, AFaultyModelClosedWithFimStopsBeforeTheOptions) {
    test::useSplitPlotFile();
    StringReportSink report;
    ScopedPrompts p;
    DialogDriver driver;
    driver.on<TForm_modelo>([&](TForm_modelo& f) {
        f.Bt_Ab_Arq->click();
        addLine(f, {"A", "*", "*", "B"});
        p.answers = {Answer::Ok, Answer::Yes};
        f.Bt_fim->click();
    });
    runAnavaRoad(report, 5);
    EXPECT_TRUE(driver.finished()) << driver.errors.join('\n').toStdString();
    EXPECT_TRUE(Form_modelo().state().Abandona);
    // No analysis: not even the model's header is written, and no report is shown.
    EXPECT_EQ(report.text(), "");
    EXPECT_EQ(report.timesShown(), 0);
}

TEST(AnavaRoad, AnUnknownFactorStopsTheRoadWhenTheLineOptionsClose) {
    test::useSplitPlotFile();
    StringReportSink report;
    ScopedPrompts p;
    DialogDriver driver;
    driver.on<TForm_modelo>([&](TForm_modelo& f) {
        f.Bt_Ab_Arq->click();
        test::type(f.Edit_FV, "A*W");
        f.Butt_add->click();
        p.answers = {Answer::Yes};
        f.Bt_fim->click();
    });
    driver.on<TForm_Anova1>([](TForm_Anova1& f) {
        clickRow(f.LstBox_FV1, "A*W");
        f.Bt_Ok->click();
    });
    driver.on<TForm_Opcao>([](TForm_Opcao& f) {
        clickRow(f.LB_var, "A");
        f.Bt_Fim->click();
    });
    runAnavaRoad(report, 6);
    EXPECT_TRUE(driver.finished()) << driver.errors.join('\n').toStdString();
    EXPECT_TRUE(Form_modelo().state().Abandona);
    EXPECT_EQ(report.timesShown(), 0);
    EXPECT_TRUE(p.messages().contains(QString::fromUtf8("Fontes de variação com digitação errada, \nou faltando * ou parenteses!\n"
                                                        "Não é campo do arquivo: \"W\"")))
        << p.messages().join('|').toStdString();
}

// Two analyses in a row on the table left open: the second lists the table's fields without
// reopening the file, so its interaction line offers its factors to break down.
TEST(AnavaRoad, ASecondAnalysisWorksOnTheOpenTable) {
    test::useSplitPlotFile();
    ScopedPrompts p;
    for (int run = 1; run <= 2; ++run) {
        StringReportSink report;
        anavaOfZ(p, run == 1, report, run);
        EXPECT_FALSE(Form_modelo().state().Abandona);
        EXPECT_NE(report.text().find("Análise do desdobramento de A dentro de cada nível de:"), std::string::npos) << "run " << run;
    }
}

// The first report not saved, a second analysis opens a window of its own: the first report stays
// in its window byte for byte, and the second (the same analysis) is whole in the new one.
TEST(AnavaRoad, ASecondAnalysisLeavesTheFirstUnsavedReportWhole) {
    test::useSplitPlotFile();
    ScopedPrompts p;
    freshReports();
    anavaOfZ(p, true);
    TFormNotaRich& shared = FormNotaRich();
    ASSERT_EQ(roadReport().window(), &shared);
    const std::string first = shared.text();
    ASSERT_EQ(first.rfind("Arquivo analisado:\r\n\r\n/dados/parcela.bdt\r\n\r\n", 0), 0u);
    ASSERT_NE(first.find("Análise do desdobramento de A dentro de cada nível de:"), std::string::npos);
    EXPECT_TRUE(shared.isVisible());

    anavaOfZ(p, false);
    TFormNotaRich* own = roadReport().window();
    ASSERT_NE(own, nullptr);
    ASSERT_NE(own, &shared);
    EXPECT_EQ(shared.text(), first);
    EXPECT_TRUE(shared.isVisible());
    EXPECT_EQ(own->text(), first);
    EXPECT_EQ(own->windowTitle(), QStringLiteral("Relatório %1").arg(Quorel1().NumRelatorio));
    EXPECT_TRUE(own->isVisible());

    own->Modificado = false;
    own->close();
    shared.hide();
    freshReports();
}

// A misspelled field stops the analysis with its message: no report window opens, none is made
// for it, and the unsaved report of the shared window is left as it is.
TEST(AnavaRoad, AMisspelledFieldOpensNoReportWindow) {
    test::useSplitPlotFile();
    for (bool unsavedBefore : {true, false}) {
        ScopedPrompts p;
        freshReports();
        const std::string kept = unsavedBefore ? "Relatório anterior\r\n" : "";
        FormNotaRich().append(kept);
        const int windows = reportWindows();
        DialogDriver driver;
        driver.on<TForm_modelo>([&](TForm_modelo& f) {
            f.Bt_Ab_Arq->click();
            addLine(f, {"A"});
            test::type(f.Edit_FV, "Blocco");
            f.Butt_add->click();
            p.answers = {Answer::Yes};
            f.Bt_fim->click();
        });
        driver.on<TForm_Anova1>([](TForm_Anova1& f) { f.Bt_Ok->click(); });
        driver.on<TForm_VarToAnal>([](TForm_VarToAnal& f) {
            clickRow(f.Lb_Var_Arq, "Y");
            f.Bt_fim->click();
        });
        driver.on<TForm_Sel_Transf>([](TForm_Sel_Transf& f) { f.Bt_fim->click(); });
        runAnavaRoad(roadReport(), prepareReport(ReportRoad::Anava));
        EXPECT_TRUE(driver.finished()) << driver.errors.join('\n').toStdString();
        EXPECT_TRUE(p.messages().contains(QString::fromUtf8("Fontes de variação com digitação errada, \nou faltando * ou parenteses!\n"
                                                            "Não é campo do arquivo: \"Blocco\"")))
            << p.messages().join('|').toStdString();
        EXPECT_EQ(reportWindows(), windows) << unsavedBefore;
        EXPECT_FALSE(FormNotaRich().isVisible()) << unsavedBefore;
        EXPECT_EQ(FormNotaRich().text(), kept) << unsavedBefore;
        EXPECT_EQ(roadReport().text(), "") << unsavedBefore;
    }
    freshReports();
}

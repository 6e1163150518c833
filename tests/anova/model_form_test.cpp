// The model dialog: lines typed through its controls, the checks of "Fim" and the ways out.
#include "anova/model_form.h"
#include "dialog_driver.h"
#include "numerics/report_sink.h"
#include "shell/bdt_file.h"
#include "support/scripted_prompts.h"

#include <QLabel>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace quorel;
using namespace quorel::anova;
using quorel::test::DialogDriver;
using quorel::test::ScopedPrompts;

namespace {

// Returns the state's model lines by value, so a test can compare them with a brace-built vector
// inside EXPECT_EQ.
std::vector<std::string> lines(const AnovaState& s) { return s.lines; }

// The exact texts the prompts must show: each fault message ends with the faulty line and '!', and
// duplicate() prints that line twice, so duplicate("A*B") is "…duplicadas em, \nA*B\nA*B!".
const QString kNoLines = QStringLiteral("Erro: Arquivo não tem FV's' definidas!");
const QString kClose = QStringLiteral("Quer encerrar o quadro de análise de variância?");
QString parens(const QString& l) { return QStringLiteral("Erro: Faltando parênteses em, \n") + l + u'!'; }
QString doubleStar(const QString& l) { return QStringLiteral("Erro: duplo * em, \n") + l + u'!'; }
QString duplicate(const QString& l) { return QStringLiteral("Erro: Fontes de variação duplicadas em, \n") + l + u'\n' + l + u'!'; }

} // namespace

// An empty model gives code 1; otherwise every faulty line gets one message in line order, and the
// code follows the last fault found: {"A(B", "C**D"} gives 3, the same lines reversed give 2, and
// a model with balanced parentheses and single stars gives 0 and no message.
TEST(ModelChecks, ParenthesesAndDoubleStarFlagEveryFaultyLineOnce) {
    struct Case { QStringList lines; int code; QStringList messages; };
    const Case cases[] = {
        {{}, 1, {kNoLines}},
        {{"A(B", "C"}, 2, {parens("A(B")}},
        {{"A", "B)A"}, 2, {parens("B)A")}},
        {{"A**B"}, 3, {doubleStar("A**B")}},
        {{"A(B", "C**D"}, 3, {parens("A(B"), doubleStar("C**D")}},
        {{"C**D", "A(B"}, 2, {doubleStar("C**D"), parens("A(B")}},
        {{"A", "B(A)", "C*D(A*B)", "erro=A*Bloco"}, 0, {}},
    };
    for (const Case& c : cases) {
        // Loads this case's lines into the model state before the prompts are scripted.
        test::startModel(c.lines);
        // Records only what is shown from here on, so p.messages() holds just what the check
        // displayed.
        ScopedPrompts p;
        EXPECT_EQ(Form_modelo().Confere_Parenteses(), c.code) << c.lines.join(' ').toStdString();
        EXPECT_EQ(p.messages(), c.messages) << c.lines.join(' ').toStdString();
    }
}

// Lines match only when they are identical strings, so "A*B" and "B*A" differ, and so do "A" and
// "a"; with A, B, B, A only the first repeated line in order, A, is named, and the code is 4.
TEST(ModelChecks, DuplicatesAreExactCaseSensitiveLinesAndOnlyTheFirstPairIsNamed) {
    struct Case { QStringList lines; int code; QStringList messages; };
    const Case cases[] = {
        {{"A*B", "C", "A*B"}, 4, {duplicate("A*B")}},
        {{"A*B", "B*A"}, 0, {}},
        {{"A", "a"}, 0, {}},
        {{"A", "B", "B", "A"}, 4, {duplicate("A")}},
    };
    for (const Case& c : cases) {
        test::startModel(c.lines);
        ScopedPrompts p;
        EXPECT_EQ(Form_modelo().Confere_Duplicadas(), c.code) << c.lines.join(' ').toStdString();
        EXPECT_EQ(p.messages(), c.messages) << c.lines.join(' ').toStdString();
    }
}

// Bt_fimClick runs the checks and then asks to close; a parenthesis fault or an empty model sets
// Abandona but leaves Cod_Erro at 0, while duplicates set Cod_Erro to 4.
TEST(ModelFim, ClosingTheModelRecordsTheChecksAndWritesTheFileName) {
    struct Case { QStringList lines; QStringList warnings; int codErro; bool abandona; };
    const Case cases[] = {
        {{}, {kNoLines}, 0, true},
        {{"A(B", "C"}, {parens("A(B")}, 0, true},
        {{"A(B", "A(B"}, {parens("A(B"), parens("A(B")}, 0, true},   // duplicates not checked then
        {{"A*B", "C", "A*B"}, {duplicate("A*B")}, 4, true},
        {{"A*B", "B*A"}, {}, 0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.lines.join(' ').toStdString());
        AnovaState& s = test::startModel(c.lines);
        StringReportSink report;
        Form_modelo().setReport(&report);
        ScopedPrompts p;
        // The prompts are answered in order, so there is one Ok for each expected warning and then
        // Yes for the closing question that always comes last.
        for (int w = 0; w < c.warnings.size(); ++w) p.answers.push_back(Answer::Ok);
        p.answers.push_back(Answer::Yes);
        Form_modelo().Bt_fimClick();
        Form_modelo().setReport(nullptr);
        EXPECT_EQ(p.messages(), c.warnings + QStringList{kClose});
        EXPECT_EQ(s.Cod_Erro, c.codErro);
        EXPECT_EQ(s.Abandona, c.abandona);
        EXPECT_TRUE(s.Finalizado);
        // "Fim" is appended as a line and counted, so three typed lines give Num_FV 4.
        EXPECT_EQ(s.Num_FV, c.lines.size() + 1);
        EXPECT_EQ(s.lines.back(), "Fim");
        EXPECT_TRUE(Form_modelo().Edit_FV->text().isEmpty());
        // Whatever the checks found, the report receives the analysed file's name between blank
        // CRLF lines.
        EXPECT_EQ(report.text(), "Arquivo analisado:\r\n\r\n/dados/parcela.bdt\r\n\r\n");
    }
}

// Answering No to the closing question leaves the dialog unfinished, with Abandona cleared and no
// "Fim" appended, so the model can still be corrected.
TEST(ModelFim, NoAfterAFailedCheckClearsAbandonaAndTheCorrectedModelCloses) {
    AnovaState& s = test::startModel({"A(B", "C"});
    TForm_modelo& m = Form_modelo();
    {
        ScopedPrompts p;
        p.answers = {Answer::Ok, Answer::No};
        m.Bt_fimClick();
        EXPECT_EQ(p.messages(), (QStringList{parens("A(B"), kClose}));
    }
    EXPECT_FALSE(s.Abandona);
    EXPECT_FALSE(s.Finalizado);
    EXPECT_EQ(lines(s), (std::vector<std::string>{"A(B", "C"}));

    // Removing row 0 drops the faulty "A(B", leaving only "C", which passes the checks on the
    // second Fim.
    m.LB_Anova->setCurrentRow(0);
    m.Btn_Remove->click();
    ScopedPrompts p;
    p.answers = {Answer::Yes};
    m.Bt_fimClick();
    EXPECT_EQ(p.messages(), QStringList{kClose});
    EXPECT_FALSE(s.Abandona);
    EXPECT_EQ(s.Cod_Erro, 0);
    EXPECT_EQ(lines(s), (std::vector<std::string>{"C", "Fim"}));
    EXPECT_EQ(s.Num_FV, 2);
}

// The first close gives no message, the second reports that the file is already closed; Fim then
// warns that the file is inactive, needs an Ok, and still finishes without abandoning.
TEST(ModelFim, AClosedTableIsOnlyAWarning) {
    AnovaState& s = test::startModel({"A"});
    TForm_modelo& m = Form_modelo();
    ScopedPrompts p;
    m.But_fechar->click();
    EXPECT_FALSE(table1().active());
    EXPECT_EQ(m.ListBox_Variaveis->count(), 0);
    m.But_fechar->click();
    p.answers = {Answer::Ok, Answer::Yes};
    m.Bt_fimClick();
    EXPECT_EQ(p.messages(), (QStringList{QStringLiteral("O arquivo já está fechado!"),
                                         QStringLiteral("Cuidado arquivo esta desativado!!"), kClose}));
    EXPECT_TRUE(s.Finalizado);
    EXPECT_FALSE(s.Abandona);
}

// Num_Erros is 2 with one "erro=" line and 1 once that line is removed, so it counts such lines
// plus one; removing another line or clearing the list leaves it unchanged.
TEST(ModelLines, RemoveAndClearKeepTheLineAndErrorCounts) {
    AnovaState& s = test::startModel({"A", "Bloco", "erro=A*Bloco", "B"});
    TForm_modelo& m = Form_modelo();
    EXPECT_EQ(s.Num_FV, 4);
    EXPECT_EQ(s.Num_Erros, 2);

    m.LB_Anova->clearSelection();
    m.Btn_Remove->click();   // nothing selected: nothing removed
    EXPECT_EQ(s.Num_FV, 4);

    m.LB_Anova->setCurrentRow(2);
    m.Btn_Remove->click();
    EXPECT_EQ(s.Num_FV, 3);
    EXPECT_EQ(s.Num_Erros, 1);
    m.LB_Anova->setCurrentRow(0);
    m.Btn_Remove->click();
    EXPECT_EQ(s.Num_FV, 2);
    EXPECT_EQ(s.Num_Erros, 1);
    EXPECT_EQ(lines(s), (std::vector<std::string>{"Bloco", "B"}));

    m.Bt_limp->click();
    EXPECT_EQ(s.Num_FV, 0);
    EXPECT_EQ(s.Num_Erros, 1);
    EXPECT_TRUE(s.lines.empty());
}

// Only kMaxLines - 1 typed lines are accepted, and one message names that limit, because Fim needs
// the last slot for "Fim", which brings Num_FV to kMaxLines.
TEST(ModelLines, TheLineSlotsOfTheRunStateAreNeverExceeded) {
    AnovaState& s = test::startModel();
    TForm_modelo& m = Form_modelo();
    ScopedPrompts p;
    for (int i = 1; i <= kMaxLines; ++i) {
        m.Edit_FV->setText(QStringLiteral("F%1").arg(i));
        m.Butt_add->click();
    }
    EXPECT_EQ(s.Num_FV, kMaxLines - 1);
    ASSERT_EQ(p.messages().size(), 1);
    EXPECT_TRUE(p.messages()[0].contains(QString::number(kMaxLines - 1)));
    p.answers = {Answer::Yes};
    m.Bt_fimClick();
    EXPECT_EQ(s.Num_FV, kMaxLines);
}

// Btn_erro starts an "erro=" line, field clicks append names, Butt_Ast adds "*", and the
// parenthesis buttons wrap a field, so the clicks build "erro=A*Bloco" and "B(A)"; Return and
// Butt_add each add the edit's text as a line.
TEST(ModelDialog, ControlsBuildLinesAndEscapeOrTheFrameAbandon) {
    test::useSplitPlotFile();
    TForm_modelo& m = Form_modelo();
    AnovaState& s = m.state();
    ScopedPrompts p;
    DialogDriver driver;
    driver.on<TForm_modelo>([&](TForm_modelo& f) {
        f.Bt_Ab_Arq->click();
        EXPECT_EQ(f.ListBox_Variaveis->count(), 6);
        f.Btn_erro->click();
        test::clickRow(f.ListBox_Variaveis, "A");
        f.Butt_Ast->click();
        test::clickRow(f.ListBox_Variaveis, "Bloco");
        EXPECT_EQ(f.Edit_FV->text(), QStringLiteral("erro=A*Bloco"));
        QTest::keyClick(f.Edit_FV, Qt::Key_Return);
        test::clickRow(f.ListBox_Variaveis, "B");
        f.Btt_Par_ab->click();
        test::clickRow(f.ListBox_Variaveis, "A");
        f.Butt_p_fechar->click();
        f.Butt_add->click();
        EXPECT_EQ(f.LB_Anova->count(), 2);
        EXPECT_TRUE(f.Edit_FV->text().isEmpty());
        // Cancel answers the first close and Ok answers the second, so the dialog stays open once
        // and is then rejected.
        p.answers = {Answer::Cancel, Answer::Ok};
        f.close();   // "Abandonar a análise?" Cancel: stays open
        EXPECT_TRUE(f.isVisible());
        f.close();   // OK: abandoned
    });
    // exec runs the driver's callback while the dialog is shown; abandoning ends it as Rejected.
    EXPECT_EQ(m.exec(), QDialog::Rejected);
    EXPECT_TRUE(s.Abandona);
    EXPECT_EQ(lines(s), (std::vector<std::string>{"erro=A*Bloco", "B(A)"}));
    EXPECT_EQ(s.Num_Erros, 2);
    EXPECT_EQ(p.messages(), (QStringList{"Abandonar a análise?", "Abandonar a análise?"}));

    // Shown again: an empty model and the fields of the table still open; Escape in the edit abandons.
    p.asked.clear();
    // On the second show the model is empty, Abandona is false again, and the six fields remain;
    // Escape asks its own question, No keeps the dialog, and Yes rejects it with no closing
    // question after it.
    driver.on<TForm_modelo>([&](TForm_modelo& f) {
        EXPECT_EQ(f.LB_Anova->count(), 0);
        EXPECT_EQ(f.ListBox_Variaveis->count(), 6);
        EXPECT_FALSE(s.Abandona);
        p.answers = {Answer::No};
        QTest::keyClick(f.Edit_FV, Qt::Key_Escape);
        EXPECT_TRUE(f.isVisible());
        p.answers = {Answer::Yes};   // abandoned: asked once, no close question after it
        QTest::keyClick(f.Edit_FV, Qt::Key_Escape);
    });
    EXPECT_EQ(m.exec(), QDialog::Rejected);
    // Confirms that both queued callbacks ran, with any errors the driver collected printed on
    // failure.
    EXPECT_TRUE(driver.finished()) << driver.errors.join('\n').toStdString();
    EXPECT_TRUE(s.Abandona);
    EXPECT_EQ(p.messages(), (QStringList{" Deseja realmente abandonar a ANAVA?", " Deseja realmente abandonar a ANAVA?"}));
}

// "Abrir arquivo" and "Fechar arquivo" through the data editor: a real data file is read, its
// name reaches the report, and a modified table is offered for saving before it is closed.
TEST(ModelDialog, TheDataEditorOpensTheFileAndGuardsUnsavedChanges) {
    test::useSplitPlotFile();
    dataFileServices().openTable();   // the split-plot table, to be written as a data file
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("parcela.bdt"));
    saveBdtFile(table1(), path);
    table1().close();
    // Closing the table and clearing its field definitions means the six fields seen after
    // Bt_Ab_Arq have to come from the file written above.
    table1().clearFieldDefs();

    // Switches the open and close buttons to the data editor's services, which read the file
    // chosen through p.files.
    dataFileServices() = DataFileServices::editor();
    TForm_modelo& m = Form_modelo();
    m.FormActivate();
    ScopedPrompts p;
    p.files = {path};
    m.Bt_Ab_Arq->click();
    ASSERT_TRUE(table1().active());
    EXPECT_EQ(m.ListBox_Variaveis->count(), 6);
    // Clears what opening asked, so that only the save question is checked below.
    p.asked.clear();

    // An edit makes the table modified: Cancel keeps it open, No closes it.
    table1().first();
    // Writing one cell and posting it marks the table as modified, so closing it must first offer
    // to save.
    table1().setValue(3, 99.0);
    table1().post();
    p.answers = {Answer::Cancel};
    m.But_fechar->click();
    EXPECT_TRUE(table1().active());
    EXPECT_EQ(m.ListBox_Variaveis->count(), 6);
    EXPECT_EQ(p.messages(), QStringList{"Deseja salvar as alterações?"});
    p.answers = {Answer::No};
    m.But_fechar->click();
    EXPECT_FALSE(table1().active());
    EXPECT_EQ(m.ListBox_Variaveis->count(), 0);

    p.files = {path};
    m.Bt_Ab_Arq->click();
    m.Edit_FV->setText(QStringLiteral("A"));
    m.Butt_add->click();
    StringReportSink report;
    m.setReport(&report);
    p.answers = {Answer::Yes};
    m.Bt_fimClick();
    m.setReport(nullptr);
    // The report names the temporary file that was opened, showing that the chosen path reaches
    // it.
    EXPECT_EQ(report.text(), "Arquivo analisado:\r\n\r\n" + path.toStdString() + "\r\n\r\n");
    // Restores the split-plot setup before the temporary directory, with the file in it, is
    // removed at the end of the test.
    test::useSplitPlotFile();
}

// The bootstrap comparisons dialog and its menu road, driven through their controls.
#include "anova/bootstrap_form.h"
#include "bootstrap_fixture.h"

#include "numerics/report_sink.h"
#include "shell/report_preparation.h"
#include "shell/report_window.h"
#include "support/scripted_progress.h"
#include "shell/prompts.h"
#include "support/scripted_prompts.h"

#include <QAction>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QApplication>
#include <QCoreApplication>
#include <QPointer>
#include <gtest/gtest.h>

using namespace quorel;
using namespace quorel::anova;
using namespace quorel::anova::boot;
using quorel::test::DialogDriver;
using quorel::test::ScopedPrompts;

namespace {

// The dialog's "Arquivo" loads the three-level table as "/dados/tres.bdt".
struct ArquivoDeTeste {
    // Resets the shared file services to the editor defaults, then swaps in two hooks. With them,
    // the dialog's open action loads the three-level table and reports "/dados/tres.bdt" as the
    // current file.
    ArquivoDeTeste() {
        DataFileServices& files = dataFileServices();
        // Starting from editor() means every hook not set here has its default value and none is
        // left over from an earlier test.
        files = DataFileServices::editor();
        files.openTable = [] { test::loadTresNiveis(); };
        files.currentFileName = [] { return QStringLiteral("/dados/tres.bdt"); };
    }
    // Puts the defaults back, so tests that run later never call these hooks or the lambdas that
    // load the table.
    ~ArquivoDeTeste() { dataFileServices() = DataFileServices::editor(); }
};

} // namespace

// A fresh dialog starts on the control road with Tukey chosen. Clicking ZBT shows the all-pairs
// options and hides the control's edit and label, and clicking zbt_cont turns that back.
TEST(BootstrapForm, TheRadiosShowEitherTheAllPairsOptionsOrTheControl) {
    TZBTMain f;
    EXPECT_TRUE(f.ZBT_opt->isHidden());
    EXPECT_FALSE(f.Ed_no_co->isHidden());
    EXPECT_TRUE(f.zbt_cont->isChecked());
    EXPECT_TRUE(f.rbtukey->isChecked());
    EXPECT_FALSE(f.Sobre1->isVisible());
    // The control's edit has one label over it that reads in order.
    EXPECT_EQ(f.Label_controle->text(), "Indique o nome/número do tratamento controle ou testemunha:");
    EXPECT_EQ(f.Label_controle->buddy(), f.Ed_no_co);
    // Geometries have their laid-out values only after the dialog is shown and its pending events
    // are processed. The position checks below therefore come after these two calls.
    f.show();
    QApplication::processEvents();
    EXPECT_LT(f.Label_controle->geometry().bottom(), f.Ed_no_co->geometry().top());
    // The label's bottom must lie above the edit's top, with a gap of at most 12 pixels.
    EXPECT_LE(f.Ed_no_co->geometry().top() - f.Label_controle->geometry().bottom(), 12);
    f.ZBT->click();
    EXPECT_FALSE(f.ZBT_opt->isHidden());
    for (QWidget* w : std::initializer_list<QWidget*>{f.Ed_no_co, f.Label_controle})
        EXPECT_TRUE(w->isHidden()) << w->objectName().toStdString();
    f.zbt_cont->click();
    EXPECT_TRUE(f.ZBT_opt->isHidden());
    EXPECT_FALSE(f.Label_controle->isHidden());
    f.hide();
}

TEST(BootstrapForm, ARunFromTheDialogWritesTheReportAndTheRoadClosesTheTable) {
    ArquivoDeTeste arquivo;
    ScopedPrompts p;
    StringReportSink report;
    // ZBTMain() is the shared dialog that the road opens. The string sink is attached before the
    // road runs and detached after it returns, so no later test writes to a sink that has gone out
    // of scope.
    TZBTMain& dialogo = ZBTMain();
    dialogo.setReport(&report);
    DialogDriver driver;
    // The driver runs this handler while runBootstrapRoad has the dialog open, so all the checks
    // inside happen before the road ends.
    driver.on<TZBTMain>([&](TZBTMain& f) {
        f.Abrir_arq->click();
        // The loaded table has two fields. The classification proposed is the first, "Tratamento",
        // and the response "Y" is row 1 of Variaveis.
        ASSERT_EQ(f.VarClass->count(), 2);
        EXPECT_EQ(f.Variaveis->item(1)->text(), "Y");
        EXPECT_EQ(f.VarClass->currentText(), "Tratamento");
        EXPECT_EQ(table1().recNo(), 12);   // at the last record
        test::clickRow(f.Variaveis, 1);
        f.ZBT->click();
        f.rbsk->click();
        test::type(f.nsimboot, "100");
        // A click on Panel1 runs the analysis. t keeps the whole report so that each refused run
        // below can be shown to have left it unchanged.
        f.Panel1->click();
        const std::string t = report.text();
        EXPECT_EQ(t.find("Procedimentos de comparações múltiplas via bootstrap\r\n"), 0u);
        EXPECT_NE(t.find("/dados/tres.bdt\r\n\r\n Análise da variável:  Y\r\n\r\nAnálise de agrupamento de Scott e Knott"),
                  std::string::npos);
        EXPECT_NE(t.find("Número de reamostragem de bootstrap: 100\r\n"), std::string::npos);
        EXPECT_NE(t.find("Partição #"), std::string::npos);
        EXPECT_EQ(report.timesShown(), 1);

        // Too many resamples: a message, nothing run, the typed text kept.
        test::type(f.nsimboot, "5000000");
        // Analisar1 runs the same checks as Panel1. 5000000 is above the limit of 1000000 named in
        // the message.
        f.Analisar1->trigger();
        EXPECT_EQ(p.messages(), QStringList{"O número de reamostragens de bootstrap deve ser no máximo 1000000."});
        EXPECT_EQ(f.nsimboot->text(), "5000000");
        EXPECT_EQ(report.text(), t);

        // A text that is no number is said, naming its field, and nothing is run.
        const struct {
            QLineEdit* edit;
            const char* typed;
            QString message;
        } unreadable[] = {
            {f.nsimboot, "cem", invalidWholeNumberMessage("cem", QString::fromUtf8("Número de reamostragem de bootstrap"))},
            {f.CD, "6,5", invalidWholeNumberMessage("6,5", "Casas decimais")},
            {f.Ealpha, "0,o5", invalidNumberMessage("0,o5", QString::fromUtf8("Nível nominal de significância"))},
        };
        for (const auto& u : unreadable) {
            const QString before = u.edit->text();
            // nsimboot is set to a valid 50 first, so in each row only the edit under test holds
            // an unreadable text.
            test::type(f.nsimboot, "50");
            test::type(u.edit, u.typed);
            f.Analisar1->trigger();
            EXPECT_EQ(p.messages().last(), u.message);
            EXPECT_EQ(report.text(), t);
            // Puts the edit back to a readable text: 50 for nsimboot, its earlier text for the
            // others. The next row then starts from valid fields.
            test::type(u.edit, u.edit == f.nsimboot ? "50" : before.toUtf8().constData());
        }

        // The control road with a typed control name.
        test::type(f.nsimboot, "50");
        f.zbt_cont->click();
        test::type(f.Ed_no_co, "B");
        f.Panel1->click();
        // With "B" typed as the control, the report names level 2, B, as the control.
        EXPECT_NE(report.text().find("\r\n         2 B:  Testemunha - Controle\r\n"), std::string::npos);
        // Closing the dialog ends the road, and the check below shows the road closes the table
        // once it has ended.
        f.Sair1->trigger();
    });
    runBootstrapRoad();
    dialogo.setReport(nullptr);
    // finished() fails if a handler was never reached. The driver's collected errors are printed
    // to explain why.
    EXPECT_TRUE(driver.finished()) << driver.errors.join("; ").toStdString();
    EXPECT_FALSE(table1().active());
}

TEST(BootstrapForm, WithoutAnOpenTableTheRunAsksForAFile) {
    // With no table open, the run refuses with a message but still writes and shows a report whose
    // file name is empty.
    table1().close();
    ScopedPrompts p;
    StringReportSink report;
    TZBTMain f;
    f.setReport(&report);
    f.Panel1->click();
    EXPECT_EQ(p.messages(), QStringList{"Você precisa associar um arquivo e uma variável antes."});
    EXPECT_NE(report.text().find(" Arquivo:  \r\n"), std::string::npos);
    EXPECT_EQ(report.timesShown(), 1);
}

TEST(BootstrapForm, TheReportWindowIsShownModallyAndTheDialogGoesOnAfterItCloses) {
    ArquivoDeTeste arquivo;
    ScopedPrompts p;
    // janela is the shared report window. The handler below sees it application-modal while it is
    // open, and the dialog's handler sees it non-modal again afterwards.
    TFormNotaRich& janela = FormNotaRich();
    DialogDriver driver;
    bool relatorioFechado = false;
    driver.on<TZBTMain>([&](TZBTMain& f) {
        f.Abrir_arq->click();
        test::clickRow(f.Variaveis, 1);
        f.zbt_cont->click();
        test::type(f.nsimboot, "20");
        f.Panel1->click();   // returns once the report window is closed
        // Taken right after the click returns, this shows the run waited for the report window to
        // close.
        relatorioFechado = !janela.isVisible();
        EXPECT_EQ(janela.windowModality(), Qt::NonModal);
        f.Sair1->trigger();
    });
    driver.on<TFormNotaRich>([&](TFormNotaRich& w) {
        EXPECT_EQ(w.windowModality(), Qt::ApplicationModal);
        EXPECT_EQ(w.text().find("Procedimentos de comparações múltiplas via bootstrap\r\n"), 0u);
        p.answers = {Answer::No};   // do not save the report
        w.close();
    });
    runBootstrapRoad();
    EXPECT_TRUE(driver.finished()) << driver.errors.join("; ").toStdString();
    EXPECT_TRUE(relatorioFechado);
    EXPECT_FALSE(table1().active());
}

// With a report not saved in the shared window, the run's report is shown modally in a window of
// its own; closed, that window is freed, the dialog goes on and the earlier report is as it was.
TEST(BootstrapForm, AnUnsavedReportStaysAndTheRunIsShownInAWindowOfItsOwn) {
    ArquivoDeTeste arquivo;
    ScopedPrompts p;
    // The shared window is emptied and then given text that has not been saved. The run's report
    // must therefore go to a window of its own, and this text must survive it.
    FormNotaRich().clear();
    roadReport().clear();
    FormNotaRich().append("Relatório da Anava\r\n");
    // A QPointer becomes null once its object is destroyed, so it tells whether the run's own
    // window was freed.
    QPointer<TFormNotaRich> propria;
    DialogDriver driver;
    driver.on<TZBTMain>([&](TZBTMain& f) {
        f.Abrir_arq->click();
        test::clickRow(f.Variaveis, 1);
        f.zbt_cont->click();
        test::type(f.nsimboot, "20");
        f.Panel1->click();   // returns once the report window is closed
        f.Sair1->trigger();
    });
    driver.on<TFormNotaRich>([&](TFormNotaRich& w) {
        propria = &w;
        EXPECT_NE(&w, &FormNotaRich());
        EXPECT_EQ(w.text().find("Procedimentos de comparações múltiplas via bootstrap\r\n"), 0u);
        p.answers = {Answer::No};   // do not save the report
        w.close();
    });
    runBootstrapRoad();
    EXPECT_TRUE(driver.finished()) << driver.errors.join("; ").toStdString();
    // Deferred deletions are delivered only through the event loop. Sending them here lets the
    // QPointer check see a window freed that way.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(propria.isNull());
    EXPECT_EQ(FormNotaRich().text(), "Relatório da Anava\r\n");
    // Empties the shared window so that no later test finds this text in it.
    FormNotaRich().clear();
}

TEST(BootstrapForm, AFailedRunShowsItsErrorAndLeavesTheReportAsItWas) {
    // "x" in the response column cannot be read as a number, so the run fails while it reads the
    // data.
    test::loadTable({{"G", KindText}, {"Y", KindText}}, {{QString("a"), QString("1.5")}, {QString("b"), QString("x")}});
    ScopedPrompts p;
    StringReportSink report;
    report.append("relatório anterior");
    TZBTMain f;
    f.setReport(&report);
    // No file is opened, so both lists are filled by hand and Y, row 1, is chosen as the response.
    f.VarClass->addItems({"G", "Y"});
    f.Variaveis->addItems({"G", "Y"});
    f.Variaveis->setCurrentRow(1);
    f.Panel1->click();
    EXPECT_EQ(p.messages(), QStringList{"\"x\" não é um número válido"});
    EXPECT_EQ(report.text(), "relatório anterior");
    EXPECT_EQ(report.timesShown(), 0);
}

TEST(BootstrapForm, AClickOnTheDialogsOwnSurfaceRunsTheAnalysisAClickOnAControlDoesNot) {
    table1().close();
    ScopedPrompts p;
    StringReportSink report;
    TZBTMain f;
    f.setReport(&report);
    f.show();
    // A point near the bottom-left corner. The assertion makes sure no child control covers it, so
    // the click lands on the dialog itself.
    const QPoint canto(2, f.height() - 3);
    ASSERT_EQ(f.childAt(canto), nullptr);
    // A click on the CD edit is taken by that control and must not start a run.
    QTest::mouseClick(f.CD, Qt::LeftButton);
    EXPECT_EQ(report.timesShown(), 0);
    QTest::mouseClick(&f, Qt::LeftButton, {}, canto);
    EXPECT_EQ(report.timesShown(), 1);
    // No table is open, so the run started by the surface click refuses, yet still shows a report,
    // as in the test without a file.
    EXPECT_EQ(p.messages(), QStringList{"Você precisa associar um arquivo e uma variável antes."});
    f.hide();
}

TEST(BootstrapForm, TheResponseProposedIsANumericFieldOtherThanTheClassification) {
    struct Caso {
        std::vector<std::pair<QString, int>> campos;
        int proposta;   // row selected in Variaveis; -1: none
    };
    // Case 1: Bloco is the classification, so the proposal skips it and also skips the text field,
    // landing on Peso at row 2. Case 3 has no numeric field, so nothing is proposed.
    const Caso casos[] = {
        {{{"Bloco", KindNumber}, {"Nome", KindText}, {"Peso", KindNumber}}, 2},
        {{{"Trat", KindText}, {"Altura", KindNumber}}, 1},
        {{{"Trat", KindText}, {"Nome", KindText}}, -1},
    };
    for (const Caso& c : casos) {
        DataFileServices& files = dataFileServices();
        files = DataFileServices::editor();
        // Captures c by reference. This holds because the hook is called only by the Abrir_arq
        // click inside the same loop pass.
        files.openTable = [&] {
            std::vector<std::vector<Value>> linha(1);
            for (const auto& campo : c.campos) linha[0].push_back(campo.second == KindText ? Value(QString("a")) : Value(1.0));
            test::loadTable(c.campos, linha);
        };
        ScopedPrompts p;
        StringReportSink report;
        TZBTMain f;
        f.setReport(&report);
        f.Abrir_arq->click();
        // The classification proposed is always the table's first field.
        EXPECT_EQ(f.VarClass->currentIndex(), 0);
        const QList<QListWidgetItem*> escolhida = f.Variaveis->selectedItems();
        EXPECT_EQ(escolhida.isEmpty() ? -1 : f.Variaveis->row(escolhida.front()), c.proposta);
        if (c.proposta < 0) {
            f.Panel1->click();
            EXPECT_EQ(p.messages(), QStringList{"Selecione a variável resposta."});
            EXPECT_EQ(report.timesShown(), 0);
        }
        // There is no ArquivoDeTeste here, so each pass restores the default services itself.
        dataFileServices() = DataFileServices::editor();
    }
}

TEST(BootstrapForm, AResponseEqualToTheClassificationIsRefusedAndTheReportKept) {
    ArquivoDeTeste arquivo;
    ScopedPrompts p;
    StringReportSink report;
    report.append("relatório anterior");
    TZBTMain f;
    f.setReport(&report);
    f.Abrir_arq->click();
    // Choosing the classification's own field as the response makes the run refuse.
    test::clickRow(f.Variaveis, 0);   // "Tratamento", the classification
    f.Panel1->click();
    EXPECT_EQ(p.messages(), QStringList{"A variável resposta deve ser diferente da variável classificatória."});
    EXPECT_EQ(report.text(), "relatório anterior");
    EXPECT_EQ(report.timesShown(), 0);
}

TEST(BootstrapForm, ACancelledRunLeavesTheReportAsItWas) {
    ArquivoDeTeste arquivo;
    ScopedPrompts p;
    test::ScriptedProgress progresso;
    // The scripted progress stops the run at its second call. calls equal to 2 afterwards shows it
    // was not called again after stopping.
    progresso.stopAtCall = 2;
    test::ScopedProgress instalado(progresso);
    StringReportSink report;
    report.append("relatório anterior");
    TZBTMain f;
    f.setReport(&report);
    f.Abrir_arq->click();
    // One million is the largest accepted count, given so the run goes on long enough to reach the
    // stop.
    test::type(f.nsimboot, "1000000");
    f.Panel1->click();
    EXPECT_EQ(progresso.calls, 2);
    EXPECT_EQ(report.text(), "relatório anterior");
    EXPECT_EQ(report.timesShown(), 0);
    EXPECT_TRUE(p.messages().isEmpty());   // a cancelled command ends quietly
}

// Every randomisation draws from the one generator seeded at start-up: showing the dialog does not
// seed it again, so two runs started within one second draw different resamples.
TEST(BootstrapForm, ShowingTheDialogDoesNotSeedTheGeneratorAgain) {
    // The generator is seeded with 77 and its next draw is compared with a std::mt19937 seeded
    // alike. The two match only if FormActivate neither reseeds nor draws.
    globalRandom().seed(77);
    ZBTMain().FormActivate();
    std::mt19937 referencia(77);
    EXPECT_EQ(globalRandom().next32(), referencia());
}

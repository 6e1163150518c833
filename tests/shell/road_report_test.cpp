// The report the menu roads write into: a report not saved is never emptied for the next one,
// which opens in a window of its own.
#include "shell/main_window.h"
#include "shell/report_preparation.h"
#include "shell/report_window.h"
#include "support/scripted_prompts.h"

#include <QApplication>
#include <QCoreApplication>
#include <QPointer>
#include <QTemporaryDir>
#include <QTextDocument>
#include <QTextEdit>
#include <gtest/gtest.h>

using namespace quorel;
using quorel::test::ScopedPrompts;

namespace {

// Every report window alive.
int reportWindows() {
    int n = 0;
    for (QWidget* w : QApplication::allWidgets())
        if (qobject_cast<TFormNotaRich*>(w)) ++n;
    return n;
}

// A report as an analysis writes it: accents, blank lines, CR LF, a line long enough to scroll.
std::string analysis(const char* name) {
    std::string s = std::string("Quadro da análise de variância de ") + name + "\r\n\r\n";
    for (int i = 0; i < 40; ++i) s += "FV " + std::to_string(i) + "   " + std::string(90, '-') + "  1.250000\r\n";
    return s + "Médias seguidas da mesma letra não diferem.\r\n\r\n";
}

// What the "&Anava" item and its road do to the report, with text as the analysis.
void anavaReport(const std::string& text) {
    const int n = prepareReport(ReportRoad::Anava);
    RoadReport& r = roadReport();
    r.clear();
    r.setCaption("Relatório " + std::to_string(n));
    r.setFont("Courier New", 8);
    r.append(text);
    r.show();
}

void deleteClosedWindows() { QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete); }

class RoadReportTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The shared window starts empty, with the roads' report in it.
        FormNotaRich().clear();
        roadReport().clear();
        ASSERT_EQ(roadReport().window(), &FormNotaRich());
    }
    void TearDown() override {
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* r = qobject_cast<TFormNotaRich*>(w)) {
                r->Modificado = false;
                r->close();
            }
        deleteClosedWindows();
        FormNotaRich().clear();
    }
    ScopedPrompts prompts;
    QTemporaryDir dir;
};

} // namespace

TEST_F(RoadReportTest, ASecondReportLeavesTheFirstUnsavedOneWholeInItsWindow) {
    const std::string first = analysis("peso"), second = analysis("altura");
    anavaReport(first);
    TFormNotaRich& shared = FormNotaRich();
    const int n1 = Quorel1().NumRelatorio;
    ASSERT_EQ(shared.text(), first);
    const QString firstPlain = shared.RichEdit1->toPlainText();
    ASSERT_TRUE(shared.holdsUnsavedReport());   // written by an analysis, never saved

    const int windowsBefore = reportWindows();
    anavaReport(second);
    const int n2 = Quorel1().NumRelatorio;
    TFormNotaRich* own = roadReport().window();
    ASSERT_NE(own, nullptr);
    ASSERT_NE(own, &shared);
    EXPECT_EQ(reportWindows(), windowsBefore + 1);

    // The first report is where it was, byte for byte, open and still unsaved.
    EXPECT_EQ(shared.text(), first);
    EXPECT_EQ(shared.RichEdit1->toPlainText(), firstPlain);
    EXPECT_EQ(shared.windowTitle(), QStringLiteral("Relatório %1").arg(n1));
    EXPECT_TRUE(shared.isVisible());
    EXPECT_TRUE(shared.Modificado);

    // The second is whole in its own window, captioned and in the font the road gave it.
    EXPECT_EQ(own->text(), second);
    EXPECT_EQ(own->windowTitle(), QStringLiteral("Relatório %1").arg(n2));
    EXPECT_EQ(own->RichEdit1->document()->defaultFont().family(), QStringLiteral("Courier New"));
    EXPECT_EQ(own->RichEdit1->document()->defaultFont().pointSize(), 8);
    EXPECT_TRUE(own->isVisible());
    EXPECT_EQ(own->parent(), &Quorel1());
    EXPECT_TRUE(own->testAttribute(Qt::WA_DeleteOnClose));

    // "&Relatório" shows the latest report; the exit asks about both, each by its title.
    EXPECT_EQ(&roadReport().latestWindow(), own);
    prompts.answers.assign(20, Answer::No);
    EXPECT_TRUE(confirmReportsBeforeExit());
    const QStringList asked = prompts.messages();
    for (int n : {n1, n2})
        EXPECT_TRUE(asked.contains(QStringLiteral("O documento \"Relatório %1\" foi alterado.\nVocê quer salvar as alterações?").arg(n)))
            << asked.join('|').toStdString();
}

TEST_F(RoadReportTest, ASavedOrEmptyWindowIsReusedAndNothingWrittenMakesNoWindow) {
    anavaReport(analysis("peso"));
    TFormNotaRich& shared = FormNotaRich();
    anavaReport(analysis("altura"));
    QPointer<TFormNotaRich> own = roadReport().window();
    ASSERT_TRUE(own && own != &shared);

    // Saved, the second report's window takes the third report; the first still waits.
    prompts.files = {dir.filePath("altura.rtf")};
    ASSERT_TRUE(own->GravarRelatorioComo());
    const int windows = reportWindows();
    anavaReport(analysis("produção"));
    EXPECT_EQ(roadReport().window(), own.data());
    EXPECT_EQ(own->text(), analysis("produção"));
    EXPECT_EQ(shared.text(), analysis("peso"));
    EXPECT_EQ(reportWindows(), windows);

    // Once the first is saved, the shared window is the one reused, as for a user who saves.
    prompts.files = {dir.filePath("peso.rtf")};
    ASSERT_TRUE(shared.GravarRelatorioComo());
    const int n = prepareReport(ReportRoad::Anava);
    EXPECT_EQ(roadReport().window(), &shared);
    EXPECT_EQ(shared.text(), "");
    EXPECT_EQ(shared.windowTitle(), QStringLiteral("Relatório %1").arg(n));
    EXPECT_EQ(own->text(), analysis("produção"));

    // A report left unsaved in the shared window and a road that writes nothing: no window is
    // made, nothing is shown, and both earlier reports stay.
    roadReport().append("parcial\r\n");
    shared.hide();
    prepareReport(ReportRoad::Anava);
    EXPECT_EQ(roadReport().window(), nullptr);
    EXPECT_EQ(roadReport().text(), "");
    roadReport().show();
    EXPECT_EQ(reportWindows(), windows);
    EXPECT_FALSE(shared.isVisible());
    EXPECT_EQ(shared.text(), "parcial\r\n");
}

TEST_F(RoadReportTest, AWindowOfItsOwnAsksBeforeItClosesAndIsFreed) {
    anavaReport(analysis("peso"));
    anavaReport(analysis("altura"));
    QPointer<TFormNotaRich> own = roadReport().window();
    ASSERT_TRUE(own && own != &FormNotaRich());

    prompts.answers = {Answer::Cancel};
    EXPECT_FALSE(own->close());
    deleteClosedWindows();
    ASSERT_TRUE(own);
    EXPECT_EQ(prompts.messages().last(),
              QStringLiteral("O documento \"%1\" foi alterado.\nVocê quer salvar as alterações?").arg(own->windowTitle()));

    prompts.answers = {Answer::No};
    EXPECT_TRUE(own->close());
    deleteClosedWindows();
    EXPECT_TRUE(own.isNull());
    // The latest report's window gone, "&Relatório" shows the shared one again.
    EXPECT_EQ(&roadReport().latestWindow(), &FormNotaRich());
    EXPECT_EQ(FormNotaRich().text(), analysis("peso"));
}

// The items that do not caption their report: a window of their own is captioned with the
// report's number, and written in the font of the window it spares.
TEST_F(RoadReportTest, AnUncaptionedReportOfItsOwnTakesItsNumber) {
    anavaReport(analysis("peso"));
    const int n = prepareReport(ReportRoad::EstatisticasDescritivas);
    roadReport().append("Estatísticas descritivas\r\n");
    TFormNotaRich* own = roadReport().window();
    ASSERT_TRUE(own && own != &FormNotaRich());
    EXPECT_EQ(own->windowTitle(), QStringLiteral("Relatório %1").arg(n));
    EXPECT_EQ(own->RichEdit1->document()->defaultFont().pointSize(), 8);

    // A road with no number of its own (Shapiro-Wilk, regression, ...) takes the next one.
    roadReport().clear();
    roadReport().append("W de Shapiro-Wilk\r\n");
    TFormNotaRich* next = roadReport().window();
    ASSERT_TRUE(next && next != own);
    EXPECT_EQ(next->windowTitle(), QStringLiteral("Relatório %1").arg(n + 1));
    EXPECT_EQ(Quorel1().NumRelatorio, n + 1);
    EXPECT_EQ(own->text(), "Estatísticas descritivas\r\n");
}

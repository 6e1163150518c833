#include "shell/report_window.h"
#include "shell/report_rtf.h"
#include "numerics/progress.h"
#include "support/scripted_progress.h"
#include "support/scripted_prompts.h"

#include <QAction>
#include <QCoreApplication>
#include <QDialog>
#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QFontDatabase>
#include <QFontDialog>
#include <QFontInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QScrollBar>
#include <QStandardPaths>
#include <QTest>
#include <QTimer>
#include <QWindow>
#include <QPrinter>
#include <QPageSize>
#include <QTemporaryDir>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextEdit>
#include <QTextList>
#include <QImage>
#include <QMouseEvent>
#include <QPainter>
#include <QTextDocumentFragment>
#include <gtest/gtest.h>

#include <cstdio>
#include <memory>

using namespace quorel;
using quorel::test::ScopedPrompts;

namespace {

QByteArray readFile(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<unreadable>");
}

void writeFile(const QString& path, const QByteArray& bytes) {
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

// The user selects text once the road that wrote the report has ended: the event loop has run.
void select(TFormNotaRich& w, int from, int to) {
    QCoreApplication::processEvents();
    QTextCursor c = w.RichEdit1->textCursor();
    c.setPosition(from);
    c.setPosition(to, QTextCursor::KeepAnchor);
    w.RichEdit1->setTextCursor(c);
}

QTextCharFormat formatAt(TFormNotaRich& w, int pos) {
    QTextCursor c(w.RichEdit1->document());
    c.setPosition(pos + 1);
    return c.charFormat();
}

class ReportWindow : public ::testing::Test {
protected:
    QTemporaryDir dir;
    ScopedPrompts prompts;
    TFormNotaRich w;
    QString path(const char* name) const { return dir.filePath(QString::fromLatin1(name)); }
};

} // namespace

TEST_F(ReportWindow, ProtocolClearsCaptionsSetsFontAndAppendsInOrder) {
    ReportSink& sink = w;
    sink.append("old report\r\n");
    sink.clear();
    sink.setCaption("Relatório 3");
    sink.setFont("Courier New", 8);
    sink.append("A  1.00\r\n");
    sink.append("B");
    sink.append("  2.00\r\n\r\n");
    sink.line("fim");
    EXPECT_EQ(sink.text(), "A  1.00\r\nB  2.00\r\n\r\nfim\r\n");
    EXPECT_EQ(w.windowTitle(), QStringLiteral("Relatório 3"));
    EXPECT_EQ(w.RichEdit1->document()->defaultFont().family(), QStringLiteral("Courier New"));
    EXPECT_EQ(w.RichEdit1->document()->defaultFont().pointSize(), 8);
    EXPECT_TRUE(w.Modificado);   // every append counts as a change
    EXPECT_FALSE(w.isVisible());
    sink.show();
    EXPECT_TRUE(w.isVisible());
    EXPECT_EQ(w.RichEdit1->toPlainText(), QStringLiteral("A  1.00\nB  2.00\n\nfim\n"));
    w.hide();
}

TEST_F(ReportWindow, SalvarOnlyWhenChangedAndAsksForANameWhileUntitled) {
    w.Salvar1Click();                         // unchanged: nothing asked, nothing written
    EXPECT_TRUE(prompts.asked.empty());

    w.append("linha 1\r\nlinha 2\r\n");
    const QString name = path("rel");          // no extension: ".rtf" is added
    prompts.files.push_back(name);
    w.Salvar1Click();
    ASSERT_EQ(prompts.asked.size(), 1u);
    EXPECT_EQ(prompts.asked[0].kind, QStringLiteral("save"));
    EXPECT_EQ(w.NomeArquivo, name + QStringLiteral(".rtf"));
    EXPECT_EQ(w.windowTitle(), QStringLiteral("Relatório - ") + name + QStringLiteral(".rtf"));
    EXPECT_FALSE(w.Modificado);
    ASSERT_TRUE(looksLikeRtf(readFile(w.NomeArquivo)));   // real RTF for .rtf
    EXPECT_EQ(rtfToText(readFile(w.NomeArquivo)), QStringLiteral("linha 1\nlinha 2\n"));

    // Saved again under the same name without asking.
    w.append("linha 3");
    w.Salvar1Click();
    EXPECT_EQ(prompts.asked.size(), 1u);
    EXPECT_EQ(rtfToText(readFile(w.NomeArquivo)), QStringLiteral("linha 1\nlinha 2\nlinha 3"));

    // Plain UTF-8 text for ".txt", and for a name without extension under the text filter.
    prompts.files = {path("rel.txt"), path("outro")};
    prompts.filters = {TFormNotaRich::fileFilter().section(";;", 0, 0), TFormNotaRich::fileFilter().section(";;", 1, 1)};
    ASSERT_TRUE(w.GravarRelatorioComo());
    EXPECT_EQ(readFile(path("rel.txt")), QByteArray("linha 1\nlinha 2\nlinha 3\n"));
    ASSERT_TRUE(w.GravarRelatorioComo());
    EXPECT_EQ(w.NomeArquivo, path("outro.txt"));
    EXPECT_EQ(readFile(path("outro.txt")), QByteArray("linha 1\nlinha 2\nlinha 3\n"));
}

TEST_F(ReportWindow, ANewReportHasNoFileAndItsSalvarAsksForAName) {
    ReportSink& sink = w;
    sink.setCaption("Relatório 6");
    sink.append("primeira análise\r\n");
    prompts.files.push_back(path("anova1.rtf"));
    ASSERT_TRUE(w.GravarRelatorioComo());
    const QByteArray first = readFile(path("anova1.rtf"));
    EXPECT_EQ(w.windowTitle(), QStringLiteral("Relatório - ") + path("anova1.rtf"));
    EXPECT_EQ(w.reportCaption(), QStringLiteral("Relatório 6"));

    // A second analysis in the same window, as a road that leaves the caption writes it.
    sink.clear();
    EXPECT_TRUE(w.NomeArquivo.isEmpty());
    EXPECT_FALSE(w.windowTitle().contains(QStringLiteral("anova1")));
    sink.append("segunda análise\r\n");
    prompts.asked.clear();
    w.Salvar1Click();   // cancelled dialog
    ASSERT_EQ(prompts.asked.size(), 1u);
    EXPECT_EQ(prompts.asked[0].kind, QStringLiteral("save"));
    EXPECT_EQ(readFile(path("anova1.rtf")), first);   // the first analysis is as it was saved
    EXPECT_TRUE(w.Modificado);
}

TEST_F(ReportWindow, SairClosesTheWindowAskingWhenTheReportChanged) {
    w.show();
    w.Sair1->trigger();
    EXPECT_FALSE(w.isVisible());
    EXPECT_TRUE(prompts.asked.empty());

    w.show();
    w.append("resultado\r\n");
    prompts.answers = {Answer::Cancel};
    w.Sair1->trigger();
    EXPECT_TRUE(w.isVisible());
    ASSERT_EQ(prompts.asked.size(), 1u);
    EXPECT_EQ(prompts.asked[0].caption, QStringLiteral("Confirmação"));
    prompts.answers = {Answer::No};
    w.Sair1->trigger();
    EXPECT_FALSE(w.isVisible());
}

TEST_F(ReportWindow, SaveThenReopenRoundTripAndFailedLoadKeepsTheName) {
    const QByteArray text = "Relatório\nação  1.5\n\n  fim\n";
    writeFile(path("a.rtf"), text);
    prompts.files.push_back(path("a.rtf"));
    w.Abrir1Click();
    EXPECT_EQ(w.NomeArquivo, path("a.rtf"));
    EXPECT_FALSE(w.Modificado);
    EXPECT_EQ(w.RichEdit1->toPlainText().toUtf8(), text);

    prompts.files.push_back(path("b.rtf"));
    ASSERT_TRUE(w.GravarRelatorioComo());
    EXPECT_EQ(rtfToText(readFile(path("b.rtf"))).toUtf8(), text);
    // Opened again, the RTF file shows the same text.
    TFormNotaRich again;
    again.loadFile(path("b.rtf"));
    EXPECT_EQ(again.RichEdit1->toPlainText().toUtf8(), text);

    // A file that cannot be read: the error escapes, the window keeps its name and text.
    EXPECT_THROW(w.loadFile(path("missing.rtf")), std::exception);
    EXPECT_EQ(w.NomeArquivo, path("b.rtf"));
    EXPECT_EQ(w.RichEdit1->toPlainText().toUtf8(), text);

    // A save that cannot write leaves the name as it was and the text marked changed.
    w.append("x");
    w.NomeArquivo = path("no/such/dir/c.rtf");
    EXPECT_THROW(w.GravarRelatorio(), std::exception);
    EXPECT_TRUE(w.Modificado);
}

TEST_F(ReportWindow, NovoAsksOnChangedTextAndCancelKeepsEverything) {
    w.append("resultado\r\n");
    w.NomeArquivo = path("r.rtf");

    prompts.answers.push_back(Answer::Cancel);
    w.Novo1Click();
    ASSERT_EQ(prompts.asked.size(), 1u);
    EXPECT_EQ(prompts.asked[0].caption, QStringLiteral("Confirmação"));
    EXPECT_EQ(prompts.asked[0].text, QStringLiteral("O documento ") + path("r.rtf") +
                                         QStringLiteral(" foi alterado.\nVocê quer salvar as alterações?"));
    EXPECT_EQ(w.text(), "resultado\r\n");
    EXPECT_EQ(w.NomeArquivo, path("r.rtf"));

    prompts.answers.push_back(Answer::No);
    w.Novo1Click();
    EXPECT_EQ(w.text(), "");
    EXPECT_TRUE(w.NomeArquivo.isEmpty());
    EXPECT_FALSE(w.Modificado);
    EXPECT_EQ(w.windowTitle(), QStringLiteral("Relatório - [Sem Título]"));
    EXPECT_FALSE(QFile::exists(path("r.rtf")));
}

TEST_F(ReportWindow, CloseQueryStaysOpenOnCancelAndKeepsTrackingChanges) {
    w.show();
    w.append("tabela\r\n");
    prompts.answers.push_back(Answer::Cancel);
    EXPECT_FALSE(w.close());
    EXPECT_TRUE(w.isVisible());

    // Yes with a cancelled file dialog: not saved, so the window stays open.
    prompts.answers.push_back(Answer::Yes);
    EXPECT_FALSE(w.close());

    // Saved: closing asks nothing; a later append marks the report changed again.
    prompts.files.push_back(path("t.rtf"));
    w.Salvar1Click();
    const auto asked = prompts.asked.size();
    EXPECT_TRUE(w.close());
    EXPECT_EQ(prompts.asked.size(), asked);
    w.append("mais\r\n");
    EXPECT_TRUE(w.Modificado);
    w.show();
    prompts.answers.push_back(Answer::No);
    EXPECT_TRUE(w.close());
    EXPECT_EQ(prompts.asked.size(), asked + 1);
}

TEST_F(ReportWindow, FontSizeWithAndWithoutSelection) {
    w.append("abcdef");
    ASSERT_TRUE(w.Media1->isChecked());

    // No selection: only the check moves.
    select(w, 2, 2);
    w.Grande1->trigger();
    EXPECT_TRUE(w.Grande1->isChecked());
    EXPECT_FALSE(w.Media1->isChecked());
    for (int i = 0; i < 6; ++i) EXPECT_FALSE(formatAt(w, i).hasProperty(QTextFormat::FontPointSize)) << i;

    // Selection "bcd": those characters take 10 points, the others keep the memo's size.
    select(w, 1, 4);
    w.Pequena1->trigger();
    EXPECT_TRUE(w.Pequena1->isChecked());
    EXPECT_EQ(formatAt(w, 0).fontPointSize(), 0.0);
    for (int i = 1; i < 4; ++i) EXPECT_EQ(formatAt(w, i).fontPointSize(), 10.0) << i;
    EXPECT_EQ(formatAt(w, 4).fontPointSize(), 0.0);

    // The caret on a 10-point character checks "Pequena"; on a plain one the 12-point memo
    // font matches no item and the checks stay.
    select(w, 5, 5);
    w.Grande1->trigger();
    select(w, 2, 2);
    EXPECT_TRUE(w.Pequena1->isChecked());
}

TEST_F(ReportWindow, FontNameAndStylesAreWrittenOverTheSelection) {
    w.append("abcdef");
    select(w, 3, 3);
    EXPECT_TRUE(w.Courier1->isChecked());   // the caret follows the memo's font
    w.Arial1->trigger();   // empty selection: nothing changes, not even the check
    EXPECT_TRUE(w.Courier1->isChecked());
    EXPECT_FALSE(w.Arial1->isChecked());

    select(w, 0, 3);
    w.Arial1->trigger();
    EXPECT_TRUE(w.Arial1->isChecked());
    EXPECT_EQ(formatAt(w, 1).fontFamilies().toStringList().value(0), QStringLiteral("Arial"));
    EXPECT_FALSE(formatAt(w, 4).hasProperty(QTextFormat::FontFamilies));

    w.Negrito1->trigger();
    EXPECT_TRUE(w.Negrito1->isChecked());
    EXPECT_EQ(formatAt(w, 2).fontWeight(), QFont::Bold);

    // The toolbar inverts the style of the first selected character over the whole selection.
    select(w, 2, 5);
    w.tbbold->trigger();
    for (int i = 2; i < 5; ++i) EXPECT_NE(formatAt(w, i).fontWeight(), QFont::Bold) << i;
    EXPECT_EQ(formatAt(w, 2).fontFamilies().toStringList().value(0), QStringLiteral("Arial"));
    EXPECT_EQ(formatAt(w, 4).fontFamilies().toStringList().value(0), QStringLiteral("Arial"));
    w.tbunder->trigger();
    EXPECT_TRUE(formatAt(w, 3).fontUnderline());
    EXPECT_FALSE(formatAt(w, 1).fontUnderline());
}

TEST_F(ReportWindow, BulletsOnAndOffAndAlignment) {
    w.append("um\r\ndois\r\ntrês");
    select(w, 1, 5);   // first two paragraphs
    w.Inserirmarcas1->trigger();
    EXPECT_TRUE(w.Inserirmarcas1->isChecked());
    QTextBlock b = w.RichEdit1->document()->firstBlock();
    ASSERT_NE(b.textList(), nullptr);
    EXPECT_EQ(b.textList()->format().style(), QTextListFormat::ListDisc);
    EXPECT_NE(b.next().textList(), nullptr);
    EXPECT_EQ(b.next().next().textList(), nullptr);

    w.tbmarcar->trigger();
    EXPECT_FALSE(w.Inserirmarcas1->isChecked());
    for (QTextBlock x = w.RichEdit1->document()->firstBlock(); x.isValid(); x = x.next()) {
        EXPECT_EQ(x.textList(), nullptr);
        EXPECT_EQ(x.blockFormat().indent(), 0);
    }
    EXPECT_EQ(w.text(), "um\r\ndois\r\ntrês");

    w.Centralizado1->trigger();
    EXPECT_TRUE(w.Centralizado1->isChecked());
    EXPECT_EQ(w.RichEdit1->document()->firstBlock().blockFormat().alignment(), Qt::AlignHCenter);
    select(w, 10, 10);   // the third paragraph is still left-aligned
    EXPECT_TRUE(w.AlinEsq1->isChecked());
}

TEST_F(ReportWindow, PrintingRefusedOnAnEmptyReportAndCharacterCount) {
    w.Imprimir1Click();
    EXPECT_EQ(prompts.messages(), QStringList{QStringLiteral("Não há texto para imprimir.")});

    w.append("ação\r\n12");
    w.Contachars1Click();
    EXPECT_EQ(prompts.asked.back().text, QStringLiteral("O texto possui 7 caracteres."));
}

TEST_F(ReportWindow, ReadOnlyToggle) {
    w.SoLeitura1->trigger();
    EXPECT_TRUE(w.RichEdit1->isReadOnly());
    EXPECT_TRUE(w.SoLeitura1->isChecked());
    w.SoLeitura1->trigger();
    EXPECT_FALSE(w.RichEdit1->isReadOnly());
    EXPECT_FALSE(w.SoLeitura1->isChecked());
}

// A hidden report is written with the memo's layout held back (so appending stays cheap); once
// shown, the memo is laid out again, unwrapped, and holds the whole text.
TEST(ReportWindowLayout, HiddenAppendsAreShownUnwrapped) {
    TFormNotaRich w;
    ASSERT_EQ(w.RichEdit1->lineWrapMode(), QTextEdit::NoWrap);
    const std::string line = std::string(200, 'x') + "\r\n";
    for (int i = 0; i < 3; ++i) w.append(line);
    w.show();
    EXPECT_EQ(w.RichEdit1->lineWrapMode(), QTextEdit::NoWrap);
    EXPECT_FALSE(w.RichEdit1->document()->pageSize().isNull());
    EXPECT_EQ(w.text(), line + line + line);
    w.append(line);   // appending to a visible window keeps it unwrapped
    EXPECT_EQ(w.RichEdit1->lineWrapMode(), QTextEdit::NoWrap);
    QCoreApplication::processEvents();
    EXPECT_FALSE(w.RichEdit1->document()->pageSize().isNull());
    EXPECT_EQ(w.text(), line + line + line + line);
    w.hide();
}

// A long report written line by line into a window that is never shown: appending stays linear
// (the bound is a hang guard, far above the time the work takes) and the memo holds every line.
TEST(ReportWindowLong, HundredThousandLinesIntoANeverShownWindow) {
    TFormNotaRich w;
    ReportSink& sink = w;
    sink.clear();
    sink.setFont("Courier New", 8);
    std::string expected;
    QElapsedTimer clock;
    clock.start();
    for (int i = 0; i < 100000; ++i) {
        char buf[96];
        std::snprintf(buf, sizeof buf, "%6d %16.5f %16.5f  %16.5f  %15.5f  ação", i, i * 0.25, i * 0.125 + 3,
                      1.0 / (1 + i % 7), i * -0.5);
        sink.line(buf);
        expected += std::string(buf) + "\r\n";
    }
    const std::string text = sink.text();
    EXPECT_LT(clock.elapsed(), 120000);
    EXPECT_FALSE(w.isVisible());
    EXPECT_EQ(w.RichEdit1->toPlainText().count(QLatin1Char('\n')), 100000);
    EXPECT_TRUE(text == expected) << "memo holds " << text.size() << " bytes of " << expected.size();
}

// After a road the report is shown from its top: the caret stays where it was, also when the
// window was shown while the report was written.
TEST(ReportWindowLong, ReportIsShownFromItsTop) {
    TFormNotaRich w;
    w.show();
    w.clear();
    for (int i = 0; i < 2000; ++i) w.line("linha " + std::to_string(i));
    QCoreApplication::processEvents();
    EXPECT_EQ(w.RichEdit1->toPlainText().count(QLatin1Char('\n')), 2000);
    EXPECT_EQ(w.RichEdit1->textCursor().position(), 0);
    EXPECT_EQ(w.RichEdit1->verticalScrollBar()->value(), 0);
    // The caret the user put somewhere stays there while a later piece is appended.
    QTextCursor c = w.RichEdit1->textCursor();
    c.setPosition(20);
    w.RichEdit1->setTextCursor(c);
    w.line("mais");
    QCoreApplication::processEvents();
    EXPECT_EQ(w.RichEdit1->textCursor().position(), 20);
    EXPECT_EQ(w.text().substr(w.text().size() - 6), "mais\r\n");
    w.hide();
}

// A very long piece goes in block by block under the progress window; stopping it there leaves
// whole lines of the piece in the memo and lets the stop reach the road.
TEST(ReportWindowLong, LongPieceIsWrittenUnderProgressAndCanBeStopped) {
    std::string piece;
    for (int i = 0; i < 150000; ++i) piece += "linha " + std::to_string(i) + std::string(60, '.') + "\r\n";
    {
        test::ScriptedProgress progress;
        test::ScopedProgress installed(progress);
        TFormNotaRich w;
        w.line("antes");
        w.append(piece);
        EXPECT_EQ(w.text(), "antes\r\n" + piece);
        ASSERT_EQ(progress.labels, std::vector<std::string>{"Escrevendo o relatório"});
        EXPECT_EQ(progress.totals.front(), static_cast<std::int64_t>(piece.size()));
        EXPECT_GT(progress.calls, 1);
    }
    test::ScriptedProgress progress;
    progress.stopAtCall = 2;
    test::ScopedProgress installed(progress);
    TFormNotaRich w;
    EXPECT_THROW(w.append(piece), OperationCancelled);
    const std::string kept = w.text();
    EXPECT_GT(kept.size(), 0u);
    EXPECT_LT(kept.size(), piece.size());
    EXPECT_EQ(piece.compare(0, kept.size(), kept), 0);
    EXPECT_EQ(kept.substr(kept.size() - 2), "\r\n");
    EXPECT_EQ(progress.ends, 1);
}

namespace {

// The text of a PDF, through poppler's pdftotext keeping the layout of each line.
QStringList pdfLines(const QString& pdf) {
    const QString tool = QStandardPaths::findExecutable(QStringLiteral("pdftotext"));
    if (tool.isEmpty()) {
        ADD_FAILURE() << "pdftotext not found: install poppler-utils (scripts/setup.sh)";
        return {};
    }
    QProcess p;
    p.start(tool, {QStringLiteral("-layout"), QStringLiteral("-enc"), QStringLiteral("UTF-8"), pdf,
                   QStringLiteral("-")});
    if (!p.waitForFinished(60000) || p.exitCode() != 0) {
        ADD_FAILURE() << "pdftotext failed";
        return {};
    }
    QStringList lines;
    for (QString l : QString::fromUtf8(p.readAllStandardOutput()).split(QLatin1Char('\n'))) {
        l.remove(QLatin1Char('\f'));
        l = l.simplified();
        if (!l.isEmpty()) lines << l;
    }
    return lines;
}

} // namespace

// Printed through a PDF printer: every line of the report, an 80-column table and a wider line
// among them, is on one line of the PDF's text, whole and in order, over several pages.
TEST(ReportWindowPrint, EveryLineIsPrintedWhole) {
    QTemporaryDir dir;
    TFormNotaRich w;
    w.setFont("Courier New", 8);
    QStringList expected;
    auto line = [&](const std::string& l) {
        w.line(l);
        expected << QString::fromStdString(l).simplified();
    };
    line(std::string(80, '-'));
    line("      Estatísticas  descritivas básicas ");
    line(std::string(80, '-'));
    for (int i = 0; i < 130; ++i) {
        char buf[128];
        std::snprintf(buf, sizeof buf, "m%03d média: %15.6f %13.6f %14.6f %14.6f   fim%03d", i, 13.175 + i,
                      -2.5 * i, 1.0 / (i + 1), 1e5 + i, i);
        ASSERT_EQ(QString::fromUtf8(buf).size(), 80);
        line(buf);
        if (i == 60) line("larga " + std::string(100, '=') + " fim da linha larga");
    }
    const QString pdf = dir.filePath(QStringLiteral("relatorio.pdf"));
    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(pdf);
    printer.setPageSize(QPageSize(QPageSize::A4));
    w.printTo(printer);
    const QStringList printed = pdfLines(pdf);
    ASSERT_EQ(printed.size(), expected.size()) << printed.join(QLatin1Char(10)).toStdString();
    for (qsizetype i = 0; i < printed.size(); ++i) EXPECT_EQ(printed[i], expected[i]) << "line " << i;
}

// Before the program ends, each report changed since it was saved is offered for saving, in
// front; Cancelar keeps the program running, and a report declined stays as it is.
TEST(ReportWindowExit, ChangedReportsAreOfferedForSavingBeforeTheProgramEnds) {
    QTemporaryDir dir;
    ScopedPrompts prompts;
    TFormNotaRich typed, saved, empty;
    typed.setCaption("Relatório 7");
    typed.append("editado pelo usuário\r\n");
    saved.append("salvo\r\n");
    prompts.files = {dir.filePath(QStringLiteral("salvo.rtf"))};
    ASSERT_TRUE(saved.GravarRelatorioComo());
    empty.append("x");
    empty.clear();   // a new, empty report: nothing to lose
    const std::vector<TFormNotaRich*> windows{&empty, &saved, &typed};

    prompts.asked.clear();
    prompts.answers = {Answer::Cancel};
    EXPECT_FALSE(confirmReportsBeforeExit(windows));
    ASSERT_EQ(prompts.asked.size(), 1u);   // only the changed report was asked about
    // Untitled, the report is named by its window's title.
    EXPECT_EQ(prompts.asked[0].text, QStringLiteral("O documento \"Relatório 7\" foi alterado.\nVocê quer salvar as alterações?"));
    EXPECT_TRUE(typed.isVisible());

    // Sim with a cancelled save dialog: not saved, so the program goes on.
    prompts.answers = {Answer::Yes};
    EXPECT_FALSE(confirmReportsBeforeExit(windows));

    // Sim and a name: saved, and the program may end.
    prompts.answers = {Answer::Yes};
    prompts.files = {dir.filePath(QStringLiteral("editado.rtf"))};
    EXPECT_TRUE(confirmReportsBeforeExit(windows));
    EXPECT_EQ(rtfToText(readFile(dir.filePath(QStringLiteral("editado.rtf")))), QStringLiteral("editado pelo usuário\n"));
    prompts.asked.clear();
    EXPECT_TRUE(confirmReportsBeforeExit(windows));
    EXPECT_TRUE(prompts.asked.empty());
    typed.hide();
}

// A dialog that wrote a report and stays open (as the descriptive statistics of a file do) leaves
// the report window answering: keys the window system delivers to it reach the memo.
TEST(ReportWindowBesideADialog, AnswersWhileTheDialogThatWroteItStaysOpen) {
    TFormNotaRich w;
    for (int i = 0; i < 300; ++i) w.line("linha " + std::to_string(i));
    QDialog dialog;
    int before = -1, after = -1;
    QTimer::singleShot(0, &dialog, [&] {
        w.show();   // by the dialog's own command, while it is open
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
        w.RichEdit1->setFocus();
        w.RichEdit1->moveCursor(QTextCursor::Start);
        QCoreApplication::processEvents();
        before = w.RichEdit1->verticalScrollBar()->value();
        QTest::keyClick(w.windowHandle(), Qt::Key_End, Qt::ControlModifier);
        QCoreApplication::processEvents();
        after = w.RichEdit1->verticalScrollBar()->value();
        dialog.accept();
    });
    dialog.exec();
    EXPECT_EQ(before, 0);
    EXPECT_GT(after, before);
    // The dialog closed, the window belongs to no other window again.
    QCoreApplication::processEvents();
    EXPECT_EQ(w.windowHandle()->transientParent(), nullptr);
    w.hide();
}

// The page of a short report: its text starts within 2.5 cm of the page's left edge (margins of
// 2 cm), at the report's own size of 8 points, each line whole. Word boxes from poppler's
// pdftotext -bbox, in points.
TEST(ReportWindowPrint, TextStartsNearTheLeftEdgeAtTheReportsOwnSize) {
    QTemporaryDir dir;
    TFormNotaRich w;
    w.setFont("Courier New", 8);
    const std::string rule(80, '-');
    w.line(rule);
    w.line("Tratamento           3   1123.757105   374.585702  2155.07 0.0000");
    w.line(rule);
    const QString pdf = dir.filePath(QStringLiteral("margens.pdf"));
    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(pdf);
    printer.setPageSize(QPageSize(QPageSize::A4));
    w.printTo(printer);
    const QString tool = QStandardPaths::findExecutable(QStringLiteral("pdftotext"));
    ASSERT_FALSE(tool.isEmpty()) << "pdftotext not found: install poppler-utils (scripts/setup.sh)";
    QProcess p;
    p.start(tool, {QStringLiteral("-bbox"), pdf, QStringLiteral("-")});
    ASSERT_TRUE(p.waitForFinished(60000));
    const QString html = QString::fromUtf8(p.readAllStandardOutput());
    static const QRegularExpression word(QStringLiteral("<word xMin=\"([0-9.]+)\" yMin=\"([0-9.]+)\" xMax=\"([0-9.]+)\" "
                                                        "yMax=\"([0-9.]+)\">([^<]*)</word>"));
    double left = 1e9, ruleWidth = 0, height = 0;
    int words = 0;
    for (auto it = word.globalMatch(html); it.hasNext(); ++words) {
        const auto m = it.next();
        left = std::min(left, m.captured(1).toDouble());
        if (m.captured(5) == QString::fromStdString(rule)) {
            ruleWidth = m.captured(3).toDouble() - m.captured(1).toDouble();
            height = m.captured(4).toDouble() - m.captured(2).toDouble();
        }
    }
    ASSERT_GT(words, 0) << html.toStdString();
    const double cm = 72 / 2.54;
    EXPECT_LE(left, 2.5 * cm);
    EXPECT_GE(left, 1.5 * cm);
    // 80 characters of Courier at 8 points are 80 * 0.6 * 8 = 384 points wide: not scaled down.
    EXPECT_NEAR(ruleWidth, 384, 4);
    EXPECT_GT(height, 6);
}

// A long report prints under the progress window, page by page; stopping it aborts the run.
TEST(ReportWindowPrint, LongReportPrintsUnderProgressAndCanBeStopped) {
    QTemporaryDir dir;
    TFormNotaRich w;
    w.setFont("Courier New", 8);
    for (int i = 0; i < 4000; ++i) w.line("linha " + std::to_string(i) + std::string(60, '.'));
    auto pdfPrinter = [&](const char* name) {
        auto printer = std::make_unique<QPrinter>(QPrinter::HighResolution);
        printer->setOutputFormat(QPrinter::PdfFormat);
        printer->setOutputFileName(dir.filePath(QString::fromLatin1(name)));
        printer->setPageSize(QPageSize(QPageSize::A4));
        return printer;
    };
    {
        test::ScriptedProgress progress;
        test::ScopedProgress installed(progress);
        auto printer = pdfPrinter("inteiro.pdf");
        w.printTo(*printer);
        EXPECT_EQ(progress.labels, std::vector<std::string>{"Imprimindo o relatório"});
        ASSERT_EQ(progress.totals.size(), 1u);
        EXPECT_GT(progress.totals.front(), 20);
        EXPECT_EQ(progress.calls, progress.totals.front());
    }
    test::ScriptedProgress stopping;
    stopping.stopAtCall = 3;
    test::ScopedProgress installed(stopping);
    auto printer = pdfPrinter("parado.pdf");
    EXPECT_THROW(w.printTo(*printer), OperationCancelled);
    EXPECT_EQ(stopping.calls, 3);
    printer.reset();
    // Nothing, or far less than the whole report, reached the printer.
    const QFileInfo whole(dir.filePath(QStringLiteral("inteiro.pdf"))), stopped(dir.filePath(QStringLiteral("parado.pdf")));
    EXPECT_TRUE(!stopped.exists() || stopped.size() < whole.size() / 2) << stopped.size() << " of " << whole.size();
}

// "Mais Fontes..." opens on the memo's font, named as the face actually drawn.
TEST(ReportWindowFonts, FontDialogStartsFromTheMemoFont) {
    TFormNotaRich w;
    w.setFont("Courier New", 8);
    QFont seen;
    QTimer::singleShot(0, [&] {
        if (auto* d = qobject_cast<QFontDialog*>(QApplication::activeModalWidget())) {
            seen = d->currentFont();
            d->reject();
        }
    });
    w.Mais1Click();
    EXPECT_EQ(seen.family(), QFontInfo(w.RichEdit1->document()->defaultFont()).family());
    EXPECT_TRUE(QFontDatabase::families().contains(seen.family())) << seen.family().toStdString();
    EXPECT_EQ(seen.pointSize(), 8);
}

// A report's lines go into the memo as lines of longer paragraphs: each is drawn as a paragraph
// of its own would be, is copied as a line, and the paragraph commands and the triple click act
// on single lines.
TEST(ReportWindowLines, ReportLinesLookAndActAsParagraphs) {
    TFormNotaRich w;
    w.show();
    for (int i = 0; i < 100; ++i) w.line("linha " + std::to_string(i) + (i % 7 ? "" : "   fim"));
    QCoreApplication::processEvents();
    QTextDocument* memo = w.RichEdit1->document();
    auto lineStart = [&](int i) { return static_cast<int>(w.RichEdit1->toPlainText().indexOf(QStringLiteral("linha %1").arg(i))); };

    // Drawn pixel for pixel as the same text with one paragraph per line.
    std::unique_ptr<QTextDocument> shown(memo->clone());
    QTextDocument perLine;
    perLine.setDefaultFont(memo->defaultFont());
    perLine.setDefaultTextOption(memo->defaultTextOption());
    perLine.setDocumentMargin(memo->documentMargin());
    perLine.setPlainText(memo->toPlainText());
    auto draw = [](QTextDocument& d) {
        QImage image(d.size().toSize(), QImage::Format_RGB32);
        image.fill(Qt::white);
        QPainter p(&image);
        d.drawContents(&p);
        return image;
    };
    EXPECT_EQ(shown->size(), perLine.size());
    EXPECT_TRUE(draw(*shown) == draw(perLine));

    // Copied as lines.
    QTextCursor c(memo);
    c.setPosition(lineStart(2));
    c.setPosition(lineStart(4), QTextCursor::KeepAnchor);
    EXPECT_EQ(c.selection().toPlainText(), QStringLiteral("linha 2\nlinha 3\n"));

    // Centred: the two selected lines only, undone in one step.
    select(w, lineStart(10) + 2, lineStart(11) + 2);
    w.Centralizado1->trigger();
    for (int i = 9; i <= 12; ++i) {
        const QTextBlock b = memo->findBlock(lineStart(i));
        EXPECT_EQ(b.text(), QStringLiteral("linha %1").arg(i)) << i;
        EXPECT_EQ(b.blockFormat().alignment() == Qt::AlignHCenter, i == 10 || i == 11) << i;
    }
    w.Undo1Click();
    EXPECT_NE(memo->findBlock(lineStart(10)).blockFormat().alignment(), Qt::AlignHCenter);
    EXPECT_EQ(w.text().substr(0, 17), "linha 0   fim\r\nli");

    // A triple click selects the line under the pointer and its end.
    QTextCursor at(memo);
    at.setPosition(lineStart(5) + 3);
    w.RichEdit1->setTextCursor(at);
    w.RichEdit1->ensureCursorVisible();
    QCoreApplication::processEvents();
    const QPoint p = w.RichEdit1->cursorRect(at).center();
    QWidget* viewport = w.RichEdit1->viewport();
    auto send = [&](QEvent::Type type) {
        QMouseEvent e(type, QPointF(p), viewport->mapToGlobal(QPointF(p)), Qt::LeftButton,
                      type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(viewport, &e);
    };
    send(QEvent::MouseButtonPress);
    send(QEvent::MouseButtonRelease);
    send(QEvent::MouseButtonDblClick);
    send(QEvent::MouseButtonRelease);
    send(QEvent::MouseButtonPress);
    send(QEvent::MouseButtonRelease);
    QCoreApplication::processEvents();
    EXPECT_EQ(w.RichEdit1->textCursor().selection().toPlainText(), QStringLiteral("linha 5\n"));
    w.hide();
}

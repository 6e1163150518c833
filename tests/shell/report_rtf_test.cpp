// Reports saved as RTF: the bytes written for a small report (checked by hand against the RTF
// 1.9.1 reference), the text read back from RTF as word processors write it, and a whole
// report read back by LibreOffice when it is installed.
#include "shell/report_rtf.h"
#include "shell/report_window.h"
#include "support/scripted_prompts.h"

#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QUrl>
#include <gtest/gtest.h>

#include <csignal>
#include <cstdio>
#include <unistd.h>

using namespace quorel;

namespace {

QByteArray readFile(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

const QByteArray kHeader = "{\\rtf1\\ansi\\ansicpg1252\\deff0\\uc1\r\n"
                           "{\\fonttbl{\\f0\\fmodern\\fcharset0 Courier New;}}\r\n"
                           "\\paperw11906\\paperh16838\\margl1134\\margr1134\\margt1134\\margb1134\r\n";

} // namespace

TEST(ReportRtf, SmallReportIsWrittenAsTheSpecificationSpellsIt) {
    QTextDocument doc;
    doc.setDefaultFont(QFont(QStringLiteral("Courier New"), 8));
    doc.setPlainText(QStringLiteral("Média: 1.5 negrito\n{x}\\y\tz ação\n"));
    // "negrito" in bold, the second line centred.
    QTextCursor c(&doc);
    c.setPosition(11);
    c.setPosition(18, QTextCursor::KeepAnchor);
    QTextCharFormat bold;
    bold.setFontWeight(QFont::Bold);
    c.mergeCharFormat(bold);
    QTextCursor second(doc.findBlockByNumber(1));
    QTextBlockFormat centred;
    centred.setAlignment(Qt::AlignHCenter);
    second.mergeBlockFormat(centred);

    // é, ç and ã are the UTF-16 units 233, 231 and 227; braces and the backslash are escaped;
    // the tab is a control word; each line but the last (empty) one ends its paragraph.
    const QByteArray expected = kHeader +
                                "\\pard\\ql \\plain\\f0\\fs16 M\\u233?dia: 1.5 \\plain\\f0\\fs16\\b negrito\\par\r\n"
                                "\\pard\\qc \\plain\\f0\\fs16 \\{x\\}\\\\y\\tab z a\\u231?\\u227?o\\par\r\n"
                                "\\pard\\ql }\r\n";
    EXPECT_EQ(documentToRtf(doc), expected);
    EXPECT_EQ(rtfToText(expected), doc.toPlainText());
}

TEST(ReportRtf, TextIsReadFromRtfAsWordProcessorsWriteIt) {
    const struct {
        const char* rtf;
        const char* text;
    } cases[] = {
        // Tables, generator and colour groups hold no text; \'hh is Windows-1252.
        {"{\\rtf1\\ansi\\ansicpg1252\\deff0{\\fonttbl{\\f0\\fmodern Courier New;}}{\\colortbl ;\\red255\\green0\\blue0;}"
         "{\\*\\generator Msftedit 5.41;}\\viewkind4\\uc1\\pard\\f0\\fs16 Valor m\\'e9dio\\par a\\tab b\\line c\\par"
         " {\\b negrito}\\par \\u231?\\u227?o \\{1\\}\\\\\\par}",
         "Valor médio\na\tb\nc\nnegrito\nção {1}\\\n"},
        // \uc sets how many stand-in characters follow each \u, within its group.
        {"{\\rtf1{\\uc0\\u8364 x}{\\uc2\\u8364 ab}\\u-3913?\\'80}", "€x€\uF0B7€"},
        // A control word takes one blank as its end; a second one is text.
        {"{\\rtf1\\pard  dois\\par}", " dois\n"},
        // Surrogate pairs as two \u units; a paragraph from a backslash before a line end.
        {"{\\rtf1 \\u-10179?\\u-8704?\\\r\nfim}", "\U0001F600\nfim"},
        {"plain text", "plain text"},
    };
    for (const auto& c : cases) EXPECT_EQ(rtfToText(c.rtf), QString::fromUtf8(c.text)) << c.rtf;
    EXPECT_TRUE(looksLikeRtf("\xEF\xBB\xBF {\\rtf1}"));
    EXPECT_FALSE(looksLikeRtf("Relatório {\\rtf"));
}

namespace {

// How long LibreOffice may take to convert one small report.
constexpr int kOfficeWaitMs = 60000;

// The text LibreOffice reads from an RTF file (converted to text headless, under a profile of its
// own, so that a LibreOffice the user has open neither blocks nor receives it); empty, with why,
// when it does not answer in time or writes nothing.
QString officeText(const QString& office, const QString& file, const QTemporaryDir& dir, QString& why) {
    const QString profile = QUrl::fromLocalFile(dir.filePath(QStringLiteral("perfil"))).toString();
    QProcess p;
    // In a process group of its own, so that a conversion that does not answer is ended whole
    // (the launcher starts the office program as a child).
    p.setChildProcessModifier([] { ::setsid(); });
    p.start(office, {QStringLiteral("-env:UserInstallation=") + profile, QStringLiteral("--headless"),
                     QStringLiteral("--norestore"), QStringLiteral("--convert-to"), QStringLiteral("txt:Text (encoded):UTF8"),
                     QStringLiteral("--outdir"), dir.path(), file});
    if (!p.waitForFinished(kOfficeWaitMs)) {
        if (p.processId() > 0) ::kill(-static_cast<pid_t>(p.processId()), SIGKILL);
        p.waitForFinished(5000);
        why = QStringLiteral("did not answer within %1 s").arg(kOfficeWaitMs / 1000);
        return {};
    }
    const QString out = dir.filePath(QFileInfo(file).completeBaseName() + QStringLiteral(".txt"));
    if (!QFile::exists(out)) {
        why = QStringLiteral("wrote no text (exit code %1)").arg(p.exitCode());
        return {};
    }
    QString text = QString::fromUtf8(readFile(out));
    text.remove(QChar(0xFEFF));
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    return text;
}

QStringList linesOf(const QString& text) {
    QStringList lines = text.split(QLatin1Char('\n'));
    while (!lines.isEmpty() && lines.last().isEmpty()) lines.removeLast();
    return lines;
}

} // namespace

// A report saved as .rtf is read back with its lines: by the program's RTF reader always, and by
// LibreOffice's own RTF reader too when it is installed and answers in time (otherwise the test
// says so and keeps the program's check).
TEST(ReportRtf, SavedReportReadsBackAsItsLines) {
    QTemporaryDir dir;
    test::ScopedPrompts prompts;
    TFormNotaRich w;
    w.setFont("Courier New", 8);
    const QStringList lines = {
        QString(80, QLatin1Char('-')),
        QStringLiteral("FV                  GL         SQ           QM       Fc  Pr>Fc"),
        QStringLiteral("Tratamento           3   1123.757105   374.585702  2155.07 0.0000"),
        QStringLiteral("Média geral:  18.500000   {chaves} \\barra\\  ação ñ € ≥"),
        QString(),
        QStringLiteral("fim"),
    };
    for (const QString& l : lines) w.line(l.toStdString());
    const QString file = dir.filePath(QStringLiteral("a.rtf"));
    prompts.files = {file};
    ASSERT_TRUE(w.GravarRelatorioComo());

    EXPECT_EQ(linesOf(rtfToText(readFile(file))), lines);

    const QString office = QStandardPaths::findExecutable(QStringLiteral("soffice"));
    if (office.isEmpty()) {
        std::printf("[   NOTE   ] LibreOffice is not installed: the report was read back by the program's RTF reader only\n");
        return;
    }
    QString why;
    const QString text = officeText(office, file, dir, why);
    if (!why.isEmpty()) {
        std::printf("[   NOTE   ] LibreOffice %s: the report was read back by the program's RTF reader only\n",
                    why.toLocal8Bit().constData());
        return;
    }
    EXPECT_EQ(linesOf(text), lines);
}

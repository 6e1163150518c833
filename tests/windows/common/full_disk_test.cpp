// Saving and exporting onto a file system that cannot take the file: the user is told why in
// Portuguese (the system's reason, read when the write failed), the file that was there stays as
// it was, and nothing is left beside it.
#include "data/bdt_file.h"
#include "data/export_csv.h"
#include "data/export_spreadsheet.h"
#include "services/command_guard.h"
#include "support/import_test_support.h"
#include "support/scripted_prompts.h"
#include "windows/common/chart_plot.h"
#include "windows/common/report_window.h"

#include <QDir>
#include <QTextEdit>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <cerrno>
#include <cstring>
#include <functional>
#include <gtest/gtest.h>
#include <sys/mount.h>
#include <unistd.h>

using namespace quorel;
using namespace quorel::test;

namespace {

// A tmpfs of a few hundred kilobytes mounted on a temporary folder for the test's lifetime.
class SmallFileSystem {
public:
    SmallFileSystem() {
        if (geteuid() != 0) {
            reason_ = "a small file system is mounted only when the test runs as root";
            return;
        }
        if (::mount("tmpfs", QFile::encodeName(dir_.path()).constData(), "tmpfs", 0, "size=256k") != 0) {
            reason_ = std::string("tmpfs could not be mounted: ") + std::strerror(errno);
            return;
        }
        mounted_ = true;
    }
    ~SmallFileSystem() {
        if (mounted_) ::umount2(QFile::encodeName(dir_.path()).constData(), MNT_DETACH);
    }
    bool mounted() const { return mounted_; }
    const std::string& reason() const { return reason_; }
    QString path(const char* name) const { return dir_.filePath(QString::fromLatin1(name)); }
    QStringList files() const { return QDir(dir_.path()).entryList(QDir::Files | QDir::Hidden); }
    bool makeReadOnly() {
        return ::mount("tmpfs", QFile::encodeName(dir_.path()).constData(), "tmpfs", MS_REMOUNT | MS_RDONLY, "size=256k") == 0;
    }

private:
    QTemporaryDir dir_;
    bool mounted_ = false;
    std::string reason_;
};

void fillTable(DataTable& t, int rows) {
    t.addFieldDef("x", KindNumber);
    t.addFieldDef("nome", KindText, 100);
    t.createTable();
    for (int r = 0; r < rows; ++r) {
        t.append();
        t.setValue(0, r + 0.25);
        t.setValue(1, QStringLiteral("linha %1").arg(r));
        t.post();
    }
}

QByteArray contents(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// The message of the CommandError that write() throws; empty when it throws none.
template <class Write>
QString failureOf(Write write) {
    try {
        write();
    } catch (const CommandError& e) {
        return QString::fromUtf8(e.what());
    }
    return QString();
}

TEST(FullDisk, SavesAndExportsSayTheDiskIsFullAndKeepTheOldFile) {
    SmallFileSystem fs;
    if (!fs.mounted()) GTEST_SKIP() << fs.reason();
    DataTable small, large;
    fillTable(small, 10);
    fillTable(large, 60000);   // about 2 MB in every format
    struct Target {
        const char* name;
        std::function<void(DataTable&, const QString&)> write;
    };
    const Target targets[] = {
        {"dados.bdt", [](DataTable& t, const QString& p) { saveBdtFile(t, p); }},
        {"dados.csv", [](DataTable& t, const QString& p) { ExportCSV(t, p); }},
        {"dados.xlsx", [](DataTable& t, const QString& p) { ExportSpreadsheet(t, p, SpreadsheetFormat::Xlsx); }},
        {"dados.ods", [](DataTable& t, const QString& p) { ExportSpreadsheet(t, p, SpreadsheetFormat::Ods); }},
    };
    for (const Target& target : targets) {
        SCOPED_TRACE(target.name);
        const QString path = fs.path(target.name);
        target.write(small, path);
        const QByteArray before = contents(path);
        ASSERT_FALSE(before.isEmpty());
        const QString message = failureOf([&] { target.write(large, path); });
        EXPECT_EQ(message, QStringLiteral("Não foi possível gravar o arquivo \"%1\": o disco está cheio.").arg(path));
        EXPECT_EQ(contents(path), before);
        EXPECT_EQ(fs.files(), QStringList{QString::fromLatin1(target.name)});
        QFile::remove(path);
    }
    // A data file of many blocks: the disk fills while they are written, one block written while
    // the next is made.
    {
        DataTable huge;
        DataTable::Contents c;
        c.fields.push_back(FieldDef{QStringLiteral("x"), QStringLiteral("x"), KindNumber, 0, false});
        const std::size_t rows = 3000000;   // about 30 MB
        DataTable::Column col;
        col.num.assign(rows, 0.5);
        col.null.assign(rows, 0);
        c.columns.push_back(std::move(col));
        c.rowCount = rows;
        c.states.assign(rows, DataTable::RowState::Unchanged);
        c.orders.assign(rows, 0);
        huge.load(std::move(c));
        const QString path = fs.path("grande.bdt");
        saveBdtFile(small, path);
        const QByteArray before = contents(path);
        EXPECT_EQ(failureOf([&] { saveBdtFile(huge, path); }),
                  QStringLiteral("Não foi possível gravar o arquivo \"%1\": o disco está cheio.").arg(path));
        EXPECT_EQ(contents(path), before);
        EXPECT_EQ(fs.files(), QStringList{QStringLiteral("grande.bdt")});
        QFile::remove(path);
    }
    // A disk that only reads refuses the file before a byte is written.
    ASSERT_TRUE(fs.makeReadOnly());
    const QString path = fs.path("novo.bdt");
    EXPECT_EQ(failureOf([&] { saveBdtFile(small, path); }),
              QStringLiteral("Não foi possível gravar o arquivo \"%1\": o disco só permite leitura.").arg(path));
}


// A report saved from its window and a chart saved as an image say the same when the disk is
// full, and keep the file that was there.
TEST(FullDisk, ReportsAndChartImagesSayTheDiskIsFullAndKeepTheOldFile) {
    SmallFileSystem fs;
    if (!fs.mounted()) GTEST_SKIP() << fs.reason();
    const QString report = fs.path("relatorio.txt"), chart = fs.path("grafico.png"), filler = fs.path("cheio");
    TFormNotaRich window;
    window.RichEdit1->setPlainText(QStringLiteral("Relatório de teste"));
    ChartPlot plot;
    struct Target {
        QString path;
        std::function<void()> save;
    };
    const Target targets[] = {
        {report,
         [&] {
             ScopedPrompts asked;
             asked.files = {report};
             window.SalvarComo1Click();
         }},
        {chart, [&] { plot.saveImage(chart); }},
    };
    for (const Target& target : targets) {
        SCOPED_TRACE(target.path.toStdString());
        target.save();
        const QByteArray before = contents(target.path);
        ASSERT_FALSE(before.isEmpty());
        // Whatever room is left is taken.
        {
            QFile fill(filler);
            ASSERT_TRUE(fill.open(QIODevice::WriteOnly | QIODevice::Unbuffered));
            const QByteArray block(4096, 'x');
            while (fill.write(block) == block.size()) {
            }
        }
        EXPECT_EQ(failureOf(target.save).toStdString(),
                  QStringLiteral("Não foi possível gravar o arquivo \"%1\": o disco está cheio.").arg(target.path).toStdString());
        EXPECT_EQ(contents(target.path), before);
        QStringList left = fs.files();
        left.sort();
        EXPECT_EQ(left, (QStringList{QStringLiteral("cheio"), QFileInfo(target.path).fileName()}));
        QFile::remove(target.path);
        QFile::remove(filler);
    }
}

} // namespace

// The editor's import and export commands with scripted dialogs.
#include "import_test_support.h"
#include "shell/bdt_file.h"
#include "shell/graph_form.h"
#include "shell/import_export_commands.h"
#include "shell/import_sheet.h"
#include "shell/spreadsheet_zip.h"
// GCC 12 reports a false maybe-uninitialized on the optional<QString> answers of this header.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#include "support/scripted_prompts.h"
#pragma GCC diagnostic pop
#include "support/scripted_progress.h"

#include <QAction>
#include <QFile>
#include <QTableView>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace quorel;
using namespace quorel::test;

namespace {

// Hooks that record what the command asked of the editor.
struct EditorSpy {
    // The confirm hook returns this value; false plays the user cancelling the save question, and
    // the tests expect the command to stop there without saving.
    bool answer = true;
    // Each hook call is counted, so a test can tell whether the command reached the save question
    // and whether it asked the editor to redraw.
    int confirms = 0, refreshes = 0;
    // Holds each path handed to the save hook, in call order; an empty list means the command
    // saved nothing.
    QStringList saved;
    // Builds the three hooks as lambdas that capture this, so the spy must stay alive as long as
    // the command may call them; the order is confirm, refresh, save.
    ImportEditorHooks hooks() {
        return {[this] { ++confirms; return answer; }, [this] { ++refreshes; },
                [this](const QString& f) { saved << f; }};
    }
};

// Leaves the table with one numeric field "old" holding one posted record of 1, so a test can
// check that a failed or cancelled import left the table as it was.
void oldTable(DataTable& t) {
    t.clearFieldDefs();
    t.addFieldDef("old", KindNumber);
    t.createTable();
    t.append();
    t.setValue(0, 1.0);
    t.post();
}

// Writes the bytes under the given name in the temporary folder and returns the full path, which
// is valid only while that folder exists.
QString writeFile(const QTemporaryDir& dir, const char* name, const QByteArray& bytes) {
    const QString path = dir.filePath(name);
    QFile f(path);
    f.open(QIODevice::WriteOnly);
    f.write(bytes);
    return path;
}

// The Excel filter on the trial workbook: one save question, one redraw, and the result saved as a
// .bdt with the source's base name in the source's folder.
TEST(ImportCommand, ExcelFilterImportsReportsAndSavesBesideTheSource) {
    ScopedPrompts p;
    p.files.push_back(fixturePath("trial.xlsx"));
    p.filters.push_back(importFilters()[0]);
    DataTable t;
    oldTable(t);
    EditorSpy spy;
    runImportCommand(t, spy.hooks());
    EXPECT_EQ(spy.confirms, 1);
    EXPECT_EQ(spy.refreshes, 1);
    EXPECT_EQ(spy.saved, QStringList{fixturePath("trial.bdt")});
    EXPECT_EQ(t.recordCount(), 4);
    // After the import the cursor stands on the first of the four records.
    EXPECT_EQ(t.recNo(), 1);
    // Two prompts are expected: the file dialog first, then the report of what was imported.
    ASSERT_EQ(p.asked.size(), 2u);
    EXPECT_EQ(p.asked[0].caption, QString("Importar arquivo"));
    // The report gives the columns and rows read, then one line per kind of loss, here rows
    // skipped because their first cell was empty.
    EXPECT_EQ(p.asked[1].text, QString("Importação concluída: 5 colunas e 4 linhas.\n"
                                       "1 linha(s) ignorada(s) por ter a primeira coluna vazia."));
}

// Each failing file, whatever the reason, must show its message, save nothing and keep the old
// table.
TEST(ImportCommand, FailuresShowTheirMessageAndSaveNothing) {
    QTemporaryDir dir;
    const QString badXlsx = writeFile(dir, "dados.xlsx", "not a zip");
    const QString text = writeFile(dir, "dados.txt", "a;b\n1;2\n");
    const QString badOds = writeFile(dir, "dados.ods", "not a zip");
    const QString empty = writeFile(dir, "vazio.csv", "");
    const QString dup = writeFile(dir, "dup.csv", "a;A\n1;2\n");
    // A header of 300 names over a row repeated a million times: far more cells than a table holds.
    const QString huge = writeFile(dir, "enorme.ods",
        buildZip({{"mimetype", "application/vnd.oasis.opendocument.spreadsheet", true},
                  {"content.xml",
                   "<office:document-content xmlns:office=\"o\" xmlns:table=\"t\" xmlns:text=\"x\"><office:body>"
                   "<office:spreadsheet><table:table><table:table-row><table:table-cell table:number-columns-repeated=\"300\" "
                   "office:value-type=\"string\"><text:p>c</text:p></table:table-cell></table:table-row>"
                   "<table:table-row table:number-rows-repeated=\"1000000\"><table:table-cell "
                   "table:number-columns-repeated=\"300\" office:value-type=\"float\" office:value=\"1\"/></table:table-row>"
                   "</table:table></office:spreadsheet></office:body></office:document-content>",
                   false}}));
    // One failing run: the chosen file, the index of the filter left selected in the dialog, and
    // the text the second prompt must start with.
    struct Case {
        QString file;
        int filter;
        const char* message;
    };
    // The .txt under filter 3 has no known extension, so only that case is refused for lack of a
    // type; the huge workbook fails under both spreadsheet filters.
    const std::vector<Case> cases = {
        {badXlsx, 0, "Não foi possível ler a estrutura deste arquivo Excel."},
        {badXlsx, 2, "Não foi possível ler a estrutura deste arquivo Excel."},   // the extension decides
        {fixturePath("damaged.xls"), 0, "Não foi possível ler a estrutura deste arquivo Excel."},
        {badOds, 1, "Erro: Este arquivo ODS parece estar corrompido ou em formato incompatível."},
        {empty, 2, kImportNothingMessage},
        {dup, 2, "Erro ao importar: O nome de campo \"A\" aparece mais de uma vez."},
        {huge, 0, "Erro ao importar: Planilha grande demais para importar."},
        {huge, 1, "Erro ao importar: Planilha grande demais para importar."},
        {text, 3, "Escolha o tipo do arquivo (Excel, ODS ou CSV) para importá-lo."},
    };
    // Each case gets its own prompts, table and spy, so nothing carries over from one failure to
    // the next.
    for (const Case& c : cases) {
        ScopedPrompts p;
        p.files.push_back(c.file);
        p.filters.push_back(importFilters()[c.filter]);
        DataTable t;
        oldTable(t);
        EditorSpy spy;
        runImportCommand(t, spy.hooks());
        EXPECT_TRUE(spy.saved.isEmpty()) << c.message;
        ASSERT_EQ(t.fieldCount(), 1);
        EXPECT_EQ(t.field(0).name, QString("old"));
        ASSERT_EQ(p.asked.size(), 2u);
        // Only the start of the message is compared, so the command may add more text after it.
        EXPECT_TRUE(p.asked[1].text.startsWith(QString::fromUtf8(c.message))) << p.asked[1].text.toStdString();
    }
}

// The command can stop at two points before the table changes: the file dialog and the save
// question.
TEST(ImportCommand, CancelledDialogOrUnsavedChangesQuestionStops) {
    QTemporaryDir dir;
    const QString csv = writeFile(dir, "dados.csv", "a;b\n1;2\n");
    DataTable t;
    oldTable(t);
    {
        // With no file queued the dialog returns nothing, and the zero count shows the save
        // question comes only after a file is chosen.
        ScopedPrompts p;   // the dialog is cancelled
        EditorSpy spy;
        runImportCommand(t, spy.hooks());
        EXPECT_EQ(spy.confirms, 0);
    }
    {
        ScopedPrompts p;
        p.files.push_back(csv);
        p.filters.push_back(importFilters()[2]);
        EditorSpy spy;
        spy.answer = false;   // Cancelar on "Deseja salvar as alterações?"
        runImportCommand(t, spy.hooks());
        // The question was asked once, and its negative answer stopped the run before any save.
        EXPECT_EQ(spy.confirms, 1);
        EXPECT_TRUE(spy.saved.isEmpty());
    }
    // After both stopped runs the table still holds its old field.
    EXPECT_EQ(t.field(0).name, QString("old"));
    {
        ScopedPrompts p;
        p.files.push_back(csv);
        p.filters.push_back(importFilters()[2]);
        EditorSpy spy;
        runImportCommand(t, spy.hooks());
        // With the default yes the same file is imported, saved beside the CSV as dados.bdt and
        // read as two numeric fields.
        EXPECT_EQ(p.messages().last(), QString("CSV importado com sucesso!"));
        EXPECT_EQ(spy.saved, QStringList{dir.filePath("dados.bdt")});
        expectTable(t, {{"a", KindNumber}, {"b", KindNumber}}, {{N(1), N(2)}});
    }
}

// Filters 0, 1 and 3 hold a .csv, and the spreadsheet files go under filters of another type; each
// is read by its extension.
TEST(ImportCommand, TheFileExtensionChoosesTheReaderWhateverTheFilter) {
    QTemporaryDir dir;
    const QString csv = writeFile(dir, "npk.csv", "bloco;N;P;K;peso\n1;0;1;1;49,5\n1;1;1;0;62,8\n");
    // The file, the filter left selected, and the first row read.
    const struct {
        QString file;
        int filter;
        // Null for the workbooks, whose first field name is not checked.
        const char* firstField;
        int records;
    } cases[] = {
        {csv, 0, "bloco", 2},                            // a .csv under the Excel filter
        {csv, 1, "bloco", 2},                            // ... under the ODS filter
        {csv, 3, "bloco", 2},                            // ... under "all files"
        {fixturePath("trial.ods"), 2, nullptr, 6},       // an .ods under the CSV filter
        {fixturePath("trial.xlsx"), 1, nullptr, 4},      // an .xlsx under the ODS filter
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file.toStdString() + " " + std::to_string(c.filter));
        ScopedPrompts p;
        p.files.push_back(c.file);
        p.filters.push_back(importFilters()[c.filter]);
        DataTable t;
        oldTable(t);
        EditorSpy spy;
        runImportCommand(t, spy.hooks());
        EXPECT_EQ(t.recordCount(), c.records);
        // For the CSV cases, record 1 field 4 is peso on the second data line, where "62,8" was
        // read with a decimal comma.
        if (c.firstField) {
            EXPECT_EQ(t.field(0).name, QString(c.firstField));
            EXPECT_EQ(t.numberAt(1, 4), 62.8);
        }
        // Each case saves once, always to a .bdt path.
        ASSERT_EQ(spy.saved.size(), 1);
        EXPECT_TRUE(spy.saved.front().endsWith(".bdt"));
    }
}

// The table starts empty here, with no oldTable call, and the import must still run and report.
TEST(ImportCommand, OdsFilterReadsTheWorkbook) {
    ScopedPrompts p;
    p.files.push_back(fixturePath("trial.ods"));
    p.filters.push_back(importFilters()[1]);
    DataTable t;
    EditorSpy spy;
    runImportCommand(t, spy.hooks());
    EXPECT_EQ(t.recordCount(), 6);
    // The row E (standing twice) holds the text "rep" in the numeric field flag.
    EXPECT_EQ(p.messages().last(), QString("Importação concluída: 5 colunas e 6 linhas.\n"
                                           "1 linha(s) ignorada(s) por ter a primeira coluna vazia.\n"
                                           "2 textos em colunas numéricas não são números e foram lidos como valores ausentes."));
    // The .bdt lands beside the fixture, with the workbook's base name.
    EXPECT_EQ(spy.saved, QStringList{fixturePath("trial.bdt")});
}

// Export refuses a table without records, then writes in the format of the filter or the typed
// name.
TEST(ExportCommand, NeedsRecordsThenWritesByFilter) {
    DataTable t;
    {
        ScopedPrompts p;
        // With no records the command only shows its message and opens no dialog.
        runExportCommand(t);
        EXPECT_EQ(p.messages(), QStringList{"Nenhuma arquivo aberto para exportar."});
    }
    oldTable(t);
    t.append();
    t.setValue(0, 2.5);   // an unposted record is posted before writing
    QTemporaryDir dir;
    {
        ScopedPrompts p;
        p.files.push_back(dir.filePath("saida"));
        p.filters.push_back(exportFilters()[2]);
        runExportCommand(t);
        EXPECT_EQ(p.messages().last(), QString("Exportação para CSV concluída com sucesso!"));
        QFile f(dir.filePath("saida.csv"));
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        // Header first, one value per line, and the unposted 2.5 written as "2,5" with a decimal
        // comma, so it was posted before writing.
        EXPECT_EQ(f.readAll(), QByteArray("old\n1\n2,5\n"));
        // Writing walks the records, leaving the cursor past the last one.
        EXPECT_EQ(t.recNo(), 2);
        EXPECT_TRUE(t.eof());
    }
    {
        ScopedPrompts p;
        p.files.push_back(dir.filePath("saida.ods"));
        p.filters.push_back(exportFilters()[1]);
        runExportCommand(t);
        EXPECT_EQ(p.messages().last(), QString("Exportação concluída com sucesso!"));
        DataTable back;
        // Reading the exported workbook back checks that both records reached the file.
        importSpreadsheetFile(dir.filePath("saida.ods"), back);
        EXPECT_EQ(back.recordCount(), 2);
    }
    {
        // A name without extension that exists already is not overwritten without a yes.
        ScopedPrompts p;
        p.files.push_back(dir.filePath("saida"));
        p.filters.push_back(exportFilters()[2]);
        // The answer No to the overwrite question keeps the file as the first export left it,
        // without the third record added below.
        p.answers.push_back(Answer::No);
        t.append();
        t.setValue(0, 3.0);
        t.post();
        runExportCommand(t);
        QFile f(dir.filePath("saida.csv"));
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        EXPECT_EQ(f.readAll(), QByteArray("old\n1\n2,5\n"));
    }
}

// The editor's menu items run the commands: the imported table is saved as its new data file and
// shown; a modified table is not replaced when the user cancels the save question.
TEST(EditorImportExport, MenuItemsImportSaveAndExport) {
    // The menu actions are tested through the form, which owns the current file name and the grid
    // shown over the table.
    QTemporaryDir dir;
    const QString csv = writeFile(dir, "ensaio.csv", "trat;y\nA;1,5\nB;2\n");
    DataTable table;
    TGraphForm form{table};
    ASSERT_TRUE(form.Importar1->isEnabled());
    ASSERT_TRUE(form.Exportar1->isEnabled());
    {
        ScopedPrompts p;
        p.files.push_back(csv);
        p.filters.push_back(importFilters()[2]);
        form.Importar1->trigger();
        EXPECT_EQ(p.messages().last(), QString("CSV importado com sucesso!"));
    }
    const QString bdt = dir.filePath("ensaio.bdt");
    // The imported table's new file is the .bdt beside the CSV, and saving it clears the modified
    // flag.
    EXPECT_EQ(form.CurrentFileName, bdt);
    EXPECT_FALSE(table.modified());
    // The grid shows the two imported records.
    EXPECT_EQ(form.DBGrid1->model()->rowCount(), 2);
    DataTable saved;
    loadBdtFile(saved, bdt);
    expectTable(saved, {{"trat", KindText}, {"y", KindNumber}}, {{T("A"), N(1.5)}, {T("B"), N(2)}});

    // Adding and posting a record makes the table modified, so the next import must ask whether to
    // save.
    table.append();
    table.setValue(0, QString("C"));
    table.post();
    {
        ScopedPrompts p;
        p.files.push_back(csv);
        p.filters.push_back(importFilters()[2]);
        p.answers.push_back(Answer::Cancel);   // "Deseja salvar as alterações?"
        form.Importar1->trigger();
        // Only the dialog caption and the save question were shown: the cancel stopped the import
        // before any report.
        EXPECT_EQ(p.messages(), QStringList({"Importar arquivo", "Deseja salvar as alterações?"}));
    }
    // The three records, A, B and the added C, are still there.
    EXPECT_EQ(table.recordCount(), 3);
    {
        ScopedPrompts p;
        p.files.push_back(dir.filePath("saida.csv"));
        p.filters.push_back(exportFilters()[2]);
        form.Exportar1->trigger();
        QFile f(dir.filePath("saida.csv"));
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        // Text values are quoted and numbers are not, the header stays unquoted, and C's missing
        // number leaves the item after the last delimiter empty.
        EXPECT_EQ(f.readAll(), QByteArray("trat;y\n\"A\";1,5\n\"B\";2\n\"C\";\n"));
    }
}

} // namespace

namespace {

// The command's message tells what the reader found: text that was not UTF-8, values that were
// not finite.
TEST(ImportCommand, CsvMessageTellsTheEncodingAndTheNonFiniteValues) {
    // The bytes \xc7, \xe7 and \xe3 alone are no UTF-8, so the file is read as Windows-1252; NaN
    // and -Inf are the two non-finite values.
    QTemporaryDir dir;
    const QString csv = writeFile(dir, "latin.csv", "nome;y\n\xc7 a\xe7\xe3o;1\nb;NaN\nc;-Inf\n");
    ScopedPrompts p;
    p.files.push_back(csv);
    p.filters.push_back(importFilters()[2]);
    DataTable t;
    EditorSpy spy;
    runImportCommand(t, spy.hooks());
    // The success line comes first, then the encoding note, then the non-finite count.
    EXPECT_EQ(p.messages().last(), QString("CSV importado com sucesso!\n"
                                           "O arquivo não estava em UTF-8 e foi lido como Windows-1252 (Latin-1).\n"
                                           "2 valores não finitos (NaN ou infinito) foram lidos como valores ausentes."));
    expectTable(t, {{"nome", KindText}, {"y", KindNumber}}, {{T("Ç ação"), N(1)}, {T("b"), M}, {T("c"), M}});
}

// Values the import could not keep are said: texts in a numeric column, items beyond the header.
TEST(ImportCommand, MessageCountsTextsInNumericColumnsAndDroppedItems) {
    QTemporaryDir dir;
    // "extra" and "more" are the two items beyond the header; "abc" and "1.5.5" are the two texts
    // in the numeric column.
    const QString csv = writeFile(dir, "perdas.csv", "id;v\na;1\nb;abc\nc;1.5.5\nd;2;extra;more\n");
    ScopedPrompts p;
    p.files.push_back(csv);
    p.filters.push_back(importFilters()[2]);
    DataTable t;
    EditorSpy spy;
    runImportCommand(t, spy.hooks());
    EXPECT_EQ(p.messages().last(), QString("CSV importado com sucesso!\n"
                                           "2 valores fora das colunas do cabeçalho foram ignorados.\n"
                                           "2 textos em colunas numéricas não são números e foram lidos como valores ausentes."));
    expectTable(t, {{"id", KindText}, {"v", KindNumber}}, {{T("a"), N(1)}, {T("b"), M}, {T("c"), M}, {T("d"), N(2)}});
}

// Cancelar in the progress window stops the import: the table is as it was and nothing is saved
// or said.
TEST(ImportCommand, CancelledImportLeavesTheTable) {
    // 200000 lines make the import long enough to call the progress window several times before it
    // ends.
    QTemporaryDir dir;
    QByteArray text = "a;b\n";
    for (int i = 0; i < 200000; ++i) text += QByteArray::number(i) + ";x\n";
    const QString csv = writeFile(dir, "grande.csv", text);
    // stopAtCall picks which progress call answers Cancelar: the first, the second or the fourth.
    for (const int stopAt : {1, 2, 4}) {
        ScriptedProgress progress;
        progress.stopAtCall = stopAt;
        ScopedProgress installed(progress);
        ScopedPrompts p;
        p.files.push_back(csv);
        p.filters.push_back(importFilters()[2]);
        DataTable t;
        oldTable(t);
        EditorSpy spy;
        runImportCommand(t, spy.hooks());
        // No progress call comes after the one that answered Cancelar, so the import stops at
        // once.
        EXPECT_EQ(progress.calls, stopAt);
        EXPECT_EQ(progress.labels, std::vector<std::string>{"Importando dados..."});
        // The progress window is closed once, even when the import was cancelled.
        EXPECT_EQ(progress.ends, 1);
        EXPECT_TRUE(spy.saved.isEmpty());
        // Only the file dialog was shown: a cancelled import reports nothing.
        EXPECT_EQ(p.messages(), QStringList{"Importar arquivo"});
        expectTable(t, {{"old", KindNumber}}, {{N(1)}});
    }
}

// A typed name ending in a known extension decides the format, whatever filter is selected; other
// names are written in the selected filter's format.
TEST(ExportCommand, TypedExtensionDecidesTheFormat) {
    // Every name is typed under a filter of another type, except w.txt, whose extension is not one
    // the command knows.
    DataTable t;
    oldTable(t);
    QTemporaryDir dir;
    struct Case {
        const char* name;
        int filter;
        // Zip archives, which the ODS and xlsx workbooks are, begin with "PK"; CSV begins with the
        // header line.
        const char* startsWith;   // the file's first bytes
        const char* message;
    };
    const std::vector<Case> cases = {
        {"x.csv", 0, "old\n1\n", "Exportação para CSV concluída com sucesso!"},
        {"y.ODS", 2, "PK", "Exportação concluída com sucesso!"},
        {"z.xlsx", 1, "PK", "Exportação concluída com sucesso!"},
        {"w.txt", 2, "old\n1\n", "Exportação para CSV concluída com sucesso!"},
    };
    for (const Case& c : cases) {
        ScopedPrompts p;
        p.files.push_back(dir.filePath(c.name));
        p.filters.push_back(exportFilters()[c.filter]);
        runExportCommand(t);
        EXPECT_EQ(p.messages().last(), QString::fromUtf8(c.message)) << c.name;
        QFile f(dir.filePath(c.name));
        ASSERT_TRUE(f.open(QIODevice::ReadOnly)) << c.name;
        EXPECT_TRUE(f.readAll().startsWith(c.startsWith)) << c.name;
    }
    // The workbooks are what their names say.
    DataTable back;
    // The .ODS written under the CSV filter reads back as a spreadsheet without error.
    EXPECT_NO_THROW(importSpreadsheetFile(dir.filePath("y.ODS"), back));
    // The mimetype entry, read up to 100 bytes, names an OpenDocument spreadsheet.
    EXPECT_EQ(ZipReader(dir.filePath("y.ODS")).read("mimetype", 100), QByteArray("application/vnd.oasis.opendocument.spreadsheet"));
    // The xlsx holds a workbook part, so it was written as an Excel workbook and not as ODS.
    EXPECT_TRUE(ZipReader(dir.filePath("z.xlsx")).contains("xl/workbook.xml"));
}

} // namespace

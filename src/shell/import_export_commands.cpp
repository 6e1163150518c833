#include "shell/import_export_commands.h"

#include "numerics/progress.h"
#include "shell/command_guard.h"
#include "shell/data_table.h"
#include "shell/export_csv.h"
#include "shell/export_spreadsheet.h"
#include "shell/graph_form.h"
#include "shell/import_csv.h"
#include "shell/import_ods.h"
#include "shell/import_sheet.h"
#include "shell/prompts.h"
#include "shell/table_grid_model.h"

#include <QDir>
#include <QFileInfo>

namespace quorel {

namespace {

enum ImportFilter { FilterExcel = 0, FilterOds = 1, FilterCsv = 2, FilterAll = 3 };

int filterIndex(const QStringList& filters, const QString& selected) {
    const qsizetype i = filters.indexOf(selected);
    return i < 0 ? 0 : static_cast<int>(i);
}

// The reader of a file: its own extension decides, whatever filter the dialog was left on; a
// file of another extension is read as the filter says.
int readerOf(const QString& path, int filter) {
    const QString suffix = QFileInfo(path).suffix().toLower();
    if (suffix == QLatin1String("xlsx") || suffix == QLatin1String("xls") || suffix == QLatin1String("xlsb")) return FilterExcel;
    if (suffix == QLatin1String("ods")) return FilterOds;
    if (suffix == QLatin1String("csv")) return FilterCsv;
    return filter;
}

QString completionMessage(const ImportResult& r) {
    return QStringLiteral("Importação concluída: %1 colunas e %2 linhas.").arg(r.columns).arg(r.records) + importNotes(r);
}

QString csvMessage(const ImportResult& r) {
    QString text = QStringLiteral("CSV importado com sucesso!");
    if (r.windows1252) text += u'\n' + QString::fromUtf8(kCsvWindows1252Note);
    return text + importNotes(r);
}

// Reads the file into the table by the selected filter and gives the message to show; replaced
// is false when the command ends there (the table untouched).
struct ImportOutcome {
    bool replaced = false;
    QString message;
};

ImportOutcome importByFilter(int filter, const QString& path, DataTable& table) {
    BusyCursor busy;
    switch (filter) {
    case FilterExcel:
        try {
            return {true, completionMessage(importSpreadsheetFile(path, table))};
        } catch (const ImportTooLargeError&) {
            throw;   // readable, but beyond the limits: its own message tells why
        } catch (const ImportReadError&) {
            return {false, QStringLiteral("Não foi possível ler a estrutura deste arquivo Excel.")};
        }
    case FilterOds:
        try {
            return {true, completionMessage(importSpreadsheetFile(path, table))};
        } catch (const ImportTooLargeError&) {
            throw;
        } catch (const ImportReadError&) {
        }
        try {
            // The program's own reader shows no completion message; only what the user must know.
            return {true, importNotes(importODSFile(path, table)).mid(1)};
        } catch (const ImportReadError&) {
            return {false, QStringLiteral("Erro: Este arquivo ODS parece estar corrompido ou em formato incompatível.")};
        }
    case FilterCsv:
        return {true, csvMessage(importCSV(path, table))};
    default:
        // "All files" names no format: nothing is read, and nothing is saved in its place.
        return {false, QStringLiteral("Escolha o tipo do arquivo (Excel, ODS ou CSV) para importá-lo.")};
    }
}

} // namespace

QStringList importFilters() {
    return {QStringLiteral("Arquivo Excel (*.xlsx *.xls *.xlsb)"), QStringLiteral("Arquivo ODS (LibreOffice) (*.ods)"),
            QStringLiteral("Arquivo CSV (*.csv)"), QStringLiteral("Todos os arquivos (*)")};
}

QStringList exportFilters() {
    return {QStringLiteral("Excel (.xlsx) (*.xlsx)"), QStringLiteral("OpenDocument (.ods) (*.ods)"),
            QStringLiteral("CSV (.csv) (*.csv)")};
}

void runImportCommand(DataTable& table, const ImportEditorHooks& hooks) {
    Prompts& p = prompts();
    const QStringList filters = importFilters();
    QString selected = filters.front();
    const QString path =
        p.openFileName(QStringLiteral("Importar arquivo"), fileDialogFolder(), filters.join(QStringLiteral(";;")), &selected);
    if (path.isEmpty()) return;
    rememberFileFolder(path);
    const int filter = readerOf(path, filterIndex(filters, selected));
    if (filter != FilterAll && hooks.confirmReplace && !hooks.confirmReplace()) return;

    try {
        const ImportOutcome outcome = importByFilter(filter, path, table);
        if (!outcome.message.isEmpty()) p.showMessage(outcome.message);
        if (!outcome.replaced) return;
        table.first();
        if (hooks.refresh) hooks.refresh();
        const QFileInfo source(path);
        const QString bdt = QDir(source.absolutePath()).filePath(source.completeBaseName() + QStringLiteral(".bdt"));
        if (hooks.saveAs) hooks.saveAs(bdt);
    } catch (const ImportEmptyError& e) {
        p.showMessage(QString::fromUtf8(e.what()));
    } catch (const OperationCancelled&) {
        // Stopped by the user: the table is as it was, nothing to say.
    } catch (const std::bad_alloc&) {
        p.showMessage(QStringLiteral("Erro ao importar: memória insuficiente para esta tabela."));
    } catch (const std::exception& e) {
        p.showMessage(QStringLiteral("Erro ao importar: ") + QString::fromUtf8(e.what()));
    }
}

void runExportCommand(DataTable& table) {
    Prompts& p = prompts();
    if (table.active()) table.checkBrowseMode();   // a record being entered is part of the table
    if (!table.active() || table.recordCount() == 0) {
        p.showMessage(QStringLiteral("Nenhuma arquivo aberto para exportar."));
        return;
    }
    const QStringList filters = exportFilters();
    QString selected = filters.front();
    QString path = p.saveFileName(QStringLiteral("Exportar"), fileDialogFolder(), filters.join(QStringLiteral(";;")), &selected);
    if (path.isEmpty()) return;
    int filter = filterIndex(filters, selected);
    static const char* const extensions[] = {"xlsx", "ods", "csv"};
    // A typed name ending in a known extension decides the format; a name without one gets the
    // selected filter's.
    const QString suffix = QFileInfo(path).suffix().toLower();
    for (int k = 0; k < 3; ++k)
        if (suffix == QLatin1String(extensions[k])) filter = k;
    if (suffix.isEmpty()) {
        path += u'.' + QString::fromLatin1(extensions[filter]);
        if (QFileInfo::exists(path) &&
            p.messageDlg(QStringLiteral("O arquivo \"%1\" já existe. Deseja sobrescrever?").arg(path), MsgType::Confirmation,
                         {Answer::Yes, Answer::No}) != Answer::Yes)
            return;
    }

    {
        BusyCursor busy;
        table.disableControls();
        struct Enable {
            DataTable& t;
            ~Enable() { t.enableControls(); }
        } enable{table};
        if (filter == 2) ExportCSV(table, path);
        else ExportSpreadsheet(table, path, filter == 0 ? SpreadsheetFormat::Xlsx : SpreadsheetFormat::Ods);
        table.last();
    }
    rememberFileFolder(path);
    p.showMessage(filter == 2 ? QStringLiteral("Exportação para CSV concluída com sucesso!")
                              : QStringLiteral("Exportação concluída com sucesso!"));
}

// The editor's menu items.

void TGraphForm::Importar1Click() {
    ImportEditorHooks hooks;
    hooks.confirmReplace = [this] { return QuerySaveChanges(); };
    hooks.refresh = [this] {
        DataSource1->setAttached(true);
        FormatFields();
        UpdateStatus();
    };
    // The imported table belongs to the data file beside its source once saved there; another
    // file of that name is replaced only when the user agrees. Not saved, the table has no file
    // yet (its next save asks for a name), never the file of the table it replaced.
    hooks.saveAs = [this](const QString& fileName) {
        CurrentFileName.clear();
        if (!askOverwrite(fileName)) return;
        CurrentFileName = fileName;
        if (!SaveTable()) CurrentFileName.clear();
    };
    runImportCommand(Table1, hooks);
}

void TGraphForm::Exportar1Click() {
    commitPending();   // a value still being typed in the grid belongs to the export
    runExportCommand(Table1);
}

} // namespace quorel

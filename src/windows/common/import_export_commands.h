#pragma once
// The data editor's "&Importar" and "&Exportar" commands: dialogs, choice of the reader or
// writer by the file's extension (by the selected filter for other names), messages. The editor
// supplies what only it can do.
#include <QString>
#include <QStringList>
#include <functional>

namespace quorel {

class DataTable;

// What the import command needs of the data editor.
struct ImportEditorHooks {
    // Asks whether to save a modified table before it is replaced; false when the user cancels.
    std::function<bool()> confirmReplace;
    // Display upkeep after the table changed (FormatFields, column widths, status).
    std::function<void()> refresh;
    // Makes fileName the table's file and saves the table there (asking before overwriting).
    std::function<void(const QString& fileName)> saveAs;
};

// Filters of the import dialog, in the order the readers are chosen by.
QStringList importFilters();
// Filters of the export dialog: xlsx, ods, csv.
QStringList exportFilters();

// "&Importar": replaces the table by the first worksheet of a workbook or by delimited text,
// then saves it as a data file named after the source with the extension ".bdt".
void runImportCommand(DataTable& table, const ImportEditorHooks& hooks);
// "&Exportar": writes the table to xlsx, ods or csv.
void runExportCommand(DataTable& table);

} // namespace quorel

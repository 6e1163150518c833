#pragma once
// The data editor: a grid over the data table with its status bar, and the commands that open,
// create, save and close data files and delete records.
#include "shell/data_table.h"

#include <QDialog>
#include <QString>

class QAction;
class QLabel;
class QMenu;
class QMenuBar;
class QKeyEvent;
class QStatusBar;
class QTableView;
class QModelIndex;

namespace quorel {

class TableGridModel;
class GridDelegate;

class TGraphForm : public QDialog {
    Q_OBJECT
public:
    // Sets of grid options: browsing (read-only, whole rows), editing, editing after the record
    // marking, record marking (read-only, several rows with Ctrl+click).
    enum class GridMode { Browsing, Editing, EditingAfterMarking, Marking };

    explicit TGraphForm(DataTable& table, QWidget* parent = nullptr);
    ~TGraphForm() override;

    DataTable& Table1;
    DataTable Table2;                 // scratch table for structure rebuilds
    TableGridModel* DataSource1 = nullptr;
    QTableView* DBGrid1 = nullptr;
    QStatusBar* StatusBar1 = nullptr;
    QLabel* StatusPanels[3] = {nullptr, nullptr, nullptr};   // record, field, value
    QMenuBar* MainMenu1 = nullptr;
    QMenu* Arquivo1 = nullptr;
    QAction* Abrir1 = nullptr;
    QAction* Criar1 = nullptr;
    QAction* SalvarComo1 = nullptr;
    QAction* Fechar1 = nullptr;
    QAction* Deletar1 = nullptr;      // data-file deletion
    QAction* Sair1 = nullptr;
    QAction* Importar1 = nullptr;
    QAction* Exportar1 = nullptr;
    QMenu* De1 = nullptr;             // "&Registros"
    QAction* Deletar2 = nullptr;
    QAction* Desativar1 = nullptr;
    QMenu* Campos1 = nullptr;
    QAction* Acrescentar1 = nullptr;
    QAction* Deletar3 = nullptr;
    QAction* Renomear1 = nullptr;
    QAction* AlterarTipoColuna = nullptr;

    QString LastDirectory;            // directory of the last data file opened or saved by dialog
    QString CurrentFileName;          // data file of the table; empty = not yet saved

    // Lets the user choose a data file and loads it into Table1. A modified table is offered for
    // saving first; the open table is closed only once a file was chosen, so Cancelar at either
    // question leaves it as it was. True when the chosen file was loaded.
    bool OpenTable();
    // Saves Table1 to its own file, CurrentFileName (no question: it is the table's file).
    // Returns true when the table was written.
    bool SaveTable();
    // Before a command closes or replaces a modified table: "Deseja salvar as alterações?"
    // (Sim/Não/Cancelar). Returns true when the command may go on: the table is not open or not
    // modified, the user said Não, or said Sim and the save succeeded.
    bool QuerySaveChanges();
    // The same before the program ends, the question naming the table by its file.
    bool QuerySaveChangesBeforeExit();
    // A name from a save dialog with ".bdt" added when it has no extension; empty when the
    // completed name exists and the user declined to replace it.
    QString completedFileName(const QString& chosen);
    // The marked field (the grid's selected column, set by entering a cell or clicking a
    // column's title); -1 when none.
    int SelectedField() const;
    // Display upkeep.
    void FormatFields();
    void AjustarLarguraColunas();
    void UpdateStatus();

    GridMode gridMode() const { return gridMode_; }
    void setGridMode(GridMode mode);

public slots:
    void Abrir1Click();
    void Criar1Click();
    // Returns true when the table was written under a newly chosen name.
    bool SalvarComo1Click();
    void Fechar1Click();
    void Deletar2Click();
    // "&Importar" and "&Exportar" (defined with the import and export commands).
    void Importar1Click();
    void Exportar1Click();
    // "&Campos" commands (defined with the field commands).
    void Acrescentar1Click();
    void Deletar3Click();
    void Renomear1Click();
    void AlterarTipoColunaClick();
    // "&Deletar" of "&Arquivo": deletion of data files (defined with its dialog).
    void Deletar1Click();
    void Desativar1Click();
    // The window's close query; true when it may close.
    bool FormCloseQuery();
    void reject() override;
    void done(int result) override;

    // Enter in the grid (also from the cell editor); ctrl for Ctrl+Enter. On any column but the
    // last, moves to the next column; on the last, posts the record and moves to the first column
    // of the next record, or of a new record at the end when it is the last one.
    void DBGrid1KeyPress(bool ctrl);
    // Keys of the grid and its cell editor the editor handles itself: Enter (above); Insert, a
    // new record; Down on the last record and Tab past the last cell, a new record unless the one
    // just appended is still empty; Tab and Shift+Tab out of a cell being edited, to the next or
    // previous cell without an editor; a character typed into an empty table, its first record
    // (the key then goes on into it). True when the key was taken.
    bool gridKey(QKeyEvent* event);
    // Marks the field of column col (a click on its title): the status bar and the column
    // conversion follow it.
    void markColumn(int col);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void CreateTable();
    void DataSource1DataChange();
    void onTableChanged();
    void onCurrentChanged(const QModelIndex& current, const QModelIndex& previous);
    void followTableCursor();
    QString recordText() const;
    // Appends a record at the end of the table and opens the cell editor on it at column col.
    void appendRecord(int col);
    // Makes a cell the current one (without moving the table's cursor). No editor opens: a key
    // typed there replaces the cell's value.
    void goToCell(int row, int col);
    bool askOverwrite(const QString& fileName);
    bool querySaveChanges(const QString& question);
    void closeTableAndGrid();
    // Writes an open cell editor into the table and ends the record's edit.
    void commitPending();

    GridDelegate* delegate_ = nullptr;
    GridMode gridMode_ = GridMode::Browsing;
    bool following_ = false;
};

// The editor, created on first use over table1() and kept for the whole run.
TGraphForm& GraphForm();

} // namespace quorel

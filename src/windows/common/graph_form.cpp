#include "windows/common/graph_form.h"

#include "data/bdt_file.h"
#include "data/table1.h"
#include "numerics/progress.h"
#include "services/command_guard.h"
#include "services/prompts.h"
#include "windows/common/table_grid_model.h"

#include <QAction>
#include <QFileInfo>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPointer>
#include <QStatusBar>
#include <QStyledItemDelegate>
#include <QTableView>
#include <QVBoxLayout>
#include <algorithm>

namespace quorel {

namespace {

const QString kOpenFilter = QStringLiteral("Arquivos de Dados  (*.bdt);;Todos os arquivos (*.*)");
const QString kSaveFilter = QStringLiteral("Arquivos de Dados (*.bdt);;Todos os arquivos (*.*)");

// Adds ".bdt" to a name without extension.
QString withBdtExtension(const QString& name) {
    return QFileInfo(name).suffix().isEmpty() ? name + QStringLiteral(".bdt") : name;
}

QString errorText(const std::exception& e) { return QString::fromUtf8(e.what()); }

// Runs cmd; an error is shown after prefix, a cancelled one ends quietly. Returns false when
// cmd failed or was cancelled.
template <typename F>
bool guarded(const QString& prefix, F&& cmd) {
    try {
        cmd();
        return true;
    } catch (const OperationCancelled&) {
    } catch (const std::exception& e) {
        prompts().showMessage(prefix + errorText(e));
    }
    return false;
}

bool isEnter(int key) { return key == Qt::Key_Return || key == Qt::Key_Enter; }

} // namespace

// Cell editor delegate: hands Enter to the form instead of closing the editor by itself.
class GridDelegate : public QStyledItemDelegate {
public:
    explicit GridDelegate(TGraphForm* form) : QStyledItemDelegate(form), form_(form) {}

    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option, const QModelIndex& index) const override {
        QWidget* w = QStyledItemDelegate::createEditor(parent, option, index);
        editor_ = w;
        editorIndex_ = index;
        return w;
    }
    void destroyEditor(QWidget* editor, const QModelIndex& index) const override {
        if (editor == editor_) editorIndex_ = QPersistentModelIndex();
        QStyledItemDelegate::destroyEditor(editor, index);
    }
    // The open cell editor; nullptr when none.
    QWidget* openEditor() const { return editor_; }
    // Whether a cell editor is open on index.
    bool isEditing(const QModelIndex& index) const { return editor_ && editorIndex_.isValid() && editorIndex_ == index; }
    // Writes the open editor's text into the table and closes it. False when the value was refused.
    bool finishEdit() {
        QWidget* ed = editor_;
        if (!ed) return true;
        editor_ = nullptr;
        emit commitData(ed);
        emit closeEditor(ed, QAbstractItemDelegate::NoHint);
        return !form_->DataSource1->lastEditFailed();
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::KeyPress && form_->gridKey(static_cast<QKeyEvent*>(event))) return true;
        return QStyledItemDelegate::eventFilter(watched, event);
    }

private:
    TGraphForm* form_;
    mutable QPointer<QWidget> editor_;
    mutable QPersistentModelIndex editorIndex_;
};

namespace {

// The grid: a key typed into a cell that is not being edited replaces its value (the cell editor
// opens with the old text selected and takes the key); F2 and a double click edit the value in
// place, the caret after its last character.
class GridView : public QTableView {
public:
    using QTableView::QTableView;

protected:
    bool edit(const QModelIndex& index, EditTrigger trigger, QEvent* event) override {
        const bool opened = QTableView::edit(index, trigger, event);
        if (opened && (trigger == DoubleClicked || trigger == EditKeyPressed))
            if (auto* delegate = dynamic_cast<GridDelegate*>(itemDelegate()))
                if (auto* line = qobject_cast<QLineEdit*>(delegate->openEditor())) {
                    line->deselect();
                    line->end(false);
                }
        return opened;
    }
};

} // namespace

TGraphForm::TGraphForm(DataTable& table, QWidget* parent) : QDialog(parent), Table1(table) {
    setObjectName(QStringLiteral("GraphForm"));
    setWindowTitle(QStringLiteral("Arquivos"));
    setFont(QFont(QStringLiteral("Segoe UI")));
    resize(900, 560);

    MainMenu1 = new QMenuBar(this);
    MainMenu1->setObjectName(QStringLiteral("MainMenu1"));
    auto action = [this](QMenu* menu, const char* name, const QString& caption) {
        QAction* a = menu ? menu->addAction(caption) : MainMenu1->addAction(caption);
        a->setObjectName(QString::fromLatin1(name));
        return a;
    };
    Arquivo1 = MainMenu1->addMenu(QStringLiteral("&Arquivo"));
    Arquivo1->setObjectName(QStringLiteral("Arquivo1"));
    Abrir1 = action(Arquivo1, "Abrir1", QStringLiteral("&Abrir"));
    Criar1 = action(Arquivo1, "Criar1", QStringLiteral("&Criar"));
    SalvarComo1 = action(Arquivo1, "SalvarComo1", QStringLiteral("&Salvar Como"));
    Fechar1 = action(Arquivo1, "Fechar1", QStringLiteral("&Fechar"));
    Deletar1 = action(Arquivo1, "Deletar1", QStringLiteral("&Deletar"));
    Sair1 = action(Arquivo1, "Sair1", QStringLiteral("&Sair"));
    Importar1 = action(nullptr, "Importar1", QStringLiteral("&Importar"));
    Exportar1 = action(nullptr, "Exportar1", QStringLiteral("&Exportar"));
    De1 = MainMenu1->addMenu(QStringLiteral("&Registros"));
    De1->setObjectName(QStringLiteral("De1"));
    Deletar2 = action(De1, "Deletar2", QStringLiteral("&Deletar"));
    Desativar1 = action(De1, "Desativar1", QStringLiteral("D&esativar"));
    Desativar1->setVisible(false);
    Campos1 = MainMenu1->addMenu(QStringLiteral("&Campos"));
    Campos1->setObjectName(QStringLiteral("Campos1"));
    Acrescentar1 = action(Campos1, "Acrescentar1", QStringLiteral("&Acrescentar"));
    Deletar3 = action(Campos1, "Deletar3", QStringLiteral("&Deletar"));
    Renomear1 = action(Campos1, "Renomear1", QStringLiteral("&Renomear"));
    AlterarTipoColuna = action(Campos1, "AlterarTipoColuna", QStringLiteral("Alterar &Tipo de coluna (a marcada)"));

    connect(Abrir1, &QAction::triggered, this, [this] { runCommand([this] { Abrir1Click(); }); });
    connect(Criar1, &QAction::triggered, this, [this] { runCommand([this] { Criar1Click(); }); });
    connect(SalvarComo1, &QAction::triggered, this, [this] { runCommand([this] { SalvarComo1Click(); }); });
    connect(Fechar1, &QAction::triggered, this, [this] { runCommand([this] { Fechar1Click(); }); });
    connect(Sair1, &QAction::triggered, this, [this] { close(); });
    connect(Deletar2, &QAction::triggered, this, [this] { runCommand([this] { Deletar2Click(); }); });
    connect(Desativar1, &QAction::triggered, this, [this] { runCommand([this] { Desativar1Click(); }); });
    connect(Importar1, &QAction::triggered, this, [this] { runCommand([this] { Importar1Click(); }); });
    connect(Exportar1, &QAction::triggered, this, [this] { runCommand([this] { Exportar1Click(); }); });
    connect(Deletar1, &QAction::triggered, this, [this] { runCommand([this] { Deletar1Click(); }); });
    connect(Acrescentar1, &QAction::triggered, this, [this] { runCommand([this] { Acrescentar1Click(); }); });
    connect(Deletar3, &QAction::triggered, this, [this] { runCommand([this] { Deletar3Click(); }); });
    connect(Renomear1, &QAction::triggered, this, [this] { runCommand([this] { Renomear1Click(); }); });
    connect(AlterarTipoColuna, &QAction::triggered, this, [this] { runCommand([this] { AlterarTipoColunaClick(); }); });

    DataSource1 = new TableGridModel(Table1, this);
    DBGrid1 = new GridView(this);
    DBGrid1->setObjectName(QStringLiteral("DBGrid1"));
    DBGrid1->setFont(QFont(QStringLiteral("Segoe UI")));
    DBGrid1->setModel(DataSource1);
    DBGrid1->setTabKeyNavigation(true);
    DBGrid1->setShowGrid(true);
    DBGrid1->horizontalHeader()->setSectionResizeMode(QHeaderView::Interactive);
    DBGrid1->horizontalHeader()->setDefaultSectionSize(80);   // the narrowest column AjustarLarguraColunas makes
    delegate_ = new GridDelegate(this);
    DBGrid1->setItemDelegate(delegate_);
    DBGrid1->installEventFilter(this);
    // A click on a column's title marks that column (the one "Alterar Tipo de coluna" converts).
    connect(DBGrid1->horizontalHeader(), &QHeaderView::sectionPressed, this, &TGraphForm::markColumn);
    connect(DBGrid1->selectionModel(), &QItemSelectionModel::currentChanged, this, &TGraphForm::onCurrentChanged);
    // The grid's selection model is replaced when the model resets; follow it.
    // A table opened or restructured by any command gets its columns sized.
    connect(DataSource1, &QAbstractItemModel::modelReset, this, [this] {
        followTableCursor();
        AjustarLarguraColunas();
        UpdateStatus();
    });

    StatusBar1 = new QStatusBar(this);
    StatusBar1->setObjectName(QStringLiteral("StatusBar1"));
    StatusBar1->setSizeGripEnabled(false);
    const int widths[3] = {200, 300, 400};
    for (int i = 0; i < 3; ++i) {
        StatusPanels[i] = new QLabel(StatusBar1);
        StatusPanels[i]->setAlignment(Qt::AlignCenter);
        StatusPanels[i]->setFixedWidth(widths[i]);
        StatusBar1->addWidget(StatusPanels[i]);
    }

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->setMenuBar(MainMenu1);
    layout->addWidget(DBGrid1, 1);
    layout->addWidget(StatusBar1);

    connect(&Table1, &DataTable::tableReset, this, &TGraphForm::onTableChanged);
    connect(&Table1, &DataTable::dataChanged, this, &TGraphForm::onTableChanged);
    setGridMode(GridMode::Browsing);
}

TGraphForm::~TGraphForm() = default;

void TGraphForm::setGridMode(GridMode mode) {
    gridMode_ = mode;
    const bool marking = mode == GridMode::Marking;
    const bool editing = mode == GridMode::Editing || mode == GridMode::EditingAfterMarking;
    DBGrid1->setSelectionBehavior(editing ? QAbstractItemView::SelectItems : QAbstractItemView::SelectRows);
    DBGrid1->setSelectionMode(marking ? QAbstractItemView::ExtendedSelection : QAbstractItemView::SingleSelection);
    // Entering a cell opens no editor: a key typed there replaces the value, F2 or a double click
    // edit it in place.
    DBGrid1->setEditTriggers(editing ? QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed |
                                           QAbstractItemView::AnyKeyPressed
                                     : QAbstractItemView::NoEditTriggers);
    DataSource1->setReadOnly(!editing);
}

// ---------------------------------------------------------------- display upkeep

void TGraphForm::FormatFields() {
    // Alignment and number display live in the grid model; the widths follow the titles.
    DataSource1->sync();
    AjustarLarguraColunas();
}

void TGraphForm::AjustarLarguraColunas() {
    const QFontMetrics fm(DBGrid1->font());
    QHeaderView* titles = DBGrid1->horizontalHeader();
    titles->setDefaultAlignment(Qt::AlignCenter);
    // With its updates off the header does not place every column again for each width set:
    // a table of thousands of fields is sized in one pass.
    const bool updates = titles->updatesEnabled();
    titles->setUpdatesEnabled(false);
    for (int c = 0; c < DataSource1->columnCount(); ++c) {
        const int w = std::max(80, fm.horizontalAdvance(DataSource1->headerData(c, Qt::Horizontal).toString()) + 20);
        if (titles->sectionSize(c) != w) titles->resizeSection(c, w);
    }
    titles->setUpdatesEnabled(updates);
}

int TGraphForm::SelectedField() const {
    const int col = DataSource1->selectedColumn();
    return Table1.active() && col >= 0 && col < Table1.fieldCount() ? col : -1;
}

QString TGraphForm::recordText() const {
    return QStringLiteral("Registro: %1 de %2").arg(Table1.recNo()).arg(Table1.recordCount());
}

void TGraphForm::UpdateStatus() {
    const int col = SelectedField();
    if (col < 0 || Table1.recordCount() == 0) return;
    StatusPanels[0]->setText(recordText());
    StatusPanels[1]->setText(QStringLiteral("Campo: ") + Table1.field(col).label);
    StatusPanels[2]->setText(QStringLiteral("Valor: ") + Table1.asText(col));
}

void TGraphForm::DataSource1DataChange() {
    const int col = SelectedField();
    const bool hasField = col >= 0;
    StatusPanels[0]->setText(recordText());
    StatusPanels[1]->setText(hasField ? QStringLiteral("Campo: ") + Table1.field(col).label : QString());
    StatusPanels[2]->setText(hasField && Table1.recordCount() > 0 ? QStringLiteral("Valor: ") + Table1.asText(col)
                                                                  : QString());
}

void TGraphForm::onTableChanged() {
    followTableCursor();
    UpdateStatus();
    DataSource1DataChange();
    DBGrid1->viewport()->update();
}

// Keeps the grid's current row on the table's current record.
void TGraphForm::followTableCursor() {
    if (following_ || !Table1.active() || DataSource1->rowCount() == 0) return;
    const int row = Table1.recNo() - 1;
    if (row < 0 || row >= DataSource1->rowCount()) return;
    const QModelIndex cur = DBGrid1->currentIndex();
    if (cur.isValid() && cur.row() == row) return;
    following_ = true;
    const int col = cur.isValid() ? cur.column() : 0;
    DBGrid1->selectionModel()->setCurrentIndex(DataSource1->index(row, col), QItemSelectionModel::NoUpdate);
    following_ = false;
}

void TGraphForm::onCurrentChanged(const QModelIndex& current, const QModelIndex& previous) {
    if (!current.isValid()) return;
    if (!following_ && current.row() != Table1.recNo() - 1) {
        following_ = true;
        runCommand([&] { Table1.gotoRecord(current.row() + 1); });
        following_ = false;
    }
    if (current.column() != previous.column()) {
        UpdateStatus();                      // column left
        DataSource1->setSelectedColumn(current.column());
        UpdateStatus();                      // column entered
        DBGrid1->viewport()->update();
    }
}

void TGraphForm::markColumn(int col) {
    if (col < 0 || col >= DataSource1->columnCount()) return;
    const QModelIndex cur = DBGrid1->currentIndex();
    const int row = cur.isValid() ? cur.row() : Table1.recNo() - 1;
    DataSource1->setSelectedColumn(col);
    // The current cell moves to the column, leaving marked rows marked.
    if (row >= 0 && row < DataSource1->rowCount() && (!cur.isValid() || cur.column() != col))
        DBGrid1->selectionModel()->setCurrentIndex(DataSource1->index(row, col), QItemSelectionModel::NoUpdate);
    UpdateStatus();
    DataSource1DataChange();
    DBGrid1->viewport()->update();
}

// ---------------------------------------------------------------- keys

bool TGraphForm::eventFilter(QObject* watched, QEvent* event) {
    if (watched == DBGrid1 && event->type() == QEvent::KeyPress && gridKey(static_cast<QKeyEvent*>(event)))
        return true;
    return QDialog::eventFilter(watched, event);
}

bool TGraphForm::gridKey(QKeyEvent* ke) {
    if (isEnter(ke->key())) {
        DBGrid1KeyPress(ke->modifiers() & Qt::ControlModifier);
        return true;
    }
    const Qt::KeyboardModifiers mods = ke->modifiers() & ~Qt::KeypadModifier;
    const int key = ke->key();
    if (!Table1.active() || DataSource1->columnCount() == 0 || DataSource1->readOnly()) return false;
    const QModelIndex cur = DBGrid1->currentIndex();
    const int rows = DataSource1->rowCount();
    const int lastCol = DataSource1->columnCount() - 1;
    // A character typed into an empty table starts its first record; the key then goes on into
    // the record's first cell.
    const bool typed = !(mods & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier)) && !ke->text().isEmpty() &&
                       ke->text().front().isPrint();
    if (rows == 0 && typed) {
        runCommand([&] { appendRecord(0); });
        return false;
    }
    const bool tab = key == Qt::Key_Tab && mods == Qt::NoModifier;
    const bool backtab = key == Qt::Key_Backtab || (key == Qt::Key_Tab && mods == Qt::ShiftModifier);
    const bool pastTheEnd = tab && (rows == 0 || !cur.isValid() || (cur.row() == rows - 1 && cur.column() == lastCol));
    // Tab out of a cell being edited: the value goes into the table and the next cell is entered
    // without an editor, as by the arrows.
    if ((tab || backtab) && !pastTheEnd && delegate_->openEditor() && cur.isValid()) {
        runCommand([&] {
            if (!delegate_->finishEdit()) return;
            int row = cur.row(), col = cur.column() + (tab ? 1 : -1);
            if (col > lastCol) col = 0, ++row;
            if (col < 0) col = lastCol, --row;
            if (row < 0) row = 0, col = 0;
            if (row != cur.row()) {
                following_ = true;
                Table1.gotoRecord(row + 1);
                following_ = false;
                row = std::min(row, DataSource1->rowCount() - 1);
            }
            goToCell(row, col);
        });
        return true;
    }
    if (!(mods == Qt::NoModifier && (key == Qt::Key_Insert || key == Qt::Key_Down || key == Qt::Key_Tab))) return false;
    const bool onLastRow = rows == 0 || !cur.isValid() || cur.row() == rows - 1;
    const int col = cur.isValid() ? cur.column() : 0;
    switch (key) {
    case Qt::Key_Insert:
        // A new record, at the end of the table (its records keep the order they were entered in).
        runCommand([&] { appendRecord(col); });
        return true;
    case Qt::Key_Down:
        if (!onLastRow) return false;
        break;
    default:   // Tab: past the last column of the last record
        if (!pastTheEnd) return false;
        break;
    }
    // Down or Tab past the end append a record, unless the record just appended is still empty.
    runCommand([&] {
        if (!delegate_->finishEdit()) return;
        if (Table1.state() == DataTable::State::Insert && !Table1.editModified()) {
            if (cur.isValid()) goToCell(cur.row(), key == Qt::Key_Tab ? 0 : col);   // stays on the empty record
            return;
        }
        appendRecord(key == Qt::Key_Tab ? 0 : col);
    });
    return true;
}

void TGraphForm::appendRecord(int col) {
    if (!delegate_->finishEdit()) return;   // a refused value keeps the record in edit
    Table1.append();
    const int row = Table1.recNo() - 1;
    if (row < 0 || row >= DataSource1->rowCount()) return;
    goToCell(row, std::clamp(col, 0, DataSource1->columnCount() - 1));
}

void TGraphForm::goToCell(int row, int col) {
    const QModelIndex idx = DataSource1->index(row, col);
    following_ = true;
    DBGrid1->setCurrentIndex(idx);
    following_ = false;
    UpdateStatus();
    DataSource1DataChange();
}

void TGraphForm::DBGrid1KeyPress(bool ctrl) {
    runCommand([&] {
        if (ctrl) {
            if (Desativar1->isVisible()) Desativar1Click();
            return;
        }
        if (!Table1.active() || DataSource1->columnCount() == 0) return;
        if (!delegate_->finishEdit()) return;   // a refused value keeps the record in edit
        // An empty table is at its end: Enter appends its first record.
        if (DataSource1->rowCount() == 0) {
            if (!DataSource1->readOnly()) appendRecord(0);
            return;
        }
        QModelIndex cur = DBGrid1->currentIndex();
        if (!cur.isValid()) cur = DataSource1->index(std::max(0, Table1.recNo() - 1), 0);
        const int last = DataSource1->columnCount() - 1;
        if (cur.column() < last) {
            goToCell(cur.row(), cur.column() + 1);
            return;
        }
        // Last column: the record is posted and the first column of the next one entered; past the
        // last record that is a new record at the end (unless the one just appended is still empty).
        if (cur.row() >= DataSource1->rowCount() - 1) {
            if (DataSource1->readOnly() || (Table1.state() == DataTable::State::Insert && !Table1.editModified())) {
                goToCell(cur.row(), 0);
                return;
            }
            appendRecord(0);
            return;
        }
        following_ = true;
        Table1.gotoRecord(cur.row() + 2);   // posts the record left
        following_ = false;
        goToCell(std::min(cur.row() + 1, DataSource1->rowCount() - 1), 0);
    });
}

// ---------------------------------------------------------------- files

QString TGraphForm::completedFileName(const QString& chosen) {
    // The save dialog asked about the name as typed; a name completed here is asked about now.
    const QString fileName = withBdtExtension(chosen);
    if (fileName != chosen && !askOverwrite(fileName)) return QString();
    return fileName;
}

bool TGraphForm::askOverwrite(const QString& fileName) {
    if (!QFileInfo::exists(fileName)) return true;
    return prompts().messageDlg(QStringLiteral("O arquivo \"%1\" já existe. Deseja sobrescrever?").arg(fileName),
                                MsgType::Confirmation, {Answer::Yes, Answer::No}) == Answer::Yes;
}

void TGraphForm::commitPending() {
    delegate_->finishEdit();
    Table1.checkBrowseMode();
}

bool TGraphForm::QuerySaveChanges() { return querySaveChanges(QStringLiteral("Deseja salvar as alterações?")); }

bool TGraphForm::QuerySaveChangesBeforeExit() {
    const QString table = CurrentFileName.isEmpty()
                              ? QStringLiteral("A tabela de dados sem nome")
                              : QStringLiteral("A tabela de dados \"%1\"").arg(QFileInfo(CurrentFileName).fileName());
    return querySaveChanges(table + QStringLiteral(" foi alterada.\nDeseja salvar as alterações?"));
}

bool TGraphForm::querySaveChanges(const QString& question) {
    commitPending();
    if (!Table1.active() || !Table1.modified()) return true;
    const Answer a = prompts().messageDlg(question, MsgType::Confirmation, {Answer::Yes, Answer::No, Answer::Cancel});
    if (a == Answer::No) return true;
    if (a != Answer::Yes) return false;
    return CurrentFileName.isEmpty() ? SalvarComo1Click() : SaveTable();
}

bool TGraphForm::OpenTable() {
    if (!QuerySaveChanges()) return false;
    // Cancelled here, the open table stays as it was.
    const QString chosen = prompts().openFileName(QStringLiteral("Abrir"), fileDialogFolder(), kOpenFilter);
    if (chosen.isEmpty()) return false;
    LastDirectory = QFileInfo(chosen).absolutePath();
    BdtLoadNotes notes;
    // The file is read beside the open table, which the grid goes on showing and which is replaced
    // only once the whole file is read: stopped by the user, the open table stays as it was.
    bool cancelled = false;
    const bool loaded = guarded(QStringLiteral("Erro ao carregar o arquivo .bdt: "), [&] {
        // The grid is rebuilt once, for the new table (a header of millions of rows takes a while
        // to build): not on the load, only when it is attached again.
        ControlsDisabled quiet(Table1);
        try {
            BusyCursor busy;
            notes = loadBdtFile(Table1, chosen);
        } catch (const OperationCancelled&) {
            cancelled = true;
            throw;
        }
        DataSource1->setAttached(false);   // a table of other fields: the grid starts anew
        DataSource1->setAttached(true);
        FormatFields();
        UpdateStatus();
    });
    if (loaded) {
        CurrentFileName = chosen;
        rememberFileFolder(chosen);
        // Texts read as Windows-1252, numbers that were NaN or infinite (missing values now): say so.
        if (const QString message = bdtLoadMessage(notes); !message.isEmpty()) prompts().showMessage(message);
    } else if (!cancelled) {
        // The table stays closed after a failed load and the grid shows nothing.
        if (Table1.active()) Table1.close();
        Table1.clearFieldDefs();
        DataSource1->setAttached(true);
    }
    return loaded;
}

bool TGraphForm::SaveTable() {
    if (CurrentFileName.isEmpty() || !Table1.active()) return false;
    commitPending();
    return guarded(QStringLiteral("Erro ao salvar tabela: "), [&] {
        if (const std::size_t cut = saveBdtFile(Table1, CurrentFileName)) prompts().showMessage(bdtCutTextsMessage(cut));
    });
}

void TGraphForm::closeTableAndGrid() {
    if (Table1.active()) Table1.close();
    Table1.clearFieldDefs();
    DataSource1->setAttached(false);
}

void TGraphForm::Abrir1Click() {
    guarded(QStringLiteral("Erro ao abrir arquivo .bdt: "), [&] {
        if (!OpenTable()) return;
        DataSource1->setAttached(true);
        setGridMode(GridMode::Editing);
        FormatFields();
        UpdateStatus();
    });
}

void TGraphForm::Criar1Click() {
    CreateTable();
    if (Table1.active()) setGridMode(GridMode::Editing);
}

void TGraphForm::CreateTable() {
    // Most fields one table may be created with here: each is asked for in its own box.
    constexpr int kMaxFields = 255;
    if (!QuerySaveChanges()) return;
    QString selected = QStringLiteral("Arquivos de Dados (*.bdt)");
    const QString chosen =
        prompts().saveFileName(QStringLiteral("Criar nova tabela"), fileDialogFolder(), kSaveFilter, &selected);
    if (chosen.isEmpty()) return;
    const QString fileName = completedFileName(chosen);
    if (fileName.isEmpty()) return;

    const std::optional<int> count =
        askCount(QStringLiteral("Número de campos"), QStringLiteral("Digite o número de campos (colunas):"), kMaxFields,
                 QStringLiteral("O número de campos deve estar entre 1 e %1.").arg(kMaxFields));
    if (!count) return;
    const int n = *count;

    std::vector<FieldDef> defs;
    for (int k = 1; k <= n;) {
        const auto answer = prompts().inputBox(QStringLiteral("Campo %1").arg(k), QStringLiteral("Nome da variável:"), QString());
        if (!answer) return;   // Cancel ends the command: the open table stays as it was
        // A field left without a name takes the default one.
        const QString name = answer->trimmed().isEmpty() ? QStringLiteral("Var%1").arg(k) : answer->trimmed();
        if (name.contains('(') || name.contains(')') || name.contains('*') || name.contains(' ')) {
            prompts().showMessage(QStringLiteral("Caracteres não permitidos: *, ( , ) ou espaços"));
            continue;
        }
        FieldDef d;
        d.name = d.label = name;
        const bool numeric = prompts().messageDlg(QStringLiteral("O campo \"%1\" é numérico?").arg(name),
                                                  MsgType::Confirmation, {Answer::Yes, Answer::No}) == Answer::Yes;
        d.kind = numeric ? KindNumber : KindText;
        d.size = numeric ? 0 : 100;
        defs.push_back(d);
        ++k;
    }

    closeTableAndGrid();
    const bool created = guarded(QStringLiteral("Erro ao criar tabela: "), [&] {
        for (const auto& d : defs) Table1.addFieldDef(d);
        Table1.createTable();
        DataSource1->setAttached(true);
        FormatFields();
        saveBdtFile(Table1, fileName);
        CurrentFileName = fileName;
        rememberFileFolder(fileName);
        UpdateStatus();
        prompts().showMessage(QStringLiteral("Nova tabela criada com sucesso!"));
    });
    if (!created) {
        // Nothing half-made stays open: the table is closed and no file was written.
        closeTableAndGrid();
        DataSource1->setAttached(true);
    }
}

bool TGraphForm::SalvarComo1Click() {
    commitPending();
    if (!Table1.active() || Table1.recordCount() == 0) {
        prompts().showMessage(QStringLiteral("Não há dados para salvar."));
        return false;
    }
    const QString chosen = prompts().saveFileName(QStringLiteral("Salvar Dados"), fileDialogFolder(), kSaveFilter);
    if (chosen.isEmpty()) return false;
    const QString fileName = completedFileName(chosen);
    if (fileName.isEmpty()) return false;
    return guarded(QStringLiteral("Erro ao salvar arquivo: "), [&] {
        if (const std::size_t cut = saveBdtFile(Table1, fileName)) prompts().showMessage(bdtCutTextsMessage(cut));
        CurrentFileName = fileName;
        LastDirectory = QFileInfo(fileName).absolutePath();
        rememberFileFolder(fileName);
        prompts().showMessage(QStringLiteral("Dados salvos com sucesso!"));
    });
}

void TGraphForm::Fechar1Click() {
    if (!Table1.active()) return;
    commitPending();
    const Answer a = prompts().messageDlg(QStringLiteral("Deseja salvar antes de fechar?"), MsgType::Confirmation,
                                          {Answer::Yes, Answer::No, Answer::Cancel});
    if (a != Answer::Yes && a != Answer::No) return;
    // A save that fails or is declined keeps the table open.
    if (a == Answer::Yes && !(CurrentFileName.isEmpty() ? SalvarComo1Click() : SaveTable())) return;
    closeTableAndGrid();
    DataSource1->setAttached(true);
    CurrentFileName.clear();
    StatusPanels[0]->setText(QStringLiteral("Nenhum arquivo aberto"));
}

bool TGraphForm::FormCloseQuery() {
    commitPending();
    // The table stays open in memory: the question is only for changes not saved.
    if (!Table1.active() || Table1.recordCount() == 0 || !Table1.modified()) return true;
    const Answer a = prompts().messageDlg(QStringLiteral("Deseja salvar as alterações antes de sair?"),
                                          MsgType::Confirmation, {Answer::Yes, Answer::No, Answer::Cancel});
    if (a == Answer::No) return true;
    if (a != Answer::Yes) return false;
    return CurrentFileName.isEmpty() ? SalvarComo1Click() : SaveTable();
}

void TGraphForm::reject() {
    bool mayClose = false;
    runCommand([&] { mayClose = FormCloseQuery(); });
    if (mayClose) QDialog::reject();
}

void TGraphForm::done(int result) {
    // The analyses read the table once the editor is closed: nothing typed stays pending.
    runCommand([this] { commitPending(); });
    QDialog::done(result);
}

// ---------------------------------------------------------------- record marking

void TGraphForm::Deletar2Click() {
    if (!Table1.active()) return;
    prompts().showMessage(QStringLiteral("Ctrl+Clique para marcar os registros (linhas). Registros > Desativar para excluir."));
    Deletar2->setVisible(false);
    Desativar1->setVisible(true);
    commitPending();
    setGridMode(GridMode::Marking);
    DBGrid1->setFocus();
    DBGrid1->clearSelection();
    DBGrid1->viewport()->update();
}

void TGraphForm::Desativar1Click() {
    // Marked rows in the order they were marked.
    std::vector<int> marked;
    for (const QItemSelectionRange& range : DBGrid1->selectionModel()->selection())
        for (int r = range.top(); r <= range.bottom(); ++r)
            if (std::find(marked.begin(), marked.end(), r) == marked.end()) marked.push_back(r);
    const auto leaveMarking = [this] {
        Desativar1->setVisible(false);
        Deletar2->setVisible(true);
        setGridMode(GridMode::EditingAfterMarking);
        DBGrid1->clearSelection();
    };
    if (marked.empty()) { leaveMarking(); return; }
    const int answer = prompts().questionDlg(QStringLiteral("Confirmação"),
                                             QStringLiteral("Deseja excluir os registros selecionados?"),
                                             MsgType::Warning, {QStringLiteral("Sim"), QStringLiteral("Não")}, 1);
    if (answer == 0) {
        struct Restore {
            DataTable& t;
            ~Restore() { t.enableControls(); }
        } restore{Table1};
        Table1.disableControls();
        // From the last marked to the first; a row's position moves up by the rows deleted above it.
        std::vector<int> deleted;
        for (auto it = marked.rbegin(); it != marked.rend(); ++it) {
            const int above = static_cast<int>(std::count_if(deleted.begin(), deleted.end(), [&](int d) { return d < *it; }));
            if (*it - above >= Table1.recordCount()) continue;
            Table1.gotoRecord(*it - above + 1);
            Table1.deleteCurrent();
            deleted.push_back(*it);
        }
        prompts().showMessage(QStringLiteral("Registros removidos."));
    }
    leaveMarking();
}

TGraphForm& GraphForm() {
    static TGraphForm* form = new TGraphForm(table1());
    return *form;
}

} // namespace quorel

/*
 * Lets the user pick a folder, list its files through a filter mask and delete one file after a
 * confirmation. The graph form then reconciles its open table with what is left on disk. The
 * dialog keeps the current folder in directory_ and the mask in mask_, and each change to either
 * ends in UpdateFileList, which rebuilds the list from disk. Editing the folder text, the browse
 * button, the filter combo and the delete button are each routed through runCommand. Once the
 * dialog closes, Deletar1Click drops the table's file name if that file no longer exists.
 */
#include "shell/data_file_deletion.h"

#include "shell/command_guard.h"
#include "shell/graph_form.h"
#include "shell/prompts.h"
#include "shell/table_grid_model.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

namespace quorel {

// Prefers the "Exemplos" subfolder of programDir when it exists as a directory. Otherwise
// programDir itself is used, so a program folder without that subfolder yields the program folder.
QString deletionStartFolder(const QString& programDir) {
    const QString examples = QDir(programDir).filePath(QStringLiteral("Exemplos"));
    return QFileInfo(examples).isDir() ? examples : programDir;
}

TFormDeletar::TFormDeletar(const QString& startFolder, QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("FormDeletar"));
    setWindowTitle(QStringLiteral("FormDeletar"));

    Label1 = new QLabel(QStringLiteral("Selecione o diretório do arquivo: "), this);
    Label1->setObjectName(QStringLiteral("Label1"));
    Label1->setAutoFillBackground(true);
    Label1->setBackgroundRole(QPalette::Highlight);
    Label1->setForegroundRole(QPalette::HighlightedText);
    DirectoryEdit1 = new QLineEdit(this);
    DirectoryEdit1->setObjectName(QStringLiteral("DirectoryEdit1"));
    DirectoryButton = new QToolButton(this);
    DirectoryButton->setObjectName(QStringLiteral("DirectoryButton"));
    DirectoryButton->setText(QStringLiteral("..."));
    FileListBox1 = new QListWidget(this);
    FileListBox1->setObjectName(QStringLiteral("FileListBox1"));
    FileListBox1->setSelectionMode(QAbstractItemView::SingleSelection);
    cbFiltro = new QComboBox(this);
    cbFiltro->setObjectName(QStringLiteral("cbFiltro"));
    cbFiltro->addItems({QStringLiteral("Arquivos de Dados (*.bdt)"), QStringLiteral("Todos os Arquivos (*.*)")});
    btnExcluir = new QPushButton(QStringLiteral("Excluir Arquivo Selecionado"), this);
    btnExcluir->setObjectName(QStringLiteral("btnExcluir"));
    btnExcluir->setAutoDefault(false);

    auto* dirRow = new QHBoxLayout;
    dirRow->addWidget(DirectoryEdit1, 1);
    dirRow->addWidget(DirectoryButton);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(Label1);
    layout->addLayout(dirRow);
    layout->addWidget(FileListBox1, 1);
    layout->addWidget(cbFiltro);
    layout->addWidget(btnExcluir);
    resize(420, 400);

    // directory_ is set directly because the signals are connected only further down, so this
    // setText runs no handler and the list must be filled by hand. Index 0 is already current
    // after addItems, so mask_ keeps the value it was declared with until the user changes the
    // filter.
    directory_ = startFolder;
    DirectoryEdit1->setText(startFolder);
    cbFiltro->setCurrentIndex(0);
    UpdateFileList();

    // These connections are made after the initial fill, so that setup triggers none of the
    // handlers; each handler runs inside runCommand.
    connect(DirectoryEdit1, &QLineEdit::textChanged, this, [this] { runCommand([this] { DirectoryEdit1Change(); }); });
    connect(DirectoryButton, &QToolButton::clicked, this, [this] { runCommand([this] { DirectoryButtonClick(); }); });
    connect(cbFiltro, &QComboBox::currentIndexChanged, this, [this](int i) { runCommand([this, i] { cbFiltroChange(i); }); });
    connect(btnExcluir, &QPushButton::clicked, this, [this] { runCommand([this] { btnExcluirClick(); }); });
}

void TFormDeletar::UpdateFileList() {
    FileListBox1->clear();
    // An empty folder leaves the list empty instead of listing the process's current directory,
    // which QDir("") would refer to.
    if (directory_.isEmpty()) return;
    // Only files matching mask_ are listed, sorted by name with case ignored; subfolders never
    // appear.
    FileListBox1->addItems(QDir(directory_).entryList({mask_}, QDir::Files, QDir::Name | QDir::IgnoreCase));
}

QString TFormDeletar::FileName() const {
    const QListWidgetItem* item = FileListBox1->currentItem();
    // Returns an empty string when there is no current item, and also when the current item is no
    // longer selected.
    if (!item || !item->isSelected()) return QString();
    return QDir(directory_).filePath(item->text());
}

void TFormDeletar::DirectoryEdit1Change() {
    const QString dir = DirectoryEdit1->text();
    // Partial or invalid paths typed while editing are ignored, so directory_ and the list keep
    // the last folder that existed.
    if (dir.isEmpty() || !QFileInfo(dir).isDir()) return;
    directory_ = dir;
    UpdateFileList();
}

void TFormDeletar::DirectoryButtonClick() {
    // The label's trimmed text serves as the prompt title. A chosen folder goes into the edit box,
    // whose textChanged handler then updates directory_ and the list. An empty result changes
    // nothing.
    const QString dir = prompts().directory(Label1->text().trimmed(), directory_);
    if (!dir.isEmpty()) DirectoryEdit1->setText(dir);
}

void TFormDeletar::cbFiltroChange(int index) {
    // Index 1 shows every file; any other index, including -1, falls back to *.bdt.
    mask_ = index == 1 ? QStringLiteral("*.*") : QStringLiteral("*.bdt");
    UpdateFileList();
}

void TFormDeletar::btnExcluirClick() {
    const QString fileName = FileName();
    if (fileName.isEmpty()) return;
    // Enter keeps the file: "Cancelar" is the default button.
    const int answer = prompts().questionDlg(QStringLiteral("Excluir"), QStringLiteral("Deseja apagar: %1?").arg(fileName),
                                             MsgType::Warning, {QStringLiteral("Excluir"), QStringLiteral("Cancelar")}, 1);
    // Only the first button, index 0, deletes. "Cancelar" at 1, or any other result, keeps the
    // file.
    if (answer != 0) return;
    QFile file(fileName);
    // On failure the list is left as it was, and the message carries QFile's error text.
    if (!file.remove()) {
        prompts().showMessage(QStringLiteral("Não foi possível apagar o arquivo \"%1\": %2").arg(fileName, file.errorString()));
        return;
    }
    // The list is refreshed before the message, so the deleted file is already gone from it when
    // the message appears.
    UpdateFileList();
    prompts().showMessage(QStringLiteral("Arquivo removido."));
}

void TGraphForm::Deletar1Click() {
    // Only files are deleted: the open table stays as it is. When its own file goes, the table
    // is kept nowhere else: it counts as changed and its next save asks for a name.
    TFormDeletar dialog(deletionStartFolder(QCoreApplication::applicationDirPath()), this);
    // exec blocks until the dialog closes, so the check below runs once, after any number of
    // deletions.
    dialog.exec();
    // The reset applies only to an active table with a file name, and it is triggered by that file
    // missing on disk, whatever removed it.
    if (Table1.active() && !CurrentFileName.isEmpty() && !QFileInfo::exists(CurrentFileName)) {
        CurrentFileName.clear();
        Table1.setModified(true);
    }
}

} // namespace quorel

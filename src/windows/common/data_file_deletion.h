#pragma once
// Deletion of data files: a folder, the files in it filtered by "*.bdt" or "*.*", and a
// confirmed deletion of the selected one.
#include <QDialog>
#include <QString>

class QComboBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class QToolButton;

namespace quorel {

// The folder the dialog starts in: "Exemplos" inside programDir when it exists, else programDir.
QString deletionStartFolder(const QString& programDir);

class TFormDeletar : public QDialog {
    Q_OBJECT
public:
    explicit TFormDeletar(const QString& startFolder, QWidget* parent = nullptr);

    QLabel* Label1 = nullptr;
    QLineEdit* DirectoryEdit1 = nullptr;
    QToolButton* DirectoryButton = nullptr;   // chooses the folder of DirectoryEdit1
    QListWidget* FileListBox1 = nullptr;
    QComboBox* cbFiltro = nullptr;
    QPushButton* btnExcluir = nullptr;

    // Folder and mask of the file list.
    QString directory() const { return directory_; }
    QString mask() const { return mask_; }
    // Full name of the selected file; empty when none is selected.
    QString FileName() const;
    // Lists the files of the folder that match the mask.
    void UpdateFileList();

public slots:
    // A folder typed or chosen is listed when it exists.
    void DirectoryEdit1Change();
    void DirectoryButtonClick();
    // Entry 0 lists "*.bdt", entry 1 "*.*".
    void cbFiltroChange(int index);
    // Asks, then deletes the selected file.
    void btnExcluirClick();

private:
    QString directory_;
    QString mask_ = QStringLiteral("*.bdt");
};

} // namespace quorel

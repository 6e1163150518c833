// Deletion of data files: the listing by mask and folder, the confirmation and the deletion.
#include "shell/data_file_deletion.h"
#include "shell/data_table.h"
#include "shell/graph_form.h"
#include "support/scripted_prompts.h"

#include <QApplication>
#include <QComboBox>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QListWidget>
#include <QMessageBox>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

inline void PrintTo(const QString& s, std::ostream* os) { *os << '"' << s.toStdString() << '"'; }

using namespace quorel;
using quorel::test::ScopedPrompts;

namespace {

class DataFileDeletionTest : public ::testing::Test {
protected:
    QTemporaryDir dir;
    ScopedPrompts p;

    void SetUp() override {
        for (const char* name : {"b.bdt", "a.bdt", "notas.txt"}) touch(dir.filePath(name));
        QDir(dir.path()).mkdir("sub.bdt");   // folders are not listed
    }
    static void touch(const QString& path) {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("x");
    }
    static QStringList listed(const TFormDeletar& d) {
        QStringList out;
        for (int i = 0; i < d.FileListBox1->count(); ++i) out << d.FileListBox1->item(i)->text();
        return out;
    }
    static void select(TFormDeletar& d, const QString& name) {
        const auto items = d.FileListBox1->findItems(name, Qt::MatchExactly);
        ASSERT_EQ(items.size(), 1);
        d.FileListBox1->setCurrentItem(items[0]);
    }
};

TEST_F(DataFileDeletionTest, ListsDataFilesOrAllFilesOfTheFolder) {
    TFormDeletar d(dir.path());
    EXPECT_EQ(d.DirectoryEdit1->text(), dir.path());
    EXPECT_EQ(d.cbFiltro->currentIndex(), 0);
    EXPECT_EQ(listed(d), (QStringList{"a.bdt", "b.bdt"}));
    d.cbFiltro->setCurrentIndex(1);
    EXPECT_EQ(d.mask(), "*.*");
    EXPECT_EQ(listed(d), (QStringList{"a.bdt", "b.bdt", "notas.txt"}));
    d.cbFiltro->setCurrentIndex(0);
    EXPECT_EQ(listed(d), (QStringList{"a.bdt", "b.bdt"}));

    // A folder typed is listed once it exists; a name that is no folder changes nothing.
    QTemporaryDir other;
    touch(QDir(other.path()).filePath("c.bdt"));
    d.DirectoryEdit1->setText(other.path() + "/nada");
    EXPECT_EQ(d.directory(), dir.path());
    d.DirectoryEdit1->setText(other.path());
    EXPECT_EQ(listed(d), QStringList{"c.bdt"});
    EXPECT_TRUE(p.messages().isEmpty());
}

TEST_F(DataFileDeletionTest, DeletesTheSelectedFileOnlyAfterConfirmation) {
    TFormDeletar d(dir.path());
    const QString b = QDir(dir.path()).filePath("b.bdt");
    d.btnExcluir->click();   // nothing selected: nothing asked
    EXPECT_TRUE(p.asked.empty());

    select(d, "b.bdt");
    p.questionAnswers = {1};   // "Cancelar"
    d.btnExcluir->click();
    EXPECT_TRUE(QFile::exists(b));
    ASSERT_EQ(p.asked.size(), 1u);
    EXPECT_EQ(p.asked[0].caption, "Excluir");
    EXPECT_EQ(p.asked[0].text, "Deseja apagar: " + b + "?");
    EXPECT_EQ(p.asked[0].defaultButton, 1);   // "Cancelar": Enter keeps the file

    p.questionAnswers = {0};   // "Excluir"
    d.btnExcluir->click();
    EXPECT_FALSE(QFile::exists(b));
    EXPECT_EQ(listed(d), QStringList{"a.bdt"});
    EXPECT_EQ(p.messages().back(), "Arquivo removido.");
}

TEST_F(DataFileDeletionTest, AFailedDeletionSaysSo) {
    TFormDeletar d(dir.path());
    select(d, "a.bdt");
    ASSERT_TRUE(QFile::remove(dir.filePath("a.bdt")));   // gone before the click
    p.questionAnswers = {0};
    d.btnExcluir->click();
    ASSERT_FALSE(p.messages().isEmpty());
    EXPECT_TRUE(p.messages().back().startsWith("Não foi possível apagar o arquivo \"" + dir.filePath("a.bdt") + "\""))
        << p.messages().back().toStdString();
}

TEST(DataFileDeletion, EnterAndEscapeOnTheQuestionKeepTheFile) {
    // The real question box: its default and escape button is the harmless one.
    QtPrompts qt;
    for (Qt::Key key : {Qt::Key_Return, Qt::Key_Escape}) {
        QString defaultCaption;
        QTimer::singleShot(0, [&] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            if (!box) return;
            if (box->defaultButton()) defaultCaption = box->defaultButton()->text();
            QTest::keyClick(box, key);
        });
        const int answer = qt.questionDlg(QStringLiteral("Excluir"), QStringLiteral("Deseja apagar: a.bdt?"), MsgType::Warning,
                                          {QStringLiteral("Excluir"), QStringLiteral("Cancelar")}, 1);
        EXPECT_EQ(answer, 1) << key;
        EXPECT_EQ(defaultCaption, "Cancelar") << key;
    }
}

TEST(DataFileDeletion, StartsInTheExamplesFolderBesideTheProgramWhenItExists) {
    QTemporaryDir program;
    EXPECT_EQ(deletionStartFolder(program.path()), program.path());
    ASSERT_TRUE(QDir(program.path()).mkdir("Exemplos"));
    EXPECT_EQ(deletionStartFolder(program.path()), QDir(program.path()).filePath("Exemplos"));
}

// The deletion dialog deletes files, never the open table: closed without deleting, it leaves
// the table and its changes as they were; when the table's own file goes, the table is kept
// nowhere else, so it counts as changed and its next save asks for a name.
TEST(DataFileDeletion, EditorKeepsTheTableAndForgetsItsFileOnlyWhenThatFileIsDeleted) {
    ScopedPrompts p;
    QTemporaryDir dir;
    DataTable table;
    TGraphForm form(table);
    table.addFieldDef("x", KindNumber);
    table.createTable();
    table.append();
    table.setValue(0, 1.0);
    table.post();
    const QString own = dir.filePath("dados.bdt");
    form.CurrentFileName = own;
    ASSERT_TRUE(form.SaveTable());
    ASSERT_FALSE(table.modified());

    QString shownFolder;
    QTimer::singleShot(0, [&] {
        if (auto* d = form.findChild<TFormDeletar*>()) {
            shownFolder = d->directory();
            d->reject();
        }
    });
    form.Deletar1Click();
    EXPECT_TRUE(p.asked.empty());   // nothing to ask: the table stays
    EXPECT_TRUE(table.active());
    EXPECT_FALSE(table.modified());
    EXPECT_EQ(form.CurrentFileName, own);
    EXPECT_EQ(shownFolder, deletionStartFolder(QCoreApplication::applicationDirPath()));
    EXPECT_EQ(form.findChild<TFormDeletar*>(), nullptr);   // freed when closed

    // The table's own file deleted in the dialog.
    QTimer::singleShot(0, [&] {
        if (auto* d = form.findChild<TFormDeletar*>()) {
            d->DirectoryEdit1->setText(dir.path());
            const auto items = d->FileListBox1->findItems("dados.bdt", Qt::MatchExactly);
            if (items.size() == 1) d->FileListBox1->setCurrentItem(items[0]);
            p.questionAnswers = {0};   // "Excluir"
            d->btnExcluir->click();
            d->reject();
        }
    });
    form.Deletar1Click();
    EXPECT_FALSE(QFile::exists(own));
    EXPECT_TRUE(table.active());
    EXPECT_EQ(table.recordCount(), 1);
    EXPECT_TRUE(table.modified());
    EXPECT_TRUE(form.CurrentFileName.isEmpty());
}

} // namespace

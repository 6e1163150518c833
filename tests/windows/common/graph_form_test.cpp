#include "support/bdt_test_streams.h"
#include "data/bdt_file.h"
#include "data/data_table.h"
#include "services/prompts.h"
#include "support/scripted_progress.h"
#include "support/scripted_prompts.h"
#include "windows/common/graph_form.h"
#include "windows/common/report_window.h"
#include "windows/common/table_grid_model.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <functional>
#include <QFile>
#include <QHeaderView>
#include <QLabel>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

// Readable failure messages for texts.
inline void PrintTo(const QString& s, std::ostream* os) { *os << '"' << s.toStdString() << '"'; }

using namespace quorel;
using quorel::test::ScopedPrompts;

namespace {

class GraphFormTest : public ::testing::Test {
protected:
    DataTable table;
    TGraphForm form{table};
    ScopedPrompts p;
    QTemporaryDir dir;

    QString path(const char* name) const { return dir.filePath(QString::fromLatin1(name)); }
    bool said(const QString& text) const { return p.messages().contains(text); }

    // A table with a text field and a numeric field holding the given numbers.
    void fill(const std::vector<double>& ys) {
        table.clearFieldDefs();
        table.addFieldDef("trat", KindText, 100);
        table.addFieldDef("y", KindNumber);
        table.createTable();
        for (double y : ys) {
            table.append();
            table.setValue(0, QString("t%1").arg(y));
            table.setValue(1, y);
            table.post();
        }
        table.first();
        form.setGridMode(TGraphForm::GridMode::Editing);
    }
    std::vector<double> ys() const {
        std::vector<double> v;
        for (int r = 0; r < table.recordCount(); ++r) v.push_back(table.numberAt(r, 1));
        return v;
    }
    void writeFile(const QString& name, const QByteArray& bytes) {
        QFile f(name);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
    }
    // A new table made by "&Criar" in file: a numeric field x and a text field nome, no record.
    void create(const QString& file) {
        p.files = {file};
        p.inputs = {QString("2"), QString("x"), QString("nome")};
        p.answers = {Answer::Yes, Answer::No};
        form.Criar1Click();
        ASSERT_TRUE(table.active());
        ASSERT_EQ(table.recordCount(), 0);
    }
    // Shows the editor with the keyboard focus in its grid.
    void showGrid() {
        form.show();
        QApplication::setActiveWindow(&form);
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
        form.DBGrid1->setFocus();
    }
    // The widget with the keyboard focus: the open cell editor, if any.
    static QWidget* focused() { return QApplication::focusWidget(); }
    // Types text key by key, each key to the widget with the keyboard focus, as the keyboard does.
    void type(const char* text) {
        for (const char* c = text; *c; ++c) QTest::keyClick(focused(), *c);
    }
    // Types text into the current cell and presses Enter.
    void typeAndEnter(const char* text) {
        type(text);
        QTest::keyClick(focused(), Qt::Key_Return);
    }
    // Makes a cell the current one, with the focus in the grid and no editor open.
    void enter(int row, int col) {
        form.DBGrid1->setFocus();
        form.DBGrid1->setCurrentIndex(form.DataSource1->index(row, col));
    }
};

// A data file made by make_nonfinite_bdt.py beside the tests.
QString dataFixture(const char* name) {
    return QDir::cleanPath(QStringLiteral(QUOREL_TESTS_DIR "/data/data/") + QString::fromUtf8(name));
}

// Number display under the Brazilian locale for the lifetime of the object.
struct BrazilianLocale {
    BrazilianLocale() { QLocale::setDefault(QLocale(QLocale::Portuguese, QLocale::Brazil)); }
    ~BrazilianLocale() { QLocale::setDefault(QLocale::c()); }
};

} // namespace

TEST_F(GraphFormTest, CriarBuildsSavesAndRefusesBadNames) {
    p.files = {path("nova")};
    p.inputs = {QString("abc"), QString("0"), QString("2"), QString("x y"), QString("x"), QString("")};
    p.answers = {Answer::Yes, Answer::No};
    form.Criar1Click();
    EXPECT_TRUE(said("Número inválido em \"Número de campos\": \"abc\".\nDigite um número inteiro."));
    EXPECT_TRUE(said("O número de campos deve estar entre 1 e 255."));
    EXPECT_TRUE(said("Caracteres não permitidos: *, ( , ) ou espaços"));
    EXPECT_TRUE(said("Nova tabela criada com sucesso!"));
    ASSERT_TRUE(table.active());
    ASSERT_EQ(table.fieldCount(), 2);
    EXPECT_EQ(table.field(0).name, "x");
    EXPECT_EQ(table.field(0).kind, KindNumber);
    EXPECT_EQ(table.field(1).name, "Var2");
    EXPECT_EQ(table.field(1).kind, KindText);
    EXPECT_EQ(table.field(1).size, 100);
    EXPECT_EQ(form.CurrentFileName, path("nova.bdt"));
    EXPECT_EQ(form.gridMode(), TGraphForm::GridMode::Editing);
    QFile f(path("nova.bdt"));
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(readBdt(f.readAll()).fields.size(), 2u);

    // Criar over an existing file asks first (the dialog asks about the name as typed, the
    // editor about the name it completed); No leaves everything as it was.
    p.asked.clear();
    p.files = {path("nova")};
    p.answers = {Answer::No};
    form.Criar1Click();
    ASSERT_EQ(p.asked.size(), 2u);
    EXPECT_EQ(p.asked[1].text, QString("O arquivo \"%1\" já existe. Deseja sobrescrever?").arg(path("nova.bdt")));
    EXPECT_TRUE(table.active());
    EXPECT_EQ(table.fieldCount(), 2);
}

TEST_F(GraphFormTest, CriarCancelledAtAFieldNameLeavesTheOpenTable) {
    fill({1, 2});
    table.setModified(false);
    p.files = {path("nova")};
    p.inputs = {QString("2"), QString("x"), std::nullopt};
    p.answers = {Answer::Yes};
    form.Criar1Click();
    ASSERT_TRUE(table.active());
    EXPECT_EQ(table.field(0).name, "trat");
    EXPECT_EQ(ys(), (std::vector<double>{1, 2}));
    EXPECT_EQ(form.DataSource1->rowCount(), 2);
    EXPECT_FALSE(QFile::exists(path("nova.bdt")));
    EXPECT_FALSE(said("Nova tabela criada com sucesso!"));
}

TEST_F(GraphFormTest, CriarWithDuplicateNameFailsAndWritesNothing) {
    p.files = {path("dup.bdt")};
    p.inputs = {QString("2"), QString("peso"), QString("Peso")};
    p.answers = {Answer::Yes, Answer::Yes};
    form.Criar1Click();
    EXPECT_TRUE(said("Erro ao criar tabela: O nome de campo \"Peso\" aparece mais de uma vez."));
    EXPECT_FALSE(QFile::exists(path("dup.bdt")));
    EXPECT_FALSE(table.active());
    EXPECT_TRUE(form.CurrentFileName.isEmpty());
}

TEST_F(GraphFormTest, FecharKeepsTheTableUnlessClosedSafely) {
    fill({1, 2});
    ASSERT_TRUE(table.modified());
    p.answers = {Answer::Cancel};
    form.Fechar1Click();
    EXPECT_TRUE(table.active());
    EXPECT_TRUE(table.modified());

    // Yes on a table never saved: the save dialog cancelled keeps it open.
    p.answers = {Answer::Yes};
    form.Fechar1Click();
    EXPECT_TRUE(table.active());

    // Yes, and the save fails: nothing is closed.
    form.CurrentFileName = path("sem/pasta/t.bdt");
    p.answers = {Answer::Yes};
    form.Fechar1Click();
    EXPECT_TRUE(table.active());
    EXPECT_TRUE(p.messages().last().startsWith("Erro ao salvar tabela: ")) << p.messages().last().toStdString();

    // Yes: saved over its own file with no question about replacing it, then closed.
    writeFile(path("t.bdt"), "old");
    form.CurrentFileName = path("t.bdt");
    p.asked.clear();
    p.answers = {Answer::Yes};
    form.Fechar1Click();
    EXPECT_EQ(p.messages(), QStringList{"Deseja salvar antes de fechar?"});
    EXPECT_FALSE(table.active());
    EXPECT_TRUE(form.CurrentFileName.isEmpty());
    EXPECT_EQ(form.StatusPanels[0]->text(), "Nenhum arquivo aberto");
    DataTable back;
    loadBdtFile(back, path("t.bdt"));
    EXPECT_EQ(back.recordCount(), 2);
}

TEST_F(GraphFormTest, AbrirAsksBeforeReplacingAndReportsBadFiles) {
    fill({7});
    DataTable saved;
    saved.addFieldDef("x", KindNumber);
    saved.createTable();
    saved.append();
    saved.setValue(0, 1.5);
    saved.post();
    saveBdtFile(saved, path("good.bdt"));
    writeFile(path("bad.bdt"), "BinBufDataset is older");

    // Cancel at the question: no dialog, the table stays.
    p.answers = {Answer::Cancel};
    p.files = {path("good.bdt")};
    form.Abrir1Click();
    EXPECT_TRUE(table.active());
    EXPECT_EQ(ys(), std::vector<double>{7});
    EXPECT_EQ(p.files.size(), 1u);

    // Não: the file replaces the table.
    p.answers = {Answer::No};
    form.Abrir1Click();
    ASSERT_TRUE(table.active());
    EXPECT_EQ(table.field(0).name, "x");
    EXPECT_FALSE(table.modified());
    EXPECT_EQ(form.CurrentFileName, path("good.bdt"));
    EXPECT_EQ(form.LastDirectory, dir.path());
    EXPECT_EQ(form.gridMode(), TGraphForm::GridMode::Editing);
    EXPECT_EQ(form.StatusPanels[0]->text(), "Registro: 1 de 1");
    EXPECT_EQ(form.StatusPanels[1]->text(), "Campo: x");
    EXPECT_EQ(form.StatusPanels[2]->text(), "Valor: 1.5");

    // A file that is not a data file: error, table closed, file name kept.
    p.files = {path("bad.bdt")};
    form.Abrir1Click();
    EXPECT_TRUE(said("Erro ao carregar o arquivo .bdt: The data-stream format is not recognized"));
    EXPECT_FALSE(table.active());
    EXPECT_EQ(form.DataSource1->rowCount(), 0);
    EXPECT_EQ(form.CurrentFileName, path("good.bdt"));
}

TEST_F(GraphFormTest, EnterMovesAlongTheRecordThenToTheNextOrANewOne) {
    fill({1, 2, 3});
    form.DBGrid1->setCurrentIndex(form.DataSource1->index(0, 0));
    QTest::keyClick(form.DBGrid1, Qt::Key_Return);
    EXPECT_EQ(form.DBGrid1->currentIndex(), form.DataSource1->index(0, 1));
    ASSERT_TRUE(form.DataSource1->setData(form.DataSource1->index(0, 1), QString("5")));
    EXPECT_EQ(table.state(), DataTable::State::Edit);

    // Last column of a record that is not the last: posted, then the first column of the next.
    QTest::keyClick(form.DBGrid1, Qt::Key_Return);
    EXPECT_EQ(table.state(), DataTable::State::Browse);
    EXPECT_EQ(ys(), (std::vector<double>{5, 2, 3}));
    EXPECT_EQ(form.DBGrid1->currentIndex(), form.DataSource1->index(1, 0));
    EXPECT_EQ(table.recNo(), 2);

    // Last column of the last record: a new record at the end, on its first column.
    form.DBGrid1->setCurrentIndex(form.DataSource1->index(2, 1));
    QTest::keyClick(form.DBGrid1, Qt::Key_Return);
    EXPECT_EQ(table.state(), DataTable::State::Insert);
    EXPECT_EQ(form.DataSource1->rowCount(), 4);
    EXPECT_EQ(form.DBGrid1->currentIndex(), form.DataSource1->index(3, 0));
    EXPECT_EQ(form.StatusPanels[0]->text(), "Registro: 4 de 3");

    // Enter through the new record left empty makes no second empty one.
    QTest::keyClick(form.DBGrid1, Qt::Key_Return);
    QTest::keyClick(form.DBGrid1, Qt::Key_Return);
    EXPECT_EQ(form.DataSource1->rowCount(), 4);
    EXPECT_EQ(form.DBGrid1->currentIndex(), form.DataSource1->index(3, 0));
    EXPECT_EQ(table.recordCount(), 3);
}

TEST_F(GraphFormTest, RowsTypedWithEnterEachMakeTheirOwnRecord) {
    // A new table typed in as a user does: 1 Enter A Enter 45,2 Enter, then the second row.
    p.files = {path("digitada")};
    p.inputs = {QString("3"), QString("bloco"), QString("trat"), QString("peso")};
    p.answers = {Answer::Yes, Answer::No, Answer::Yes};
    form.Criar1Click();
    ASSERT_TRUE(table.active());
    showGrid();
    for (const char* cell : {"1", "A", "45,2", "2", "B", "50"}) {
        type(cell);
        QTest::keyClick(focused(), Qt::Key_Return);
    }
    ASSERT_EQ(table.recordCount(), 2);
    EXPECT_EQ(table.numberAt(0, 0), 1.0);
    EXPECT_EQ(table.textAt(0, 1), "A");
    EXPECT_EQ(table.numberAt(0, 2), 45.2);
    EXPECT_EQ(table.numberAt(1, 0), 2.0);
    EXPECT_EQ(table.textAt(1, 1), "B");
    EXPECT_EQ(table.numberAt(1, 2), 50.0);
    // The cursor waits on the first column of a third record, not yet made.
    EXPECT_EQ(form.DBGrid1->currentIndex(), form.DataSource1->index(2, 0));
    form.hide();
}

TEST_F(GraphFormTest, TypingIntoACellReachedByTheKeyboardReplacesItsValue) {
    // How the cell was reached, the cell, what is typed there and what the cell then holds: a key
    // replaces the value; the editing keys F2 and the double click keep the old text and add to it.
    struct Case {
        const char* how;
        std::function<void()> reach;
        int row, col;
        const char* typed;
        const char* expected;
    };
    const Case cases[] = {
        {"Tab", [this] { enter(0, 0); QTest::keyClick(focused(), Qt::Key_Tab); }, 0, 1, "7", "7"},
        {"Down", [this] { enter(0, 1); QTest::keyClick(focused(), Qt::Key_Down); }, 1, 1, "7", "7"},
        {"Right", [this] { enter(1, 0); QTest::keyClick(focused(), Qt::Key_Right); }, 1, 1, "7", "7"},
        {"Enter", [this] { enter(0, 0); QTest::keyClick(focused(), Qt::Key_Return); }, 0, 1, "7", "7"},
        {"Tab out of a cell being typed in",
         [this] {
             enter(0, 0);
             type("z");
             QTest::keyClick(focused(), Qt::Key_Tab);
         },
         0, 1, "7", "7"},
        {"a file just opened",
         [this] {
             saveBdtFile(table, path("aberto.bdt"));
             p.files = {path("aberto.bdt")};
             form.Abrir1Click();
             form.DBGrid1->setFocus();
         },
         0, 0, "x", "x"},
        {"F2", [this] { enter(0, 1); QTest::keyClick(focused(), Qt::Key_F2); }, 0, 1, "5", "15"},
        {"double click",
         [this] {
             const QRect r = form.DBGrid1->visualRect(form.DataSource1->index(1, 1));
             // As the window system delivers it: press, release, then the second press as a double click.
             QTest::mouseClick(form.DBGrid1->viewport(), Qt::LeftButton, {}, r.center());
             QTest::mouseDClick(form.DBGrid1->viewport(), Qt::LeftButton, {}, r.center());
             QTest::mouseRelease(form.DBGrid1->viewport(), Qt::LeftButton, {}, r.center());
         },
         1, 1, "5", "25"},
    };
    showGrid();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.how);
        fill({1, 2});
        c.reach();
        ASSERT_TRUE(table.active());
        EXPECT_EQ(form.DBGrid1->currentIndex(), form.DataSource1->index(c.row, c.col));
        typeAndEnter(c.typed);
        table.checkBrowseMode();
        EXPECT_EQ(table.textAt(c.row, c.col), c.expected);
    }
    form.hide();
}

TEST_F(GraphFormTest, FileDialogsOpenInTheFolderOfTheLastFileOpenedOrSaved) {
    QTemporaryDir other;
    const QString home = QDir::homePath();
    rememberFileFolder(other.filePath("x"));
    EXPECT_EQ(fileDialogFolder(), other.path());
    rememberFileFolder(QDir(other.path()).filePath("sumiu/x"));   // a folder that is gone
    EXPECT_EQ(fileDialogFolder(), home);

    // A data file opened here: the next dialogs, of any command, open in its folder.
    fill({1});
    saveBdtFile(table, path("dados.bdt"));
    table.setModified(false);
    p.files = {path("dados.bdt")};
    form.Abrir1Click();
    ASSERT_TRUE(table.active());
    p.asked.clear();
    form.Importar1Click();      // cancelled
    form.Exportar1Click();      // cancelled
    TFormNotaRich report;
    report.append("r\r\n");
    p.files = {other.filePath("relatorio.rtf")};
    ASSERT_TRUE(report.GravarRelatorioComo());
    ASSERT_EQ(p.asked.size(), 3u);
    for (const auto& a : p.asked) EXPECT_EQ(a.dir, dir.path()) << a.caption.toStdString();

    // A report saved elsewhere moves the next data-file dialog there.
    p.asked.clear();
    form.Abrir1Click();   // cancelled
    ASSERT_EQ(p.asked.size(), 1u);
    EXPECT_EQ(p.asked[0].dir, other.path());
}

TEST_F(GraphFormTest, MarkedRowsAreDeletedOnConfirmation) {
    fill({1, 2, 3, 4});
    form.Deletar2Click();
    EXPECT_TRUE(said("Ctrl+Clique para marcar os registros (linhas). Registros > Desativar para excluir."));
    EXPECT_EQ(form.gridMode(), TGraphForm::GridMode::Marking);
    EXPECT_TRUE(form.Desativar1->isVisible());
    EXPECT_FALSE(form.Deletar2->isVisible());
    EXPECT_FALSE(form.DataSource1->flags(form.DataSource1->index(0, 1)) & Qt::ItemIsEditable);
    auto* sel = form.DBGrid1->selectionModel();
    sel->select(form.DataSource1->index(3, 0), QItemSelectionModel::Select | QItemSelectionModel::Rows);
    sel->select(form.DataSource1->index(1, 0), QItemSelectionModel::Select | QItemSelectionModel::Rows);
    p.questionAnswers = {0};
    QTest::keyClick(form.DBGrid1, Qt::Key_Return, Qt::ControlModifier);
    EXPECT_EQ(ys(), (std::vector<double>{1, 3}));
    EXPECT_TRUE(said("Registros removidos."));
    EXPECT_EQ(form.gridMode(), TGraphForm::GridMode::EditingAfterMarking);
    EXPECT_FALSE(form.Desativar1->isVisible());
    EXPECT_TRUE(form.Deletar2->isVisible());
    EXPECT_TRUE(table.modified());

    // Nothing marked: only the marking mode is left, no question.
    form.Deletar2Click();
    p.asked.clear();
    form.Desativar1Click();
    EXPECT_TRUE(p.asked.empty());
    EXPECT_EQ(form.gridMode(), TGraphForm::GridMode::EditingAfterMarking);
    EXPECT_EQ(table.recordCount(), 2);
}

TEST_F(GraphFormTest, NumbersShowInTheLocaleAndKeepFullPrecision) {
    BrazilianLocale pt;
    fill({1234.5678, -0.004});
    TableGridModel& m = *form.DataSource1;
    EXPECT_EQ(m.data(m.index(0, 1)).toString(), "1.234,57");
    EXPECT_EQ(m.data(m.index(1, 1)).toString(), "-0,00");
    EXPECT_EQ(table.numberAt(0, 1), 1234.5678);
    EXPECT_EQ(m.data(m.index(0, 1), Qt::EditRole).toString(), "1234,5678");
    EXPECT_EQ(m.data(m.index(0, 0), Qt::TextAlignmentRole).value<Qt::Alignment>(), Qt::AlignRight | Qt::AlignVCenter);

    form.DBGrid1->setCurrentIndex(m.index(0, 1));
    EXPECT_EQ(m.data(m.index(1, 1), Qt::BackgroundRole).value<QColor>(), QColor(0xD0, 0xD0, 0xF0));
    EXPECT_FALSE(m.data(m.index(1, 0), Qt::BackgroundRole).isValid());

    // Typed numbers follow the locale; a text that is no number is refused and the edit stays.
    EXPECT_TRUE(m.setData(m.index(0, 1), QString("2,5")));
    EXPECT_EQ(table.asNumber(1), 2.5);
    EXPECT_EQ(form.StatusPanels[0]->text(), "Registro: 1 de 2");
    EXPECT_EQ(form.StatusPanels[1]->text(), "Campo: y");
    EXPECT_EQ(form.StatusPanels[2]->text(), "Valor: 2,5");
    EXPECT_FALSE(m.setData(m.index(0, 1), QString("abc")));
    EXPECT_TRUE(said("\"abc\" não é um número válido"));
    EXPECT_EQ(table.state(), DataTable::State::Edit);
    EXPECT_TRUE(m.setData(m.index(0, 1), QString("")));
    EXPECT_TRUE(table.isNull(1));
}

TEST_F(GraphFormTest, CloseQueryAndSaveChangesQuestion) {
    fill({1});
    p.answers = {Answer::Cancel};
    EXPECT_FALSE(form.FormCloseQuery());
    p.answers = {Answer::No};
    EXPECT_TRUE(form.FormCloseQuery());
    EXPECT_TRUE(table.active());

    // The question before a modified table is replaced: Sim saves under a chosen name.
    p.asked.clear();
    p.answers = {Answer::Yes};
    p.files = {path("salvo")};
    EXPECT_TRUE(form.QuerySaveChanges());
    EXPECT_EQ(p.asked.front().text, "Deseja salvar as alterações?");
    EXPECT_EQ(form.CurrentFileName, path("salvo.bdt"));
    EXPECT_FALSE(table.modified());
    p.asked.clear();
    EXPECT_TRUE(form.QuerySaveChanges());   // nothing to save: no question
    EXPECT_TRUE(p.asked.empty());
    table.first();
    table.setValue(1, 3.0);
    table.post();
    p.answers = {Answer::Cancel};
    EXPECT_FALSE(form.QuerySaveChanges());
}

// "&Abrir" with the file dialog cancelled: the open table and its changes stay as they were,
// whatever was answered about saving; the table is replaced only by a file chosen.
TEST_F(GraphFormTest, AbrirCancelledKeepsTheTableAndItsChanges) {
    fill({1, 2});
    form.CurrentFileName = path("ensaio.bdt");
    ASSERT_TRUE(form.SaveTable());
    table.first();
    table.setValue(1, 7.5);
    table.post();
    ASSERT_TRUE(table.modified());
    for (Answer a : {Answer::No, Answer::Yes}) {
        p.asked.clear();
        p.answers = {a};   // "Deseja salvar as alterações?"
        p.files.clear();   // Cancelar in the file dialog
        form.Abrir1Click();
        EXPECT_EQ(p.messages(), (QStringList{"Deseja salvar as alterações?", "Abrir"}));
        ASSERT_TRUE(table.active());
        EXPECT_EQ(ys(), (std::vector<double>{7.5, 2}));
        EXPECT_EQ(form.CurrentFileName, path("ensaio.bdt"));
        EXPECT_EQ(form.DataSource1->rowCount(), 2);
        // Não keeps the changes unsaved; Sim has saved them to the table's own file.
        EXPECT_EQ(table.modified(), a == Answer::No);
    }
    DataTable back;
    loadBdtFile(back, path("ensaio.bdt"));
    EXPECT_EQ(back.numberAt(0, 1), 7.5);
}

// Cancelar in the progress window while another data file is read, at any moment of the read:
// the open table, its unsaved changes and its file stay as they were, the grid shows them, and
// nothing is said.
TEST_F(GraphFormTest, AbrirStoppedWhileTheFileIsReadKeepsTheTableAndItsChanges) {
    DataTable other;
    other.addFieldDef("x", KindNumber);
    other.createTable();
    for (int r = 0; r < 50000; ++r) {
        other.append();
        other.setValue(0, r * 0.5);
        other.post();
    }
    saveBdtFile(other, path("outro.bdt"));
    fill({1, 2});
    form.CurrentFileName = path("ensaio.bdt");
    ASSERT_TRUE(form.SaveTable());
    table.first();
    table.setValue(1, 7.5);
    table.post();
    for (const int stopAt : {1, 2}) {   // the first pass, the second
        test::ScriptedProgress stopping;
        stopping.stopAtCall = stopAt;
        test::ScopedProgress installed(stopping);
        p.asked.clear();
        p.answers = {Answer::No};   // "Deseja salvar as alterações?": not now
        p.files = {path("outro.bdt")};
        form.Abrir1Click();
        ASSERT_GE(stopping.calls, stopAt) << stopAt;
        EXPECT_EQ(p.messages(), (QStringList{"Deseja salvar as alterações?", "Abrir"})) << stopAt;
        ASSERT_TRUE(table.active());
        EXPECT_EQ(table.field(0).name, "trat");
        EXPECT_EQ(ys(), (std::vector<double>{7.5, 2}));
        EXPECT_TRUE(table.modified());
        EXPECT_EQ(form.CurrentFileName, path("ensaio.bdt"));
        EXPECT_EQ(form.DataSource1->rowCount(), 2);
        EXPECT_EQ(form.DataSource1->columnCount(), 2);
    }
    // Not stopped, the file replaces the table.
    p.answers = {Answer::No};
    p.files = {path("outro.bdt")};
    form.Abrir1Click();
    EXPECT_EQ(table.recordCount(), 50000);
    EXPECT_EQ(form.DataSource1->columnCount(), 1);
    EXPECT_EQ(form.CurrentFileName, path("outro.bdt"));
}

// The row titles show only the current record's mark: opening a file and moving along it tell the
// grid of the rows the mark left and reached, never of every row (which a header walks one by one).
TEST_F(GraphFormTest, RowTitlesAreToldOnlyOfTheRowsTheMarkLeftAndReached) {
    DataTable other;
    other.addFieldDef("x", KindNumber);
    other.createTable();
    for (int r = 0; r < 5000; ++r) {
        other.append();
        other.setValue(0, r * 0.5);
        other.post();
    }
    saveBdtFile(other, path("outro.bdt"));
    std::vector<std::pair<int, int>> told;
    QObject::connect(form.DataSource1, &QAbstractItemModel::headerDataChanged,
                     [&](Qt::Orientation o, int first, int last) {
                         if (o == Qt::Vertical) told.emplace_back(first, last);
                     });
    for (int round = 0; round < 2; ++round) {   // into an empty editor, then over the same table
        p.files = {path("outro.bdt")};
        form.Abrir1Click();
        ASSERT_EQ(form.DataSource1->rowCount(), 5000);
    }
    table.gotoRecord(4000);
    table.next();
    for (const auto& [first, last] : told) EXPECT_EQ(first, last);
    EXPECT_EQ(told.back(), std::make_pair(4000, 4000));
    EXPECT_EQ(told[told.size() - 2], std::make_pair(3999, 3999));
    EXPECT_EQ(form.DataSource1->headerData(4000, Qt::Vertical).toString(), QStringLiteral("\u25B6"));
    EXPECT_EQ(form.DataSource1->headerData(3999, Qt::Vertical).toString(), QString());
}

// Saving a table to its own file asks nothing about replacing it: the question is for other files.
TEST_F(GraphFormTest, SavingToItsOwnFileAsksNoOverwriteQuestion) {
    fill({3});
    writeFile(path("proprio.bdt"), "old");
    form.CurrentFileName = path("proprio.bdt");
    EXPECT_TRUE(form.SaveTable());
    table.first();
    table.setValue(1, 4.0);
    table.post();
    p.answers = {Answer::Yes};
    EXPECT_TRUE(form.QuerySaveChanges());   // Sim saves through the table's own file
    EXPECT_EQ(p.messages(), QStringList{"Deseja salvar as alterações?"});
    DataTable back;
    loadBdtFile(back, path("proprio.bdt"));
    EXPECT_EQ(back.numberAt(0, 1), 4.0);
}

// Escape in the editor with no cell being edited: it closes with no question when nothing
// changed, and asks when something did.
TEST_F(GraphFormTest, EscapeAsksOnlyWhenTheTableChanged) {
    fill({1});
    form.CurrentFileName = path("esc.bdt");
    ASSERT_TRUE(form.SaveTable());
    showGrid();
    enter(0, 1);
    QTest::keyClick(form.DBGrid1, Qt::Key_Escape);
    EXPECT_FALSE(form.isVisible());
    EXPECT_TRUE(p.asked.empty());
    EXPECT_TRUE(table.active());

    showGrid();
    enter(0, 1);
    typeAndEnter("9");
    p.answers = {Answer::Cancel};
    QTest::keyClick(focused(), Qt::Key_Escape);
    EXPECT_TRUE(form.isVisible());
    ASSERT_EQ(p.messages(), QStringList{"Deseja salvar as alterações antes de sair?"});
    p.answers = {Answer::No};
    QTest::keyClick(form.DBGrid1, Qt::Key_Escape);
    EXPECT_FALSE(form.isVisible());
    EXPECT_TRUE(table.modified());   // closing the editor keeps the table, changes and all
}

// Before the program ends the question names the table: by its file, or as a table without one.
TEST_F(GraphFormTest, ExitQuestionNamesTheTable) {
    fill({1});
    p.answers = {Answer::Cancel};
    EXPECT_FALSE(form.QuerySaveChangesBeforeExit());
    form.CurrentFileName = path("ensaio de milho.bdt");
    p.answers = {Answer::Cancel};
    EXPECT_FALSE(form.QuerySaveChangesBeforeExit());
    EXPECT_EQ(p.messages(), (QStringList{"A tabela de dados sem nome foi alterada.\nDeseja salvar as alterações?",
                                         "A tabela de dados \"ensaio de milho.bdt\" foi alterada.\nDeseja salvar as alterações?"}));
    p.answers = {Answer::No};
    EXPECT_TRUE(form.QuerySaveChangesBeforeExit());
    EXPECT_TRUE(table.modified());
}

// An import is saved beside its source; a data file already there is replaced only when the user
// agrees, and declined, the imported table has no file (never the file of the table it replaced).
TEST_F(GraphFormTest, ImportAsksBeforeReplacingTheDataFileBesideItsSource) {
    fill({1});
    form.CurrentFileName = path("anterior.bdt");
    ASSERT_TRUE(form.SaveTable());
    QFile csv(path("milho.csv"));
    ASSERT_TRUE(csv.open(QIODevice::WriteOnly));
    csv.write("trat;y\nA;1,5\n");
    csv.close();
    writeFile(path("milho.bdt"), "outro arquivo");
    p.files = {path("milho.csv")};
    p.answers = {Answer::No};   // do not replace milho.bdt
    form.Importar1Click();
    EXPECT_TRUE(p.messages().contains(QString("O arquivo \"%1\" já existe. Deseja sobrescrever?").arg(path("milho.bdt"))));
    ASSERT_TRUE(table.active());
    EXPECT_EQ(table.field(0).name, "trat");
    EXPECT_TRUE(form.CurrentFileName.isEmpty());
    QFile kept(path("milho.bdt"));
    ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
    EXPECT_EQ(kept.readAll(), QByteArray("outro arquivo"));
    DataTable before;
    loadBdtFile(before, path("anterior.bdt"));
    EXPECT_EQ(before.field(0).name, "trat");
    EXPECT_EQ(before.numberAt(0, 1), 1.0);   // the replaced table's file is untouched
}

TEST_F(GraphFormTest, ValueTypedButNotPostedIsKeptWhenTheEditorCloses) {
    DataTable saved;
    saved.addFieldDef("y", KindNumber);
    saved.createTable();
    saved.append();
    saved.setValue(0, 1.0);
    saved.post();
    saveBdtFile(saved, path("s.bdt"));
    loadBdtFile(table, path("s.bdt"));
    form.setGridMode(TGraphForm::GridMode::Editing);
    ASSERT_FALSE(table.modified());
    ASSERT_TRUE(form.DataSource1->setData(form.DataSource1->index(0, 0), QString("8")));
    ASSERT_EQ(table.state(), DataTable::State::Edit);

    // The pending edit counts as a change to save.
    p.answers = {Answer::Cancel};
    EXPECT_FALSE(form.QuerySaveChanges());
    EXPECT_TRUE(table.modified());

    // Closing the editor leaves the value posted for the analyses.
    ASSERT_TRUE(form.DataSource1->setData(form.DataSource1->index(0, 0), QString("9")));
    p.answers = {Answer::No};
    form.reject();
    EXPECT_EQ(table.state(), DataTable::State::Browse);
    EXPECT_EQ(table.numberAt(0, 0), 9.0);
}

TEST_F(GraphFormTest, EmptyNewTableTakesItsFirstRecordFromTheKeyboard) {
    // Enter (an empty table is at its end), Insert, Down and Tab all start the first record.
    const struct { const char* name; Qt::Key key; } keys[] = {
        {"Enter", Qt::Key_Return}, {"Insert", Qt::Key_Insert}, {"Down", Qt::Key_Down}, {"Tab", Qt::Key_Tab}};
    showGrid();
    for (const auto& k : keys) {
        SCOPED_TRACE(k.name);
        const QString file = path(k.name) + ".bdt";
        create(file);
        form.DBGrid1->setFocus();
        QTest::keyClick(form.DBGrid1, k.key);
        ASSERT_EQ(table.state(), DataTable::State::Insert);
        EXPECT_EQ(form.DataSource1->rowCount(), 1);
        EXPECT_EQ(form.DBGrid1->currentIndex(), form.DataSource1->index(0, 0));
        typeAndEnter("3.5");
        EXPECT_EQ(form.DBGrid1->currentIndex(), form.DataSource1->index(0, 1));
        typeAndEnter("um");
        // The record is posted and a second one waits, empty, for the next row.
        ASSERT_EQ(table.recordCount(), 1);
        EXPECT_EQ(table.state(), DataTable::State::Insert);
        EXPECT_EQ(form.StatusPanels[0]->text(), "Registro: 2 de 1");

        // Saved over the file "&Criar" wrote, the typed record is in it.
        p.answers = {Answer::Yes};
        ASSERT_TRUE(form.SaveTable());
        DataTable back;
        loadBdtFile(back, file);
        ASSERT_EQ(back.recordCount(), 1);
        EXPECT_EQ(back.numberAt(0, 0), 3.5);
        EXPECT_EQ(back.textAt(0, 1), "um");
    }

    // On a record just appended and still empty, Down and Tab add no other; past a typed one
    // they do, and Down keeps the column.
    QTest::keyClick(form.DBGrid1, Qt::Key_Insert);
    ASSERT_EQ(table.state(), DataTable::State::Insert);
    QTest::keyClick(focused(), Qt::Key_Down);
    EXPECT_EQ(form.DataSource1->rowCount(), 2);
    typeAndEnter("4");
    form.DBGrid1->setCurrentIndex(form.DataSource1->index(1, 0));
    QTest::keyClick(focused(), Qt::Key_Down);
    EXPECT_EQ(table.recordCount(), 2);
    EXPECT_EQ(form.DataSource1->rowCount(), 3);
    EXPECT_EQ(form.DBGrid1->currentIndex(), form.DataSource1->index(2, 0));
    form.hide();
}

TEST_F(GraphFormTest, ClickOnAColumnTitleMarksThatColumn) {
    fill({1, 2});   // trat (text), y (number)
    showGrid();
    form.DBGrid1->setCurrentIndex(form.DataSource1->index(0, 1));
    ASSERT_EQ(form.StatusPanels[1]->text(), "Campo: y");

    QHeaderView* titles = form.DBGrid1->horizontalHeader();
    const QPoint onTrat(titles->sectionViewportPosition(0) + titles->sectionSize(0) / 2, titles->height() / 2);
    QTest::mouseClick(titles->viewport(), Qt::LeftButton, {}, onTrat);
    EXPECT_EQ(form.SelectedField(), 0);
    EXPECT_EQ(form.StatusPanels[1]->text(), "Campo: trat");
    EXPECT_EQ(form.StatusPanels[2]->text(), "Valor: t1");
    EXPECT_EQ(form.DataSource1->data(form.DataSource1->index(1, 0), Qt::BackgroundRole).value<QColor>(),
              TableGridModel::selectedColumnColor());

    // The column conversion names the clicked field; Não changes nothing.
    p.answers = {Answer::No};
    form.AlterarTipoColunaClick();
    ASSERT_FALSE(p.asked.empty());
    EXPECT_EQ(p.asked.back().text, "Alterar \"trat\" de Texto (String) para Numérico (Float)?");
    EXPECT_EQ(table.field(0).kind, KindText);
    EXPECT_EQ(table.textAt(1, 0), "t2");
    form.hide();
}

TEST_F(GraphFormTest, TextsThatAreNoFiniteNumberAreRefusedByTheGrid) {
    fill({1});
    showGrid();
    const QModelIndex y = form.DataSource1->index(0, 1);
    for (const char* typed : {"nan", "NaN", "inf", "-Infinity", "1e999", "abc", "1.234,5"}) {
        SCOPED_TRACE(typed);
        form.DBGrid1->setCurrentIndex(y);
        if (focused() == form.DBGrid1) form.DBGrid1->edit(y);
        typeAndEnter(typed);
        EXPECT_TRUE(said(QString("\"%1\" não é um número válido").arg(typed)));
        EXPECT_EQ(table.state(), DataTable::State::Edit);   // the record stays in edit
        EXPECT_EQ(table.asNumber(1), 1.0);
        EXPECT_EQ(ys(), std::vector<double>{1});
        table.cancel();
    }
    form.hide();
}

TEST_F(GraphFormTest, NonFiniteNumbersOfAFileOpenAsMissingValuesAndAreCounted) {
    DataTable missing;
    loadBdtFile(missing, dataFixture("nonfinite_missing.bdt"));
    p.files = {dataFixture("nonfinite.bdt")};
    form.Abrir1Click();
    ASSERT_TRUE(table.active());
    EXPECT_TRUE(said("4 valores não finitos (NaN ou infinito) foram lidos como valores ausentes."));
    EXPECT_FALSE(table.modified());
    // Cell for cell the table of the file whose cells were missing to begin with.
    ASSERT_EQ(table.recordCount(), 13);
    ASSERT_EQ(missing.recordCount(), 13);
    int nulls = 0;
    for (int r = 0; r < 13; ++r)
        for (int f = 0; f < 3; ++f) {
            ASSERT_EQ(table.isNullAt(r, f), missing.isNullAt(r, f)) << r << ' ' << f;
            nulls += table.isNullAt(r, f);
            if (!table.isNullAt(r, f)) {
                EXPECT_EQ(table.valueAt(r, f), missing.valueAt(r, f)) << r << ' ' << f;
            }
        }
    EXPECT_EQ(nulls, 4);

    // A file without such numbers says nothing of them.
    p.asked.clear();
    p.files = {dataFixture("nonfinite_missing.bdt")};
    form.Abrir1Click();
    ASSERT_TRUE(table.active());
    EXPECT_TRUE(p.messages().filter("não finito").isEmpty());
}
// A data file whose texts are in Windows-1252 (data/make_windows1252_bdt.py) opens with its
// accents and says so; saved under a new name it reopens as the same table, and says nothing.
TEST_F(GraphFormTest, Windows1252FileOpensWithItsAccentsAndSavesWhole) {
    p.files = {dataFixture("windows1252.bdt")};
    form.Abrir1Click();
    ASSERT_TRUE(table.active());
    EXPECT_TRUE(said("3 textos, em 2 campo(s), não estavam em UTF-8 e foram lidos como Windows-1252 (Latin-1).\n"
                     "1 campo de texto foi alargado para guardar esses textos em UTF-8 sem cortá-los."))
        << p.messages().join(" | ").toStdString();
    EXPECT_EQ(table.textAt(0, 0), QString("Produção de Maçãs"));
    const QByteArray opened = bdtBytes(table);
    p.asked.clear();
    p.files = {path("utf8.bdt")};
    ASSERT_TRUE(form.SalvarComo1Click());
    EXPECT_TRUE(said("Dados salvos com sucesso!"));
    EXPECT_TRUE(p.messages().filter("cortado").isEmpty()) << p.messages().join(" | ").toStdString();
    p.asked.clear();
    p.files = {path("utf8.bdt")};
    form.Abrir1Click();
    ASSERT_TRUE(table.active());
    EXPECT_TRUE(p.messages().filter("UTF-8").isEmpty()) << p.messages().join(" | ").toStdString();
    EXPECT_EQ(table.textAt(0, 0), QString("Produção de Maçãs"));
    EXPECT_EQ(bdtBytes(table), opened);
}

TEST_F(GraphFormTest, FileOfThousandsOfFieldsOpensInTheEditor) {
    writeFile(path("wide.bdt"), test::wideStream(65535, 20, false, "um_nome_de_campo_bem_mais_longo_que_os_outros"));
    showGrid();
    QElapsedTimer clock;
    clock.start();
    p.files = {path("wide.bdt")};
    form.Abrir1Click();
    ASSERT_TRUE(table.active());
    EXPECT_EQ(form.DataSource1->columnCount(), 65535);
    EXPECT_EQ(table.recordCount(), 20);
    // Columns as wide as their titles need, at least 80.
    EXPECT_EQ(form.DBGrid1->columnWidth(0), 80);
    EXPECT_GT(form.DBGrid1->columnWidth(65534), 80);
    EXPECT_LT(clock.elapsed(), 20000);   // a hang guard: sizing the columns must not be quadratic
    form.hide();
}

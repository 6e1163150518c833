#include "designs/design_forms.h"
#include "designs/design_generation.h"
#include "numerics/report_sink.h"
#include "shell/app.h"
#include "shell/bdt_file.h"
#include "shell/data_table.h"
#include "shell/graph_form.h"
#include "shell/random.h"
#include "shell/report_preparation.h"
#include "shell/report_window.h"
#include "support/scripted_progress.h"
#include "support/scripted_prompts.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTemporaryDir>
#include <QTimer>
#include <gtest/gtest.h>
#include <functional>
#include <map>
#include <random>
#include <set>

using namespace quorel;
using namespace quorel::designs;
using quorel::test::ScopedPrompts;

namespace {

// Acts on a dialog as soon as it is the active modal widget. A dialog that does not come within
// five seconds fails the test, and whatever modal dialog stands in its place is closed.
template <class D> void whenShown(D& dialog, std::function<void(D&)> action) {
    auto* timer = new QTimer;
    auto clock = std::make_shared<QElapsedTimer>();
    clock->start();
    timer->setInterval(1);
    QObject::connect(timer, &QTimer::timeout, timer, [timer, clock, &dialog, action] {
        QWidget* w = QApplication::activeModalWidget();
        if (w == &dialog) {
            timer->stop();
            timer->deleteLater();
            action(dialog);
        } else if (clock->elapsed() > 5000) {
            timer->stop();
            timer->deleteLater();
            ADD_FAILURE() << dialog.objectName().toStdString() << " was not shown";
            if (auto* d = qobject_cast<QDialog*>(w)) d->reject();
        }
    });
    timer->start();
}

void setDic(const QString& reps, const QString& plotFactors, const QString& subplotFactors, const QString& first) {
    TForm_Dic& f = Form_Dic();
    f.Ed_nr->setText(reps);
    f.Ed_NFP->setText(plotFactors);
    f.Ed_NFS->setText(subplotFactors);
    f.Ed_Pn->setText(first);
}

void enterFactor(const QString& name, const QString& levels) {
    TForm_DIC_Var& v = Form_DIC_Var();
    v.Ed_Nome->setText(name);
    v.Ed_Nivel->setText(levels);
    v.Bt_Ok->click();
}

void setLattice(const QString& r, const QString& s, const QString& k, const QString& first = QStringLiteral("1")) {
    TForm_LAT& f = Form_LAT();
    f.Ed_nr->setText(r);
    f.Ed_K->setText(s);
    f.Ed_V->setText(k);
    f.Ed_Pn->setText(first);
}

// The records of a data file, one vector of values per record.
std::vector<std::vector<double>> recordsOf(const QString& file, QStringList* names = nullptr) {
    DataTable t;
    loadBdtFile(t, file);
    if (names)
        for (int f = 0; f < t.fieldCount(); ++f) *names << t.field(f).name;
    std::vector<std::vector<double>> rows;
    for (int r = 0; r < t.recordCount(); ++r) {
        rows.emplace_back();
        for (int f = 0; f < t.fieldCount(); ++f) rows.back().push_back(t.numberAt(r, f));
    }
    return rows;
}

// The messages and questions put to the user, without the file dialogs.
QStringList said(const quorel::test::ScriptedPrompts& p) {
    QStringList out;
    for (const auto& a : p.asked)
        if (a.kind != QLatin1String("save") && a.kind != QLatin1String("open")) out << a.text;
    return out;
}

int occurrences(const std::string& text, const std::string& what) {
    int n = 0;
    for (std::size_t p = text.find(what); p != std::string::npos; p = text.find(what, p + 1)) ++n;
    return n;
}

class DesignRoad : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(dir.isValid());
        if (table1().active()) table1().close();
        table1().setModified(false);
        GraphForm().CurrentFileName.clear();
    }
    void TearDown() override {
        if (table1().active()) table1().close();
        GraphForm().CurrentFileName.clear();
    }
    QString path(const QString& name) const { return dir.filePath(name); }
    // The user's table open: one numeric field Y holding y, modified.
    static DataTable& userTable(double y) {
        DataTable& t = table1();
        t.clearFieldDefs();
        t.addFieldDef(QStringLiteral("Y"), KindNumber);
        t.createTable();
        t.append();
        t.setValue(0, y);
        t.post();
        return t;
    }

    // Runs the whole road for a randomised design of one factor.
    void runRandomised(bool dic, const QString& reps, const QString& name, const QString& levels, const QString& first = QStringLiteral("1")) {
        whenShown<TForm_Plan_Exp>(Form_Plan_Exp(), [=](TForm_Plan_Exp& f) {
            (dic ? f.Rd_DIC : f.Rd_Dbc)->setChecked(true);
            whenShown<TForm_Dic>(Form_Dic(), [=](TForm_Dic& d) {
                setDic(reps, QStringLiteral("1"), QStringLiteral("0"), first);
                whenShown<TForm_DIC_Var>(Form_DIC_Var(), [=](TForm_DIC_Var&) { enterFactor(name, levels); });
                d.Bt_Ok->click();
            });
            f.Bt_ok->click();
        });
        runPlanosRoad(report);
    }

    QTemporaryDir dir;
    ScopedPrompts asked;
    StringReportSink report;
};

} // namespace

TEST_F(DesignRoad, CompletelyRandomisedDesignIsSavedRandomisedAndReported) {
    asked.files = {path(QStringLiteral("ensaio"))};
    globalRandom().seed(42);
    runRandomised(true, QStringLiteral("2"), QStringLiteral("dose"), QStringLiteral("3"));

    const QString file = path(QStringLiteral("ensaio.bdt"));
    EXPECT_EQ(GraphForm().CurrentFileName, file);
    EXPECT_FALSE(table1().active());
    EXPECT_EQ(report.timesShown(), 1);
    EXPECT_EQ(said(asked), QStringList{QStringLiteral("Esta tudo certo com as definições dos fatores?")});
    EXPECT_EQ(Form_Dic().windowTitle(), QStringLiteral("Delineamento Inteiramente Casualizado - DIC"));

    QStringList names;
    const auto rows = recordsOf(file, &names);
    EXPECT_EQ(names, (QStringList{"Parcelas", "Repetições", "DOSE"}));
    // The layout drawn from seed 42, from tests/designs/data/design_oracle.py: (plot, repetition,
    // dose) in table order.
    const std::vector<std::vector<double>> expected{{1, 1, 3}, {2, 2, 2}, {3, 2, 3}, {4, 2, 1}, {5, 1, 1}, {6, 1, 2}};
    EXPECT_EQ(rows, expected);

    // The field book lists the same layout, one ruled row per plot.
    const std::string text = report.text();
    EXPECT_EQ(text.rfind("\r\n\r\n\r\nArquivo: " + file.toStdString() + "\r\n", 0), 0u);
    EXPECT_NE(text.find("DOSE: 1\r\n"), std::string::npos);
    EXPECT_EQ(occurrences(text, "Parcela  Rep.     1   1   "), 1);
    const std::string cells = "|      |      |      |      |      |      |      |      |\r\n" + std::string(80, '-') + "\r\n";
    EXPECT_NE(text.find("      1     1     3 " + cells + "      2     2     2 " + cells + "      3     2     3 " + cells +
                        "      4     2     1 " + cells + "      5     1     1 " + cells + "      6     1     2 " + cells),
              std::string::npos);
}

// An accented factor name is upper-cased whole: the field and the field book say ADUBAÇÃO.
TEST_F(DesignRoad, AccentedFactorNameIsUpperCasedWhole) {
    asked.files = {path(QStringLiteral("adubacao"))};
    runRandomised(false, QStringLiteral("2"), QStringLiteral("Adubação"), QStringLiteral("2"));
    QStringList names;
    recordsOf(path(QStringLiteral("adubacao.bdt")), &names);
    EXPECT_EQ(names, (QStringList{"Parcelas", "Blocos", "ADUBAÇÃO"}));
    EXPECT_NE(report.text().find("ADUBAÇÃO: 1\r\n"), std::string::npos);
}

TEST_F(DesignRoad, BlocksKeepEveryLevelInEachBlockAndNumberFromTheFirstPlot) {
    asked.files = {path(QStringLiteral("ensaio.dat"))};
    runRandomised(false, QStringLiteral("3"), QStringLiteral("Trat"), QStringLiteral("4"), QStringLiteral("101"));
    QStringList names;
    const auto rows = recordsOf(path(QStringLiteral("ensaio.dat")), &names);
    EXPECT_FALSE(QFile::exists(path(QStringLiteral("ensaio.dat.bdt"))));
    EXPECT_EQ(names, (QStringList{"Parcelas", "Blocos", "TRAT"}));
    ASSERT_EQ(rows.size(), 12u);
    for (std::size_t b = 0; b < 3; ++b) {
        std::set<double> levels;
        for (std::size_t i = 0; i < 4; ++i) {
            EXPECT_EQ(rows[b * 4 + i][0], 101.0 + double(b * 4 + i));
            EXPECT_EQ(rows[b * 4 + i][1], double(b + 1));
            levels.insert(rows[b * 4 + i][2]);
        }
        EXPECT_EQ(levels, (std::set<double>{1, 2, 3, 4}));
    }
    EXPECT_NE(report.text().find("Parcela Bloco     1"), std::string::npos);
    EXPECT_EQ(Form_Dic().windowTitle(), QStringLiteral("Delineamento em Blocos Casualizado - DBC"));
}

TEST_F(DesignRoad, ParameterChecks) {
    TForm_Dic& f = Form_Dic();
    struct Case {
        const char *reps, *plot, *sub, *first;
        QStringList messages;
        QLineEdit* focus;   // the first edit to correct
    };
    const std::vector<Case> cases{
        {"2", "4", "4", "1", {"Número total de fatores deve estar entre 1 e 7"}, f.Ed_NFP},
        {"2", "0", "2", "1", {"Erro: Número de fatores da parcela menor que 1"}, f.Ed_NFP},
        {"2", "2147483647", "1", "1", {"Número total de fatores deve estar entre 1 e 7"}, f.Ed_NFP},
        {"abc", "x", "0", "1", {"Número de repetições inválido", "Número dos fatores (da parcela ou da sub) inválidos"}, f.Ed_nr},
        {"2", "1", "x", "1", {"Número dos fatores (da parcela ou da sub) inválidos"}, f.Ed_NFS},
        {"0", "1", "0", "1", {"Número de repetições deve ser maior que 0"}, f.Ed_nr},
        {"10001", "1", "0", "1", {"Número de repetições deve ser no máximo 10000"}, f.Ed_nr},
        {"2", "3", "-1", "1", {"Erro: Número de fatores da subparcela menor que 0"}, f.Ed_NFS},
        {"2", "1", "0", "um", {"Número da parcela inicial inválido"}, f.Ed_Pn},
        {"2", "1", "0", "", {"Número da parcela inicial inválido"}, f.Ed_Pn},
        {"0", "1", "0", "1.5", {"Número de repetições deve ser maior que 0", "Número da parcela inicial inválido"}, f.Ed_nr},
        // Plots are numbered from 1, in the field book's 7 columns.
        {"2", "1", "0", "0", {"Número da parcela inicial deve ser maior que 0"}, f.Ed_Pn},
        {"2", "1", "0", "10000000", {"Número da parcela inicial deve ser no máximo 9999999"}, f.Ed_Pn},
        {"2", "1", "0", "2147483648", {"Número da parcela inicial deve ser no máximo 9999999"}, f.Ed_Pn},
    };
    for (const Case& c : cases) {
        asked.asked.clear();
        setDic(c.reps, c.plot, c.sub, c.first);
        f.FormActivate();
        f.Bt_OkClick();
        EXPECT_EQ(said(asked), c.messages) << c.reps << " " << c.plot << " " << c.sub << " " << c.first;
        EXPECT_EQ(f.focusWidget(), c.focus) << c.reps << " " << c.plot << " " << c.sub << " " << c.first;
        // A refused Ok still counts as confirmed.
        EXPECT_TRUE(f.Confirmado);
        EXPECT_FALSE(f.Cancelado);
    }
    // The defaults pass and lead to one factor to be named; a negative first plot becomes 1.
    setDic("2", "1", "0", "-5");
    bool shown = false;
    whenShown<TForm_DIC_Var>(Form_DIC_Var(), [&](TForm_DIC_Var& v) {
        shown = true;
        EXPECT_EQ(v.Lb_Fati->text(), QStringLiteral("Fator 1 da parcela"));
        EXPECT_EQ(v.Fator_Atual, 1);
        v.reject();
    });
    Form_Dic().Bt_OkClick();
    EXPECT_TRUE(shown);
    EXPECT_EQ(Form_Dic().Parcela_Inicial, 1);
}

TEST_F(DesignRoad, FactorEntryMovesStoresAndRefusesRepeatedNames) {
    Form_Dic().Num_Rep = 2;
    Form_Dic().Num_FP = 2;
    Form_Dic().Num_FS = 1;
    TForm_DIC_Var& v = Form_DIC_Var();
    v.FormActivate();
    // Invalid entries say what is wrong, keep what was typed and the focus goes to the edit to
    // correct; nothing moves.
    struct Case {
        const char *name, *levels;
        QStringList messages;
        QLineEdit* focus;
    };
    const QString noName = QStringLiteral("Digite o nome do fator");
    const QString badCount = QStringLiteral("Número de níveis do fator inválido");
    const QString tooFew = QStringLiteral("Número de níveis do fator deve ser maior ou igual a 2");
    const std::vector<Case> cases{
        {"", "3", {noName}, v.Ed_Nome},
        {"   ", "3", {noName}, v.Ed_Nome},
        {"A", "1", {tooFew}, v.Ed_Nivel},
        {"A", "0", {tooFew}, v.Ed_Nivel},
        {"A", "-4", {tooFew}, v.Ed_Nivel},
        {"A", "abc", {badCount}, v.Ed_Nivel},
        {"A", "três", {badCount}, v.Ed_Nivel},
        {"A", "", {badCount}, v.Ed_Nivel},
        {"", "", {noName, badCount}, v.Ed_Nome},
        {"A", "10001", {"Número de níveis do fator deve ser no máximo 10000"}, v.Ed_Nivel},
    };
    for (const Case& c : cases) {
        asked.asked.clear();
        enterFactor(QString::fromUtf8(c.name), QString::fromUtf8(c.levels));
        EXPECT_EQ(said(asked), c.messages) << c.name << "/" << c.levels;
        EXPECT_EQ(v.focusWidget(), c.focus) << c.name << "/" << c.levels;
        EXPECT_EQ(v.Ed_Nivel->text(), QString::fromUtf8(c.levels));
        EXPECT_EQ(v.Fator_Atual, 1);
        EXPECT_FALSE(v.Fator_Definido[1]);
    }
    asked.asked.clear();
    enterFactor(QStringLiteral("dose"), QStringLiteral("3"));
    EXPECT_EQ(v.Fator_Atual, 2);
    EXPECT_EQ(v.Lb_Fati->text(), QStringLiteral("Fator 2 da parcela"));
    EXPECT_TRUE(v.Ed_Nome->text().isEmpty());
    enterFactor(QStringLiteral("Época"), QStringLiteral("2"));
    EXPECT_EQ(v.Lb_Fati->text(), QStringLiteral("Fator 1 da subparcela"));
    v.Bt_AnterClick();
    EXPECT_EQ(v.Lb_Fati->text(), QStringLiteral("Fator 2 da parcela"));
    EXPECT_EQ(v.Ed_Nome->text(), QStringLiteral("Época"));
    EXPECT_EQ(v.Ed_Nivel->text(), QStringLiteral("2"));
    v.Bt_Prox_OkClick();
    EXPECT_EQ(v.Fator_Atual, 3);
    EXPECT_TRUE(v.Ed_Nome->text().isEmpty());
    enterFactor(QStringLiteral("DOSE"), QStringLiteral("2"));
    EXPECT_EQ(said(asked), QStringList{QStringLiteral("Nomes repetidos dos fatores")});
    // Names are upper-cased and stay so.
    EXPECT_EQ(v.Nome_Fator[1], QStringLiteral("DOSE"));
    EXPECT_EQ(v.Nome_Fator[2], QStringLiteral("ÉPOCA"));

    // Renamed, the last factor leads to the confirmation; No shows it again.
    asked.asked.clear();
    asked.answers = {Answer::No};
    enterFactor(QStringLiteral("cultivar"), QStringLiteral("4"));
    EXPECT_EQ(said(asked), QStringList{QStringLiteral("Esta tudo certo com as definições dos fatores?")});
    EXPECT_EQ(v.Ed_Nome->text(), QStringLiteral("CULTIVAR"));
    EXPECT_EQ(v.Ed_Nivel->text(), QStringLiteral("4"));
    EXPECT_FALSE(table1().active());
    const RandomisedDesign d = v.design();
    EXPECT_EQ(d.plots(), 2 * 3 * 2 * 4);
}

TEST_F(DesignRoad, ModifiedTableIsOfferedForSavingAndCancelKeepsIt) {
    DataTable& t = userTable(1.5);
    ASSERT_TRUE(t.modified());
    asked.files = {path(QStringLiteral("novo"))};
    // Yes to the factors, Cancelar to saving the table; no design made, the road's end asks nothing.
    asked.answers = {Answer::Yes, Answer::Cancel};
    whenShown<TForm_Plan_Exp>(Form_Plan_Exp(), [](TForm_Plan_Exp& f) {
        f.Rd_DIC->setChecked(true);
        whenShown<TForm_Dic>(Form_Dic(), [](TForm_Dic& d) {
            setDic("2", "1", "0", "1");
            whenShown<TForm_DIC_Var>(Form_DIC_Var(), [](TForm_DIC_Var& v) {
                enterFactor(QStringLiteral("A"), QStringLiteral("2"));
                EXPECT_TRUE(v.isVisible());   // still open with what was typed
                v.reject();
            });
            d.Bt_Ok->click();
        });
        f.Bt_ok->click();
    });
    runPlanosRoad(report);
    EXPECT_EQ(occurrences(said(asked).join('|').toStdString(), "Deseja salvar as alterações?"), 1);
    EXPECT_EQ(report.timesShown(), 0);
    EXPECT_TRUE(t.active());
    EXPECT_TRUE(t.modified());
    EXPECT_EQ(t.numberAt(0, 0), 1.5);
    EXPECT_FALSE(QFile::exists(path(QStringLiteral("novo.bdt"))));
}

TEST_F(DesignRoad, CancelledChoicesAndSaveDialog) {
    // The design choice closed without Ok ends the road.
    whenShown<TForm_Plan_Exp>(Form_Plan_Exp(), [](TForm_Plan_Exp& f) { f.reject(); });
    runPlanosRoad(report);
    EXPECT_TRUE(Form_Plan_Exp().Cancelado);
    EXPECT_EQ(report.timesShown(), 0);

    // Cancelar of the parameters ends it too.
    whenShown<TForm_Plan_Exp>(Form_Plan_Exp(), [](TForm_Plan_Exp& f) {
        f.Rd_Dbc->setChecked(true);
        whenShown<TForm_Dic>(Form_Dic(), [](TForm_Dic& d) { d.Bt_cancel->click(); });
        f.Bt_ok->click();
    });
    runPlanosRoad(report);
    EXPECT_TRUE(Form_Dic().Cancelado);
    EXPECT_EQ(report.timesShown(), 0);

    // A cancelled save dialog generates nothing, says so once and shows no report.
    runRandomised(true, QStringLiteral("2"), QStringLiteral("A"), QStringLiteral("2"));
    EXPECT_EQ(said(asked), (QStringList{"Esta tudo certo com as definições dos fatores?", "Operação cancelada pelo usuário"}));
    EXPECT_EQ(report.timesShown(), 0);
    EXPECT_TRUE(report.text().empty());
    EXPECT_TRUE(GraphForm().CurrentFileName.isEmpty());
}

// Closing the factor dialog abandons the design: nothing is asked or said, no report window
// opens (none is made for it), and the open data table stays as it was.
TEST_F(DesignRoad, ClosingTheFactorDialogOpensNoReportAndKeepsTheTable) {
    DataTable& t = userTable(2.5);
    t.setModified(false);
    // A report not saved in the shared window: no window is made for the design's either.
    FormNotaRich().clear();
    roadReport().clear();
    FormNotaRich().append("Relatório anterior\r\n");
    int windows = 0;
    for (QWidget* w : QApplication::allWidgets()) windows += w->inherits("quorel::TFormNotaRich");
    whenShown<TForm_Plan_Exp>(Form_Plan_Exp(), [](TForm_Plan_Exp& f) {
        f.Rd_Dbc->setChecked(true);
        whenShown<TForm_Dic>(Form_Dic(), [](TForm_Dic& d) {
            setDic("2", "1", "0", "1");
            whenShown<TForm_DIC_Var>(Form_DIC_Var(), [](TForm_DIC_Var& v) { v.reject(); });
            d.Bt_Ok->click();
        });
        f.Bt_ok->click();
    });
    const int n = prepareReport(ReportRoad::PlanosExperimentais);
    runPlanosRoad(roadReport());
    EXPECT_TRUE(said(asked).isEmpty());
    EXPECT_EQ(roadReport().text(), "");
    EXPECT_FALSE(roadReport().latestWindow().isVisible());
    int after = 0;
    for (QWidget* w : QApplication::allWidgets()) after += w->inherits("quorel::TFormNotaRich");
    EXPECT_EQ(after, windows);
    EXPECT_EQ(FormNotaRich().text(), "Relatório anterior\r\n");
    EXPECT_FALSE(FormNotaRich().isVisible());
    EXPECT_GT(n, 0);
    FormNotaRich().clear();
    ASSERT_TRUE(t.active());
    EXPECT_EQ(t.numberAt(0, 0), 2.5);
}

TEST_F(DesignRoad, CompletedNameOfAnExistingFileIsAskedAbout) {
    QFile existing(path(QStringLiteral("ensaio.bdt")));
    ASSERT_TRUE(existing.open(QIODevice::WriteOnly));
    existing.write("kept");
    existing.close();
    asked.files = {path(QStringLiteral("ensaio"))};
    asked.answers = {Answer::Yes, Answer::No};   // the factors are right; do not replace the file
    runRandomised(false, QStringLiteral("2"), QStringLiteral("A"), QStringLiteral("2"));
    const QStringList m = said(asked);
    ASSERT_EQ(m.size(), 3);
    EXPECT_TRUE(m[1].contains(QStringLiteral("já existe")));
    EXPECT_EQ(m[2], QStringLiteral("Operação cancelada pelo usuário"));
    EXPECT_EQ(report.timesShown(), 0);
    ASSERT_TRUE(existing.open(QIODevice::ReadOnly));
    EXPECT_EQ(existing.readAll(), QByteArray("kept"));
}

// ---------------------------------------------------------------- lattices

TEST_F(DesignRoad, LatticeThroughTheRoad) {
    asked.files = {path(QStringLiteral("latice"))};
    whenShown<TForm_Plan_Exp>(Form_Plan_Exp(), [](TForm_Plan_Exp& f) {
        f.Rd_Lat->setChecked(true);
        whenShown<TForm_LAT>(Form_LAT(), [](TForm_LAT& l) {
            setLattice("2", "3", "3", "101");
            l.Bt_Ok->click();
        });
        f.Bt_ok->click();
    });
    runPlanosRoad(report);
    EXPECT_TRUE(said(asked).isEmpty());
    EXPECT_FALSE(Form_LAT().Cancelado);
    EXPECT_EQ(report.timesShown(), 1);
    EXPECT_FALSE(table1().active());

    // The name is kept as chosen, without an extension.
    const QString file = path(QStringLiteral("latice"));
    EXPECT_EQ(GraphForm().CurrentFileName, file);
    QStringList names;
    const auto rows = recordsOf(file, &names);
    EXPECT_EQ(names, (QStringList{"Parcelas", "Repeticoes", "Blocos", "Tratamentos"}));
    ASSERT_EQ(rows.size(), 18u);
    std::map<int, int> times;
    std::map<std::pair<int, int>, std::set<int>> blocks;
    for (std::size_t n = 0; n < 18; ++n) {
        EXPECT_EQ(rows[n][0], 101.0 + double(n));
        EXPECT_EQ(rows[n][1], double(n / 9 + 1));
        EXPECT_EQ(rows[n][2], double(n % 9 / 3 + 1));
        ++times[int(rows[n][3])];
        blocks[{int(rows[n][1]), int(rows[n][2])}].insert(int(rows[n][3]));
    }
    EXPECT_EQ(times.size(), 9u);
    for (const auto& [t, n] : times) EXPECT_EQ(n, 2) << t;
    for (const auto& [b, set] : blocks) EXPECT_EQ(set.size(), 3u);
    // The two replicates' blocks are rows and columns of one arrangement: no pair meets twice.
    std::map<std::pair<int, int>, int> meets;
    for (const auto& [b, set] : blocks)
        for (int x : set)
            for (int y : set)
                if (x < y) ++meets[{x, y}];
    for (const auto& [pair, n] : meets) EXPECT_EQ(n, 1);

    const std::string text = report.text();
    EXPECT_EQ(text.rfind("\r\n\r\n\r\nArquivo: " + file.toStdString() + "\r\n", 0), 0u);
    EXPECT_EQ(occurrences(text, std::string(38, ' ') + "Variáveis\r\n"), 2);
    EXPECT_EQ(occurrences(text, "|      |      |      |      |      |      |\r\n"), 18);
}

TEST_F(DesignRoad, LatticeChecks) {
    TForm_LAT& f = Form_LAT();
    struct Case {
        const char *r, *s, *k, *first;
        QStringList messages;
        int records;        // -1: nothing generated
        QLineEdit* focus;   // the first edit to correct, when refused
    };
    const QString notSquare = QStringLiteral("Aviso: isso não é látice quadrado - v=k*k");
    const QString galois3 = QStringLiteral("Aviso: Devido às dificuldades dos Campos de Galois, os\n"
                                           "algoritmos para obter mais de 3 repetições ortogonais em potências de primo\n"
                                           "não foram ainda implementados. Assim, o plano experimental é ótimo com as 3\n"
                                           "primeiras repetições e sub-ótimo se forem consideradas as demais repetições!");
    const QString kError = QStringLiteral("Erro: k deve ser maior igual a 2"), sError = QStringLiteral("Erro: s deve ser maior igual a 2");
    const QString lastPlot = QStringLiteral("A última parcela teria o número %1: os números das parcelas devem ter no máximo 7 "
                                            "algarismos (até 9999999). Use menos parcelas ou um número de parcela inicial menor.");
    // A refused lattice shows its errors only, not the warnings about the lattice it would have been.
    const std::vector<Case> cases{
        {"3", "1", "1", "1", {kError, sError}, -1, f.Ed_V},
        {"2", "0", "0", "1", {kError, sError}, -1, f.Ed_V},
        {"3", "-4", "-4", "1", {kError, sError}, -1, f.Ed_V},
        {"100000", "3", "3", "1", {"Número de repetições deve ser no máximo 10000"}, -1, f.Ed_nr},
        {"5", "3", "3", "0", {"Número da parcela inicial deve ser maior que 0"}, -1, f.Ed_Pn},
        {"2", "3", "3", "99999999", {"Número da parcela inicial deve ser no máximo 9999999"}, -1, f.Ed_Pn},
        {"2", "3", "3", "9999983", {lastPlot.arg(10000000)}, -1, f.Ed_Pn},
        {"2", "3", "3", "9999982", {}, 18, nullptr},
        // Five replicates of a 3 x 3 repeat the third: 9 pairs meet twice (design_oracle.py). The
        // warning counts pairs that meet again in the plan, not replicates beyond k + 1: none for
        // 5 x 2 in 4 or 5 replicates, nor for 7 x 5 in 7, 5 in 5 x 2 with 6 (design_oracle.py).
        {"5", "3", "3", "1", {repeatedPairsWarning(9)}, 45, nullptr},
        {"4", "5", "2", "1", {notSquare}, 40, nullptr},
        {"5", "5", "2", "1", {notSquare}, 50, nullptr},
        {"7", "7", "5", "1", {notSquare}, 245, nullptr},
        {"6", "5", "2", "1", {notSquare, repeatedPairsWarning(5)}, 60, nullptr},
        {"4", "3", "3", "1", {}, 36, nullptr},
        {"2", "4", "3", "1", {notSquare}, 24, nullptr},
        {"3", "4", "3", "1", {notSquare, repeatedPairsWarning(4)}, 36, nullptr},
        // 8 x 8 keeps the pairs apart in its first 3 replicates: the warning on Galois fields says so.
        {"4", "8", "8", "1", {galois3, repeatedPairsWarning(32)}, 256, nullptr},
        {"2", "3", "4", "1", {"Erro: k (tamanho dos blocos) não pode ser maior que s (número de blocos)"}, -1, f.Ed_V},
        {"abc", "3", "3", "1", {"Número de repetições inválido"}, -1, f.Ed_nr},
        {"0", "3", "3", "1", {"Número de repetições deve ser maior que 0"}, -1, f.Ed_nr},
        {"2", "x", "3", "1", {"Número de blocos (s) ou tamanho de blocos (k) inválidos"}, -1, f.Ed_K},
        {"2", "3", "", "1", {"Número de blocos (s) ou tamanho de blocos (k) inválidos"}, -1, f.Ed_V},
        {"2", "1001", "1001", "1", {"Erro: s e k devem ser no máximo 1000"}, -1, f.Ed_K},
        {"2", "300", "300", "1", {"O plano teria 180000 parcelas; o máximo é 100000"}, -1, f.Ed_nr},
        {"2", "3", "3", "abc", {"Número da parcela inicial inválido"}, -1, f.Ed_Pn},
        {"2", "3", "3", "", {"Número da parcela inicial inválido"}, -1, f.Ed_Pn},
    };
    int n = 0;
    for (const Case& c : cases) {
        asked.asked.clear();
        const QString file = path(QStringLiteral("lat%1.bdt").arg(++n));
        asked.files = {file};
        setLattice(c.r, c.s, c.k, QString::fromLatin1(c.first));
        f.FormActivate();
        f.Bt_OkClick();
        EXPECT_EQ(said(asked), c.messages) << c.r << " " << c.s << " " << c.k << " " << c.first;
        if (c.records < 0) {
            EXPECT_FALSE(QFile::exists(file));
            EXPECT_EQ(f.focusWidget(), c.focus) << c.r << " " << c.s << " " << c.k << " " << c.first;
        } else {
            EXPECT_EQ(int(recordsOf(file).size()), c.records);
        }
        if (table1().active()) table1().close();
    }
}

// The save dialog asks before replacing a file; the lattice does not ask a second time.
TEST_F(DesignRoad, LatticeFileIsConfirmedOnlyByTheSaveDialog) {
    const QString file = path(QStringLiteral("lat33"));
    QFile existing(file);
    ASSERT_TRUE(existing.open(QIODevice::WriteOnly));
    existing.write("old");
    existing.close();
    asked.files = {file};
    setLattice("2", "3", "3");
    Form_LAT().FormActivate();
    Form_LAT().Bt_OkClick();
    EXPECT_TRUE(said(asked).isEmpty());
    EXPECT_EQ(recordsOf(file).size(), 18u);
    EXPECT_EQ(GraphForm().CurrentFileName, file);
}

// A lattice whose file cannot be written generates nothing and leaves the editor's file name.
TEST_F(DesignRoad, LatticeThatCannotBeSavedGeneratesNothing) {
    const QString file = path(QStringLiteral("sem/pasta/lat"));
    asked.files = {file};
    setLattice("2", "3", "3");
    Form_LAT().FormActivate();
    Form_LAT().Bt_OkClick();
    const QStringList m = said(asked);
    ASSERT_EQ(m.size(), 1);
    EXPECT_TRUE(m[0].startsWith(QStringLiteral("Erro ao criar estrutura da tabela: "))) << m[0].toStdString();
    EXPECT_FALSE(QFile::exists(file));
    EXPECT_FALSE(table1().active());
    EXPECT_TRUE(GraphForm().CurrentFileName.isEmpty());
}

TEST_F(DesignRoad, FactorNamedLikeAFixedFieldFailsCreationCleanly) {
    asked.files = {path(QStringLiteral("ensaio"))};
    runRandomised(true, QStringLiteral("2"), QStringLiteral("parcelas"), QStringLiteral("2"));
    const QStringList m = said(asked);
    ASSERT_EQ(m.size(), 2);   // the error, said once
    EXPECT_TRUE(m[1].startsWith(QStringLiteral("Erro ao criar estrutura: "))) << m[1].toStdString();
    EXPECT_FALSE(QFile::exists(path(QStringLiteral("ensaio.bdt"))));
    EXPECT_FALSE(table1().active());
    EXPECT_TRUE(GraphForm().CurrentFileName.isEmpty());
}

// A design is computed before any file or table is touched: stopped there, it asks nothing,
// writes nothing and leaves its dialog open with what was typed.
TEST_F(DesignRoad, StoppedGenerationTouchesNothing) {
    quorel::test::ScriptedProgress progress;
    progress.stopAtCall = 1;
    quorel::test::ScopedProgress installed(progress);
    asked.files = {path(QStringLiteral("grande"))};

    // A lattice: the generator reports each replicate.
    setLattice("2", "5", "5");
    Form_LAT().FormActivate();
    Form_LAT().setResult(-1);
    Form_LAT().Bt_Ok->click();
    EXPECT_EQ(progress.labels, std::vector<std::string>{"Gerando o plano experimental"});
    EXPECT_TRUE(asked.asked.empty());
    EXPECT_EQ(Form_LAT().result(), -1);   // neither accepted nor closed

    // A completely randomised design of 6000 plots, stopped while its plots are generated.
    progress.calls = 0;
    asked.answers = {Answer::Yes};
    Form_Dic().Num_Rep = 2;
    Form_Dic().Num_FP = 1;
    Form_Dic().Num_FS = 0;
    Form_Plan_Exp().Rd_DIC->setChecked(true);
    TForm_DIC_Var& v = Form_DIC_Var();
    v.FormActivate();
    v.Ed_Nome->setText(QStringLiteral("A"));
    v.Ed_Nivel->setText(QStringLiteral("3000"));
    v.setResult(-1);
    v.Bt_Ok->click();
    EXPECT_EQ(progress.calls, 1);
    EXPECT_EQ(said(asked), QStringList{QStringLiteral("Esta tudo certo com as definições dos fatores?")});
    EXPECT_EQ(v.result(), -1);
    EXPECT_EQ(v.Nome_Fator[1], QStringLiteral("A"));

    EXPECT_FALSE(QFile::exists(path(QStringLiteral("grande"))));
    EXPECT_FALSE(QFile::exists(path(QStringLiteral("grande.bdt"))));
    EXPECT_FALSE(table1().active());
    EXPECT_TRUE(GraphForm().CurrentFileName.isEmpty());
    EXPECT_EQ(report.text(), "");
}

// A field book stopped half-way: the plan stays saved and the table is closed as after a finished
// book.
TEST_F(DesignRoad, StoppedFieldBookKeepsTheSavedPlanAndClosesTheTable) {
    struct StopTheBook : Progress {
        bool inBook = false, stopped = false;
        void begin(const std::string& label, std::int64_t) override { inBook = label == "Escrevendo o caderno de campo"; }
        bool step(std::int64_t) override {
            if (inBook) stopped = true;
            return !inBook;
        }
        void end() override { inBook = false; }
    } progress;
    quorel::test::ScopedProgress installed(progress);
    asked.files = {path(QStringLiteral("longo"))};
    runRandomised(true, QStringLiteral("2"), QStringLiteral("dose"), QStringLiteral("10000"));

    ASSERT_TRUE(progress.stopped);
    EXPECT_FALSE(table1().active());
    EXPECT_EQ(recordsOf(path(QStringLiteral("longo.bdt"))).size(), 20000u);
}

// Every randomisation draws from the one generator seeded at start-up: activating the lattice
// dialog does not seed it again, and two lattices made one after the other (well within a second)
// get different randomisations.
TEST_F(DesignRoad, LatticesMadeOneAfterTheOtherDiffer) {
    globalRandom().seed(123);
    Form_LAT().FormActivate();
    std::mt19937 reference(123);
    EXPECT_EQ(globalRandom().next32(), reference());

    std::vector<std::vector<double>> treatments;
    for (const char* name : {"lat_a", "lat_b"}) {
        asked.files = {path(QString::fromLatin1(name))};
        setLattice("2", "4", "4");
        Form_LAT().FormActivate();
        Form_LAT().Bt_OkClick();
        treatments.emplace_back();
        for (const auto& row : recordsOf(path(QString::fromLatin1(name)))) treatments.back().push_back(row[3]);
        ASSERT_EQ(treatments.back().size(), 32u);
        if (table1().active()) table1().close();
    }
    EXPECT_NE(treatments[0], treatments[1]);
}

// A design refused as a whole after its last factor (too many plots, or plots numbered beyond the
// field book's column) keeps what was typed for that factor, so that it can be corrected. Plots
// are counted exactly however many the levels make (the counts by Python's whole numbers:
// 16 * 4096**5 = 2**64, 8 * 4096**5 = 2**63, 10000**8).
TEST_F(DesignRoad, RefusedDesignKeepsTheLastFactorAsTyped) {
    struct Case {
        int reps, plotFactors, subplotFactors, first;
        const char *levels;   // of every factor
        QString message;
    };
    const QString tooMany = QStringLiteral("O plano teria %1 parcelas; o máximo é 100000");
    const Case cases[] = {
        {16, 3, 2, 1, "4096", tooMany.arg("18446744073709551616")},
        {8, 5, 0, 1, "4096", tooMany.arg("9223372036854775808")},
        {10000, 4, 3, 1, "10000", tooMany.arg("100000000000000000000000000000000")},
        {20, 1, 0, 1, "6000", tooMany.arg("120000")},
        {2, 1, 0, 9999990, "6", QStringLiteral("A última parcela teria o número 10000001: os números das parcelas devem ter no máximo 7 "
                                               "algarismos (até 9999999). Use menos parcelas ou um número de parcela inicial menor.")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.message.toStdString());
        asked.asked.clear();
        Form_Dic().Num_Rep = c.reps;
        Form_Dic().Num_FP = c.plotFactors;
        Form_Dic().Num_FS = c.subplotFactors;
        Form_Dic().Parcela_Inicial = c.first;
        TForm_DIC_Var& v = Form_DIC_Var();
        v.FormActivate();
        const int factors = c.plotFactors + c.subplotFactors;
        for (int i = 0; i < factors; ++i) enterFactor(QStringLiteral("f%1").arg(i), QString::fromLatin1(c.levels));
        EXPECT_EQ(said(asked), QStringList{c.message});
        EXPECT_EQ(v.Ed_Nome->text(), QStringLiteral("f%1").arg(factors - 1));
        EXPECT_EQ(v.Ed_Nivel->text(), QString::fromLatin1(c.levels));
        EXPECT_EQ(v.focusWidget(), v.Ed_Nivel);
        EXPECT_FALSE(table1().active());
    }
    // Corrected, the same entry goes on to the confirmation.
    asked.asked.clear();
    asked.answers = {Answer::No};
    Form_DIC_Var().Ed_Nivel->setText(QStringLiteral("5"));
    Form_DIC_Var().Bt_Ok->click();
    EXPECT_EQ(said(asked), QStringList{QStringLiteral("Esta tudo certo com as definições dos fatores?")});
    Form_Dic().Parcela_Inicial = 1;
}

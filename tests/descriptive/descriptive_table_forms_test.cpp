// The dialog of the descriptive statistics of a data file: its options, the option dialogs it
// opens, and "Analisar" end to end through a data file.
#include "descriptive/descriptive_table_forms.h"
#include "shell/app.h"
#include "shell/bdt_file.h"
#include "shell/data_table.h"
#include "shell/prompts.h"
#include "shell/report_window.h"
#include "support/scripted_prompts.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QStyleOptionComboBox>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QTemporaryDir>
#include <QTimer>
#include <gtest/gtest.h>
#include <memory>

namespace quorel::desc {
namespace {

// Answers every modal dialog that opens by closing it with result 1, recording its object name.
class ModalCloser : public QObject {
public:
    ModalCloser() {
        timer_.setInterval(5);
        connect(&timer_, &QTimer::timeout, this, [this] {
            if (auto* d = qobject_cast<QDialog*>(QApplication::activeModalWidget())) {
                seen << d->objectName();
                d->done(1);
            }
        });
        timer_.start();
    }
    QStringList seen;

private:
    QTimer timer_;
};

// Writes a data file of one text field and two numeric fields and returns its name.
QString writeDataFile(const QTemporaryDir& dir) {
    DataTable t;
    t.addFieldDef("nome", KindText, 20);
    t.addFieldDef("x", KindNumber);
    t.addFieldDef("g", KindNumber);
    t.createTable();
    const double xs[] = {2, 4, 4, 4, 5, 5, 7, 9};
    for (int i = 0; i < 8; ++i) {
        t.append();
        t.setValue(0, QString("r%1").arg(i));
        t.setValue(1, xs[i]);
        t.setValue(2, double(i % 2));
        t.post();
    }
    const QString name = dir.filePath("amostra.bdt");
    saveBdtFile(t, name);
    return name;
}

void resetDialog(TProcDesc& d) {
    for (QCheckBox* c : {d.HistPolig, d.TesteNormal, d.Percentis, d.TesteMuHo, d.DistFreq}) c->setChecked(false);
    d.Edit1->setText("12");
    d.EdAlpha->setText("0.05");
    d.LstVarArq->clearSelection();
}

TEST(ProcDescDialog, DecimalsAndAlphaFallBackToTheirDefaults) {
    TProcDesc& d = ProcDesc();
    resetDialog(d);
    struct { const char* text; int want; } decimals[] = {{"19", 19}, {"20", 12}, {"-1", 12}, {"x", 12}, {"0", 0}};
    for (const auto& c : decimals) {
        d.Edit1->setText(c.text);
        EXPECT_EQ(d.currentRun().options.decimals, c.want) << c.text;
    }
    struct { const char* text; long double want; } alphas[] = {
        {"0.6", 0.05L}, {"-0.1", 0.05L}, {"0", 0}, {"0,05", 0.05L}, {"0.5", 0.5L}, {"0.01", 0.01L}};
    for (const auto& c : alphas) {
        d.EdAlpha->setText(c.text);
        EXPECT_EQ(d.currentRun().options.alfa, c.want) << c.text;
    }
    resetDialog(d);
}

TEST(ProcDescDialog, ObservationRangeIsClampedToTheTable) {
    DataTable& t = table1();
    t.close();
    t.clearFieldDefs();
    t.addFieldDef("y", KindNumber);
    t.createTable();
    for (int i = 0; i < 50; ++i) {
        t.append();
        t.setValue(0, double(i));
        t.post();
    }
    TObsSel& s = ObsSel();
    struct { const char* first; const char* last; long double a, b; } cases[] = {
        {"0", "1000", 1, 50}, {"30", "10", 1, 50}, {"3", "7", 3, 7}, {"51", "20", 1, 20}, {"2,0", "4.0", 2, 4}};
    for (const auto& c : cases) {
        s.ObsI->setText(c.first);
        s.ObsF->setText(c.last);
        EXPECT_TRUE(s.FinalizarClick());
        EXPECT_EQ(s.obs_ini, c.a) << c.first << " " << c.last;
        EXPECT_EQ(s.obs_fim, c.b) << c.first << " " << c.last;
    }
    // A value that is not a number is said, naming its field, and the range stays as it was.
    {
        test::ScopedPrompts prompts;
        s.ObsI->setText("3");
        s.ObsF->setText("y");
        EXPECT_FALSE(s.FinalizarClick());
        EXPECT_EQ(prompts.messages(), QStringList{invalidNumberMessage("y", "Observação final")});
        EXPECT_EQ(s.obs_ini, 2);
        EXPECT_EQ(s.obs_fim, 4);
    }
    s.FormActivate();
    EXPECT_EQ(s.ObsI->text(), "1");
    EXPECT_EQ(s.ObsF->text(), "50");
    t.close();
}

TEST(ProcDescDialog, ManualClassCountFallsBackToTheEmpiricalRule) {
    TDist_Freq& f = Dist_Freq();
    test::ScopedPrompts prompts;
    prompts.inputs = {QString("1"), QString("abc"), std::nullopt, QString("20000"), QString("3.5")};
    // 1 and below, a text that is no number (said) and Cancel take the empirical rule again.
    struct { long double k; bool manual; } want[] = {{1, false}, {0, false}, {0, false}, {20000, false}, {3.5L, true}};
    for (const auto& w : want) {
        f.MEMP->setChecked(true);
        f.K_manual->click();
        EXPECT_EQ(f.k_classes, w.k);
        EXPECT_EQ(f.K_manual->isChecked(), w.manual);
        EXPECT_EQ(f.MEMP->isChecked(), !w.manual);
    }
    EXPECT_EQ(prompts.asked.front().caption, "Número de classes");
    EXPECT_EQ(prompts.asked.front().text, "k : número de classes");
    EXPECT_TRUE(prompts.messages().contains("O número de classes deve ser no máximo 10000."));
    EXPECT_TRUE(prompts.messages().contains(invalidNumberMessage("abc", "Número de classes")));
    f.MEMP->setChecked(true);
}

TEST(ProcDescDialog, MeanTestRunsAgainstTheM0TypedWithADecimalComma) {
    QTemporaryDir dir;
    test::ScopedPrompts prompts;
    prompts.files = {writeDataFile(dir)};
    TProcDesc& d = ProcDesc();
    resetDialog(d);
    d.AbrArq->click();
    ASSERT_TRUE(table1().active());
    d.LstVarArq->item(1)->setSelected(true);
    d.Edit1->setText("6");

    // m0 typed as a Brazilian types it; first a text that is no number, which keeps the dialog open.
    TTestMu_Mu0& mu = TestMu_Mu0();
    bool stayedOpen = false;
    QTimer::singleShot(0, &mu, [&] {
        mu.Teste_t->setChecked(true);
        mu.MoEd->setText("5,8x");
        mu.Button1->click();
        stayedOpen = mu.isVisible();
        mu.MoEd->setText("5,8");
        mu.Button1->click();
    });
    d.TesteMuHo->click();
    EXPECT_TRUE(stayedOpen);
    EXPECT_TRUE(prompts.messages().contains(invalidNumberMessage("5,8x", "m0")));
    EXPECT_EQ(mu.m0, 5.8L);
    d.Analisar->click();
    // R: t.test(c(2, 4, 4, 4, 5, 5, 7, 9), mu = 5.8) gives t = -1.0583005244258361,
    // p = 0.32506566514146684.
    const std::string text = FormNotaRich2()->text();
    EXPECT_NE(text.find(" tc =                 -1.058301    Pr > |tc| =             0.325066"), std::string::npos) << text;
    mu.Teste_t->setChecked(false);
    mu.MoEd->setText("0");
    mu.m0 = 0;
    resetDialog(d);
    table1().close();
}

TEST(ProcDescDialog, AnalisarSaysWhichOptionIsNoNumberAndRunsNothing) {
    TProcDesc& d = ProcDesc();
    resetDialog(d);
    const struct {
        const char* decimals;
        const char* alpha;
        QString message;
    } cases[] = {
        {"x", "0.05", invalidWholeNumberMessage("x", "Número de casas decimais do resultado")},
        {"6", "0.o5", invalidNumberMessage("0.o5", "Alpha")},
        {"6", "1.234,5", invalidNumberMessage("1.234,5", "Alpha")},
    };
    for (const auto& c : cases) {
        test::ScopedPrompts prompts;
        d.Edit1->setText(c.decimals);
        d.EdAlpha->setText(c.alpha);
        TFormNotaRich* before = FormNotaRich2();
        d.Analisar->click();
        EXPECT_EQ(prompts.messages(), QStringList{c.message});
        EXPECT_EQ(FormNotaRich2(), before);   // no report window made
    }
    resetDialog(d);
}

TEST(ProcDescDialog, OptionBoxesOpenTheirDialogsOnlyWhenChecked) {
    TProcDesc& d = ProcDesc();
    resetDialog(d);
    ModalCloser closer;
    d.Percentis->click();    // checks: opens the percentile options
    d.Percentis->click();    // unchecks: nothing
    d.TesteMuHo->click();
    d.DistFreq->click();
    d.HistPolig->click();    // the class options were asked already
    d.DistFreq->click();
    d.HistPolig->click();
    d.HistPolig->click();    // alone: asks them
    EXPECT_EQ(closer.seen, (QStringList{"Pct_opt", "TestMu_Mu0", "Dist_Freq", "Dist_Freq"}));
    resetDialog(d);
}

TEST(ProcDescDialog, ByVariableChooserShowsItsTitleALabelAndWholeNames) {
    DataTable& t = table1();
    t.close();
    t.clearFieldDefs();
    const QString longest = "Comprimento_da_sepala_em_cm";
    t.addFieldDef(longest, KindNumber);
    t.addFieldDef("Especie", KindText, 20);
    t.createTable();
    TEscolhaVar& d = EscolhaVar();
    d.show();
    QApplication::processEvents();
    const std::unique_ptr<TEscolhaVar, void (*)(TEscolhaVar*)> hideAfter(&d, [](TEscolhaVar* w) { w->hide(); });
    ASSERT_EQ(d.ByVar->count(), 2);
    EXPECT_EQ(d.ByVar->currentText(), longest);
    // As wide as the title it carries, with a label saying what to choose.
    EXPECT_FALSE(d.windowTitle().isEmpty());
    EXPECT_GE(d.width(), QFontMetrics(QApplication::font("QMdiSubWindowTitleBar")).horizontalAdvance(d.windowTitle()));
    EXPECT_TRUE(d.Label1->isVisible());
    EXPECT_TRUE(d.Label1->text().contains("variável"));
    EXPECT_GE(d.Label1->width(), d.Label1->sizeHint().width());
    // The combo's text field holds the longest name whole.
    QStyleOptionComboBox option;
    option.initFrom(d.ByVar);
    option.editable = false;
    const QRect field = d.ByVar->style()->subControlRect(QStyle::CC_ComboBox, &option, QStyle::SC_ComboBoxEditField, d.ByVar);
    EXPECT_GE(field.width(), QFontMetrics(d.ByVar->font()).horizontalAdvance(longest));
    t.close();
}

TEST(ProcDescDialog, AnalisarOpensANumberedReportOfTheChosenFields) {
    QTemporaryDir dir;
    const QString file = writeDataFile(dir);
    test::ScopedPrompts prompts;
    prompts.files = {file};
    TProcDesc& d = ProcDesc();
    resetDialog(d);
    d.AbrArq->click();
    ASSERT_TRUE(table1().active());
    ASSERT_EQ(d.LstVarArq->count(), 3);
    EXPECT_EQ(d.LstVarArq->item(2)->text(), "g");

    // Nothing chosen: an empty report window numbered 1.
    d.cont_relat = 0;
    d.Analisar->click();
    ASSERT_NE(FormNotaRich2(), nullptr);
    EXPECT_EQ(FormNotaRich2()->windowTitle(), "Relatório 1");
    EXPECT_EQ(FormNotaRich2()->text(), "");

    // The text field gives nothing; x is analysed over the whole table.
    d.LstVarArq->item(0)->setSelected(true);
    d.LstVarArq->item(1)->setSelected(true);
    d.Edit1->setText("6");
    d.Analisar->click();
    TFormNotaRich* w = FormNotaRich2();
    EXPECT_EQ(w->windowTitle(), "Relatório 2");
    const std::string text = w->text();
    EXPECT_EQ(text.rfind("Variável  analisada x\r\n", 0), 0u);
    EXPECT_NE(text.find("média harmônica amostral:                            4.201751"), std::string::npos);
    EXPECT_EQ(text.find("nome"), std::string::npos);
    EXPECT_TRUE(FormNotaRich().text().empty());
    EXPECT_FALSE(table1().controlsDisabled());

    // By levels of g, with the histogram: one window per level, the classification field not analysed.
    {
        ModalCloser closer;
        d.LstVarArq->item(2)->setSelected(true);
        d.HistPolig->setChecked(true);
        d.ByVariavel->click();
        EscolhaVar().ByVar->setCurrentIndex(2);
        d.Analisar->click();
        EXPECT_EQ(closer.seen, (QStringList{"EscolhaVar", "HistogramaPol", "HistogramaPol"}));
    }
    const std::string levels = FormNotaRich2()->text();
    EXPECT_NE(levels.find("Variável  analisada x\r\nby variável: g\r\nNível: 0\r\n"), std::string::npos);
    EXPECT_NE(levels.find("Nível: 1\r\n"), std::string::npos);
    EXPECT_EQ(levels.find("Variável  analisada g"), std::string::npos);
    resetDialog(d);
    table1().close();
}

// The file's reports go into windows of their own: opening the file and analysing it leave an
// unsaved report of the shared window as it is; with Cancelar in the file dialog the open table
// and its fields stay too.
TEST(ProcDescDialog, AnalysingAFileLeavesTheUnsavedSharedReport) {
    QTemporaryDir dir;
    const QString file = writeDataFile(dir);
    test::ScopedPrompts prompts;
    TFormNotaRich& shared = FormNotaRich();
    shared.clear();
    shared.append("Relatório da Anava, não salvo\r\n");
    TProcDesc& d = ProcDesc();
    resetDialog(d);
    prompts.files = {file};
    d.AbrArq->click();
    ASSERT_TRUE(table1().active());
    d.AbrArq->click();   // the file dialog cancelled
    ASSERT_TRUE(table1().active());
    EXPECT_EQ(d.LstVarArq->count(), 3);
    d.LstVarArq->item(1)->setSelected(true);
    d.Analisar->click();
    EXPECT_EQ(FormNotaRich2()->text().rfind("Variável  analisada x\r\n", 0), 0u);
    EXPECT_EQ(shared.text(), "Relatório da Anava, não salvo\r\n");
    EXPECT_TRUE(shared.Modificado);
    FormNotaRich2()->hide();
    shared.clear();
    resetDialog(d);
    table1().close();
}

} // namespace
} // namespace quorel::desc

#include "designs/design_forms.h"

#include "designs/design_generation.h"
#include "designs/field_book.h"
#include "designs/lattice_design.h"
#include "designs/randomised_design.h"
#include "numerics/report_format.h"
#include "numerics/report_sink.h"
#include "shell/app.h"
#include "shell/command_guard.h"
#include "shell/data_table.h"
#include "shell/prompts.h"
#include "shell/random.h"
#include "shell/report_preparation.h"

#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QShowEvent>
#include <QVBoxLayout>
#include <functional>
#include <set>

namespace quorel::designs {

namespace {

// The report the design dialogs write their field books into while the road runs.
ReportSink* currentReport = nullptr;
// A design's table replaced the data table during the road.
bool designTableMade = false;
ReportSink& designReport() { return currentReport ? *currentReport : static_cast<ReportSink&>(roadReport()); }

template <typename W> W* named(W* w, const char* name) {
    w->setObjectName(QString::fromLatin1(name));
    return w;
}

QPushButton* button(QWidget* parent, const char* name, const QString& caption, std::function<void()> handler) {
    auto* b = named(new QPushButton(caption, parent), name);
    b->setAutoDefault(false);
    QObject::connect(b, &QPushButton::clicked, b, [h = std::move(handler)] { runCommand(h); });
    return b;
}

QLineEdit* edit(QWidget* parent, QFormLayout* form, const char* name, const QString& label, const QString& text) {
    auto* e = named(new QLineEdit(text, parent), name);
    form->addRow(label, e);
    return e;
}

// A whole number typed into an edit.
bool parseWhole(const QLineEdit* e, int& value) {
    long long v = 0;
    if (!parseTypedInteger(e->text().trimmed().toStdString(), v)) return false;
    value = static_cast<int>(v);
    return true;
}

void say(const QString& text) { prompts().showMessage(text); }

// The repetition count of an edit; false, with its message, when it does not parse or lies
// outside 1 to kMaxRepetitions. parsed tells whether it parsed.
bool checkRepetitions(const QLineEdit* e, int& reps, bool& parsed) {
    parsed = parseWhole(e, reps);
    if (!parsed) {
        say(QStringLiteral("Número de repetições inválido"));
        return false;
    }
    if (reps < 1) {
        say(QStringLiteral("Número de repetições deve ser maior que 0"));
        return false;
    }
    if (reps > kMaxRepetitions) {
        say(QStringLiteral("Número de repetições deve ser no máximo %1").arg(kMaxRepetitions));
        return false;
    }
    return true;
}

// The number of the first plot; false, with its message, when it does not parse, is 0 or lies
// beyond the numbers the field book prints. A negative number becomes 1.
bool readFirstPlot(const QLineEdit* e, int& first) {
    bool ok = false;
    const long long v = e->text().toLongLong(&ok);
    if (!ok) {
        say(QStringLiteral("Número da parcela inicial inválido"));
        return false;
    }
    if (v == 0) {
        say(QStringLiteral("Número da parcela inicial deve ser maior que 0"));
        return false;
    }
    if (v > kMaxPlotNumber) {
        say(QStringLiteral("Número da parcela inicial deve ser no máximo %1").arg(kMaxPlotNumber));
        return false;
    }
    first = v < 0 ? 1 : static_cast<int>(v);
    return true;
}

// Whether plots numbered from first fit the column of the field book; otherwise says so.
bool plotNumbersFit(int first, long long plots) {
    const long long last = first + plots - 1;
    if (last <= kMaxPlotNumber) return true;
    say(QStringLiteral("A última parcela teria o número %1: os números das parcelas devem ter no máximo 7 algarismos "
                       "(até %2). Use menos parcelas ou um número de parcela inicial menor.")
            .arg(last)
            .arg(kMaxPlotNumber));
    return false;
}

// The edit of a dialog that is to be corrected: the first one found wrong gets the focus.
class FirstWrong {
public:
    void note(QLineEdit* e) {
        if (!edit_) edit_ = e;
    }
    bool none() const { return edit_ == nullptr; }
    // Focuses the first edit found wrong; true when there was none.
    bool allRight() const {
        if (edit_) {
            edit_->setFocus();
            edit_->selectAll();
        }
        return edit_ == nullptr;
    }

private:
    QLineEdit* edit_ = nullptr;
};

} // namespace

// ---------------------------------------------------------------- common behaviour

void DesignDialog::done(int result) {
    runCommand([this] { FormClose(); });
    QDialog::done(result);
}

void DesignDialog::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    if (!event->spontaneous()) runCommand([this] { FormActivate(); });
}

// ---------------------------------------------------------------- choice of design

TForm_Plan_Exp::TForm_Plan_Exp(QWidget* parent) : DesignDialog(parent) {
    setObjectName(QStringLiteral("Form_Plan_Exp"));
    setWindowTitle(QStringLiteral("Planos experimentais"));
    auto* layout = new QVBoxLayout(this);
    GroupBox1 = named(new QGroupBox(QStringLiteral("Delineamentos"), this), "GroupBox1");
    auto* group = new QVBoxLayout(GroupBox1);
    Rd_DIC = named(new QRadioButton(QStringLiteral("Delineamento inteiramente casualizado (DIC)"), GroupBox1), "Rd_DIC");
    Rd_Dbc = named(new QRadioButton(QStringLiteral("Delineamento em blocos casualizados (DBC)"), GroupBox1), "Rd_Dbc");
    Rd_Lat = named(new QRadioButton(QStringLiteral("Delineamentos em látices (PBIB)"), GroupBox1), "Rd_Lat");
    Rd_Dbc->setChecked(true);
    for (QRadioButton* r : {Rd_DIC, Rd_Dbc, Rd_Lat}) group->addWidget(r);
    layout->addWidget(GroupBox1);
    Bt_ok = button(this, "Bt_ok", QStringLiteral("Ok"), [this] { Bt_okClick(); });
    layout->addWidget(Bt_ok);
}

void TForm_Plan_Exp::FormActivate() {
    Confirmado = false;
    Cancelado = false;
}

void TForm_Plan_Exp::FormClose() {
    if (!Confirmado) Cancelado = true;
}

void TForm_Plan_Exp::Bt_okClick() {
    Confirmado = true;
    Cancelado = false;
    accept();
}

// ---------------------------------------------------------------- DIC and DBC parameters

TForm_Dic::TForm_Dic(QWidget* parent) : DesignDialog(parent) {
    setObjectName(QStringLiteral("Form_Dic"));
    auto* layout = new QVBoxLayout(this);
    auto* form = new QFormLayout;
    layout->addLayout(form);
    Ed_nr = edit(this, form, "Ed_nr", QStringLiteral("Número de Repetições:"), QStringLiteral("2"));
    Ed_NFP = edit(this, form, "Ed_NFP", QStringLiteral("Número de Fatores das Parcelas:"), QStringLiteral("1"));
    Ed_NFS = edit(this, form, "Ed_NFS", QStringLiteral("Número de Fatores das Subparcelas:"), QStringLiteral("0"));
    Ed_Pn = edit(this, form, "Ed_Pn", QStringLiteral("Número da parcela  inicial:"), QStringLiteral("1"));
    auto* buttons = new QHBoxLayout;
    Bt_Ok = button(this, "Bt_Ok", QStringLiteral("Ok"), [this] { Bt_OkClick(); });
    Bt_cancel = button(this, "Bt_cancel", QStringLiteral("Cancelar"), [this] { Bt_cancelClick(); });
    Bt_cancel->setToolTip(QStringLiteral("Abandonar sorteio"));
    buttons->addWidget(Bt_Ok);
    buttons->addWidget(Bt_cancel);
    layout->addLayout(buttons);
}

void TForm_Dic::FormActivate() {
    Confirmado = false;
    Cancelado = false;
    if (Form_Plan_Exp().Rd_DIC->isChecked())
        setWindowTitle(QStringLiteral("Delineamento Inteiramente Casualizado - DIC"));
    else if (Form_Plan_Exp().Rd_Dbc->isChecked())
        setWindowTitle(QStringLiteral("Delineamento em Blocos Casualizado - DBC"));
}

void TForm_Dic::FormClose() {
    if (!Confirmado) Cancelado = true;
}

void TForm_Dic::Bt_cancelClick() {
    Cancelado = true;
    accept();
}

void TForm_Dic::Bt_OkClick() {
    Confirmado = true;
    Cancelado = false;
    FirstWrong wrong;
    bool parsed = false;
    if (!checkRepetitions(Ed_nr, Num_Rep, parsed)) wrong.note(Ed_nr);
    const bool plotParsed = parseWhole(Ed_NFP, Num_FP), subParsed = parseWhole(Ed_NFS, Num_FS);
    if (!plotParsed || !subParsed) {
        say(QStringLiteral("Número dos fatores (da parcela ou da sub) inválidos"));
        wrong.note(plotParsed ? Ed_NFS : Ed_NFP);
    } else {
        const long long total = static_cast<long long>(Num_FP) + Num_FS;   // whatever was typed, no overflow
        if (total < 1 || total > kMaxFactors) {
            say(QStringLiteral("Número total de fatores deve estar entre 1 e 7"));
            wrong.note(Ed_NFP);
        }
        if (Num_FP < 1) {
            say(QStringLiteral("Erro: Número de fatores da parcela menor que 1"));
            wrong.note(Ed_NFP);
        }
        if (Num_FS < 0) {
            say(QStringLiteral("Erro: Número de fatores da subparcela menor que 0"));
            wrong.note(Ed_NFS);
        }
    }
    if (!readFirstPlot(Ed_Pn, Parcela_Inicial)) wrong.note(Ed_Pn);
    if (!wrong.allRight()) return;
    accept();
    Form_DIC_Var().exec();
}

// ---------------------------------------------------------------- factors

TForm_DIC_Var::TForm_DIC_Var(QWidget* parent) : DesignDialog(parent) {
    setObjectName(QStringLiteral("Form_DIC_Var"));
    setWindowTitle(QStringLiteral("Nome e número de níveis dos fatores"));
    auto* layout = new QVBoxLayout(this);
    Lb_Fati = named(new QLabel(this), "Lb_Fati");
    layout->addWidget(Lb_Fati);
    auto* form = new QFormLayout;
    layout->addLayout(form);
    Ed_Nome = edit(this, form, "Ed_Nome", QStringLiteral("Nome do Fator:"), QString());
    Ed_Nivel = edit(this, form, "Ed_Nivel", QStringLiteral("Número de níveis do fator:"), QString());
    auto* buttons = new QHBoxLayout;
    Bt_Prox_Ok = button(this, "Bt_Prox_Ok", QStringLiteral("Próximo"), [this] { Bt_Prox_OkClick(); });
    Bt_Anter = button(this, "Bt_Anter", QStringLiteral("Anterior"), [this] { Bt_AnterClick(); });
    Bt_Ok = button(this, "Bt_Ok", QStringLiteral("Ok"), [this] { Bt_OkClick(); });
    for (QPushButton* b : {Bt_Prox_Ok, Bt_Anter, Bt_Ok}) buttons->addWidget(b);
    layout->addLayout(buttons);
    Pa_Info = named(new QLabel(QStringLiteral("  O nome do Fator em questão deve iniciar por uma letra"), this), "Pa_Info");
    Pa_Info->setFrameShape(QFrame::Panel);
    layout->addWidget(Pa_Info);
}

int TForm_DIC_Var::factors() const { return Form_Dic().Num_FP + Form_Dic().Num_FS; }

void TForm_DIC_Var::FormActivate() {
    Fator_Definido.fill(false);
    Niveis_Fator.fill(1);
    Fator_Atual = 1;
    Lb_Fati->setText(QStringLiteral("Fator 1 da parcela"));
    Ed_Nome->setFocus();
}

void TForm_DIC_Var::setFactorLabel() {
    const TForm_Dic& dic = Form_Dic();
    if (Fator_Atual <= dic.Num_FP)
        Lb_Fati->setText(QStringLiteral("Fator %1 da parcela").arg(Fator_Atual));
    else if (dic.Num_FS > 0)
        Lb_Fati->setText(QStringLiteral("Fator %1 da subparcela").arg(Fator_Atual - dic.Num_FP));
}

void TForm_DIC_Var::showStored() {
    const auto i = static_cast<std::size_t>(Fator_Atual);
    if (!Fator_Definido[i]) return;
    Ed_Nome->setText(Nome_Fator[i]);
    Ed_Nivel->setText(QString::number(Niveis_Fator[i]));
}

void TForm_DIC_Var::Bt_Prox_OkClick() {
    if (Fator_Atual >= factors()) return;
    ++Fator_Atual;
    Ed_Nome->clear();
    Ed_Nivel->clear();
    Ed_Nome->setFocus();
    setFactorLabel();
    showStored();
}

void TForm_DIC_Var::Bt_AnterClick() {
    if (Fator_Atual <= 1) return;
    --Fator_Atual;
    Ed_Nome->setFocus();
    setFactorLabel();
    showStored();
}

void TForm_DIC_Var::Bt_OkClick() {
    const int F = factors();
    if (Fator_Atual > F || Fator_Atual < 1) return;
    const QString name = Ed_Nome->text(), levelsText = Ed_Nivel->text();
    int levels = 0;
    const bool parsed = parseWhole(Ed_Nivel, levels);
    // An entry that cannot be stored says why and keeps the dialog on this factor.
    FirstWrong wrong;
    if (name.trimmed().isEmpty()) {
        say(QStringLiteral("Digite o nome do fator"));
        wrong.note(Ed_Nome);
    }
    if (!parsed) {
        say(QStringLiteral("Número de níveis do fator inválido"));
        wrong.note(Ed_Nivel);
    } else if (levels < 2) {
        say(QStringLiteral("Número de níveis do fator deve ser maior ou igual a 2"));
        wrong.note(Ed_Nivel);
    } else if (levels > kMaxLevels) {
        say(QStringLiteral("Número de níveis do fator deve ser no máximo %1").arg(kMaxLevels));
        wrong.note(Ed_Nivel);
    }
    if (!wrong.allRight()) return;
    const auto i = static_cast<std::size_t>(Fator_Atual);
    Nome_Fator[i] = name;
    Niveis_Fator[i] = levels;
    Fator_Definido[i] = true;
    Ed_Nome->clear();
    Ed_Nivel->clear();
    if (Fator_Atual < F) {
        ++Fator_Atual;
        Ed_Nome->setFocus();
        setFactorLabel();
        showStored();
    }
    if (Fator_Atual != F) return;
    for (int i = 1; i <= F; ++i)
        if (!Fator_Definido[static_cast<std::size_t>(i)]) return;

    std::set<QString> names;
    for (int i = 1; i <= F; ++i) {
        QString& n = Nome_Fator[static_cast<std::size_t>(i)];
        n = factorFieldName(n);
        names.insert(n);
    }
    if (static_cast<int>(names.size()) < F) {
        say(QStringLiteral("Nomes repetidos dos fatores"));
        return;
    }
    // A design too large, or whose plots would be numbered beyond the field book's column, is
    // refused keeping what was typed for the last factor.
    const RandomisedDesign d = design();
    bool fits = d.fitsPlots();
    if (!fits) say(QStringLiteral("O plano teria %1 parcelas; o máximo é %2").arg(d.plotsText()).arg(kMaxPlots));
    else fits = plotNumbersFit(d.Parcela_Inicial, d.plots());
    if (!fits) {
        Ed_Nome->setText(name);
        Ed_Nivel->setText(levelsText);
        Ed_Nivel->setFocus();
        Ed_Nivel->selectAll();
        return;
    }
    if (prompts().messageDlg(QStringLiteral("Esta tudo certo com as definições dos fatores?"), MsgType::Confirmation,
                             {Answer::Yes, Answer::No}) != Answer::Yes) {
        Ed_Nome->setText(Nome_Fator[static_cast<std::size_t>(F)]);
        Ed_Nivel->setText(QString::number(Niveis_Fator[static_cast<std::size_t>(F)]));
        Ed_Nome->setFocus();
        return;
    }
    generate();
}

RandomisedDesign TForm_DIC_Var::design() const {
    const TForm_Dic& dic = Form_Dic();
    RandomisedDesign d;
    d.dic = Form_Plan_Exp().Rd_DIC->isChecked();
    d.Num_Rep = dic.Num_Rep;
    d.Num_FP = dic.Num_FP;
    d.Num_FS = dic.Num_FS;
    d.Parcela_Inicial = dic.Parcela_Inicial;
    for (int i = 1; i <= factors(); ++i) {
        d.Nome_Fator.push_back(Nome_Fator[static_cast<std::size_t>(i)]);
        d.Niveis_Fator.push_back(Niveis_Fator[static_cast<std::size_t>(i)]);
    }
    return d;
}

void TForm_DIC_Var::generate() {
    BusyCursor busy;
    const RandomisedDesign d = design();
    // Computed before anything is touched: stopped, it leaves the dialog open with what was typed.
    const RandomisedPlan plan = planRandomisedDesign(d, globalRandom());
    // The design replaces the data table: a modified one is offered for saving first, and
    // Cancelar leaves the dialog open with what was typed. The table is closed once the design's
    // file is chosen; a save dialog cancelled leaves it as it was (Cria_Estrutura has said why).
    if (!tableMayBeReplaced()) return;
    accept();
    if (!Cria_Estrutura(d)) return;
    designTableMade = true;
    generateRandomisedDesign(d, plan, designReport());
    if (table1().active()) table1().close();
}

// ---------------------------------------------------------------- lattices

TForm_LAT::TForm_LAT(QWidget* parent) : DesignDialog(parent) {
    setObjectName(QStringLiteral("Form_LAT"));
    setWindowTitle(QStringLiteral("Delineamento em látices"));
    auto* layout = new QVBoxLayout(this);
    auto* form = new QFormLayout;
    layout->addLayout(form);
    Ed_nr = edit(this, form, "Ed_nr", QStringLiteral("Número de Repetições (r):"), QStringLiteral("2"));
    Ed_K = edit(this, form, "Ed_K", QStringLiteral("Número de blocos (s):"), QString());
    Ed_V = edit(this, form, "Ed_V", QStringLiteral("Tamanho dos blocos k (k=s para os látices):"), QString());
    Ed_Pn = edit(this, form, "Ed_Pn", QStringLiteral("Número da parcela  inicial:"), QStringLiteral("1"));
    Bt_Ok = button(this, "Bt_Ok", QStringLiteral("Ok"), [this] { Bt_OkClick(); });
    layout->addWidget(Bt_Ok);
}

void TForm_LAT::FormActivate() {
    // The randomisation draws from the one generator seeded at start-up: seeding it again here
    // would give two lattices made within one second the same randomisation.
    Confirmado = false;
    Cancelado = false;
}

void TForm_LAT::FormClose() {
    if (!Confirmado) Cancelado = true;
}

LatticeDesign TForm_LAT::design() const {
    LatticeDesign d;
    d.Num_Rep_Lat = Num_Rep_Lat;
    d.Num_Blocos = Num_Blocos;
    d.Tam_Bloco = Tam_Bloco;
    d.Parcela_Inicial_Lat = Parcela_Inicial_Lat;
    return d;
}

void TForm_LAT::Bt_OkClick() {
    Confirmado = true;
    Cancelado = false;
    FirstWrong wrong;
    bool repsParsed = false;
    if (!checkRepetitions(Ed_nr, Num_Rep_Lat, repsParsed)) wrong.note(Ed_nr);
    const bool sParsed = parseWhole(Ed_K, Num_Blocos), kParsed = parseWhole(Ed_V, Tam_Bloco);
    // Warnings about a design that is generated: shown only when nothing is refused.
    QStringList warnings;
    if (!sParsed || !kParsed) {
        say(QStringLiteral("Número de blocos (s) ou tamanho de blocos (k) inválidos"));
        wrong.note(sParsed ? Ed_V : Ed_K);
    } else {
        const int s = Num_Blocos, k = Tam_Bloco;
        Num_Trat = static_cast<long long>(s) * k;
        if (k != s) warnings << QStringLiteral("Aviso: isso não é látice quadrado - v=k*k");
        if (k < 2) {
            say(QStringLiteral("Erro: k deve ser maior igual a 2"));
            wrong.note(Ed_V);
        }
        if (s < 2) {
            say(QStringLiteral("Erro: s deve ser maior igual a 2"));
            wrong.note(Ed_K);
        }
        // Replicates that repeat pairs of treatments are warned about by the plan, with their count.
        // Larger blocks than blocks per replicate give no arrangement; sizes stay bounded.
        if (k > s && s >= 2) {
            say(QStringLiteral("Erro: k (tamanho dos blocos) não pode ser maior que s (número de blocos)"));
            wrong.note(Ed_V);
        }
        if (s > kMaxLatticeSide || k > kMaxLatticeSide) {
            say(QStringLiteral("Erro: s e k devem ser no máximo %1").arg(kMaxLatticeSide));
            wrong.note(s > kMaxLatticeSide ? Ed_K : Ed_V);
        } else if (wrong.none() && design().plots() > kMaxPlots) {
            say(QStringLiteral("O plano teria %1 parcelas; o máximo é %2").arg(design().plots()).arg(kMaxPlots));
            wrong.note(Ed_nr);
        }
    }
    if (!readFirstPlot(Ed_Pn, Parcela_Inicial_Lat)) wrong.note(Ed_Pn);
    else if (wrong.none() && !plotNumbersFit(Parcela_Inicial_Lat, design().plots())) wrong.note(Ed_Pn);
    if (!wrong.allRight()) return;
    for (const QString& w : warnings) say(w);

    BusyCursor busy;
    // Computed before anything is touched: stopped, it leaves the dialog open with what was typed.
    const LatticeLayout plan = planLatticeDesign(design(), globalRandom());
    // The lattice replaces the data table: a modified one is offered for saving first, and it is
    // closed once the lattice's file is chosen.
    if (!tableMayBeReplaced()) return;
    if (Cria_Estrutura_LAT()) {
        designTableMade = true;
        accept();
        generateLatticeDesign(plan, designReport());
    }
    accept();
}

// ---------------------------------------------------------------- instances and road

TForm_Plan_Exp& Form_Plan_Exp() {
    static auto* form = new TForm_Plan_Exp;
    return *form;
}

TForm_Dic& Form_Dic() {
    static auto* form = new TForm_Dic;
    return *form;
}

TForm_DIC_Var& Form_DIC_Var() {
    static auto* form = new TForm_DIC_Var;
    return *form;
}

TForm_LAT& Form_LAT() {
    static auto* form = new TForm_LAT;
    return *form;
}

void runPlanosRoad(ReportSink& report) {
    struct ReportScope {
        explicit ReportScope(ReportSink& r) { currentReport = &r; }
        ~ReportScope() { currentReport = nullptr; }
    } scope(report);
    designTableMade = false;
    TForm_Plan_Exp& choice = Form_Plan_Exp();
    choice.exec();
    if (choice.Cancelado) return;
    Form_LAT().Cancelado = false;
    Form_Dic().Cancelado = false;
    if (choice.Rd_DIC->isChecked() || choice.Rd_Dbc->isChecked()) Form_Dic().exec();
    if (choice.Rd_Lat->isChecked()) Form_LAT().exec();
    if (Form_Dic().Cancelado || Form_LAT().Cancelado) return;
    // No design made (the factor dialog closed, the save dialog cancelled): no report, and the
    // data table stays as it is.
    if (!designTableMade) return;
    if (table1().active()) closeTableForDesign();
    report.show();
}

} // namespace quorel::designs

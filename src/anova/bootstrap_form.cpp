#include "anova/bootstrap_form.h"

#include "anova/bootstrap_engine.h"
#include "numerics/report_format.h"
#include "numerics/report_sink.h"
#include "shell/app.h"
#include "shell/command_guard.h"
#include "shell/data_table.h"
#include "shell/graph_form.h"
#include "shell/prompts.h"
#include "shell/report_preparation.h"
#include "shell/report_window.h"

#include <QComboBox>
#include <QEventLoop>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QMenuBar>
#include <QMouseEvent>
#include <QPushButton>
#include <QPointer>
#include <QRadioButton>
#include <QVBoxLayout>

namespace quorel::anova::boot {

namespace {

// Shows the report window modally: the caller goes on when the user closes it.
void mostraRelatorioModal(TFormNotaRich& janela) {
    class FimAoOcultar : public QObject {
    public:
        explicit FimAoOcultar(QEventLoop& l) : loop_(l) {}
        bool eventFilter(QObject*, QEvent* e) override {
            if (e->type() == QEvent::Hide) loop_.quit();
            return false;
        }

    private:
        QEventLoop& loop_;
    };
    if (janela.isVisible()) janela.hide();
    janela.setWindowModality(Qt::ApplicationModal);
    QEventLoop loop;
    FimAoOcultar vigia(loop);
    janela.installEventFilter(&vigia);
    janela.show();
    // A report window of its own is freed when the user closes it.
    const QPointer<TFormNotaRich> viva(&janela);
    if (janela.isVisible()) loop.exec();
    if (!viva) return;
    janela.removeEventFilter(&vigia);
    const bool visivel = janela.isVisible();
    if (visivel) janela.hide();
    janela.setWindowModality(Qt::NonModal);
    if (visivel) janela.show();
}

} // namespace

TZBTMain::TZBTMain(QWidget* parent) : ActivatedDialog(parent) {
    setObjectName(QStringLiteral("ZBTMain"));
    setWindowTitle(QStringLiteral("Comparações múltiplas via bootstrap"));

    MainMenu1 = named(new QMenuBar(this), "MainMenu1");
    Arquivo1 = MainMenu1->addMenu(QStringLiteral("&Arquivo"));
    Alterar1 = Arquivo1->addAction(QStringLiteral("&Alterar"));
    Alterar1->setObjectName(QStringLiteral("Alterar1"));
    Sair1 = Arquivo1->addAction(QStringLiteral("&Sair"));
    Sair1->setObjectName(QStringLiteral("Sair1"));
    Analisar1 = MainMenu1->addAction(QStringLiteral("A&nalisar"));
    Analisar1->setObjectName(QStringLiteral("Analisar1"));
    Sobre1 = MainMenu1->addAction(QStringLiteral("&Sobre"));
    Sobre1->setObjectName(QStringLiteral("Sobre1"));
    Sobre1->setVisible(false);

    Abrir_arq = makeButton(this, "Abrir_arq", QStringLiteral("Arquivo"));
    VarClass = named(new QComboBox(this), "VarClass");
    Variaveis = named(new QListWidget(this), "Variaveis");
    Variaveis->setSelectionMode(QAbstractItemView::SingleSelection);
    CD = named(new QLineEdit(QStringLiteral("6"), this), "CD");
    nsimboot = named(new QLineEdit(QStringLiteral("2000"), this), "nsimboot");
    Ealpha = named(new QLineEdit(QStringLiteral("0.05"), this), "Ealpha");

    RadioGroup1 = named(new QGroupBox(QStringLiteral("Opções"), this), "RadioGroup1");
    zbt_cont = named(new QRadioButton(QStringLiteral("Comparações com o controle"), RadioGroup1), "zbt_cont");
    ZBT = named(new QRadioButton(QStringLiteral("Comparações múltiplas"), RadioGroup1), "ZBT");
    zbt_cont->setChecked(true);
    auto* opcoes = new QVBoxLayout(RadioGroup1);
    opcoes->addWidget(zbt_cont);
    opcoes->addWidget(ZBT);

    ZBT_opt = named(new QGroupBox(QStringLiteral("Opções das comparações múltiplas"), this), "ZBT_opt");
    rbtukey = named(new QRadioButton(QStringLiteral("Tukey"), ZBT_opt), "rbtukey");
    rbduncan = named(new QRadioButton(QStringLiteral("SNK"), ZBT_opt), "rbduncan");
    rbsk = named(new QRadioButton(QStringLiteral("Scott - knott"), ZBT_opt), "rbsk");
    rbtukey->setChecked(true);
    auto* todos = new QVBoxLayout(ZBT_opt);
    for (QRadioButton* r : {rbtukey, rbduncan, rbsk}) todos->addWidget(r);

    Ed_no_co = named(new QLineEdit(this), "Ed_no_co");
    Label_controle = named(new QLabel(QStringLiteral("Indique o nome/número do tratamento controle ou testemunha:"), this),
                           "Label_controle");
    Label_controle->setWordWrap(true);
    Label_controle->setBuddy(Ed_no_co);
    Panel1 = makeButton(this, "Panel1", QStringLiteral("Analisar"));

    auto* esquerda = new QVBoxLayout;
    esquerda->addWidget(new QLabel(QStringLiteral("Abra o arquivo e selecione as variáveis classificatória e dependentes"), this));
    esquerda->addWidget(Abrir_arq);
    esquerda->addWidget(VarClass);
    esquerda->addWidget(Variaveis);
    auto* direita = new QVBoxLayout;
    direita->addWidget(new QLabel(QStringLiteral("Casas decimais: "), this));
    direita->addWidget(CD);
    direita->addWidget(new QLabel(QStringLiteral("Número de reamostragem de bootstrap:"), this));
    direita->addWidget(nsimboot);
    direita->addWidget(new QLabel(QStringLiteral("Nível nominal de significância: "), this));
    direita->addWidget(Ealpha);
    direita->addWidget(RadioGroup1);
    direita->addWidget(ZBT_opt);
    direita->addWidget(Label_controle);
    direita->addWidget(Ed_no_co);
    direita->addWidget(new QLabel(QStringLiteral("Então, escolha a opção analisar do menu ou no botão:"), this));
    direita->addWidget(Panel1);
    auto* grade = new QGridLayout(this);
    grade->setMenuBar(MainMenu1);
    grade->addLayout(esquerda, 0, 0);
    grade->addLayout(direita, 0, 1);
    ZBT_opt->setVisible(false);

    onClick(Abrir_arq, [this] { Abrir_arqClick(); });
    onClick(Panel1, [this] { Analisar1Click(); });
    onClick(ZBT, [this] { ZBTClick(); });
    onClick(zbt_cont, [this] { ZBTClick(); });
    connect(Alterar1, &QAction::triggered, this, [this] { runCommand([this] { Alterar1Click(); }); });
    connect(Sair1, &QAction::triggered, this, [this] { runCommand([this] { Sair1Click(); }); });
    connect(Analisar1, &QAction::triggered, this, [this] { runCommand([this] { Analisar1Click(); }); });
}

// The resamples draw from the one generator seeded at start-up: seeding it again here would give
// two runs started within one second the same resamples.
void TZBTMain::FormActivate() {}

void TZBTMain::Abrir_arqClick() {
    // A modified table is offered for saving before it is replaced; with no file chosen the open
    // table stays and its fields are listed again.
    dataFileServices().openTable();
    Variaveis->clear();
    VarClass->clear();
    DataTable& t = table1();
    if (!t.active()) return;
    for (int f = 0; f < t.fieldCount(); ++f) {
        Variaveis->addItem(t.field(f).name);
        VarClass->addItem(t.field(f).name);
    }
    t.last();
    VarClass->setCurrentIndex(0);
    // The response proposed is a numeric field other than the classification.
    const int resposta = respostaProposta(t, 0);
    if (resposta >= 0) Variaveis->setCurrentRow(resposta);
    else Variaveis->clearSelection();
}

void TZBTMain::Alterar1Click() { GraphForm().exec(); }

void TZBTMain::Sair1Click() { reject(); }

void TZBTMain::ZBTClick() {
    const bool todos = ZBT->isChecked();
    ZBT_opt->setVisible(todos);
    Ed_no_co->setVisible(!todos);
    Label_controle->setVisible(!todos);
}

bool TZBTMain::typedNumbersReadable() const {
    // Out of their ranges the options take their defaults; a text that is no number is said,
    // naming its field.
    for (const auto& [edit, name] : {std::pair{CD, "Casas decimais"}, std::pair{nsimboot, "Número de reamostragem de bootstrap"}})
        if (!typedWholeNumber(edit->text(), QString::fromUtf8(name))) return false;
    if (!typedNumber(Ealpha->text(), QStringLiteral("Nível nominal de significância"))) return false;
    // The control of a numeric classification is a number too.
    const DataTable& t = table1();
    const int c = VarClass->currentIndex() < 0 ? 0 : VarClass->currentIndex();
    if (!ZBT->isChecked() && t.active() && c < t.fieldCount() && t.field(c).kind == KindNumber &&
        !typedNumber(Ed_no_co->text(), QStringLiteral("Tratamento controle")))
        return false;
    return true;
}

void TZBTMain::Analisar1Click() {
    if (!typedNumbersReadable()) return;
    BootOptions o;
    if (!leOpcoes(CD->text().toStdString(), nsimboot->text().toStdString(), Ealpha->text().toStdString(), o)) {
        prompts().showMessage(QStringLiteral("O número de reamostragens de bootstrap deve ser no máximo %1.")
                                  .arg(kMaxReamostragens));
        return;
    }
    o.Indice_Classe = VarClass->currentIndex() < 0 ? 0 : VarClass->currentIndex();
    const QList<QListWidgetItem*> escolhida = Variaveis->selectedItems();
    o.Indice_Resposta = escolhida.isEmpty() ? -1 : Variaveis->row(escolhida.front());
    if (ZBT->isChecked())
        o.procedimento = rbsk->isChecked() ? Procedimento::ScottKnott
                         : rbduncan->isChecked() ? Procedimento::SNK
                                                 : Procedimento::Tukey;
    else
        o.procedimento = Procedimento::Controle;
    o.controle = Ed_no_co->text().toStdString();
    if (table1().active()) {
        const std::string semResposta = motivoSemResposta(o, table1());
        if (!semResposta.empty()) {
            prompts().showMessage(QString::fromStdString(semResposta));
            return;
        }
    }
    o.arquivo = dataFileServices().currentFileName().toStdString();

    // The run is written aside first: a run that fails or is cancelled leaves the report as it was.
    StringReportSink texto;
    {
        BusyCursor busy;
        Analisar(o, table1(), texto, prompts());
    }
    ReportSink& report = report_ ? *report_ : static_cast<ReportSink&>(roadReport());
    report.clear();
    report.append(texto.text());
    if (report_) report_->show();
    else if (TFormNotaRich* janela = roadReport().window()) mostraRelatorioModal(*janela);
}

void TZBTMain::mouseReleaseEvent(QMouseEvent* event) {
    ActivatedDialog::mouseReleaseEvent(event);
    // A click on the dialog's own surface (not on one of its controls) runs the analysis.
    if (event->button() == Qt::LeftButton && !childAt(event->position().toPoint()))
        runCommand([this] { Analisar1Click(); });
}

TZBTMain& ZBTMain() {
    static TZBTMain* form = new TZBTMain;
    return *form;
}

void runBootstrapRoad() {
    ZBTMain().exec();
    if (table1().active()) dataFileServices().closeTable();
}

} // namespace quorel::anova::boot

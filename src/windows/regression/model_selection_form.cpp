/*
 * Runs the model-selection road: RL1 gives the model terms and responses, RL5 gives the method and
 * the significance levels, and the selection then runs on the open table. RL5 shows only the level
 * edits its method uses: permanence for backward, entry for forward, both for stepwise. OkClick
 * checks only the visible edits, so the radio handlers decide what gets validated. Each activation
 * resets RL5 to backward. The selection is written into a separate text sink and copied into the
 * report only when it completes.
 */
#include "windows/regression/model_selection_form.h"

#include "data/data_table.h"
#include "numerics/report_sink.h"
#include "services/command_guard.h"
#include "services/prompts.h"
#include "windows/regression/regression_fit_form.h"

#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QShowEvent>
#include <QVBoxLayout>

namespace quorel::regression {

TRL5::TRL5(QWidget* parent) : ActivatedDialog(parent) {
    setObjectName(QStringLiteral("RL5"));
    setWindowTitle(QStringLiteral("Opção de seleção"));
    // With CustomizeWindowHint and only the title hint, the title bar shows no close, minimise or
    // maximise buttons.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
    auto* frame = new QGroupBox(QStringLiteral("Opção de seleção de modelo"), this);
    auto* radios = new QVBoxLayout(frame);
    auto radio = [&](const char* name, const char* caption) {
        auto* r = named(new QRadioButton(QString::fromLatin1(caption), frame), name);
        radios->addWidget(r);
        return r;
    };
    rd_back = radio("rd_back", "Backward");
    rd_forw = radio("rd_forw", "Forward");
    Rd_sw = radio("Rd_sw", "Stepwise");
    Lb_alfa_p = new QLabel(QStringLiteral("Nível de significância de permanência:"), this);
    Ed_alfa_p = named(new QLineEdit(QStringLiteral("0.05"), this), "Ed_alfa_p");
    Lb_alfa_e = new QLabel(QStringLiteral("Nível de significância de entrada:"), this);
    Ed_alfa_e = named(new QLineEdit(QStringLiteral("0.05"), this), "Ed_alfa_e");
    Ok = named(new QPushButton(QStringLiteral("Ok"), this), "Ok");
    auto* layout = new QGridLayout(this);
    layout->addWidget(frame, 0, 0, 1, 2);
    layout->addWidget(Lb_alfa_p, 1, 0);
    layout->addWidget(Ed_alfa_p, 1, 1);
    layout->addWidget(Lb_alfa_e, 2, 0);
    layout->addWidget(Ed_alfa_e, 2, 1);
    layout->addWidget(Ok, 3, 1);
    // Only Ok runs inside the command guard; the radio handlers just toggle visibility.
    connect(Ok, &QPushButton::clicked, this, [this] { runCommand([this] { OkClick(); }); });
    connect(rd_back, &QRadioButton::clicked, this, [this] { rd_backClick(); });
    connect(rd_forw, &QRadioButton::clicked, this, [this] { rd_forwClick(); });
    connect(Rd_sw, &QRadioButton::clicked, this, [this] { Rd_swClick(); });
}

void TRL5::showEvent(QShowEvent* event) {
    ActivatedDialog::showEvent(event);
    // Centred on the desktop.
    if (auto* screen = this->screen()) move(screen->availableGeometry().center() - rect().center());
}

void TRL5::FormActivate() {
    rd_back->setChecked(true);
    // Calls the handler directly, because setChecked does not emit clicked and the visibility
    // would otherwise stay as the last use left it.
    rd_backClick();
}

void TRL5::rd_backClick() {
    // Acts only while backward is checked; FormActivate checks it just before calling this.
    if (!rd_back->isChecked()) return;
    Lb_alfa_p->setVisible(true);
    Ed_alfa_p->setVisible(true);
    Lb_alfa_e->setVisible(false);
    Ed_alfa_e->setVisible(false);
}

void TRL5::rd_forwClick() {
    Lb_alfa_p->setVisible(false);
    Ed_alfa_p->setVisible(false);
    Lb_alfa_e->setVisible(true);
    Ed_alfa_e->setVisible(true);
}

void TRL5::Rd_swClick() {
    for (QWidget* w : std::initializer_list<QWidget*>{Lb_alfa_p, Ed_alfa_p, Lb_alfa_e, Ed_alfa_e}) w->setVisible(true);
}

void TRL5::OkClick() {
    // The levels the chosen method uses must be numbers: the first that is not is said, naming
    // its field, and the dialog stays open.
    for (const auto& [edit, label] : {std::pair{Ed_alfa_p, Lb_alfa_p}, std::pair{Ed_alfa_e, Lb_alfa_e}}) {
        // A hidden edit belongs to another method and is skipped. With forward chosen, for
        // example, only Ed_alfa_e is checked.
        if (edit->isHidden()) continue;
        QString name = label->text();
        // The label without its trailing colon names the field in the message, e.g. "Nível de
        // significância de entrada".
        if (name.endsWith(u':')) name.chop(1);
        if (!typedNumber(edit->text(), name)) {
            edit->setFocus();
            return;
        }
    }
    accept();
}

SelectionOptions TRL5::options() const {
    SelectionOptions o;
    // Backward is chosen when neither forward nor stepwise is checked.
    o.method = rd_forw->isChecked() ? SelectionMethod::Forward
               : Rd_sw->isChecked() ? SelectionMethod::Stepwise
                                    : SelectionMethod::Backward;
    // The levels as typed, but with '.' for the decimal mark: the report repeats them.
    o.alphaPermanence = Ed_alfa_p->text().trimmed().replace(u',', u'.').toStdString();
    o.alphaEntry = Ed_alfa_e->text().trimmed().replace(u',', u'.').toStdString();
    return o;
}

TRL5& RL5() {
    static TRL5* d = new TRL5;
    return *d;
}

void Executa_Selecao(ReportSink& report) {
    TRL1& rl1 = RL1();
    // The road ends here when RL1 is not accepted or it set its cancel flag.
    if (rl1.exec() != QDialog::Accepted || rl1.Cancela) return;
    TRL5& rl5 = RL5();
    rl5.exec();
    // runCommand reports whether the work completed, and the report window is shown only then.
    const bool ran = runCommand([&] {
        runOnTable([&](DataTable& table) {
            // The report is replaced only by a whole selection: one that fails or that the user
            // stops leaves it as it was.
            const ModelTerms candidates = prepareTerms(table, rl1.modelTerms());
            const std::vector<int> responses = rl1.responses();
            const SelectionOptions options = rl5.options();
            StringReportSink selection;
            // The selection writes into its own sink, so if it throws or is stopped, the report
            // has not yet been cleared.
            runModelSelection(selection, table, candidates, responses, options);
            report.clear();
            // The report is emptied and set to "Courier New" 8 before the selection text is
            // appended.
            report.setFont("Courier New", 8);
            report.append(selection.text());
        });
    });
    if (ran) report.show();
}

} // namespace quorel::regression

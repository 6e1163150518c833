/*
 * Runs descriptive statistics on a sample typed value by value, or hands off to a data-file road
 * when one is installed. runDescriptiveStatisticsRoad empties the entry window and shows the
 * chooser. For typed data it then runs the entry window and Desc_Amostra_Digitada, which writes
 * the report, fills the shared class table and opens the chart window. Each time the program shows
 * the chart window, it rebuilds the histogram bars and the frequency polygon from that class
 * table. The entry window keeps each value as its typed text, checked only to be a real number
 * that a double can hold.
 */
#include "descriptive/typed_sample_form.h"

#include "descriptive/summary_form_support.h"
#include "numerics/report_format.h"
#include "numerics/report_sink.h"
#include "shell/command_guard.h"
#include "shell/prompts.h"

#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QShowEvent>
#include <QVBoxLayout>
#include <cmath>
#include <limits>

namespace quorel::desc {

// ---- chooser ------------------------------------------------------------------------------------

TDialogodeanal::TDialogodeanal(QWidget* parent) : QDialog(parent) {
    setWindowTitle(QStringLiteral("Estatísticas descritivas"));
    auto* layout = new QVBoxLayout(this);
    Digitar = named(new QRadioButton(QStringLiteral("Digitar os dados"), this), "Digitar");
    Arquivo = named(new QRadioButton(QStringLiteral("Usar um arquivo de dados"), this), "Arquivo");
    Digitar->setChecked(true);
    OKBtn = makeButton(this, "OKBtn", QStringLiteral("OK"));
    layout->addWidget(Digitar);
    layout->addWidget(Arquivo);
    layout->addWidget(OKBtn);
    connect(OKBtn, &QPushButton::clicked, this, &QDialog::accept);
}

void TDialogodeanal::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    // The data-file road is offered only where it is installed.
    const bool fileRoad = static_cast<bool>(descriptiveFileRoad());
    // This check runs on every show, so a road installed after the dialog was built is picked up
    // on its next showing. Without a road, Digitar is forced back on so that a disabled Arquivo
    // cannot stay selected from before.
    Arquivo->setEnabled(fileRoad);
    if (!fileRoad) Digitar->setChecked(true);
}

// ---- entry window -------------------------------------------------------------------------------

TForm_Est_Desc::TForm_Est_Desc(QWidget* parent) : QDialog(parent) {
    setWindowTitle(QStringLiteral("Estatísticas Descritivas"));
    auto* layout = new QVBoxLayout(this);
    auto* count = new QHBoxLayout;
    LableTam_n = named(new QLabel(QStringLiteral("Tamanho da amostra: "), this), "LableTam_n");
    Label_n = named(new QLabel(QStringLiteral("0"), this), "Label_n");
    count->addWidget(LableTam_n);
    count->addWidget(Label_n);
    count->addStretch();
    layout->addLayout(count);
    Label_digite_i = named(new QLabel(QStringLiteral("Digite o próximo elemento amostral: "), this), "Label_digite_i");
    Edit_elmtos = named(new QLineEdit(this), "Edit_elmtos");
    layout->addWidget(Label_digite_i);
    layout->addWidget(Edit_elmtos);
    ListBox_Amost = named(new QListWidget(this), "ListBox_Amost");
    layout->addWidget(ListBox_Amost);
    auto* buttons = new QHBoxLayout;
    AddButn = makeButton(this, "AddButn", QStringLiteral("Acrescentar"));
    RemoveBtn = makeButton(this, "RemoveBtn", QStringLiteral("Remover"));
    ButtOKEStDesc = makeButton(this, "ButtOKEStDesc", QStringLiteral("Finalizar"));
    buttons->addWidget(AddButn);
    buttons->addWidget(RemoveBtn);
    buttons->addWidget(ButtOKEStDesc);
    layout->addLayout(buttons);
    onClick(AddButn, [this] { AddButnClick(); });
    onClick(RemoveBtn, [this] { RemoveBtnClick(); });
    connect(ButtOKEStDesc, &QPushButton::clicked, this, &QDialog::accept);
    // Return in the edit runs Edit_elmtosEnter through runCommand. ButtOKEStDesc only closes the
    // dialog, and the caller reads the list afterwards.
    connect(Edit_elmtos, &QLineEdit::returnPressed, this, [this] { runCommand([this] { Edit_elmtosEnter(); }); });
}

void TForm_Est_Desc::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    Edit_elmtos->setFocus();
}

bool TForm_Est_Desc::addTypedValue() {
    long double v = 0;
    // A number beyond what a data file holds (1e4000, 1e5000) is refused like any other text that
    // is not a number: its square would not be finite.
    if (!parseReal(Edit_elmtos->text().toStdString(), v) || !std::isfinite(v) ||
        std::fabs(v) > std::numeric_limits<double>::max())
        return false;
    // The value is stored exactly as typed, separators included, not as the parsed number;
    // sample() returns these texts.
    ListBox_Amost->addItem(Edit_elmtos->text());
    // Making the new row current means Remover takes the value just added unless another row is
    // picked.
    ListBox_Amost->setCurrentRow(ListBox_Amost->count() - 1);
    Edit_elmtos->clear();
    Edit_elmtos->setFocus();
    Label_n->setText(QString::number(ListBox_Amost->count()));
    return true;
}

void TForm_Est_Desc::AddButnClick() {
    // On refusal the text is cleared. Enter keeps the text instead, so the user can correct it.
    if (addTypedValue()) return;
    prompts().messageDlg(QStringLiteral("O valor deve ser um número real!"), MsgType::Warning, {Answer::Ok});
    Edit_elmtos->clear();
    Edit_elmtos->setFocus();
}

void TForm_Est_Desc::Edit_elmtosEnter() {
    if (addTypedValue()) return;
    prompts().messageDlg(QStringLiteral("O valor deve ser um número real,\ncom vírgula ou ponto como separador decimal e sem separador de milhares!"),
                         MsgType::Warning, {Answer::Ok});
    Edit_elmtos->setFocus();
}

void TForm_Est_Desc::RemoveBtnClick() {
    QListWidgetItem* item = ListBox_Amost->currentItem();
    // Nothing is removed unless the current row is also selected.
    if (!item || !item->isSelected()) return;
    // takeItem gives up the list's ownership of the item, so it must be deleted here.
    delete ListBox_Amost->takeItem(ListBox_Amost->row(item));
    Label_n->setText(QString::number(ListBox_Amost->count()));
    Edit_elmtos->setFocus();
}

void TForm_Est_Desc::clearSample() {
    ListBox_Amost->clear();
    Edit_elmtos->clear();
    Label_n->setText(QStringLiteral("0"));
}

std::vector<std::string> TForm_Est_Desc::sample() const {
    std::vector<std::string> values;
    values.reserve(static_cast<std::size_t>(ListBox_Amost->count()));
    for (int r = 0; r < ListBox_Amost->count(); ++r) values.push_back(ListBox_Amost->item(r)->text().toStdString());
    return values;
}

// ---- chart window -------------------------------------------------------------------------------

TForm_est_Desc_graf::TForm_est_Desc_graf(QWidget* parent)
    : HistogramChartWindow(parent, {"Frequências", "Copy To Clipboard", ""}) {
    setObjectName(QStringLiteral("Form_est_Desc_graf"));
    setWindowTitle(QStringLiteral("Estatística descritiva"));
    Series1 = Chart1->bars;
    Series2 = Chart1->polygon;
    Series1->setName(QStringLiteral("Histograma"));
    Series1->setBrush(QColor(Qt::red));
    Series2->setName(QStringLiteral("Polígono"));
    Series2->setPen(QPen(Qt::black, 4));
    Chart1->setListed(2, false);
    bt_f_tit = makeButton(this, "bt_f_tit", QStringLiteral("Alterar fonte título"));
    // The font button goes into a new row below the base window's buttons. rowCount() - 1 then
    // places the orientation box on that same row, spanning columns 1 and 2.
    buttons_->addWidget(bt_f_tit, buttons_->rowCount(), 0);
    onClick(bt_f_tit, [this] { pickFont(4); });
    GroupBox1 = named(new QGroupBox(QStringLiteral("Orientação"), this), "GroupBox1");
    auto* orient = new QHBoxLayout(GroupBox1);
    Rd_Portrait = named(new QRadioButton(QStringLiteral("Portrait"), GroupBox1), "Rd_Portrait");
    Rd_Landscape = named(new QRadioButton(QStringLiteral("Landscape"), GroupBox1), "Rd_Landscape");
    Rd_Landscape->setChecked(true);
    orient->addWidget(Rd_Portrait);
    orient->addWidget(Rd_Landscape);
    buttons_->addWidget(GroupBox1, buttons_->rowCount() - 1, 1, 1, 2);
    // Sair rejects, so exec() on this window returns a rejected result.
    connect(Bt_Sair, &QPushButton::clicked, this, &QDialog::reject);
}

void TForm_est_Desc_graf::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    // Only shows requested by the program rebuild the chart. Spontaneous shows sent by the window
    // system, such as restoring a minimised window, leave the chart as it was.
    if (!event->spontaneous()) runCommand([this] { FormActivate(); });
}

void TForm_est_Desc_graf::FormActivate() {
    // Label distance and legend position return to their starting values, so changes made during
    // an earlier showing do not carry over.
    resetLabelDistance(12);
    legendCounter_ = 1;
    const ClassTable& table = typedSampleClasses();
    // The points come from the class table filled by the last describeTypedSample, together with
    // its class width.
    Chart1->setPoints(chartPoints(table), table.width);
    Chart1->setLeftTitle(QString());
    Chart1->drawSeries(0);
    Chart1->drawSeries(1);
    // Both series are drawn before the value axis is fitted, so the axis covers the bars and the
    // polygon.
    Chart1->fitValueAxis();
    Chart1->replot();
}

// ---- instances and road -------------------------------------------------------------------------

TDialogodeanal& Dialogodeanal() {
    static auto* f = new TDialogodeanal;
    return *f;
}

TForm_Est_Desc& Form_Est_Desc() {
    static auto* f = new TForm_Est_Desc;
    return *f;
}

TForm_est_Desc_graf& Form_est_Desc_graf() {
    static auto* f = new TForm_est_Desc_graf;
    return *f;
}

std::function<void()>& descriptiveFileRoad() {
    // Empty until something assigns to it. An empty function tests false, which is how the chooser
    // and the road decide whether the file option exists.
    static std::function<void()> road;
    return road;
}

void Desc_Amostra_Digitada() {
    ReportSink& out = formReport();
    // describeTypedSample writes into the report and the shared class table. When it returns false
    // only the warning appears, and neither the report nor the chart window opens.
    if (!describeTypedSample(Form_Est_Desc().sample(), out, typedSampleClasses())) {
        prompts().messageDlg(QString::fromStdString(tooFewValuesMessage()), MsgType::Warning, {Answer::Ok});
        return;
    }
    out.show();
    // The chart window is modal and reads the class table just filled.
    Form_est_Desc_graf().exec();
}

void runDescriptiveStatisticsRoad() {
    // Emptied before the chooser so each run starts with no values, even if the last run ended
    // inside the entry window.
    Form_Est_Desc().clearSample();
    TDialogodeanal& chooser = Dialogodeanal();
    // The chooser's result is not checked: whichever option is checked when it closes decides the
    // road.
    chooser.exec();
    if (chooser.Digitar->isChecked()) {
        Form_Est_Desc().exec();
        // The entry window's result is ignored too, so the sample is described however that window
        // was closed.
        Desc_Amostra_Digitada();
    } else if (descriptiveFileRoad()) {
        descriptiveFileRoad()();
    }
}

} // namespace quorel::desc

#include "descriptive/typed_sample_form.h"

#include "descriptive/summary_form_support.h"
#include "numerics/report_format.h"
#include "numerics/report_sink.h"
#include "shell/command_guard.h"
#include "shell/prompts.h"

#include <QApplication>
#include <QBarCategoryAxis>
#include <QBarSeries>
#include <QBarSet>
#include <QCheckBox>
#include <QChart>
#include <QChartView>
#include <QClipboard>
#include <QColorDialog>
#include <QFontDialog>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLegend>
#include <QLegendMarker>
#include <QLineEdit>
#include <QLineSeries>
#include <QListWidget>
#include <QPainter>
#include <QPrintDialog>
#include <QPrinter>
#include <QPushButton>
#include <QRadioButton>
#include <QSaveFile>
#include <QShowEvent>
#include <QSpinBox>
#include <QValueAxis>
#include <QVBoxLayout>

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
    connect(Edit_elmtos, &QLineEdit::returnPressed, this, [this] { runCommand([this] { Edit_elmtosEnter(); }); });
}

void TForm_Est_Desc::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    Edit_elmtos->setFocus();
}

bool TForm_Est_Desc::addTypedValue() {
    long double v = 0;
    if (!parseReal(Edit_elmtos->text().toStdString(), v)) return false;
    ListBox_Amost->addItem(Edit_elmtos->text());
    ListBox_Amost->setCurrentRow(ListBox_Amost->count() - 1);
    Edit_elmtos->clear();
    Edit_elmtos->setFocus();
    Label_n->setText(QString::number(ListBox_Amost->count()));
    return true;
}

void TForm_Est_Desc::AddButnClick() {
    if (addTypedValue()) return;
    prompts().messageDlg(QStringLiteral("O valor deve ser um número real!"), MsgType::Warning, {Answer::Ok});
    Edit_elmtos->clear();
    Edit_elmtos->setFocus();
}

void TForm_Est_Desc::Edit_elmtosEnter() {
    if (addTypedValue()) return;
    prompts().messageDlg(QStringLiteral("O valor deve ser um número real\n ou as decimais devem ser separadas por ponto!"),
                         MsgType::Warning, {Answer::Ok});
    Edit_elmtos->setFocus();
}

void TForm_Est_Desc::RemoveBtnClick() {
    QListWidgetItem* item = ListBox_Amost->currentItem();
    if (!item || !item->isSelected()) return;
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

TForm_est_Desc_graf::TForm_est_Desc_graf(QWidget* parent) : QDialog(parent) {
    setWindowTitle(QStringLiteral("Estatística descritiva"));
    auto* layout = new QHBoxLayout(this);
    Chart1 = named(new QChartView(this), "Chart1");
    Chart1->setRenderHint(QPainter::Antialiasing);
    Chart1->setMinimumSize(560, 420);
    Series1 = new QBarSeries;
    Series1->setObjectName("Series1");
    Series1->setBarWidth(1.0);
    Series2 = new QLineSeries;
    Series2->setObjectName("Series2");
    QPen pen = Series2->pen();
    pen.setWidth(4);
    Series2->setPen(pen);
    barColour_ = Qt::red;
    chart()->addSeries(Series1);
    chart()->addSeries(Series2);
    auto* x = new QBarCategoryAxis;
    auto* y = new QValueAxis;
    chart()->addAxis(x, Qt::AlignBottom);
    chart()->addAxis(y, Qt::AlignLeft);
    for (QAbstractSeries* s : {static_cast<QAbstractSeries*>(Series1), static_cast<QAbstractSeries*>(Series2)}) {
        s->attachAxis(x);
        s->attachAxis(y);
    }
    layout->addWidget(Chart1, 1);

    auto* panel = new QWidget(this);
    auto* grid = new QGridLayout(panel);
    int row = 0, colm = 0;
    auto button = [&](const char* name, const char* caption) {
        QPushButton* b = makeButton(panel, name, QString::fromUtf8(caption));
        grid->addWidget(b, row, colm);
        if (++colm == 2) { colm = 0; ++row; }
        return b;
    };
    Ver_Series1 = button("Ver_Series1", "Histograma");
    Ver_Series2 = button("Ver_Series2", "Polígono");
    Ver_2Series = button("Ver_2Series", "Polígono e Histograma");
    Bt_Cor = button("Bt_Cor", "Cor do histograma");
    Bt_Cor2 = button("Bt_Cor2", "Cor do polígono");
    Bt_Legenda = button("Bt_Legenda", "Posição da legenda");
    Bt_lg = button("Bt_lg", "Alternar legenda");
    bt_title = button("bt_title", "Alterar título");
    Bt_tit_x = button("Bt_tit_x", "Título abcissa");
    bt_tit_y = button("bt_tit_y", "Título ordenada");
    bt_rota10 = button("bt_rota10", "Rotaciona Y");
    bt_el_y = button("bt_el_y", "Alterna Y");
    bt_x_rt = button("bt_x_rt", "Rotaciona X labels");
    bt_corf = button("bt_corf", "Cor de fundo");
    bt_degrade = button("bt_degrade", "Gradiente");
    bt_ti_x = button("bt_ti_x", "Alterar fonte eixo X");
    bt_f_x = button("bt_f_x", "Alterar fonte eixo Y");
    bt_fon_x = button("bt_fon_x", "Fonte do título X");
    bt_fon_y = button("bt_fon_y", "Fonte do título Y");
    bt_f_tit = button("bt_f_tit", "Alterar fonte título");
    Bt_imprimir = button("Bt_imprimir", "Imprimir");
    Bt_CopToCli = button("Bt_CopToCli", "Copy To Clipboard");
    Salvar = button("Salvar", "Salvar");
    Bt_Sair = button("Bt_Sair", "Sair");
    if (colm) { colm = 0; ++row; }
    Ch_Mark = named(new QCheckBox(QStringLiteral("Frequências"), panel), "Ch_Mark");
    Ch_Mark->setChecked(true);
    grid->addWidget(Ch_Mark, row++, 0, 1, 2);
    Ed_tit = named(new QLineEdit(panel), "Ed_tit");
    grid->addWidget(Ed_tit, row++, 0, 1, 2);
    Lb_ls = named(new QLabel(QStringLiteral("Posiciona valores de X:"), panel), "Lb_ls");
    UD_ls = named(new QSpinBox(panel), "UD_ls");
    UD_ls->setRange(1, 100);
    ED_ls = named(new QLineEdit(QStringLiteral("12"), panel), "ED_ls");
    grid->addWidget(Lb_ls, row, 0);
    auto* ls = new QHBoxLayout;
    ls->addWidget(ED_ls);
    ls->addWidget(UD_ls);
    grid->addLayout(ls, row++, 1);
    GroupBox1 = named(new QGroupBox(QStringLiteral("Orientação"), panel), "GroupBox1");
    auto* orient = new QHBoxLayout(GroupBox1);
    Rd_Portrait = named(new QRadioButton(QStringLiteral("Portrait"), GroupBox1), "Rd_Portrait");
    Rd_Landscape = named(new QRadioButton(QStringLiteral("Landscape"), GroupBox1), "Rd_Landscape");
    Rd_Landscape->setChecked(true);
    orient->addWidget(Rd_Portrait);
    orient->addWidget(Rd_Landscape);
    grid->addWidget(GroupBox1, row++, 0, 1, 2);
    grid->setRowStretch(row, 1);
    layout->addWidget(panel);

    onClick(Ver_Series1, [this] { Ver_Series1Click(); });
    onClick(Ver_Series2, [this] { Ver_Series2Click(); });
    onClick(Ver_2Series, [this] { Ver_2SeriesClick(); });
    auto barColour = [this] {
        pickColour([this](const QColor& c) { barColour_ = c; });
        buildBars();
        buildLine();
    };
    onClick(Bt_Cor, barColour);
    onClick(Bt_Cor2, barColour);   // the polygon's button also colours the bars
    connect(Ch_Mark, &QCheckBox::toggled, this, [this](bool on) { Series1->setLabelsVisible(on); });
    onClick(Bt_Legenda, [this] { Bt_LegendaClick(); });
    onClick(Bt_lg, [this] { chart()->legend()->setVisible(!chart()->legend()->isVisible()); });
    onClick(bt_title, [this] { chart()->setTitle(Ed_tit->text()); });
    onClick(Bt_tit_x, [this] { chart()->axes(Qt::Horizontal).first()->setTitleText(Ed_tit->text()); });
    onClick(bt_tit_y, [this] { chart()->axes(Qt::Vertical).first()->setTitleText(Ed_tit->text()); });
    onClick(bt_rota10, [this] { bt_rota10Click(); });
    onClick(bt_el_y, [this] {
        QAbstractAxis* a = chart()->axes(Qt::Vertical).first();
        a->setVisible(!a->isVisible());
    });
    onClick(bt_x_rt, [this] { bt_x_rtClick(); });
    auto background = [this] { pickColour([this](const QColor& c) { chart()->setBackgroundBrush(c); }); };
    onClick(bt_corf, background);
    onClick(bt_degrade, background);
    onClick(bt_ti_x, [this] {
        QAbstractAxis* a = chart()->axes(Qt::Horizontal).first();
        pickFont(a->labelsFont(), [a](const QFont& f) { a->setLabelsFont(f); });
    });
    onClick(bt_f_x, [this] {
        QAbstractAxis* a = chart()->axes(Qt::Vertical).first();
        pickFont(a->labelsFont(), [a](const QFont& f) { a->setLabelsFont(f); });
    });
    auto titleFont = [this](Qt::Orientation o) {
        QAbstractAxis* a = chart()->axes(o).first();
        Ed_tit->setText(a->titleText());
        pickFont(a->titleFont(), [a](const QFont& f) { a->setTitleFont(f); });
    };
    onClick(bt_fon_x, [titleFont] { titleFont(Qt::Horizontal); });
    onClick(bt_fon_y, [titleFont] { titleFont(Qt::Vertical); });
    onClick(bt_f_tit, [this] {
        Ed_tit->setText(chart()->title());
        pickFont(chart()->titleFont(), [this](const QFont& f) { chart()->setTitleFont(f); });
    });
    connect(UD_ls, &QSpinBox::valueChanged, this, [this](int v) { setLabelDistance(v); });
    connect(ED_ls, &QLineEdit::returnPressed, this, [this] { ED_lsEnter(); });
    ED_ls->installEventFilter(this);
    onClick(Bt_imprimir, [this] {
        QPrinter printer;
        QPrintDialog dialog(&printer, this);
        if (dialog.exec() != QDialog::Accepted) return;
        QPainter painter;
        if (!painter.begin(&printer)) return;
        Chart1->render(&painter);
        painter.end();
    });
    onClick(Bt_CopToCli, [this] { QApplication::clipboard()->setPixmap(Chart1->grab()); });
    onClick(Salvar, [this] {
        const QString name = prompts().saveFileName(QStringLiteral("Salvar"), QString(), QString());
        if (name.isEmpty()) return;
        // Written as a bitmap whatever the name's extension, replacing an older file only once
        // the new one is complete.
        QSaveFile file(name);
        if (!file.open(QIODevice::WriteOnly) || !Chart1->grab().save(&file, "BMP") || !file.commit())
            throw CommandError("Não foi possível gravar o arquivo " + name.toStdString());
    });
    connect(Bt_Sair, &QPushButton::clicked, this, &QDialog::reject);
    UD_ls->setValue(12);
}

bool TForm_est_Desc_graf::eventFilter(QObject* watched, QEvent* event) {
    if (watched == ED_ls && event->type() == QEvent::FocusIn) ED_lsEnter();
    return QDialog::eventFilter(watched, event);
}

QChart* TForm_est_Desc_graf::chart() const { return Chart1->chart(); }

void TForm_est_Desc_graf::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    if (!event->spontaneous()) runCommand([this] { FormActivate(); });
}

void TForm_est_Desc_graf::FormActivate() {
    ED_ls->setText(QStringLiteral("12"));
    UD_ls->setValue(12);
    legendCounter_ = 1;
    chart()->axes(Qt::Vertical).first()->setTitleText(QString());
    buildBars();
    chart()->axes(Qt::Vertical).first()->setTitleText(QString());
    buildLine();
}

void TForm_est_Desc_graf::buildBars() {
    const std::vector<ChartPoint> points = chartPoints(typedSampleClasses());
    Series1->clear();   // deletes the previous set
    bars_ = new QBarSet(QString());
    bars_->setColor(barColour_);
    QStringList categories;
    for (const ChartPoint& p : points) {
        bars_->append(static_cast<double>(p.y));
        // Category names must differ; equal labels get invisible marks.
        QString label = QString::fromStdString(p.label).trimmed();
        while (categories.contains(label)) label += QChar(0x200B);
        categories << label;
    }
    Series1->append(bars_);
    Series1->setLabelsVisible(Ch_Mark->isChecked());
    auto* x = static_cast<QBarCategoryAxis*>(chart()->axes(Qt::Horizontal).first());
    x->setCategories(categories);
    double top = 1;
    for (const ChartPoint& p : points) top = std::max(top, static_cast<double>(p.y));
    chart()->axes(Qt::Vertical).first()->setRange(0, top * 1.1);
}

void TForm_est_Desc_graf::buildLine() {
    const std::vector<ChartPoint> points = chartPoints(typedSampleClasses());
    Series2->clear();
    for (std::size_t i = 0; i < points.size(); ++i) Series2->append(static_cast<double>(i), static_cast<double>(points[i].y));
}

namespace {
void showInLegend(QChart* chart, QAbstractSeries* series, bool shown) {
    for (QLegendMarker* m : chart->legend()->markers(series)) m->setVisible(shown);
}
} // namespace

void TForm_est_Desc_graf::Ver_Series1Click() {
    Series2->clear();
    buildBars();
    showInLegend(chart(), Series2, false);
    showInLegend(chart(), Series1, true);
}

void TForm_est_Desc_graf::Ver_Series2Click() {
    Series1->clear();
    bars_ = nullptr;
    buildLine();
    showInLegend(chart(), Series1, false);
    showInLegend(chart(), Series2, true);
}

void TForm_est_Desc_graf::Ver_2SeriesClick() {
    buildBars();
    buildLine();
    for (QLegendMarker* m : chart()->legend()->markers()) m->setVisible(true);
}

void TForm_est_Desc_graf::Bt_LegendaClick() {
    legendCounter_ = legendCounter_ % 4 + 1;
    // Top left, centre left, bottom left, top centre, as far as the chart's legend can sit.
    static const Qt::Alignment places[] = {Qt::AlignTop, Qt::AlignLeft, Qt::AlignBottom, Qt::AlignTop};
    chart()->legend()->setAlignment(places[legendCounter_ - 1]);
}

void TForm_est_Desc_graf::bt_rota10Click() {
    yTitleOrientation_ += 900;
    if (yTitleOrientation_ >= 3600) yTitleOrientation_ = 0;
    // The chart turns the axis labels; its titles keep their direction.
    chart()->axes(Qt::Vertical).first()->setLabelsAngle(yTitleOrientation_ / 10);
}

void TForm_est_Desc_graf::bt_x_rtClick() {
    const int a = xLabelOrientation_ / 10;
    xLabelOrientation_ = 10 * (a < 360 ? a + 45 : 0);
    chart()->axes(Qt::Horizontal).first()->setLabelsAngle(xLabelOrientation_ / 10);
}

void TForm_est_Desc_graf::setLabelDistance(int d) {
    labelDistance_ = d;
    ED_ls->setText(QString::number(d));
}

void TForm_est_Desc_graf::ED_lsEnter() {
    bool ok = false;
    const int v = ED_ls->text().trimmed().toInt(&ok);
    if (!ok) {
        ED_ls->setText(QString::number(UD_ls->value()));
        return;
    }
    if (v >= 1 && v <= 100) UD_ls->setValue(v);
}

int TForm_est_Desc_graf::barCount() const { return bars_ ? bars_->count() : 0; }
int TForm_est_Desc_graf::lineCount() const { return static_cast<int>(Series2->count()); }

void TForm_est_Desc_graf::pickColour(const std::function<void(const QColor&)>& apply) {
    const QColor c = QColorDialog::getColor(barColour_, this);
    if (c.isValid()) apply(c);
}

void TForm_est_Desc_graf::pickFont(const QFont& current, const std::function<void(const QFont&)>& apply) {
    bool ok = false;
    const QFont f = QFontDialog::getFont(&ok, current, this);
    if (ok) apply(f);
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
    static std::function<void()> road;
    return road;
}

void Desc_Amostra_Digitada() {
    ReportSink& out = formReport();
    if (!describeTypedSample(Form_Est_Desc().sample(), out, typedSampleClasses())) {
        prompts().messageDlg(QString::fromStdString(tooFewValuesMessage()), MsgType::Warning, {Answer::Ok});
        return;
    }
    out.show();
    Form_est_Desc_graf().exec();
}

void runDescriptiveStatisticsRoad() {
    Form_Est_Desc().clearSample();
    TDialogodeanal& chooser = Dialogodeanal();
    chooser.exec();
    if (chooser.Digitar->isChecked()) {
        Form_Est_Desc().exec();
        Desc_Amostra_Digitada();
    } else if (descriptiveFileRoad()) {
        descriptiveFileRoad()();
    }
}

} // namespace quorel::desc

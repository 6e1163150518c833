/*
 * Shows a sample's class table in a Qt Charts dialog as a histogram, frequency polygon and
 * optional normal curve, with buttons to restyle, print, copy or save it. HistogramaPol creates
 * one shared instance on first use. showHistogramWindow passes the input through setSample, which
 * turns the classes into chart points, and then runs the dialog modally. Each showing calls
 * FormActivate, which resets the controls and redraws the series from points_ and the input, so
 * setSample must come before exec. Both series sit on a category axis, so their x positions are
 * class indices, not data values.
 */
#include "descriptive/histogram_window.h"

#include "descriptive/frequency_distribution.h"
#include "shell/command_guard.h"
#include "shell/prompts.h"

#include <QApplication>
#include <QBarCategoryAxis>
#include <QBarSeries>
#include <QBarSet>
#include <QChart>
#include <QChartView>
#include <QCheckBox>
#include <QClipboard>
#include <QEvent>
#include <QColorDialog>
#include <QFontDialog>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLegend>
#include <QLegendMarker>
#include <QLineEdit>
#include <QLineSeries>
#include <QPainter>
#include <QPrintDialog>
#include <QPrinter>
#include <QPushButton>
#include <QSaveFile>
#include <QSpinBox>
#include <QValueAxis>
#include <QVBoxLayout>

namespace quorel::desc {

namespace {

// Sets the object name and returns the same widget, so a widget can be created and named in one
// expression.
template <typename W> W* named(W* w, const char* name) {
    w->setObjectName(QString::fromLatin1(name));
    return w;
}

} // namespace

THistogramaPol::THistogramaPol(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("HistogramaPol"));
    setWindowTitle(QStringLiteral("Histograma e Polígono de frequências"));

    // Created without a parent; the QChartView built below takes ownership of the chart.
    Chart1 = new QChart;
    Chart1->setObjectName(QStringLiteral("Chart1"));
    Chart1->setBackgroundBrush(Qt::white);
    Series1 = new QBarSeries;
    Series1->setObjectName(QStringLiteral("Series1"));
    Series1Bars = new QBarSet(QStringLiteral("Histograma"));
    Series1Bars->setColor(QColor(0, 255, 255));   // aqua
    Series1->append(Series1Bars);
    Series1->setBarWidth(1.0);                     // adjacent bars touch
    Series1->setLabelsVisible(true);
    Series1->setLabelsPosition(QAbstractBarSeries::LabelsOutsideEnd);
    // Bar labels show up to nine significant digits.
    Series1->setLabelsPrecision(9);
    Series2 = new QLineSeries;
    Series2->setObjectName(QStringLiteral("Series2"));
    Series2->setName(QStringLiteral("Polígono de Frequência"));
    Series2->setPointsVisible(true);
    Series2->setMarkerSize(1);
    Series3 = new QLineSeries;
    Series3->setObjectName(QStringLiteral("Series3"));
    Series3->setName(QStringLiteral("Dist Normal"));
    Series3->setPen(QPen(Qt::blue, 2));
    Chart1->addSeries(Series1);
    Chart1->addSeries(Series2);
    Chart1->addSeries(Series3);
    BottomAxis = new QBarCategoryAxis;
    LeftAxis = new QValueAxis;
    Chart1->addAxis(BottomAxis, Qt::AlignBottom);
    Chart1->addAxis(LeftAxis, Qt::AlignLeft);
    // All three series share both axes, so the polygon and the normal curve use the same index
    // positions as the bars.
    for (QAbstractSeries* s : std::initializer_list<QAbstractSeries*>{Series1, Series2, Series3}) {
        s->attachAxis(BottomAxis);
        s->attachAxis(LeftAxis);
    }
    ChartView = named(new QChartView(Chart1, this), "ChartView");
    ChartView->setRenderHint(QPainter::Antialiasing);
    ChartView->setMinimumSize(640, 400);

    Ed_tit = named(new QLineEdit(this), "Ed_tit");
    Ch_Mark = named(new QCheckBox(QStringLiteral("Fr(i) "), this), "Ch_Mark");
    Ch_Mark->setChecked(true);
    Lb_ls = named(new QLabel(QStringLiteral("Posiciona valores de X:"), this), "Lb_ls");
    ED_ls = named(new QLineEdit(QStringLiteral("12"), this), "ED_ls");
    UD_ls = named(new QSpinBox(this), "UD_ls");
    UD_ls->setRange(1, 100);
    UD_ls->setValue(12);

    // One row per button: the member that receives the pointer, the object name, the caption and
    // an optional handler.
    struct B { QPushButton** slot; const char* name; const char* caption; void (THistogramaPol::*handler)(); };
    const B buttons[] = {
        {&Ver_Series1, "Ver_Series1", "Histograma", &THistogramaPol::Ver_Series1Click},
        {&Ver_Series2, "Ver_Series2", "Polígono", &THistogramaPol::Ver_Series2Click},
        {&Ver_2Series, "Ver_2Series", "Polígono e Histograma", &THistogramaPol::Ver_2SeriesClick},
        {&Bt_Cor, "Bt_Cor", "Cor do histograma", nullptr},
        {&Bt_Cor2, "Bt_Cor2", "Cor do polígono", nullptr},
        {&bt_corf, "bt_corf", "Cor de fundo", nullptr},
        {&bt_degrade, "bt_degrade", "Gradiente", nullptr},
        {&bt_title, "bt_title", "Alterar título", &THistogramaPol::bt_titleClick},
        {&Bt_tit_x, "Bt_tit_x", "Título abcissa", &THistogramaPol::Bt_tit_xClick},
        {&bt_tit_y, "bt_tit_y", "Título ordenada", &THistogramaPol::bt_tit_yClick},
        {&bt_rota10, "bt_rota10", "Rotaciona Y", &THistogramaPol::bt_rota10Click},
        {&bt_x_rt, "bt_x_rt", "Rotaciona X labels", &THistogramaPol::bt_x_rtClick},
        {&bt_el_y, "bt_el_y", "Alterna Y", &THistogramaPol::bt_el_yClick},
        {&Bt_lg, "Bt_lg", "Alternar legenda", &THistogramaPol::Bt_lgClick},
        {&Bt_Legenda, "Bt_Legenda", "Posição da legenda", &THistogramaPol::Bt_LegendaClick},
        {&bt_ti_x, "bt_ti_x", "Alterar fonte eixo X", nullptr},
        {&bt_f_x, "bt_f_x", "Alterar fonte eixo Y", nullptr},
        {&bt_fon_x, "bt_fon_x", "Fonte do título X", nullptr},
        {&bt_fon_y, "bt_fon_y", "Fonte do título Y", nullptr},
        {&Bt_imprimir, "Bt_imprimir", "Imprimir", &THistogramaPol::Bt_imprimirClick},
        {&Bt_CopToCli, "Bt_CopToCli", "Área de transferência", &THistogramaPol::Bt_CopToCliClick},
        {&Salvar, "Salvar", "Salvar", &THistogramaPol::SalvarClick},
        {&Bt_Sair, "Bt_Sair", "Sair", nullptr},
    };
    auto* grid = new QGridLayout;
    int i = 0;
    for (const B& b : buttons) {
        *b.slot = named(new QPushButton(QString::fromUtf8(b.caption), this), b.name);
        if (b.handler) {
            auto h = b.handler;
            // Buttons with a handler run it through runCommand. The check box, spin box and edit
            // below call their handlers directly.
            connect(*b.slot, &QPushButton::clicked, this, [this, h] { runCommand([this, h] { (this->*h)(); }); });
        }
        grid->addWidget(*b.slot, i / 6, i % 6);
        ++i;
    }
    connect(Bt_Cor, &QPushButton::clicked, this, [this] { runCommand([this] { pickColour(false); }); });
    connect(Bt_Cor2, &QPushButton::clicked, this, [this] { runCommand([this] { pickColour(false); }); });
    connect(bt_corf, &QPushButton::clicked, this, [this] { runCommand([this] { pickColour(true); }); });
    connect(bt_degrade, &QPushButton::clicked, this, [this] { runCommand([this] { pickColour(true); }); });
    connect(bt_ti_x, &QPushButton::clicked, this, [this] { runCommand([this] { pickFont(0); }); });
    connect(bt_f_x, &QPushButton::clicked, this, [this] { runCommand([this] { pickFont(1); }); });
    connect(bt_fon_x, &QPushButton::clicked, this, [this] { runCommand([this] { pickFont(2); }); });
    connect(bt_fon_y, &QPushButton::clicked, this, [this] { runCommand([this] { pickFont(3); }); });
    // Sair closes the dialog with result code 1.
    connect(Bt_Sair, &QPushButton::clicked, this, [this] { done(1); });
    connect(Ch_Mark, &QCheckBox::clicked, this, [this] { Ch_MarkClick(); });
    connect(UD_ls, &QSpinBox::valueChanged, this, [this] { UD_lsClick(); });
    connect(ED_ls, &QLineEdit::returnPressed, this, [this] { ED_lsEnter(); });
    ED_ls->installEventFilter(this);

    auto* tools = new QHBoxLayout;
    tools->addWidget(Ed_tit);
    tools->addWidget(Ch_Mark);
    tools->addWidget(Lb_ls);
    tools->addWidget(ED_ls);
    tools->addWidget(UD_ls);
    auto* l = new QVBoxLayout(this);
    l->addWidget(ChartView, 1);
    l->addLayout(tools);
    l->addLayout(grid);
}

void THistogramaPol::setSample(const HistogramInput& input) {
    input_ = input;
    // Input without classes gives no points, so the series draw empty.
    points_ = input.classes ? histogramPoints(*input.classes) : std::vector<ChartPoint>{};
}

bool THistogramaPol::eventFilter(QObject* watched, QEvent* event) {
    if (watched == ED_ls && event->type() == QEvent::FocusIn) ED_lsEnter();
    return QDialog::eventFilter(watched, event);
}

void THistogramaPol::showEvent(QShowEvent* e) {
    // FormActivate runs before the base showEvent, so the dialog first appears already filled from
    // the current input.
    FormActivate();
    QDialog::showEvent(e);
}

// Index 0 is the bars, 1 the polygon and any other value the normal curve. Only the legend markers
// are shown or hidden; the series data is untouched.
void THistogramaPol::setSeriesListed(int index, bool listed) {
    QAbstractSeries* s = index == 0 ? static_cast<QAbstractSeries*>(Series1)
                         : index == 1 ? static_cast<QAbstractSeries*>(Series2)
                                      : static_cast<QAbstractSeries*>(Series3);
    listed_[index] = listed;
    for (QLegendMarker* m : Chart1->legend()->markers(s)) m->setVisible(listed);
}

// Each showing puts the label distance back to 12 and the legend counter back to 1, then titles
// the chart with the field name and level.
void THistogramaPol::FormActivate() {
    ED_ls->setText(QStringLiteral("12"));
    UD_ls->setValue(12);
    labelsDistance_ = 12;
    legendCounter_ = 1;
    Chart1->setTitle(input_.fieldName + QStringLiteral(" - N vel: ") + input_.level);
    Series3->clear();
    setSeriesListed(2, input_.normalCurve);
    const int k = input_.classes ? input_.classes->k : 0;
    // More than 30 classes sets the stored distance to 10.
    if (k > 30) labelsDistance_ = 10;
    LeftAxis->setTitleText(QString());
    DesenharSerie(0);
    DesenharSerie(1);
    // The curve is drawn only when it is requested, classes exist and there is at least one point.
    // Missing statistics default to mean 0 and sd 1.
    if (input_.normalCurve && input_.classes && !points_.empty()) {
        const long double sd = input_.stats ? input_.stats->desvio_padrao : 1;
        const long double mean = input_.stats ? input_.stats->media : 0;
        const long double c = input_.classes->classes.front().amplitude_c;
        // (p.x − x0)/c turns a value into a class index: with x0 10 and c 5, the value 17.5 maps
        // to 1.5, midway between the second and third bars. A zero width puts every curve point at
        // 1.
        const long double x0 = points_.front().x;
        // The bottom axis counts classes: point i sits at i.
        for (const ChartPoint& p : normalCurvePoints(*input_.classes, mean, sd))
            Series3->append(static_cast<double>(c != 0 ? (p.x - x0) / c : 1), static_cast<double>(p.y));
    }
    // The top is the highest bar or curve value, plus a tenth. When nothing is positive the axis
    // runs 0 … 1.
    long double top = 0;
    for (const ChartPoint& p : points_) top = std::max(top, p.y);
    for (const QPointF& p : Series3->points()) top = std::max<long double>(top, p.y());
    LeftAxis->setRange(0, static_cast<double>(top > 0 ? top * 1.1L : 1));
}

void THistogramaPol::DesenharSerie(int index) {
    if (index == 0) {
        // Emptying the set first keeps repeated draws from stacking values onto the old ones.
        Series1Bars->remove(0, Series1Bars->count());
        QStringList labels;
        for (const ChartPoint& p : points_) {
            Series1Bars->append(static_cast<double>(p.y));
            labels << QString::fromStdString(p.label);
        }
        // The categories are replaced together with the values, so the label count always matches
        // the bar count.
        BottomAxis->clear();
        BottomAxis->append(labels);
    } else {
        Series2->clear();
        // Point i goes at x = i, the same position as category i.
        for (std::size_t i = 0; i < points_.size(); ++i)
            Series2->append(static_cast<double>(i), static_cast<double>(points_[i].y));
    }
}

void THistogramaPol::Ver_Series1Click() {
    Series2->clear();
    setSeriesListed(1, false);
    setSeriesListed(0, true);
    DesenharSerie(0);
}

void THistogramaPol::Ver_Series2Click() {
    // The bar set is emptied, not removed, so a later draw can refill it.
    Series1Bars->remove(0, Series1Bars->count());
    setSeriesListed(0, false);
    setSeriesListed(1, true);
    DesenharSerie(1);
}

void THistogramaPol::Ver_2SeriesClick() {
    setSeriesListed(0, true);
    setSeriesListed(1, true);
    DesenharSerie(0);
    DesenharSerie(1);
}

// Both colour buttons colour the histogram; both background buttons colour the chart.
void THistogramaPol::pickColour(bool background) {
    const QColor c = QColorDialog::getColor(background ? Chart1->backgroundBrush().color() : Series1Bars->color(), this);
    if (!c.isValid()) return;
    if (background) {
        Chart1->setBackgroundBrush(c);
    } else {
        Series1Bars->setColor(c);
        DesenharSerie(0);
        DesenharSerie(1);
    }
}

// 0 bottom labels, 1 left labels, 2 bottom title, 3 left title.
void THistogramaPol::pickFont(int which) {
    // An even value selects the bottom axis and an odd value the left axis. Values of 2 and up
    // change the title font and copy the current title into Ed_tit first.
    QAbstractAxis* axis = which % 2 == 0 ? static_cast<QAbstractAxis*>(BottomAxis) : static_cast<QAbstractAxis*>(LeftAxis);
    const bool title = which >= 2;
    if (title) Ed_tit->setText(axis->titleText());
    bool ok = false;
    const QFont f = QFontDialog::getFont(&ok, title ? axis->titleFont() : axis->labelsFont(), this);
    if (!ok) return;
    if (title) axis->setTitleFont(f);
    else axis->setLabelsFont(f);
}

void THistogramaPol::bt_titleClick() { Chart1->setTitle(Ed_tit->text()); }
void THistogramaPol::Bt_tit_xClick() { BottomAxis->setTitleText(Ed_tit->text()); }
void THistogramaPol::bt_tit_yClick() { LeftAxis->setTitleText(Ed_tit->text()); }

void THistogramaPol::bt_rota10Click() {
    // The orientation is kept in tenths of a degree (0, 900, 1800, 2700), while setLabelsAngle
    // takes whole degrees.
    leftOrientation_ += 900;
    if (leftOrientation_ > 3599) leftOrientation_ = 0;
    // The chart keeps its axis titles upright; the left axis labels take the turn.
    LeftAxis->setLabelsAngle(leftOrientation_ / 10);
}

void THistogramaPol::bt_x_rtClick() {
    // Steps 0, 45, …, 360, then back to 0.
    bottomAngle_ = bottomAngle_ < 360 ? bottomAngle_ + 45 : 0;
    BottomAxis->setLabelsAngle(bottomAngle_);
}

void THistogramaPol::bt_el_yClick() { LeftAxis->setVisible(!LeftAxis->isVisible()); }
void THistogramaPol::Bt_lgClick() { Chart1->legend()->setVisible(!Chart1->legend()->isVisible()); }

void THistogramaPol::Bt_LegendaClick() {
    // The counter cycles 1–4 and indexes sides at counter − 1.
    legendCounter_ = legendCounter_ < 4 ? legendCounter_ + 1 : 1;
    // Top left, centre left, bottom left, top centre: the chart's legend takes the side.
    static const Qt::Alignment sides[] = {Qt::AlignTop, Qt::AlignLeft, Qt::AlignBottom, Qt::AlignTop};
    Chart1->legend()->setAlignment(sides[legendCounter_ - 1]);
}

void THistogramaPol::UD_lsClick() {
    // The new distance is only stored and shown in the edit; nothing on the chart changes.
    labelsDistance_ = UD_ls->value();
    ED_ls->setText(QString::number(labelsDistance_));
}

void THistogramaPol::ED_lsEnter() {
    bool ok = false;
    // Text that fails toInt is replaced by the spin box's value. A number outside 1–100 is
    // ignored.
    const int v = ED_ls->text().trimmed().toInt(&ok);
    if (!ok) {
        ED_ls->setText(QString::number(UD_ls->value()));
        return;
    }
    if (v < 1 || v > 100) return;
    // When the value changes, setValue fires valueChanged, so UD_lsClick runs and writes the same
    // number back to the edit.
    UD_ls->setValue(v);
    labelsDistance_ = v;
}

void THistogramaPol::Ch_MarkClick() { Series1->setLabelsVisible(Ch_Mark->isChecked()); }

// Grabs the view as it appears on screen and puts it on the clipboard as an image.
void THistogramaPol::Bt_CopToCliClick() { QApplication::clipboard()->setPixmap(ChartView->grab()); }

void THistogramaPol::SalvarClick() {
    const QString name = prompts().saveFileName(QStringLiteral("Salvar"), QString(), QStringLiteral("Bitmap (*.bmp)"));
    if (name.isEmpty()) return;
    // Bitmap data under the chosen name, whatever its extension; an older file is replaced only
    // once the new one is complete.
    QSaveFile file(name);
    // If open or save fails, commit is never reached and QSaveFile discards the partial file,
    // which leaves any older file intact.
    if (!file.open(QIODevice::WriteOnly) || !ChartView->grab().save(&file, "BMP") || !file.commit())
        throw CommandError("Não foi possível gravar o arquivo " + name.toStdString());
}

void THistogramaPol::Bt_imprimirClick() {
    QPrinter printer;
    QPrintDialog dialog(&printer, this);
    if (dialog.exec() != QDialog::Accepted) return;
    QPainter painter(&printer);
    // Draws the view into a rectangle the size of its on-screen pixels at the page origin.
    ChartView->render(&painter, QRectF(0, 0, ChartView->width(), ChartView->height()));
}

THistogramaPol& HistogramaPol() {
    // Created on the first call without a parent and never deleted, so the same dialog, with its
    // colours and fonts, is reused for every later sample.
    static THistogramaPol* w = new THistogramaPol;
    return *w;
}

void showHistogramWindow(const HistogramInput& input) {
    THistogramaPol& w = HistogramaPol();
    w.setSample(input);
    // exec blocks until the dialog closes. The showEvent it triggers runs FormActivate on the
    // input just set.
    w.exec();
}

} // namespace quorel::desc

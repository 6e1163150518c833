/*
 * Implements a QCustomPlot histogram chart and the dialog built around it. HistogramChart keeps
 * one vector of ChartPoints from which it fills bars and a polygon, and takes a normal curve
 * separately. setPoints must come first, because it sets the x scale that every key is divided by.
 * HistogramChartWindow assembles the chart, a title edit, value-mark and label-distance controls,
 * and a six-column grid of buttons. Its handlers change the chart and then replot; DesenharSerie
 * refills a series, refits the value axis and replots, in that order.
 */
#include "descriptive/histogram_chart.h"

#include "descriptive/summary_form_support.h"
#include "numerics/report_format.h"
#include "shell/command_guard.h"
#include "shell/prompts.h"

#include <QCheckBox>
#include <QColorDialog>
#include <QEvent>
#include <QFontDialog>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QVBoxLayout>

namespace quorel::desc {

// ---- chart --------------------------------------------------------------------------------------

HistogramChart::HistogramChart(QWidget* parent) : ChartPlot(parent) {
    // Bars are sized in plot coordinates, so setWidth takes axis units (class width over xScale_)
    // rather than pixels.
    bars = new QCPBars(xAxis, yAxis);
    bars->setWidthType(QCPBars::wtPlotCoords);
    bars->setPen(QPen(Qt::black));
    // polygon is created before normal; series() maps index 1 and 2 to them in that order.
    polygon = addGraph();
    normal = addGraph();
    normal->setPen(QPen(Qt::blue, 2));
    setMinimumSize(640, 400);
    // Applies the default listing so the legend matches listed_ from the start.
    for (int i = 0; i < 3; ++i) setListed(i, listed_[i]);
}

// Index 0 is the bars, 1 is the polygon, and any other value is the normal curve.
QCPAbstractPlottable* HistogramChart::series(int index) const {
    return index == 0 ? static_cast<QCPAbstractPlottable*>(bars) : index == 1 ? polygon : normal;
}

void HistogramChart::setPoints(const std::vector<ChartPoint>& points, long double c) {
    points_ = points;
    // A non-positive width falls back to 1, so the bar width and axis padding never collapse to
    // zero.
    classWidth_ = c > 0 ? c : 1;
    QVector<double> keys;
    QStringList labels;
    if (!points.empty()) {
        // The range extends half a class width past the first and last points so the outer bars
        // fit whole. The scale that setAxisRange returns divides every key here and in the series.
        xScale_ = setAxisRange(xAxis, points.front().x - classWidth_ / 2, points.back().x + classWidth_ / 2);
        for (const ChartPoint& p : points) {
            keys.append(static_cast<double>(p.x / xScale_));
            labels.append(withUserDecimalMark(QString::fromStdString(p.label)));   // the axis shows the user's mark
        }
    }
    // This also runs with no points, which leaves the bottom axis with no marks.
    setBottomMarks(keys, labels);
}

// Reads only points_, so a series can be refilled at any time, for instance after a colour change.
void HistogramChart::drawSeries(int index) {
    QVector<double> keys, values;
    QVector<long double> heights;
    for (const ChartPoint& p : points_) {
        keys.append(static_cast<double>(p.x / xScale_));
        values.append(static_cast<double>(p.y));
        heights.append(p.y);
    }
    if (index == 0) {
        // The bar width uses the same scaling as the keys, so adjacent bars touch.
        const double width = static_cast<double>(classWidth_ / xScale_);
        bars->setWidth(width);
        bars->setData(keys, values, true);
        // The mark texts are built from the unconverted long double heights, not from the doubles
        // given to the bars.
        setValueMarks(keys, values, valueMarkTexts(heights), width);
    } else {
        // Any index other than 0 refills the polygon; the normal curve changes only through
        // setNormalCurve.
        polygon->setData(keys, values, true);
    }
}

void HistogramChart::clearSeries(int index) {
    if (index == 0) {
        bars->data()->clear();
        // Emptying the bars also drops their value marks, so no labels are left floating over an
        // empty chart.
        setValueMarks({}, {}, {}, 0);
    } else {
        (index == 1 ? polygon : normal)->data()->clear();
    }
}

// Divides by the current xScale_, so call this after setPoints.
void HistogramChart::setNormalCurve(const std::vector<ChartPoint>& curve) {
    QVector<double> keys, values;
    for (const ChartPoint& p : curve) {
        keys.append(static_cast<double>(p.x / xScale_));
        values.append(static_cast<double>(p.y));
    }
    normal->setData(keys, values, true);
}

// The legend is rebuilt from scratch each time, so its entries stay in series order whatever order
// the calls come in.
void HistogramChart::setListed(int index, bool listed) {
    listed_[index] = listed;
    legend->clearItems();
    for (int i = 0; i < 3; ++i)
        if (listed_[i]) series(i)->addToLegend();
}

// Scans the data now held by the plottables rather than points_, so a cleared series does not
// count. A top of 0.4 gives 0 … 0.44; nothing drawn gives 0 … 1.
void HistogramChart::fitValueAxis() {
    double top = 0;
    for (const auto& p : *bars->data()) top = std::max(top, p.value);
    for (QCPGraph* g : {polygon, normal})
        for (const auto& p : *g->data()) top = std::max(top, p.value);
    setAxisRange(yAxis, 0, top > 0 ? top * 1.1L : 1);
}

void HistogramChart::updateLayout() {
    // The base layout runs first so the axis's pixel mapping is current before the bar width is
    // measured.
    ChartPlot::updateLayout();
    // Bars narrower than a few pixels lose their outline, which would hide their colour.
    const double px = std::fabs(xAxis->coordToPixel(bars->width()) - xAxis->coordToPixel(0));
    bars->setPen(px >= 4 ? QPen(Qt::black) : QPen(Qt::NoPen));
}

// ---- window -------------------------------------------------------------------------------------

HistogramChartWindow::HistogramChartWindow(QWidget* parent, const HistogramWindowCaptions& captions)
    : QDialog(parent), saveFilter_(captions.saveFilter) {
    Chart1 = named(new HistogramChart(this), "Chart1");
    Ed_tit = named(new QLineEdit(this), "Ed_tit");
    Ch_Mark = named(new QCheckBox(QString::fromUtf8(captions.marks), this), "Ch_Mark");
    Ch_Mark->setChecked(true);
    Lb_ls = named(new QLabel(QStringLiteral("Posiciona valores de X:"), this), "Lb_ls");
    // The edit and spin box start at 12 to match the chart's label distance set just below.
    ED_ls = named(new QLineEdit(QStringLiteral("12"), this), "ED_ls");
    UD_ls = named(new QSpinBox(this), "UD_ls");
    UD_ls->setRange(1, 100);
    UD_ls->setValue(12);
    Chart1->setBottomLabelDistance(12);

    // One row per button: the member that receives the pointer, the object name, the caption and
    // an optional handler.
    struct B {
        QPushButton** slot;
        const char* name;
        const char* caption;
        void (HistogramChartWindow::*handler)();
    };
    const B buttons[] = {
        {&Ver_Series1, "Ver_Series1", "Histograma", &HistogramChartWindow::Ver_Series1Click},
        {&Ver_Series2, "Ver_Series2", "Polígono", &HistogramChartWindow::Ver_Series2Click},
        {&Ver_2Series, "Ver_2Series", "Polígono e Histograma", &HistogramChartWindow::Ver_2SeriesClick},
        {&Bt_Cor, "Bt_Cor", "Cor do histograma", nullptr},
        {&Bt_Cor2, "Bt_Cor2", "Cor do polígono", nullptr},
        {&bt_corf, "bt_corf", "Cor de fundo", nullptr},
        {&bt_degrade, "bt_degrade", "Gradiente", nullptr},
        {&bt_title, "bt_title", "Alterar título", &HistogramChartWindow::bt_titleClick},
        {&Bt_tit_x, "Bt_tit_x", "Título abcissa", &HistogramChartWindow::Bt_tit_xClick},
        {&bt_tit_y, "bt_tit_y", "Título ordenada", &HistogramChartWindow::bt_tit_yClick},
        {&bt_rota10, "bt_rota10", "Rotaciona Y", &HistogramChartWindow::bt_rota10Click},
        {&bt_x_rt, "bt_x_rt", "Rotaciona X labels", &HistogramChartWindow::bt_x_rtClick},
        {&bt_el_y, "bt_el_y", "Alterna Y", &HistogramChartWindow::bt_el_yClick},
        {&Bt_lg, "Bt_lg", "Alternar legenda", &HistogramChartWindow::Bt_lgClick},
        {&Bt_Legenda, "Bt_Legenda", "Posição da legenda", &HistogramChartWindow::Bt_LegendaClick},
        {&bt_ti_x, "bt_ti_x", "Alterar fonte eixo X", nullptr},
        {&bt_f_x, "bt_f_x", "Alterar fonte eixo Y", nullptr},
        {&bt_fon_x, "bt_fon_x", "Fonte do título X", nullptr},
        {&bt_fon_y, "bt_fon_y", "Fonte do título Y", nullptr},
        {&Bt_imprimir, "Bt_imprimir", "Imprimir", &HistogramChartWindow::Bt_imprimirClick},
        {&Bt_CopToCli, "Bt_CopToCli", captions.clipboard, &HistogramChartWindow::Bt_CopToCliClick},
        {&Salvar, "Salvar", "Salvar", &HistogramChartWindow::SalvarClick},
        {&Bt_Sair, "Bt_Sair", "Sair", nullptr},
    };
    buttons_ = new QGridLayout;
    int i = 0;
    // Rows with no handler are wired in the lines below, or not in this constructor.
    for (const B& b : buttons) {
        *b.slot = makeButton(this, b.name, QString::fromUtf8(b.caption));
        if (b.handler) {
            auto h = b.handler;
            onClick(*b.slot, [this, h] { (this->*h)(); });
        }
        // Button i goes to row i/6, column i%6, so the 23 buttons fill three rows of six and a
        // fourth of five.
        buttons_->addWidget(*b.slot, i / 6, i % 6);
        ++i;
    }
    // Both colour buttons colour the histogram; "Gradiente" paints the chart with a gradient.
    onClick(Bt_Cor, [this] { pickColour(false); });
    onClick(Bt_Cor2, [this] { pickColour(false); });
    onClick(bt_corf, [this] { pickColour(true); });
    onClick(bt_degrade, [this] { pickGradient(); });
    onClick(bt_ti_x, [this] { pickFont(0); });
    onClick(bt_f_x, [this] { pickFont(1); });
    onClick(bt_fon_x, [this] { pickFont(2); });
    onClick(bt_fon_y, [this] { pickFont(3); });
    connect(Ch_Mark, &QCheckBox::clicked, this, [this] { runCommand([this] { Ch_MarkClick(); }); });
    connect(UD_ls, &QSpinBox::valueChanged, this, [this] { runCommand([this] { UD_lsClick(); }); });
    connect(ED_ls, &QLineEdit::returnPressed, this, [this] { runCommand([this] { ED_lsEnter(); }); });
    // The filter lets moving focus into the edit read its value, as Enter does.
    ED_ls->installEventFilter(this);

    auto* tools = new QHBoxLayout;
    tools->addWidget(Ed_tit, 1);
    tools->addWidget(Ch_Mark);
    tools->addWidget(Lb_ls);
    tools->addWidget(ED_ls);
    tools->addWidget(UD_ls);
    layout_ = new QVBoxLayout(this);
    layout_->addWidget(Chart1, 1);
    layout_->addLayout(tools);
    layout_->addLayout(buttons_);
}

bool HistogramChartWindow::eventFilter(QObject* watched, QEvent* event) {
    // The event still goes to the base filter, so the edit gains focus normally.
    if (watched == ED_ls && event->type() == QEvent::FocusIn) runCommand([this] { ED_lsEnter(); });
    return QDialog::eventFilter(watched, event);
}

void HistogramChartWindow::resetLabelDistance(int d) {
    // Blocking the spin box stops setValue from firing valueChanged into UD_lsClick, which would
    // replot and rewrite the edit.
    const QSignalBlocker quiet(UD_ls);
    UD_ls->setValue(d);
    ED_ls->setText(QString::number(d));
    Chart1->setBottomLabelDistance(d);
}

// Refilling has to come before fitting, because fitValueAxis reads the data now in the plottables.
void HistogramChartWindow::DesenharSerie(int index) {
    Chart1->drawSeries(index);
    Chart1->fitValueAxis();
    Chart1->replot();
}

// The polygon is emptied and taken out of the legend before the bars are listed and drawn.
void HistogramChartWindow::Ver_Series1Click() {
    Chart1->clearSeries(1);
    Chart1->setListed(1, false);
    Chart1->setListed(0, true);
    DesenharSerie(0);
}

void HistogramChartWindow::Ver_Series2Click() {
    Chart1->clearSeries(0);
    Chart1->setListed(0, false);
    Chart1->setListed(1, true);
    DesenharSerie(1);
}

void HistogramChartWindow::Ver_2SeriesClick() {
    Chart1->setListed(0, true);
    Chart1->setListed(1, true);
    DesenharSerie(0);
    DesenharSerie(1);
}

void HistogramChartWindow::pickColour(bool background) {
    // The dialog opens on the current colour; cancelling returns an invalid colour and leaves
    // everything as it was.
    const QColor c = QColorDialog::getColor(background ? Chart1->chartColour() : Chart1->bars->brush().color(), this);
    if (!c.isValid()) return;
    if (background) {
        Chart1->setChartColour(c);
        Chart1->replot();
    } else {
        Chart1->bars->setBrush(c);
        DesenharSerie(0);
        DesenharSerie(1);
    }
}

void HistogramChartWindow::pickGradient() {
    const QColor c = QColorDialog::getColor(Chart1->chartColour(), this);
    if (!c.isValid()) return;
    Chart1->setChartGradient(c);
    Chart1->replot();
}

// For the two title cases, the current title text is copied into Ed_tit before the font dialog
// opens. Any value outside 0–3 selects the chart title.
void HistogramChartWindow::pickFont(int which) {
    QFont current;
    switch (which) {
    case 0: current = Chart1->xAxis->tickLabelFont(); break;
    case 1: current = Chart1->yAxis->tickLabelFont(); break;
    case 2:
        Ed_tit->setText(Chart1->xAxis->label());
        current = Chart1->xAxis->labelFont();
        break;
    case 3:
        Ed_tit->setText(Chart1->leftTitle());
        current = Chart1->leftTitleFont();
        break;
    default:
        Ed_tit->setText(Chart1->title());
        current = Chart1->titleFont();
        break;
    }
    bool ok = false;
    const QFont f = QFontDialog::getFont(&ok, current, this);
    if (!ok) return;
    switch (which) {
    case 0: Chart1->xAxis->setTickLabelFont(f); break;
    case 1: Chart1->yAxis->setTickLabelFont(f); break;
    case 2: Chart1->xAxis->setLabelFont(f); break;
    case 3: Chart1->setLeftTitleFont(f); break;
    default: Chart1->setTitleFont(f); break;
    }
    Chart1->replot();
}

void HistogramChartWindow::bt_titleClick() {
    Chart1->setTitle(Ed_tit->text());
    Chart1->replot();
}

void HistogramChartWindow::Bt_tit_xClick() {
    Chart1->xAxis->setLabel(Ed_tit->text());
    Chart1->replot();
}

void HistogramChartWindow::bt_tit_yClick() {
    Chart1->setLeftTitle(Ed_tit->text());
    Chart1->replot();
}

void HistogramChartWindow::bt_rota10Click() {
    // The orientation is in tenths of a degree and steps 0, 900, 1800, 2700, then back to 0.
    int o = Chart1->leftTitleOrientation() + 900;
    if (o >= 3600) o = 0;
    Chart1->setLeftTitleOrientation(o);
    Chart1->replot();
}

void HistogramChartWindow::bt_x_rtClick() {
    const int a = Chart1->bottomLabelAngle();
    // Steps 0, 45, …, 315, 360, then back to 0.
    Chart1->setBottomLabelAngle(a < 360 ? a + 45 : 0);
    Chart1->replot();
}

void HistogramChartWindow::bt_el_yClick() {
    Chart1->yAxis->setVisible(!Chart1->yAxis->visible());
    Chart1->replot();
}

void HistogramChartWindow::Bt_lgClick() {
    Chart1->legend->setVisible(!Chart1->legend->visible());
    Chart1->replot();
}

void HistogramChartWindow::Bt_LegendaClick() {
    // The counter cycles 1, 2, 3, 4, 1, and the corner used is the counter minus 1.
    legendCounter_ = legendCounter_ < 4 ? legendCounter_ + 1 : 1;
    Chart1->setLegendCorner(static_cast<LegendCorner>(legendCounter_ - 1));
    Chart1->replot();
}

void HistogramChartWindow::UD_lsClick() {
    // Keeps the distance within 1–100 before it reaches the chart or the edit.
    const int d = std::clamp(UD_ls->value(), 1, 100);
    Chart1->setBottomLabelDistance(d);
    ED_ls->setText(QString::number(d));
    Chart1->replot();
}

void HistogramChartWindow::ED_lsEnter() {
    long long v = 0;
    // Text that does not parse is replaced by the spin box's value. A parsed number outside 1–100
    // is ignored and left in the edit as typed.
    if (!parseTypedInteger(ED_ls->text().trimmed().toStdString(), v)) {
        ED_ls->setText(QString::number(UD_ls->value()));
        return;
    }
    if (v < 1 || v > 100) return;
    // resetLabelDistance blocks the spin box's signal, so this update does not come back through
    // UD_lsClick.
    resetLabelDistance(static_cast<int>(v));
    Chart1->replot();
}

void HistogramChartWindow::Ch_MarkClick() {
    Chart1->setValueMarksVisible(Ch_Mark->isChecked());
    Chart1->replot();
}

void HistogramChartWindow::Bt_CopToCliClick() { Chart1->copyToClipboard(); }

void HistogramChartWindow::SalvarClick() {
    const QString name = prompts().saveFileName(QStringLiteral("Salvar"), QString(), QString::fromUtf8(saveFilter_));
    // An empty name means the dialog was cancelled, and nothing is saved.
    if (!name.isEmpty()) Chart1->saveImage(name);
}

void HistogramChartWindow::Bt_imprimirClick() { Chart1->print(this); }

} // namespace quorel::desc

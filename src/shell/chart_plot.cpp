#include "shell/chart_plot.h"

#include "numerics/report_format.h"
#include "shell/atomic_file.h"
#include "shell/command_guard.h"
#include "shell/prompts.h"

#include <QApplication>
#include <QBuffer>
#include <QClipboard>
#include <QFileInfo>
#include <QFontMetrics>
#include <QLinearGradient>
#include <QLocale>
#include <QPrintDialog>
#include <QPrinter>
#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

namespace quorel {

namespace {

constexpr int kEdgeMargin = 12;   // room above and right of the plotting area
constexpr int kMarkGap = 3;       // pixels between a bar and its value mark
constexpr int kLegendGap = 6;     // pixels between the legend and what surrounds it

QString generalLabel(long double v) { return localeNumber(v, 6); }

// Counter-clockwise degrees as the plot's clockwise rotation within (-180, 180].
double clockwise(double degrees) {
    double r = std::fmod(-degrees, 360.0);
    if (r <= -180) r += 360;
    if (r > 180) r -= 360;
    return r == 0 ? 0 : r;   // no negative zero
}

// The same within [-90, 90], where labels read the right way up.
double readableRotation(int degrees) {
    double r = clockwise(degrees);
    if (r > 90) r -= 180;
    if (r < -90) r += 180;
    return r == 0 ? 0 : r;
}

// The extent along a horizontal axis of a label w wide and h high turned by rotation degrees.
double extentAlong(double w, double h, double rotation) {
    const double a = qDegreesToRadians(rotation);
    return w * std::fabs(std::cos(a)) + h * std::fabs(std::sin(a));
}

double relativeLuminance(const QColor& c) {
    auto channel = [](double v) { return v <= 0.03928 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4); };
    return 0.2126 * channel(c.redF()) + 0.7152 * channel(c.greenF()) + 0.0722 * channel(c.blueF());
}

} // namespace

QString withUserDecimalMark(QString reportNumber) {
    const QString point = QLocale().decimalPoint();
    return point == QLatin1String(".") ? reportNumber : reportNumber.replace(u'.', point);
}

ImageFormat imageFormatFor(const QString& fileName) {
    const QString suffix = QFileInfo(fileName).suffix().toLower();
    if (suffix == QLatin1String("png")) return ImageFormat::Png;
    if (suffix == QLatin1String("jpg") || suffix == QLatin1String("jpeg")) return ImageFormat::Jpeg;
    return ImageFormat::Bmp;
}

QColor contrastingTextColour(const QColor& background) {
    // Black and white meet at the luminance where both contrast ratios are equal (about 4.58).
    return relativeLuminance(background) > 0.179 ? QColor(Qt::black) : QColor(Qt::white);
}

namespace {

// v with d significant digits, its whole digits kept however many they are.
QString markText(long double v, int d) {
    if (std::isfinite(v) && v != 0) {
        const long double a = std::fabs(v);
        if (a >= 1 && a < 1e15L) {
            // Digits of the whole part once rounded to d digits.
            const int whole = static_cast<int>(std::floor(std::log10(a))) + 1;
            if (whole >= d) return QString::fromStdString(fmtFixed(roundHalfEven(v), 0, 0));
        }
    }
    return localeNumber(v, d);
}

} // namespace

QStringList valueMarkTexts(const QVector<long double>& values, int maxDigits) {
    maxDigits = std::max(1, maxDigits);
    // Digits that write a value exactly, when at most maxDigits do.
    QVector<int> exact(values.size(), 0);
    for (int i = 0; i < values.size(); ++i)
        for (int d = 1; d <= maxDigits && exact[i] == 0; ++d) {
            long double back = 0;
            if (parseTyped(markText(values[i], d).toStdString(), back) && back == values[i]) exact[i] = d;
        }
    QStringList texts;
    for (int d = 1; d <= maxDigits; ++d) {
        texts.clear();
        QMap<QString, long double> seen;
        bool apart = true;
        for (int i = 0; i < values.size(); ++i) {
            const QString t = markText(values[i], std::max(d, exact[i]));
            const auto it = seen.constFind(t);
            if (it != seen.constEnd() && it.value() != values[i]) apart = false;
            seen.insert(t, values[i]);
            texts << t;
        }
        if (apart) break;
    }
    return texts;
}

// ---- ticker -------------------------------------------------------------------------------------

double ScaledTicker::getTickStep(const QCPRange& range) {
    const double raw = range.size() * leastStep;
    if (!(raw > 0) || !std::isfinite(raw)) return 1;
    const double power = std::pow(10.0, std::floor(std::log10(raw)));
    // Steps 1, 2, 2.5, 5 times a power of ten, from the first at least raw downwards while fewer
    // than two of its multiples fall in the range.
    std::vector<double> steps;
    for (double p : {power / 10, power})
        for (double m : {1.0, 2.0, 2.5, 5.0}) steps.push_back(m * p);
    steps.push_back(10 * power);
    std::size_t i = 0;
    while (i + 1 < steps.size() && steps[i] < raw * (1 - 1e-9)) ++i;
    auto ticksIn = [&](double step) { return std::floor(range.upper / step) - std::ceil(range.lower / step) + 1; };
    while (i > 0 && ticksIn(steps[i]) < 2) --i;
    return steps[i];
}

QString ScaledTicker::getTickLabel(double tick, const QLocale&, QChar, int) {
    return generalLabel(static_cast<long double>(tick) * scale);
}

// ---- depth frame --------------------------------------------------------------------------------

DepthFrame::DepthFrame(QCustomPlot* plot) : QCPAbstractItem(plot) {
    setClipToAxisRect(false);
    setSelectable(false);
}

double DepthFrame::selectTest(const QPointF&, bool, QVariant*) const { return -1; }

void DepthFrame::draw(QCPPainter* painter) {
    if (depth <= 0) return;
    const QRectF front = mParentPlot->axisRect()->rect();
    const QRectF back = front.translated(depth, -depth);
    painter->setPen(QPen(QColor(96, 96, 96), 1));
    painter->setBrush(wallBrush);
    const QPointF leftWall[] = {front.topLeft(), front.bottomLeft(), back.bottomLeft(), back.topLeft()};
    const QPointF floor[] = {front.bottomLeft(), front.bottomRight(), back.bottomRight(), back.bottomLeft()};
    painter->drawPolygon(leftWall, 4);
    painter->drawPolygon(floor, 4);
    painter->setBrush(Qt::NoBrush);
    painter->drawRect(back);
}

// ---- plot ---------------------------------------------------------------------------------------

ChartPlot::ChartPlot(QWidget* parent) : QCustomPlot(parent) {
    setBackground(QBrush(chartColour_));
    axisRect()->setBackground(Qt::NoBrush);
    axisRect()->setMinimumMargins(QMargins(0, kEdgeMargin, kEdgeMargin, 0));
    xTicker_ = QSharedPointer<ScaledTicker>::create();
    yTicker_ = QSharedPointer<ScaledTicker>::create();
    textTicker_ = QSharedPointer<QCPAxisTickerText>::create();
    xAxis->setTicker(xTicker_);
    yAxis->setTicker(yTicker_);
    for (QCPAxis* a : {xAxis, yAxis}) {
        a->setSubTicks(false);
        a->setNumberFormat(QStringLiteral("g"));
    }

    depthFrame_ = new DepthFrame(this);
    depthFrame_->setLayer(QStringLiteral("grid"));

    leftTitle_ = new QCPItemText(this);
    leftTitle_->setLayer(QStringLiteral("axes"));
    leftTitle_->setClipToAxisRect(false);
    leftTitle_->setSelectable(false);
    leftTitle_->position->setType(QCPItemPosition::ptAbsolute);
    leftTitle_->setPositionAlignment(Qt::AlignCenter);
    leftTitle_->setFont(yAxis->labelFont());
    leftTitle_->setColor(yAxis->labelColor());
    leftTitle_->setText(QString());
    setLeftTitleOrientation(leftOrientation_);

    basePadding_ = xAxis->padding();
    // The legend is placed by pixels outside the plotting area (see placeLegend).
    axisRect()->insetLayout()->setInsetPlacement(0, QCPLayoutInset::ipFree);
    legend->setVisible(true);
    setLegendCorner(LegendCorner::TopLeft);
}

void ChartPlot::setTitle(const QString& text) {
    if (!title_) {
        QFont f = font();
        f.setPointSizeF(f.pointSizeF() * 1.2);
        title_ = new QCPTextElement(this, QString(), f);
    }
    title_->setText(text);
    const bool inLayout = title_->layout() != nullptr;
    if (text.isEmpty() && inLayout) {
        plotLayout()->take(title_);
        plotLayout()->simplify();
    } else if (!text.isEmpty() && !inLayout) {
        plotLayout()->insertRow(0);
        plotLayout()->addElement(0, 0, title_);
    }
    title_->setVisible(!text.isEmpty());
}

QString ChartPlot::title() const { return title_ ? title_->text() : QString(); }

void ChartPlot::setTitleFont(const QFont& font) {
    if (!title_) setTitle(QString());
    title_->setFont(font);
}

QFont ChartPlot::titleFont() const { return title_ ? title_->font() : font(); }

void ChartPlot::setLeftTitle(const QString& text) { leftTitle_->setText(text); }
QString ChartPlot::leftTitle() const { return leftTitle_->text(); }
void ChartPlot::setLeftTitleFont(const QFont& font) { leftTitle_->setFont(font); }
QFont ChartPlot::leftTitleFont() const { return leftTitle_->font(); }

void ChartPlot::setLeftTitleOrientation(int tenths) {
    leftOrientation_ = tenths;
    leftTitle_->setRotation(clockwise(tenths / 10.0));
}

void ChartPlot::setBottomLabelAngle(int degrees) {
    bottomAngle_ = degrees;
    xAxis->setTickLabelRotation(readableRotation(degrees));
}

void ChartPlot::setBottomLabelDistance(int pixels) { xAxis->setTickLabelPadding(pixels); }
int ChartPlot::bottomLabelDistance() const { return xAxis->tickLabelPadding(); }

void ChartPlot::setBottomMarks(const QVector<double>& positions, const QStringList& texts) {
    markPositions_ = positions;
    markTexts_ = texts;
    for (QString& t : markTexts_) t = t.trimmed();
    xAxis->setTicker(positions.isEmpty() ? QSharedPointer<QCPAxisTicker>(xTicker_)
                                         : QSharedPointer<QCPAxisTicker>(textTicker_));
}

void ChartPlot::setLeftMarkSpacing(int pixels) { leftSpacing_ = pixels; }

long double ChartPlot::setAxisRange(QCPAxis* axis, long double lo, long double hi) {
    if (!std::isfinite(lo) || !std::isfinite(hi)) lo = 0, hi = 1;
    if (hi < lo) std::swap(lo, hi);
    const long double largest = std::max(std::fabs(lo), std::fabs(hi));
    long double scale = 1;
    if (largest > 0) {
        const long double e = std::floor(std::log10(largest));
        if (e > 200 || e < -200) scale = std::pow(10.0L, e);
    }
    double a = static_cast<double>(lo / scale), b = static_cast<double>(hi / scale);
    if (!QCPRange::validRange(a, b)) {
        const double centre = a / 2 + b / 2;
        const double half = centre == 0 ? 1 : std::fabs(centre) * 0.01;
        a = centre - half;
        b = centre + half;
    }
    axis->setRange(a, b);
    if (axis == xAxis) xTicker_->scale = scale;
    if (axis == yAxis) yTicker_->scale = scale;
    return scale;
}

void ChartPlot::setLegendCorner(LegendCorner corner) { corner_ = corner; }

bool ChartPlot::legendShown() const { return legend->visible() && legend->itemCount() > 0; }

void ChartPlot::setChartColour(const QColor& colour) {
    chartColour_ = colour;
    setBackground(QBrush(colour));
    axisRect()->setBackground(Qt::NoBrush);
    // Axes and titles stay readable on the new colour.
    const QColor ink = contrastingTextColour(colour);
    for (QCPAxis* a : {xAxis, yAxis}) {
        a->setBasePen(QPen(ink));
        a->setTickPen(QPen(ink));
        a->setTickLabelColor(ink);
        a->setLabelColor(ink);
    }
    leftTitle_->setColor(ink);
    if (title_) title_->setTextColor(ink);
}

QColor ChartPlot::gradientEnd(const QColor& colour) {
    // Blended 30% of the way towards white or towards black, whichever keeps the colour's ink and
    // changes it more (towards the colour's own side always keeps it: luminance grows with every
    // channel, so the whole gradient stays on that side of the ink's threshold).
    const auto blend = [&](const QColor& to) {
        const auto mix = [](int a, int b) { return a + (b - a) * 3 / 10; };
        return QColor(mix(colour.red(), to.red()), mix(colour.green(), to.green()), mix(colour.blue(), to.blue()));
    };
    const auto distance = [&](const QColor& c) {
        return std::abs(c.red() - colour.red()) + std::abs(c.green() - colour.green()) + std::abs(c.blue() - colour.blue());
    };
    const QColor ink = contrastingTextColour(colour);
    QColor best = colour;
    for (const QColor& to : {QColor(Qt::white), QColor(Qt::black)}) {
        const QColor c = blend(to);
        if (contrastingTextColour(c) == ink && distance(c) > distance(best)) best = c;
    }
    return best;
}

void ChartPlot::setChartGradient(const QColor& colour) {
    setChartColour(colour);
    QLinearGradient gradient(0, 0, 0, 1);
    gradient.setCoordinateMode(QGradient::ObjectMode);
    gradient.setColorAt(0, colour);
    gradient.setColorAt(1, gradientEnd(colour));
    setBackground(QBrush(gradient));
}

void ChartPlot::setPlotAreaColour(const QColor& colour) { axisRect()->setBackground(QBrush(colour)); }

QColor ChartPlot::plotAreaColour() const {
    const QBrush area = axisRect()->backgroundBrush();
    return area.style() == Qt::NoBrush ? chartColour_ : area.color();
}

QColor ChartPlot::valueMarkColour() const { return contrastingTextColour(plotAreaColour()); }

void ChartPlot::setValueMarks(const QVector<double>& x, const QVector<double>& y, const QStringList& texts,
                              double slotWidth) {
    for (QCPItemText* m : marks_) removeItem(m);
    marks_.clear();
    markX_ = x;
    markY_ = y;
    slotWidth_ = slotWidth;
    for (int i = 0; i < x.size() && i < texts.size(); ++i) {
        auto* m = new QCPItemText(this);
        m->setLayer(QStringLiteral("axes"));   // above the series
        m->setClipToAxisRect(false);
        m->setSelectable(false);
        m->position->setType(QCPItemPosition::ptAbsolute);
        m->setText(texts[i]);
        m->setVisible(marksVisible_);
        marks_.append(m);
    }
}

void ChartPlot::setValueMarksVisible(bool visible) {
    marksVisible_ = visible;
    for (QCPItemText* m : marks_) m->setVisible(visible);
}

void ChartPlot::setDepth(int pixels) { depthFrame_->depth = std::max(0, pixels); }

// Arranges the legend for its corner (one row above or below the plotting area when the chart is
// wide enough, else one column) and makes room for it outside the plotting area.
void ChartPlot::reserveLegendRoom() {
    const bool shown = legendShown();
    const bool beside = corner_ == LegendCorner::CentreLeft;
    const auto arrange = [this](QCPLayoutGrid::FillOrder order) {
        if (legend->fillOrder() != order) legend->setFillOrder(order, true);
        return legend->minimumOuterSizeHint();
    };
    legendSize_ = QSize();
    if (shown) {
        legendSize_ = arrange(beside ? QCPLayoutGrid::foRowsFirst : QCPLayoutGrid::foColumnsFirst);
        if (!beside && legendSize_.width() > width() - 2 * kLegendGap) legendSize_ = arrange(QCPLayoutGrid::foRowsFirst);
    }
    const int above = shown && (corner_ == LegendCorner::TopLeft || corner_ == LegendCorner::TopCentre)
                          ? legendSize_.height() + kLegendGap
                          : 0;
    const int below = shown && corner_ == LegendCorner::BottomLeft ? legendSize_.height() + kLegendGap : 0;
    legendLeftRoom_ = shown && beside ? legendSize_.width() + kLegendGap : 0;
    const int room = kEdgeMargin + depthFrame_->depth;
    // A hidden left axis takes no room of its own: the legend's room is the plotting area's margin.
    const int left = yAxis->visible() ? 0 : legendLeftRoom_;
    axisRect()->setMinimumMargins(QMargins(left, room + above, room, 0));
    xAxis->setPadding(basePadding_ + below);
}

// Puts the legend in its corner of the chart, in the room reserveLegendRoom made.
void ChartPlot::placeLegend() {
    if (!legendShown()) return;
    const QRect outer = axisRect()->outerRect();
    const QRect inner = axisRect()->rect();
    const int w = legendSize_.width(), h = legendSize_.height();
    QPoint at(outer.left() + kLegendGap / 2, outer.top() + kLegendGap / 2);
    switch (corner_) {
    case LegendCorner::TopLeft: break;
    case LegendCorner::CentreLeft: at.setY(inner.center().y() - h / 2); break;
    case LegendCorner::BottomLeft: at.setY(outer.bottom() - h - kLegendGap / 2 + 1); break;
    case LegendCorner::TopCentre: at.setX(outer.left() + (outer.width() - w) / 2); break;
    }
    // The inset layout places its elements by fractions of its own rectangle.
    QCPLayoutInset* inset = axisRect()->insetLayout();
    const QRect frame = inset->rect();
    const double fw = std::max(1, frame.width()), fh = std::max(1, frame.height());
    inset->setInsetRect(
        0, QRectF((at.x() - frame.left() + 0.25) / fw, (at.y() - frame.top() + 0.25) / fh, (w + 0.5) / fw, (h + 0.5) / fh));
    inset->update(QCPLayoutElement::upLayout);
}

// Makes room left of the left axis for its title, as wide as the turned title.
void ChartPlot::placeLeftTitle() {
    const bool shown = yAxis->visible() && !leftTitle_->text().isEmpty();
    leftTitle_->setVisible(shown);
    int extent = 0;
    if (shown) {
        const QFontMetrics fm(leftTitle_->font());
        const bool upright = (leftOrientation_ / 900) % 2 != 0;
        extent = (upright ? fm.height() : fm.horizontalAdvance(leftTitle_->text())) + 8;
    }
    yAxis->setPadding(extent + legendLeftRoom_);
}

// Puts a named mark at every n-th point of the bottom axis, n as small as lets the turned labels
// stand apart.
void ChartPlot::fitBottomMarks() {
    if (markPositions_.isEmpty()) return;
    double gap = axisRect()->width();
    for (int i = 1; i < markPositions_.size(); ++i) {
        const double d = std::fabs(xAxis->coordToPixel(markPositions_[i]) - xAxis->coordToPixel(markPositions_[i - 1]));
        if (d > 0) gap = std::min(gap, d);
    }
    gap = std::max(gap, 1e-3);
    const QFontMetrics fm(xAxis->tickLabelFont());
    int widest = 0;
    for (const QString& t : markTexts_) widest = std::max(widest, fm.horizontalAdvance(t));
    const double along = extentAlong(widest, fm.height(), xAxis->tickLabelRotation()) + 6;
    labelStep_ = std::max(1, static_cast<int>(std::ceil(along / gap)));
    QMap<double, QString> ticks;
    for (int i = 0; i < markPositions_.size() && i < markTexts_.size(); i += labelStep_)
        ticks.insert(markPositions_[i], markTexts_[i]);
    textTicker_->setTicks(ticks);
}

// Spaces the numeric axes' marks: the left one at its mark spacing (at least a
// line of labels apart), the bottom one a label's width apart.
void ChartPlot::fitTickSteps() {
    const QFontMetrics fy(yAxis->tickLabelFont());
    const int spacing = std::max(leftSpacing_, fy.height() + 4);
    yTicker_->leastStep = static_cast<double>(spacing) / std::max(1, axisRect()->height());
    const QFontMetrics fx(xAxis->tickLabelFont());
    const QCPRange r = xAxis->range();
    int widest = 0;
    for (double v : {r.lower, r.upper, r.center()})
        widest = std::max(widest, fx.horizontalAdvance(generalLabel(static_cast<long double>(v) * xTicker_->scale)));
    const double along = extentAlong(widest, fx.height(), xAxis->tickLabelRotation()) + 12;
    xTicker_->leastStep = along / std::max(1, axisRect()->width());
}

double ChartPlot::highestLineValue(double a, double b) const {
    double top = -std::numeric_limits<double>::infinity();
    if (b < a) std::swap(a, b);
    for (int g = 0; g < graphCount(); ++g) {
        const QCPGraph* graph = this->graph(g);
        if (!graph->visible() || graph->data()->isEmpty()) continue;
        const auto data = graph->data();
        const bool joined = graph->lineStyle() != QCPGraph::lsNone;
        auto previous = data->constEnd();
        // The points from the last one before a to the first one after b (keys are sorted).
        const auto last = data->findEnd(b, true);
        for (auto it = data->findBegin(a, true); it != last; ++it) {
            if (!std::isfinite(it->value)) {
                previous = data->constEnd();
                continue;
            }
            if (it->key >= a && it->key <= b) top = std::max(top, it->value);
            // A segment crossing the span reaches its values at the span's ends.
            if (joined && previous != data->constEnd() && previous->key < b && it->key > a && it->key > previous->key) {
                const auto at = [&](double k) {
                    return previous->value + (it->value - previous->value) * (k - previous->key) / (it->key - previous->key);
                };
                if (previous->key < a) top = std::max(top, at(a));
                if (it->key > b) top = std::max(top, at(b));
            }
            previous = it;
        }
    }
    return top;
}

// Lays the value marks level when they fit over a bar, else upright, and only every n-th when even
// that does not fit. Each stands on the highest of its bar and the lines that pass under it, and
// the top of the left axis rises so that the highest mark stays inside; true when the axis changed.
bool ChartPlot::fitValueMarks() {
    if (marks_.isEmpty() || !marksVisible_) return false;
    const double slot = std::fabs(xAxis->coordToPixel(slotWidth_) - xAxis->coordToPixel(0));
    const QFontMetrics fm(marks_.front()->font());
    int widest = 0;
    for (QCPItemText* m : marks_) widest = std::max(widest, fm.horizontalAdvance(m->text()));
    const bool upright = widest + 2 > slot;
    const int step = upright ? std::max(1, static_cast<int>(std::ceil((fm.height() + 2) / std::max(slot, 1e-3)))) : 1;
    const QColor colour = valueMarkColour();
    const double height = axisRect()->height();
    const QCPRange r = yAxis->range();
    double upper = r.upper;
    markBase_.fill(0, marks_.size());
    for (int i = 0; i < marks_.size(); ++i) {
        QCPItemText* m = marks_[i];
        m->setColor(colour);
        m->setBrush(Qt::NoBrush);
        m->setRotation(upright ? -90 : 0);
        m->setPositionAlignment(upright ? (Qt::AlignLeft | Qt::AlignVCenter) : (Qt::AlignHCenter | Qt::AlignBottom));
        const int along = upright ? fm.height() : fm.horizontalAdvance(m->text());   // extent along x
        const int across = upright ? fm.horizontalAdvance(m->text()) : fm.height();  // extent along y
        const double x = xAxis->coordToPixel(markX_[i]);
        const double a = xAxis->pixelToCoord(x - along / 2.0 - 1), b = xAxis->pixelToCoord(x + along / 2.0 + 1);
        const double base = std::max(markY_[i], highestLineValue(a, b));
        markBase_[i] = base;
        const double need = across + kMarkGap + 4;
        // A mark that would stick out of the plotting area sideways, or squeeze it to less than
        // half its height, is left out.
        const QRect area = axisRect()->rect();
        const bool inside = x - along / 2.0 >= area.left() && x + along / 2.0 <= area.right() + 1;
        const bool shown = i % step == 0 && inside && std::isfinite(base) && need < height / 2;
        m->setVisible(shown);
        if (shown && base > r.lower) upper = std::max(upper, r.lower + (base - r.lower) * height / (height - need));
    }
    if (upper > r.upper) {
        yAxis->setRangeUpper(upper);
        return true;
    }
    return false;
}

void ChartPlot::updateLayout() {
    QCustomPlot::updateLayout();
    reserveLegendRoom();
    placeLeftTitle();
    fitBottomMarks();
    fitTickSteps();
    QCustomPlot::updateLayout();
    // The value marks' room depends on the final height of the plotting area.
    if (fitValueMarks()) QCustomPlot::updateLayout();
    placeLegend();
    // Items sit at pixel positions of the final layout.
    const QRect outer = axisRect()->outerRect();
    const QRect inner = axisRect()->rect();
    leftTitle_->position->setCoords(outer.left() + legendLeftRoom_ + (yAxis->padding() - legendLeftRoom_) / 2.0,
                                    inner.center().y());
    if (!marksVisible_) return;
    const QFontMetrics fm(marks_.isEmpty() ? font() : marks_.front()->font());
    for (int i = 0; i < marks_.size(); ++i) {
        QCPItemText* m = marks_[i];
        // Kept inside the plotting area sideways should the last layout have moved it a little.
        const double half = (m->rotation() != 0 ? fm.height() : fm.horizontalAdvance(m->text())) / 2.0;
        double x = xAxis->coordToPixel(markX_[i]);
        x = std::clamp(x, inner.left() + half, std::max(inner.left() + half, inner.right() - half));
        const double base = i < markBase_.size() ? markBase_[i] : markY_[i];
        m->position->setCoords(x, yAxis->coordToPixel(base) - kMarkGap);
    }
}

QImage ChartPlot::image() {
    QSize s = size();
    if (!isVisible() || s.width() < 50 || s.height() < 50) s = minimumSize().expandedTo(QSize(640, 400));
    return toPixmap(s.width(), s.height()).toImage();
}

void ChartPlot::saveImage(const QString& fileName) {
    static const char* const formats[] = {"BMP", "PNG", "JPEG"};
    const char* format = formats[static_cast<int>(imageFormatFor(fileName))];
    QByteArray bytes;
    QBuffer buffer(&bytes);
    if (!buffer.open(QIODevice::WriteOnly) || !image().save(&buffer, format))
        throw CommandError("Não foi possível gravar o arquivo " + fileName.toStdString());
    saveFileAtomically(fileName, bytes);
}

void ChartPlot::copyToClipboard() { QApplication::clipboard()->setImage(image()); }

void ChartPlot::print(QWidget* dialogParent) {
    QPrinter printer;
    QPrintDialog dialog(&printer, dialogParent);
    if (dialog.exec() != QDialog::Accepted) return;
    QCPPainter painter;
    if (!painter.begin(&printer)) return;
    painter.setMode(QCPPainter::pmVectorized);
    painter.setMode(QCPPainter::pmNoCaching);
    toPainter(&painter, width(), height());
    painter.end();
}

} // namespace quorel

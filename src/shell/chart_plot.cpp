#include "shell/chart_plot.h"

#include "numerics/report_format.h"
#include "shell/command_guard.h"

#include <QApplication>
#include <QClipboard>
#include <QFileInfo>
#include <QFontMetrics>
#include <QPrintDialog>
#include <QPrinter>
#include <QSaveFile>
#include <algorithm>
#include <clocale>
#include <cmath>

namespace quorel {

namespace {

constexpr int kEdgeMargin = 12;   // room above and right of the plotting area
constexpr int kMarkGap = 3;       // pixels between a bar and its value mark

char decimalSeparator() {
    const char* dp = std::localeconv()->decimal_point;
    return dp && dp[0] ? dp[0] : '.';
}

QString generalLabel(long double v) { return QString::fromStdString(fmtGeneral(v, decimalSeparator(), 6)); }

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

// ---- ticker -------------------------------------------------------------------------------------

double ScaledTicker::getTickStep(const QCPRange& range) {
    const double raw = range.size() * leastStep;
    if (!(raw > 0) || !std::isfinite(raw)) return 1;
    const double power = std::pow(10.0, std::floor(std::log10(raw)));
    for (double m : {1.0, 2.0, 2.5, 5.0, 10.0})
        if (m * power >= raw * (1 - 1e-9)) return m * power;
    return 10 * power;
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

void ChartPlot::setLegendCorner(LegendCorner corner) {
    corner_ = corner;
    static const Qt::Alignment places[] = {Qt::AlignTop | Qt::AlignLeft, Qt::AlignVCenter | Qt::AlignLeft,
                                           Qt::AlignBottom | Qt::AlignLeft, Qt::AlignTop | Qt::AlignHCenter};
    axisRect()->insetLayout()->setInsetAlignment(0, places[static_cast<int>(corner)]);
}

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

void ChartPlot::setDepth(int pixels) {
    depthFrame_->depth = std::max(0, pixels);
    const int room = kEdgeMargin + depthFrame_->depth;
    axisRect()->setMinimumMargins(QMargins(0, room, room, 0));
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
    yAxis->setPadding(extent);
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

// Turns the value marks upright when they are wider than a bar, shows only every n-th when even
// that does not fit, and raises the top of the left axis so the highest mark stays inside; true
// when the axis changed.
bool ChartPlot::fitValueMarks() {
    if (marks_.isEmpty() || !marksVisible_) return false;
    const double slot = std::fabs(xAxis->coordToPixel(slotWidth_) - xAxis->coordToPixel(0));
    const QFontMetrics fm(marks_.front()->font());
    int widest = 0;
    for (QCPItemText* m : marks_) widest = std::max(widest, fm.horizontalAdvance(m->text()));
    const bool upright = widest + 2 > slot;
    const int step = upright ? std::max(1, static_cast<int>(std::ceil((fm.height() + 2) / std::max(slot, 1e-3)))) : 1;
    const QColor colour = valueMarkColour();
    // On a patch of the background, so that lines through a point do not cross its mark.
    const QBrush patch(plotAreaColour());
    double top = 0;
    for (int i = 0; i < marks_.size(); ++i) {
        QCPItemText* m = marks_[i];
        const bool shown = i % step == 0;
        m->setVisible(shown);
        m->setColor(colour);
        m->setBrush(patch);
        m->setRotation(upright ? -90 : 0);
        m->setPositionAlignment(upright ? (Qt::AlignLeft | Qt::AlignVCenter) : (Qt::AlignHCenter | Qt::AlignBottom));
        if (shown) top = std::max(top, markY_[i]);
    }
    const double need = (upright ? widest : fm.height()) + kMarkGap + 4;
    const double height = axisRect()->height();
    const QCPRange r = yAxis->range();
    if (height > 3 * need && top > r.lower) {
        const double upper = r.lower + (top - r.lower) * height / (height - need);
        if (upper > r.upper) {
            yAxis->setRangeUpper(upper);
            return true;
        }
    }
    return false;
}

void ChartPlot::updateLayout() {
    QCustomPlot::updateLayout();
    placeLeftTitle();
    fitBottomMarks();
    fitTickSteps();
    QCustomPlot::updateLayout();
    // The value marks' room depends on the final height of the plotting area.
    if (fitValueMarks()) QCustomPlot::updateLayout();
    // Items sit at pixel positions of the final layout.
    const QRect outer = axisRect()->outerRect();
    const QRect inner = axisRect()->rect();
    leftTitle_->position->setCoords(outer.left() + yAxis->padding() / 2.0, inner.center().y());
    if (marksVisible_)
        for (int i = 0; i < marks_.size(); ++i)
            marks_[i]->position->setCoords(xAxis->coordToPixel(markX_[i]), yAxis->coordToPixel(markY_[i]) - kMarkGap);
}

QImage ChartPlot::image() {
    QSize s = size();
    if (!isVisible() || s.width() < 50 || s.height() < 50) s = minimumSize().expandedTo(QSize(640, 400));
    return toPixmap(s.width(), s.height()).toImage();
}

void ChartPlot::saveImage(const QString& fileName) {
    static const char* const formats[] = {"BMP", "PNG", "JPEG"};
    const char* format = formats[static_cast<int>(imageFormatFor(fileName))];
    const QImage picture = image();
    QSaveFile file(fileName);
    if (!file.open(QIODevice::WriteOnly) || !picture.save(&file, format) || !file.commit())
        throw CommandError("Não foi possível gravar o arquivo " + fileName.toStdString());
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

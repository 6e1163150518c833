#pragma once
// Reading back what a chart drew: the labels its axes show, the boxes its texts take, where its
// legend sits and how its colours contrast.
#include "shell/chart_plot.h"

#include <QApplication>
#include <QColorDialog>
#include <QFontMetrics>
#include <QImage>
#include <QTimer>
#include <cmath>

namespace quorel::test {

// The labels an axis shows inside its range (empty ones left out), as laid out last.
inline QStringList shownLabels(const QCPAxis& axis) {
    QStringList out;
    const QVector<double> ticks = axis.tickVector();
    const QVector<QString> labels = axis.tickVectorLabels();
    for (int i = 0; i < ticks.size() && i < labels.size(); ++i)
        if (axis.range().contains(ticks[i]) && !labels[i].isEmpty()) out << labels[i];
    return out;
}
inline QStringList bottomLabels(const ChartPlot& p) { return shownLabels(*p.xAxis); }
inline QStringList leftLabels(const ChartPlot& p) { return shownLabels(*p.yAxis); }

inline int widestLeftLabel(const ChartPlot& p) {
    const QFontMetrics fm(p.yAxis->tickLabelFont());
    int widest = 0;
    for (const QString& l : leftLabels(p)) widest = std::max(widest, fm.horizontalAdvance(l));
    return widest;
}

// The smallest upright rectangle holding a (possibly turned) text item.
inline QRectF itemBox(const QCPItemText& t) {
    const QPointF corners[] = {t.topLeft->pixelPosition(), t.topRight->pixelPosition(), t.bottomLeft->pixelPosition(),
                               t.bottomRight->pixelPosition()};
    double l = corners[0].x(), r = l, top = corners[0].y(), b = top;
    for (const QPointF& c : corners) {
        l = std::min(l, c.x());
        r = std::max(r, c.x());
        top = std::min(top, c.y());
        b = std::max(b, c.y());
    }
    return QRectF(QPointF(l, top), QPointF(r, b));
}

inline QList<QCPItemText*> visibleMarks(const ChartPlot& p) {
    QList<QCPItemText*> out;
    for (QCPItemText* m : p.valueMarks())
        if (m->visible()) out << m;
    return out;
}

// Whether two neighbouring labels shown on the bottom axis overlap, at the axis's label turn:
// turned labels are parallel strips one line high; level ones need half their widths each side.
inline bool bottomLabelsOverlap(const ChartPlot& p) {
    const QCPAxis& axis = *p.xAxis;
    const QFontMetrics fm(axis.tickLabelFont());
    const double a = axis.tickLabelRotation() * M_PI / 180;
    double lastX = 0;
    int lastWidth = -1;
    const QVector<double> ticks = axis.tickVector();
    const QVector<QString> labels = axis.tickVectorLabels();
    for (int i = 0; i < ticks.size(); ++i) {
        if (!axis.range().contains(ticks[i]) || labels[i].isEmpty()) continue;
        const double x = axis.coordToPixel(ticks[i]);
        const int w = fm.horizontalAdvance(labels[i]);
        if (lastWidth >= 0) {
            const double dx = std::fabs(x - lastX);
            const bool apart = std::fabs(dx * std::sin(a)) >= fm.height() || std::fabs(dx * std::cos(a)) >= (w + lastWidth) / 2.0;
            if (!apart) return true;
        }
        lastX = x;
        lastWidth = w;
    }
    return false;
}

enum class Corner { TopLeft, CentreLeft, BottomLeft, TopCentre };

// Whether the legend stands in that corner of the whole chart, outside the plotting area: above it
// (top left, top centre), below the bottom axis's labels (bottom left) or left of the left axis's
// labels (centre left, level with the plotting area's middle).
inline bool legendAt(const ChartPlot& p, Corner corner) {
    const QRect l = p.legend->outerRect();
    const QRect a = p.axisRect()->rect();
    const int inset = 15;
    const bool inChart = l.left() >= 0 && l.top() >= 0 && l.right() < p.width() && l.bottom() < p.height();
    const bool left = l.left() <= inset;
    const bool above = l.bottom() < a.top();
    switch (corner) {
    case Corner::TopLeft: return inChart && left && above;
    case Corner::CentreLeft:
        return inChart && left && l.right() < a.left() - widestLeftLabel(p) && std::abs(l.center().y() - a.center().y()) <= 2;
    case Corner::BottomLeft: {
        const QFontMetrics fm(p.xAxis->tickLabelFont());
        return inChart && left && l.top() > a.bottom() + p.xAxis->tickLabelPadding() + fm.height() &&
               p.height() - l.bottom() <= inset;
    }
    case Corner::TopCentre: return inChart && above && std::abs(l.center().x() - p.width() / 2) <= 2;
    }
    return false;
}

// What the legend covers: the first bar, value mark or line point whose place meets the legend's
// rectangle, described; empty when it covers nothing.
inline QString legendCovers(ChartPlot& p) {
    const QRectF l = p.legend->outerRect();
    const QRectF area = p.axisRect()->rect();
    for (int i = 0; i < p.plottableCount(); ++i) {
        const auto* bars = qobject_cast<const QCPBars*>(p.plottable(i));
        if (!bars || !bars->visible()) continue;
        for (const auto& b : *bars->data()) {
            const double x0 = p.xAxis->coordToPixel(b.key - bars->width() / 2), x1 = p.xAxis->coordToPixel(b.key + bars->width() / 2);
            const double y0 = p.yAxis->coordToPixel(0), y1 = p.yAxis->coordToPixel(b.value);
            const QRectF bar = QRectF(QPointF(std::min(x0, x1), std::min(y0, y1)), QPointF(std::max(x0, x1), std::max(y0, y1)))
                                   .intersected(area);
            if (!bar.isEmpty() && bar.intersects(l)) return QStringLiteral("bar at %1").arg(b.key);
        }
    }
    for (QCPItemText* m : visibleMarks(p))
        if (itemBox(*m).intersects(l)) return QStringLiteral("mark %1").arg(m->text());
    for (int g = 0; g < p.graphCount(); ++g) {
        const QCPGraph* graph = p.graph(g);
        if (!graph->visible()) continue;
        for (const auto& d : *graph->data()) {
            const QPointF at(p.xAxis->coordToPixel(d.key), p.yAxis->coordToPixel(d.value));
            if (area.contains(at) && l.contains(at)) return QStringLiteral("point (%1, %2) of %3").arg(d.key).arg(d.value).arg(graph->name());
        }
    }
    return {};
}

// The contrast ratio of two colours as the accessibility guidelines define it (1 to 21).
inline double contrastRatio(const QColor& a, const QColor& b) {
    auto lum = [](const QColor& c) {
        auto ch = [](double v) { return v <= 0.03928 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4); };
        return 0.2126 * ch(c.redF()) + 0.7152 * ch(c.greenF()) + 0.0722 * ch(c.blueF());
    };
    const double la = lum(a), lb = lum(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

// Whether some pixel inside box has (nearly) the colour.
inline bool boxHasColour(const QImage& image, const QRectF& box, const QColor& colour) {
    const QRect r = box.toAlignedRect().intersected(image.rect());
    for (int y = r.top(); y <= r.bottom(); ++y)
        for (int x = r.left(); x <= r.right(); ++x) {
            const QColor c = image.pixelColor(x, y);
            if (std::abs(c.red() - colour.red()) + std::abs(c.green() - colour.green()) + std::abs(c.blue() - colour.blue()) < 30)
                return true;
        }
    return false;
}

// Answers the next colour dialog once the event loop shows it: *opened gets the colour it opens
// at, and pick is chosen (an invalid pick cancels the dialog).
inline void answerColourDialog(QColor* opened, const QColor& pick) {
    auto* timer = new QTimer;
    timer->setInterval(1);
    QObject::connect(timer, &QTimer::timeout, timer, [timer, opened, pick] {
        auto* dialog = qobject_cast<QColorDialog*>(QApplication::activeModalWidget());
        if (!dialog) return;
        timer->stop();
        timer->deleteLater();
        *opened = dialog->currentColor();
        if (!pick.isValid()) return dialog->reject();
        dialog->setCurrentColor(pick);
        dialog->accept();
    });
    timer->start();
}

} // namespace quorel::test

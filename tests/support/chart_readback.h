#pragma once
// Reading back what a chart drew: the labels its axes show, the boxes its texts take, where its
// legend sits and how its colours contrast.
#include "shell/chart_plot.h"

#include <QFontMetrics>
#include <QImage>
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

// Whether the legend sits inside the plotting area at the corner (within a small inset).
inline bool legendAt(const ChartPlot& p, Corner corner) {
    const QRect l = p.legend->outerRect();
    const QRect a = p.axisRect()->rect();
    const int inset = 15;
    const bool left = l.left() >= a.left() && l.left() - a.left() <= inset;
    const bool top = l.top() >= a.top() && l.top() - a.top() <= inset;
    switch (corner) {
    case Corner::TopLeft: return left && top;
    case Corner::CentreLeft: return left && std::abs(l.center().y() - a.center().y()) <= 2;
    case Corner::BottomLeft: return left && l.bottom() <= a.bottom() && a.bottom() - l.bottom() <= inset;
    case Corner::TopCentre: return top && std::abs(l.center().x() - a.center().x()) <= 2;
    }
    return false;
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

} // namespace quorel::test

#include "windows/common/pie_chart.h"

#include <QPainter>
#include <QPainterPath>
#include <algorithm>

namespace quorel {

PieChart::PieChart(QWidget* parent) : QWidget(parent) {
    setAutoFillBackground(false);
    setMinimumSize(120, 90);
}

void PieChart::setBackgroundColour(const QColor& colour) {
    background_ = colour;
    update();
}

QColor PieChart::sliceColour(int i) {
    static const QColor palette[] = {QColor(255, 0, 0),   QColor(0, 128, 0),   QColor(255, 255, 0),
                                     QColor(0, 0, 255),   QColor(128, 0, 128), QColor(0, 128, 128),
                                     QColor(255, 128, 0), QColor(128, 128, 0)};
    return palette[static_cast<std::size_t>(i) % std::size(palette)];
}

QRectF PieChart::pieRect(const QSize& size, int depth) {
    // A pie seen from above at a slant: twice as wide as high, its side below it.
    const double margin = 0.08 * std::min(size.width(), size.height());
    const double w = std::max(1.0, std::min(size.width() - 2 * margin, 2 * (size.height() - 2 * margin - depth)));
    const double h = w / 2;
    return QRectF((size.width() - w) / 2, (size.height() - h - depth) / 2, w, h);
}

void PieChart::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.fillRect(rect(), background_);
    double total = 0;
    for (const PieSeries::Slice& s : series.slices) total += std::max(0.0, s.value);
    if (!(total > 0)) return;
    const QRectF top = pieRect(size(), series.depth);
    // Angles in sixteenths of a degree, counter-clockwise from three o'clock.
    QVector<std::pair<int, int>> spans;
    double sum = 0;
    int from = 0;
    for (const PieSeries::Slice& s : series.slices) {
        sum += std::max(0.0, s.value);
        const int to = static_cast<int>(5760 * sum / total + 0.5);   // the last slice ends at 360 degrees
        spans.append({from, to - from});
        from = to;
    }
    // The side: each slice's part of the lower half, layered from the bottom up.
    p.setPen(QPen(Qt::black, 0.5));
    for (int d = series.depth; d > 0; --d) {
        const QRectF layer = top.translated(0, d);
        for (int i = 0; i < spans.size(); ++i) {
            p.setBrush(sliceColour(i).darker(140));
            p.setPen(d == series.depth ? QPen(Qt::black, 0.5) : Qt::NoPen);
            p.drawPie(layer, spans[i].first, spans[i].second);
        }
    }
    p.setPen(QPen(Qt::black, 0.5));
    for (int i = 0; i < spans.size(); ++i) {
        p.setBrush(sliceColour(i));
        p.drawPie(top, spans[i].first, spans[i].second);
    }
}

} // namespace quorel

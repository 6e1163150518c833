#pragma once
// The main window's decorative pie: slices drawn with a depth on a plain background.
#include <QColor>
#include <QString>
#include <QVector>
#include <QWidget>

namespace quorel {

// The slices of a pie (their labels are not drawn).
struct PieSeries {
    struct Slice {
        double value = 0;
        QString label;
    };
    QVector<Slice> slices;
    int depth = 10;   // pixels of the pie's side

    void clear() { slices.clear(); }
    void append(double value, const QString& label = QString()) { slices.append({value, label}); }
    int count() const { return static_cast<int>(slices.size()); }
};

class PieChart : public QWidget {
    Q_OBJECT
public:
    explicit PieChart(QWidget* parent = nullptr);

    PieSeries series;

    void setBackgroundColour(const QColor& colour);
    QColor backgroundColour() const { return background_; }
    // Slice i's colour: the palette's colours in turn.
    static QColor sliceColour(int i);
    // The rectangle of the pie's top face in a widget of the given size.
    static QRectF pieRect(const QSize& size, int depth);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QColor background_ = QColor(0, 255, 255);
};

} // namespace quorel

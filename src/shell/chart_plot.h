#pragma once
// The chart of the chart windows: a plot with a chart title, a left axis title that turns in any
// step of 90 degrees, bottom labels that turn and keep their distance from the axis, named bottom
// marks thinned to fit, value marks that stay readable on any chart colour and clear of the lines,
// a legend in a chosen corner of the chart outside the plotting area, a drawn depth, numbers of any
// magnitude on the axes, and saving in the format the file name says.
#include <qcustomplot.h>

#include <QColor>
#include <QFont>
#include <QString>
#include <QStringList>
#include <QVector>

namespace quorel {

// The legend's places, in the order the "Posição da legenda" buttons step through them. The
// legend stands in that corner of the whole chart, outside the plotting area, which gives it room:
// above the plotting area (top left, top centre), below the bottom axis (bottom left) or left of
// the left axis (centre left).
enum class LegendCorner { TopLeft, CentreLeft, BottomLeft, TopCentre };

// Texts of value marks: every value with the fewest significant digits (1 to maxDigits) that keep
// different values apart, maxDigits when even they do not; a value that maxDigits digits write
// exactly is written exactly, whole digits are never rounded away, and the decimal mark is the
// user's.
QStringList valueMarkTexts(const QVector<long double>& values, int maxDigits = 4);

// A number as reports write it ('.' as the decimal mark) with the user's decimal mark, as the
// chart axes show numbers.
QString withUserDecimalMark(QString reportNumber);

// Image formats a chart is saved in.
enum class ImageFormat { Bmp, Png, Jpeg };

// The format a file name asks for: ".png" PNG, ".jpg"/".jpeg" JPEG, anything else a bitmap.
ImageFormat imageFormatFor(const QString& fileName);

// The colour of text drawn straight on background: dark on light colours, light on dark ones.
QColor contrastingTextColour(const QColor& background);

// Numeric axis ticks: steps of 1, 2, 2.5 or 5 times a power of ten, at least leastStep of the
// range but never so long that fewer than two ticks fall in the range, labelled in the general
// number format with up to 6 significant digits; the plotted values may be divided by a power of
// ten (scale) that the labels multiply back.
class ScaledTicker : public QCPAxisTicker {
public:
    long double scale = 1;
    // The smallest step as a share of the range (the axis's mark spacing over its length).
    double leastStep = 0.2;

protected:
    double getTickStep(const QCPRange& range) override;
    QString getTickLabel(double tick, const QLocale& locale, QChar formatChar, int precision) override;
};

// The depth frame of a chart drawn with depth: the left wall, the floor and the back wall's edges.
class DepthFrame : public QCPAbstractItem {
public:
    explicit DepthFrame(QCustomPlot* plot);
    double selectTest(const QPointF& pos, bool onlySelectable, QVariant* details = nullptr) const override;
    int depth = 0;
    QBrush wallBrush = QBrush(QColor(224, 224, 224));

protected:
    void draw(QCPPainter* painter) override;
};

class ChartPlot : public QCustomPlot {
    Q_OBJECT
public:
    explicit ChartPlot(QWidget* parent = nullptr);

    // Chart title, one line; an empty title takes no room.
    void setTitle(const QString& text);
    QString title() const;
    void setTitleFont(const QFont& font);
    QFont titleFont() const;
    QCPTextElement* titleElement() const { return title_; }

    // Left axis title and its orientation in tenths of a degree, counter-clockwise: 0 reads left to
    // right, 900 upwards, 1800 upside down, 2700 downwards.
    void setLeftTitle(const QString& text);
    QString leftTitle() const;
    void setLeftTitleFont(const QFont& font);
    QFont leftTitleFont() const;
    void setLeftTitleOrientation(int tenths);
    int leftTitleOrientation() const { return leftOrientation_; }
    QCPItemText* leftTitleItem() const { return leftTitle_; }

    // Bottom axis labels turned by a multiple of 45 degrees counter-clockwise; a turn that would
    // put them upside down draws them along the same line the readable way.
    void setBottomLabelAngle(int degrees);
    int bottomLabelAngle() const { return bottomAngle_; }
    // Distance in pixels between the bottom axis and its labels.
    void setBottomLabelDistance(int pixels);
    int bottomLabelDistance() const;

    // Marks on the bottom axis at the given positions, named by the texts; where their labels do
    // not fit only every n-th position gets its mark. Empty positions give plain numbered marks.
    void setBottomMarks(const QVector<double>& positions, const QStringList& texts);
    // Every how many positions one has its mark (1: all), as last laid out.
    int bottomLabelStep() const { return labelStep_; }

    // Pixel spacing asked for between the left axis marks (never closer than a line of its labels).
    void setLeftMarkSpacing(int pixels);
    int leftMarkSpacing() const { return leftSpacing_; }

    // Sets the axis's range to [lo, hi]; values beyond what the plot can hold are plotted divided
    // by a power of ten that the labels multiply back. Returns that divisor (1 for ordinary
    // values); a range of no width is widened around its centre.
    long double setAxisRange(QCPAxis* axis, long double lo, long double hi);

    void setLegendCorner(LegendCorner corner);
    LegendCorner legendCorner() const { return corner_; }
    // Whether the legend is shown and lists something.
    bool legendShown() const;

    // The chart's colour (whole chart) and the plotting area's colour.
    void setChartColour(const QColor& colour);
    QColor chartColour() const { return chartColour_; }
    // The chart painted with a gradient from colour at its top to a shade of it at its bottom,
    // lighter or darker as keeps the axes and marks readable in the ink chosen for colour, which
    // becomes the chart's colour.
    void setChartGradient(const QColor& colour);
    // The colour at the bottom of the gradient setChartGradient paints from colour.
    static QColor gradientEnd(const QColor& colour);
    void setPlotAreaColour(const QColor& colour);
    // The colour behind the plotted series: the plotting area's, or the chart's where it has none.
    QColor plotAreaColour() const;

    // Value marks above points (x, y) of a series whose bars are slotWidth wide. They stand level
    // above their bars, clear of every line drawn there and inside the plotting area (the left axis
    // grows to hold them); they turn upright when they are wider than a bar, and only every n-th
    // shows when even that does not fit.
    void setValueMarks(const QVector<double>& x, const QVector<double>& y, const QStringList& texts, double slotWidth);
    void setValueMarksVisible(bool visible);
    bool valueMarksVisible() const { return marksVisible_; }
    const QList<QCPItemText*>& valueMarks() const { return marks_; }
    // The colour the value marks take on the current chart colour.
    QColor valueMarkColour() const;

    // Depth in pixels of a chart drawn with depth (0: flat).
    void setDepth(int pixels);
    int depth() const { return depthFrame_->depth; }
    DepthFrame* depthFrame() const { return depthFrame_; }

    // The chart as an image of its current size.
    QImage image();
    // Saves the chart in the format its file name asks for (see imageFormatFor); an older file is
    // replaced only once the new one is complete. Throws CommandError when it cannot be written.
    void saveImage(const QString& fileName);
    void copyToClipboard();
    // Print dialog; on confirmation one page with the chart from its top left corner.
    void print(QWidget* dialogParent);

protected:
    void updateLayout() override;

private:
    void reserveLegendRoom();
    void placeLegend();
    void placeLeftTitle();
    void fitBottomMarks();
    void fitTickSteps();
    bool fitValueMarks();
    // The highest value any line reaches between keys a and b.
    double highestLineValue(double a, double b) const;

    QCPTextElement* title_ = nullptr;
    QCPItemText* leftTitle_ = nullptr;
    DepthFrame* depthFrame_ = nullptr;
    QSharedPointer<ScaledTicker> xTicker_, yTicker_;
    QSharedPointer<QCPAxisTickerText> textTicker_;
    QVector<double> markPositions_;
    QStringList markTexts_;
    int labelStep_ = 1;
    int leftOrientation_ = 900;
    int bottomAngle_ = 0;
    int leftSpacing_ = 30;
    LegendCorner corner_ = LegendCorner::TopLeft;
    QColor chartColour_ = Qt::white;
    QList<QCPItemText*> marks_;
    QVector<double> markX_, markY_;
    QVector<double> markBase_;      // value each mark stands on: its bar or a line above it
    QSize legendSize_;              // the legend as arranged for its corner
    int legendLeftRoom_ = 0;        // room left of the left axis taken by the legend
    int basePadding_ = 0;           // the bottom axis's own padding
    double slotWidth_ = 0;
    bool marksVisible_ = true;
};

} // namespace quorel

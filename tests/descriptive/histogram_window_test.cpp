// The histogram window: its points and labels, the normal curve (against R's dnorm), and the
// window's own commands.
#include "descriptive/frequency_distribution.h"
#include "descriptive/histogram_window.h"

#include "support/chart_readback.h"
#include "support/scripted_prompts.h"

#include <QApplication>
#include <QCheckBox>
#include <QFile>
#include <QLineEdit>
#include <QLocale>
#include <QPushButton>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>
#include <numeric>

namespace quorel::desc {
namespace {

std::vector<long double> oneToTen() {
    std::vector<long double> x(10);
    std::iota(x.begin(), x.end(), 1.0L);
    return x;
}

TEST(HistogramPoints, EmptyClassOnEachSideAndLabels) {
    const std::vector<long double> x = oneToTen();
    const FrequencyTable t = frequencyTable(x, basicStatistics(x), ClassRule::Manual, 5);
    ASSERT_EQ(t.k, 5);
    const std::vector<ChartPoint> p = histogramPoints(t);
    ASSERT_EQ(p.size(), 7u);
    EXPECT_EQ(p.front().y, 0);
    EXPECT_EQ(p.back().y, 0);
    EXPECT_EQ(p.front().x, 1 - 2.25L);    // one class width below the first mid point
    EXPECT_EQ(p.back().x, 10 + 2.25L);
    EXPECT_EQ(p[1].y, 20);                // 1, 2 of ten values
    EXPECT_EQ(histogramLabel(150.4L), "   150");
    EXPECT_EQ(histogramLabel(12.25L), "   12.25");
    EXPECT_EQ(histogramLabel(100), "  100.00");
}

TEST(HistogramPoints, NormalCurveAgainstR) {
    const std::vector<long double> x = oneToTen();
    const BasicStatistics s = basicStatistics(x);
    const FrequencyTable t = frequencyTable(x, s, ClassRule::Empirical, 0);
    const std::vector<ChartPoint> c = normalCurvePoints(t, s.media, s.desvio_padrao);
    ASSERT_EQ(c.size(), 204u);
    struct { std::size_t i; long double x, y; } want[] = {
        {0, -2.15L, 2.43606937357478L}, {99, 5.7109375L, 59.151101464561L}, {203, 13.0234375L, 2.70508754062789L}};
    for (const auto& w : want) {
        EXPECT_NEAR(static_cast<double>(c[w.i].x), static_cast<double>(w.x), 1e-13);
        EXPECT_NEAR(static_cast<double>(c[w.i].y), static_cast<double>(w.y), 1e-11);
    }
    // A standard deviation of 0 draws the curve with 1.
    EXPECT_NEAR(static_cast<double>(normalCurvePoints(t, 5.5L, 0)[99].y), 175.574198161601, 1e-10);
}

// A window drawing a sample in the given number of classes, shown at a fixed size.
struct DrawnWindow {
    DrawnWindow(std::vector<long double> sample, long double classes, bool normal = false, QSize size = {1000, 700})
        : x(std::move(sample)) {
        s = basicStatistics(x);
        t = frequencyTable(x, s, ClassRule::Manual, classes);
        HistogramInput in;
        in.fieldName = "peso";
        in.level = "2";
        in.stats = &s;
        in.classes = &t;
        in.normalCurve = normal;
        w.setSample(in);
        w.resize(size);
        w.show();   // activation draws the chart
        QApplication::processEvents();
        redraw();
    }
    // 1, 2, ..., n.
    DrawnWindow(int n, long double classes, bool normal = false) : DrawnWindow(upTo(n), classes, normal) {}
    static std::vector<long double> upTo(int n) {
        std::vector<long double> v(static_cast<std::size_t>(n));
        std::iota(v.begin(), v.end(), 1.0L);
        return v;
    }
    void redraw() { w.Chart1->replot(); }
    std::vector<long double> x;
    BasicStatistics s;
    FrequencyTable t;
    THistogramaPol w;
};

// A sample whose tallest class is the first: its bar and mark stand at the top left of the plot.
std::vector<long double> tallFirstClass() {
    return {1, 1, 1, 1, 1, 1, 1.5L, 2, 2, 2, 3, 3, 4, 5, 6, 7, 8, 9, 10, 10};
}

TEST(HistogramWindow, SeriesLegendAndControls) {
    for (bool normal : {false, true}) {
        DrawnWindow d(10, 5, normal);
        THistogramaPol& w = d.w;
        EXPECT_EQ(w.Chart1->title(), "peso - Nível: 2");
        EXPECT_EQ(w.Series1->dataCount(), 7);
        EXPECT_EQ(w.Series2->dataCount(), 7);
        EXPECT_EQ(w.Series3->dataCount(), normal ? 204 : 0);
        EXPECT_EQ(w.isListed(2), normal);
        EXPECT_EQ(w.Chart1->legend->itemCount(), normal ? 3 : 2);
        // One named mark per point, with the user's decimal mark.
        const QStringList labels = test::bottomLabels(*w.Chart1);
        QStringList expected;
        for (const char* l : {"-1.25", "1.00", "3.25", "5.50", "7.75", "10.00", "12.25"}) expected << withUserDecimalMark(l);
        EXPECT_EQ(labels, expected);
        if (!normal) continue;

        w.Ver_Series2Click();
        EXPECT_EQ(w.Series1->dataCount(), 0);
        EXPECT_FALSE(w.isListed(0));
        EXPECT_TRUE(w.isListed(1));
        EXPECT_EQ(w.Chart1->legend->itemCount(), 2);
        w.Ver_2SeriesClick();
        EXPECT_TRUE(w.isListed(0));
        EXPECT_EQ(w.Series1->dataCount(), 7);
        EXPECT_EQ(w.Series2->dataCount(), 7);
        QStringList names;
        for (int i = 0; i < w.Chart1->legend->itemCount(); ++i)
            names << static_cast<QCPPlottableLegendItem*>(w.Chart1->legend->item(i))->plottable()->name();
        EXPECT_EQ(names, (QStringList{"Histograma", "Polígono de Frequência", "Dist Normal"}));

        // Legend positions after opening: centre left, bottom left, top centre, top left, centre left.
        std::vector<int> counters;
        for (int i = 0; i < 5; ++i) {
            w.Bt_LegendaClick();
            counters.push_back(w.legendCounter());
        }
        EXPECT_EQ(counters, (std::vector<int>{2, 3, 4, 1, 2}));
        std::vector<int> angles;
        for (int i = 0; i < 10; ++i) {
            w.bt_x_rtClick();
            angles.push_back(w.bottomLabelsAngle());
        }
        EXPECT_EQ(angles, (std::vector<int>{45, 90, 135, 180, 225, 270, 315, 360, 0, 45}));
        // The left axis title starts upright and turns a quarter at a time.
        std::vector<int> turns;
        for (int i = 0; i < 5; ++i) {
            w.bt_rota10Click();
            turns.push_back(w.leftOrientation());
        }
        EXPECT_EQ(turns, (std::vector<int>{1800, 2700, 0, 900, 1800}));
        for (const char* bad : {"0", "101"}) {
            w.ED_ls->setText(bad);
            w.ED_lsEnter();
            EXPECT_EQ(w.UD_ls->value(), 12);
            EXPECT_EQ(w.labelsDistance(), 12);
        }
        w.ED_ls->setText("abc");
        w.ED_lsEnter();
        EXPECT_EQ(w.ED_ls->text(), "12");
        w.ED_ls->setText("40");
        w.ED_lsEnter();
        EXPECT_EQ(w.UD_ls->value(), 40);
        EXPECT_EQ(w.labelsDistance(), 40);
    }
}

// Under pt_BR the bottom axis writes its numbers with a comma, as dialogs do; the points keep the
// report's '.'.
TEST(HistogramWindow, BottomLabelsTakeTheUsersDecimalMark) {
    const QLocale before;
    QLocale::setDefault(QLocale(QLocale::Portuguese, QLocale::Brazil));
    {
        DrawnWindow d(10, 5);
        EXPECT_EQ(test::bottomLabels(*d.w.Chart1), (QStringList{"-1,25", "1,00", "3,25", "5,50", "7,75", "10,00", "12,25"}));
        EXPECT_EQ(d.w.points().front().label, "   -1.25");
    }
    QLocale::setDefault(before);
}

// The colour buttons open at the colours the chart shows; "Gradiente" paints a gradient.
TEST(HistogramWindow, ColourDialogsOpenAtTheCurrentColourAndGradientPaintsOne) {
    DrawnWindow d(10, 5);
    THistogramaPol& w = d.w;
    QColor opened;
    test::answerColourDialog(&opened, QColor(255, 0, 0));
    w.Bt_Cor->click();
    EXPECT_EQ(opened, QColor(0, 255, 255));   // aqua bars
    EXPECT_EQ(w.Series1->brush().color(), QColor(255, 0, 0));
    test::answerColourDialog(&opened, QColor(0, 0, 128));
    w.bt_corf->click();
    EXPECT_EQ(opened, QColor(Qt::white));
    EXPECT_EQ(w.Chart1->chartColour(), QColor(0, 0, 128));
    const QColor green(0, 128, 0);
    test::answerColourDialog(&opened, green);
    w.bt_degrade->click();
    EXPECT_EQ(opened, QColor(0, 0, 128));
    const QImage image = w.Chart1->image();
    EXPECT_TRUE(test::boxHasColour(image, QRectF(0, 0, 1, 1), green));
    EXPECT_TRUE(test::boxHasColour(image, QRectF(0, image.height() - 1, 1, 1), ChartPlot::gradientEnd(green)));
    EXPECT_FALSE(test::boxHasColour(image, QRectF(0, image.height() - 1, 1, 1), green));
}

TEST(HistogramWindow, LeftAxisTitleTurnsBesideTheAxis) {
    DrawnWindow d(10, 5);
    THistogramaPol& w = d.w;
    w.Ed_tit->setText("Frequência relativa (%)");
    w.bt_tit_y->click();
    // orientation (tenths, counter-clockwise) -> whether the drawn title is taller than wide, and
    // the way the text reads (from its first letter towards its middle) in screen directions
    const struct { int orientation; bool upright; QPointF reads; } turns[] = {
        {1800, false, {-1, 0}}, {2700, true, {0, 1}}, {0, false, {1, 0}}, {900, true, {0, -1}}};
    QCPItemText* title = w.Chart1->leftTitleItem();
    for (const auto& turn : turns) {
        w.bt_rota10->click();
        ASSERT_EQ(w.leftOrientation(), turn.orientation);
        d.redraw();
        ASSERT_TRUE(title->visible());
        const QRectF box = test::itemBox(*title);
        EXPECT_EQ(box.height() > box.width(), turn.upright) << turn.orientation;
        const QPointF towardsMiddle = box.center() - (title->topLeft->pixelPosition() + title->bottomLeft->pixelPosition()) / 2;
        EXPECT_GT(QPointF::dotProduct(towardsMiddle, turn.reads), 0.9 * std::hypot(towardsMiddle.x(), towardsMiddle.y()))
            << turn.orientation;
        // Left of the axis's widest label, beside the plotting area's middle.
        const QRect area = w.Chart1->axisRect()->rect();
        EXPECT_LT(box.right(), area.left() - test::widestLeftLabel(*w.Chart1)) << turn.orientation;
        EXPECT_GE(box.left(), 0);
        EXPECT_NEAR(box.center().y(), area.center().y(), 1.0);
    }
    // Hiding the left axis hides its title with it.
    w.bt_el_y->click();
    d.redraw();
    EXPECT_FALSE(title->visible());
}

TEST(HistogramWindow, LabelDistanceMovesTheBottomLabels) {
    DrawnWindow d(10, 5);
    THistogramaPol& w = d.w;
    const int bottom12 = w.Chart1->axisRect()->rect().bottom();
    w.ED_ls->setText("40");
    QTest::keyClick(w.ED_ls, Qt::Key_Return);
    d.redraw();
    EXPECT_EQ(w.Chart1->xAxis->tickLabelPadding(), 40);
    EXPECT_EQ(bottom12 - w.Chart1->axisRect()->rect().bottom(), 28);
    w.UD_ls->setValue(100);
    d.redraw();
    EXPECT_EQ(w.ED_ls->text(), "100");
    EXPECT_EQ(bottom12 - w.Chart1->axisRect()->rect().bottom(), 88);
}

TEST(HistogramWindow, LegendGoesToTheFourCornersOutsideThePlot) {
    // The default place and, after opening, centre left, bottom left, top centre, top left; on a
    // wide and on a narrow window, where the legend's three names no longer fit in one row.
    for (QSize size : {QSize(1000, 700), QSize(420, 520)}) {
        DrawnWindow d(tallFirstClass(), 5, true, size);
        THistogramaPol& w = d.w;
        ASSERT_EQ(w.Chart1->legend->itemCount(), 3);
        const test::Corner corners[] = {test::Corner::TopLeft, test::Corner::CentreLeft, test::Corner::BottomLeft,
                                        test::Corner::TopCentre, test::Corner::TopLeft};
        bool first = true;
        for (test::Corner corner : corners) {
            if (!first) w.Bt_Legenda->click();
            first = false;
            d.redraw();
            const std::string where = std::to_string(size.width()) + " " + std::to_string(static_cast<int>(corner));
            EXPECT_TRUE(test::legendAt(*w.Chart1, corner)) << where;
            EXPECT_EQ(test::legendCovers(*w.Chart1).toStdString(), "") << where;
            EXPECT_EQ(test::visibleMarks(*w.Chart1).size(), 7) << where;
        }
    }
}

TEST(HistogramWindow, LegendHiddenGivesItsRoomBack) {
    DrawnWindow d(tallFirstClass(), 5, true);
    THistogramaPol& w = d.w;
    const QRect withLegend = w.Chart1->axisRect()->rect();
    w.Bt_lg->click();
    EXPECT_FALSE(w.Chart1->legend->visible());
    d.redraw();
    EXPECT_LT(w.Chart1->axisRect()->rect().top(), withLegend.top());
}

TEST(HistogramWindow, ValueMarksReadableOnAnyChartColour) {
    DrawnWindow d(10, 5);
    THistogramaPol& w = d.w;
    ASSERT_TRUE(w.Ch_Mark->isChecked());
    EXPECT_EQ(test::visibleMarks(*w.Chart1).size(), 7);
    const QColor backgrounds[] = {Qt::white, Qt::black, QColor(0, 0, 128), Qt::yellow, QColor(0, 255, 255),
                                  QColor(128, 128, 128), QColor(255, 0, 0), QColor(0, 128, 0)};
    for (const QColor& bg : backgrounds) {
        w.Chart1->setChartColour(bg);
        const QImage image = w.Chart1->image();
        for (QCPItemText* m : test::visibleMarks(*w.Chart1)) {
            EXPECT_GE(test::contrastRatio(m->color(), bg), 4.5) << bg.name().toStdString() << " " << m->text().toStdString();
            // The mark's text is drawn in that colour.
            EXPECT_TRUE(test::boxHasColour(image, test::itemBox(*m), m->color())) << bg.name().toStdString();
        }
    }
    w.Ch_Mark->click();
    EXPECT_TRUE(test::visibleMarks(*w.Chart1).isEmpty());
}

// The value marks shown (at least `least` of them) stand inside their bar's column, inside the
// plotting area, and never over each other.
void expectMarksApart(THistogramaPol& w, int least) {
    const QList<QCPItemText*> marks = test::visibleMarks(*w.Chart1);
    ASSERT_GE(marks.size(), least);
    const double half = std::fabs(w.Chart1->xAxis->coordToPixel(w.Series1->width()) - w.Chart1->xAxis->coordToPixel(0)) / 2;
    QList<QRectF> boxes;
    for (QCPItemText* m : marks) {
        const QRectF box = test::itemBox(*m);
        const double x = m->position->pixelPosition().x();
        if (half >= box.width() / 2) {
            EXPECT_GE(box.left(), x - half - 0.5);
            EXPECT_LE(box.right(), x + half + 0.5);
        }
        EXPECT_GE(box.top(), w.Chart1->axisRect()->rect().top());
        for (const QRectF& other : boxes) EXPECT_FALSE(box.intersects(other)) << m->text().toStdString();
        boxes << box;
    }
}

// The value marks shown stand level above their bars, inside the plotting area and clear of the
// polygon and the normal curve; each reads its bar's height rounded to the digits it shows, with
// at most four significant digits.
void expectMarksLevelInsideAndClear(THistogramaPol& w) {
    HistogramChart& c = *w.Chart1;
    const QRectF area = QRectF(c.axisRect()->rect()).adjusted(-1, -1, 1, 1);
    const QList<QCPItemText*> marks = test::visibleMarks(c);
    ASSERT_FALSE(marks.isEmpty());
    for (QCPItemText* m : marks) {
        const std::string text = m->text().toStdString();
        EXPECT_EQ(m->rotation(), 0) << text;
        const QRectF box = test::itemBox(*m);
        EXPECT_TRUE(area.contains(box)) << text;
        // Its bar: the one whose middle is nearest the mark's.
        const double x = c.xAxis->pixelToCoord(box.center().x());
        double key = 0, height = 0, nearest = 1e300;
        for (const auto& b : *c.bars->data())
            if (std::fabs(b.key - x) < nearest) nearest = std::fabs(b.key - x), key = b.key, height = b.value;
        EXPECT_LE(box.bottom(), c.yAxis->coordToPixel(height)) << text;
        // Every line's height across the mark's width lies below the mark.
        for (QCPGraph* g : {c.polygon, c.normal}) {
            const auto data = g->data();
            for (auto it = data->constBegin(); it != data->constEnd() && it + 1 != data->constEnd(); ++it) {
                const auto next = it + 1;
                for (double px = box.left(); px <= box.right(); px += 1) {
                    const double k = c.xAxis->pixelToCoord(px);
                    if (k < it->key || k > next->key) continue;
                    const double v = it->value + (next->value - it->value) * (k - it->key) / (next->key - it->key);
                    EXPECT_GE(c.yAxis->coordToPixel(v), box.bottom() - 0.5) << text << " over " << g->name().toStdString();
                }
            }
        }
        // The bar's height rounded to the decimals shown.
        const int point = m->text().indexOf('.');
        const int decimals = point < 0 ? 0 : static_cast<int>(m->text().size()) - point - 1;
        EXPECT_EQ(QString::number(height, 'f', decimals), m->text()) << key;
        QString digits = m->text();
        digits.remove('.');
        while (digits.startsWith('0') && digits.size() > 1) digits.remove(0, 1);
        EXPECT_LE(digits.size(), point < 0 ? 20 : 4) << text;
    }
}

TEST(HistogramWindow, ValueMarksStandLevelInsideThePlotClearOfTheLines) {
    for (QSize size : {QSize(1000, 700), QSize(420, 520)}) {
        DrawnWindow d(tallFirstClass(), 5, true, size);
        EXPECT_EQ(test::visibleMarks(*d.w.Chart1).size(), 7);
        expectMarksLevelInsideAndClear(d.w);
    }
    // Heights of 25, 26 and 13 in 997: 2.5075..., 2.6078..., 1.3039... read 2.5, 2.6 and 1.3.
    DrawnWindow d(997, 40, true);
    expectMarksLevelInsideAndClear(d.w);
    QStringList texts;
    for (QCPItemText* m : test::visibleMarks(*d.w.Chart1)) texts << m->text();
    texts.removeDuplicates();
    texts.sort();
    EXPECT_EQ(texts, (QStringList{"0", "1.3", "2.5", "2.6"}));
}

TEST(HistogramWindow, FortyClassesKeepEveryShownLabelWhole) {
    // 997 values: percentages with nine digits, marks wider than their bars.
    DrawnWindow d(997, 40);
    THistogramaPol& w = d.w;
    ASSERT_EQ(w.Series1->dataCount(), 42);
    EXPECT_EQ(w.labelsDistance(), 10);   // beyond 30 classes
    for (int angle : {0, 45, 90}) {
        while (w.bottomLabelsAngle() != angle) w.bt_x_rtClick();
        d.redraw();
        const QStringList shown = test::bottomLabels(*w.Chart1);
        ASSERT_GE(shown.size(), 3) << angle;
        // Each label shown is a point's whole label, and no two overlap.
        QStringList all;
        for (const ChartPoint& p : w.points()) all << withUserDecimalMark(QString::fromStdString(p.label)).trimmed();
        for (const QString& l : shown) {
            EXPECT_TRUE(all.contains(l)) << l.toStdString();
            EXPECT_FALSE(l.contains(QChar(0x2026))) << l.toStdString();
        }
        EXPECT_FALSE(test::bottomLabelsOverlap(*w.Chart1)) << angle;
    }
    expectMarksApart(w, 10);
}

TEST(HistogramWindow, TenThousandClassesFillThePlot) {
    DrawnWindow d(10000, 10000);
    THistogramaPol& w = d.w;
    ASSERT_EQ(w.Series1->dataCount(), 10002);
    const QImage image = w.Chart1->image();
    const QRect area = w.Chart1->axisRect()->rect();
    // Every class holds one value: the bars cover the plotting area's width just above the axis.
    int painted = 0;
    const int y = area.bottom() - 3;
    for (int x = area.left() + 1; x < area.right(); ++x)
        if (image.pixelColor(x, y).rgb() != QColor(Qt::white).rgb()) ++painted;
    EXPECT_GT(painted, 0.95 * (area.width() - 2));
    EXPECT_FALSE(test::bottomLabelsOverlap(*w.Chart1));
    EXPECT_GE(test::bottomLabels(*w.Chart1).size(), 3);
    expectMarksApart(w, 10);
}

TEST(HistogramWindow, SavesInTheFormatItsNameSays) {
    DrawnWindow d(10, 3);
    THistogramaPol& w = d.w;
    QTemporaryDir dir;
    // file name -> leading bytes
    const struct { const char* name; QByteArray magic; } files[] = {
        {"grafico.png", QByteArray("\x89PNG\r\n", 6)}, {"grafico.bmp", "BM"}, {"grafico.jpg", QByteArray("\xFF\xD8\xFF", 3)},
        {"grafico.JPEG", QByteArray("\xFF\xD8\xFF", 3)}, {"grafico", "BM"}, {"grafico.txt", "BM"}};
    for (const auto& f : files) {
        test::ScopedPrompts prompts;
        prompts.files = {dir.filePath(f.name)};
        w.Salvar->click();
        QFile saved(dir.filePath(f.name));
        ASSERT_TRUE(saved.open(QIODevice::ReadOnly)) << f.name;
        EXPECT_EQ(saved.read(f.magic.size()), f.magic) << f.name;
        EXPECT_FALSE(QImage(dir.filePath(f.name)).isNull()) << f.name;
    }
}

} // namespace
} // namespace quorel::desc

// The histogram window: its points and labels, the normal curve (against R's dnorm), and the
// window's own commands.
#include "descriptive/frequency_distribution.h"
#include "descriptive/histogram_window.h"

#include <QBarCategoryAxis>
#include <QBarSeries>
#include <QBarSet>
#include <QChart>
#include <QLineEdit>
#include <QLineSeries>
#include <QPushButton>
#include <QSpinBox>
#include "support/scripted_prompts.h"

#include <QFile>
#include <QTemporaryDir>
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

TEST(HistogramWindow, SeriesLegendAndControls) {
    const std::vector<long double> x = oneToTen();
    const BasicStatistics s = basicStatistics(x);
    const FrequencyTable t = frequencyTable(x, s, ClassRule::Manual, 5);
    THistogramaPol w;
    HistogramInput in;
    in.fieldName = "peso";
    in.level = "2";
    in.stats = &s;
    in.classes = &t;
    for (bool normal : {false, true}) {
        in.normalCurve = normal;
        w.setSample(in);
        w.FormActivate();
        EXPECT_EQ(w.Chart1->title(), "peso - N vel: 2");
        EXPECT_EQ(w.Series1Bars->count(), 7);
        EXPECT_EQ(w.Series2->count(), 7);
        EXPECT_EQ(w.Series3->count(), normal ? 204 : 0);
        EXPECT_EQ(w.isListed(2), normal);
        EXPECT_EQ(w.BottomAxis->count(), 7);
        EXPECT_EQ(w.BottomAxis->at(0), "   -1.25");
    }
    w.Ver_Series2Click();
    EXPECT_EQ(w.Series1Bars->count(), 0);
    EXPECT_FALSE(w.isListed(0));
    EXPECT_TRUE(w.isListed(1));
    w.Ver_2SeriesClick();
    EXPECT_TRUE(w.isListed(0));
    EXPECT_EQ(w.Series1Bars->count(), 7);
    EXPECT_EQ(w.Series2->count(), 7);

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
    std::vector<int> turns;
    for (int i = 0; i < 5; ++i) {
        w.bt_rota10Click();
        turns.push_back(w.leftOrientation());
    }
    EXPECT_EQ(turns, (std::vector<int>{900, 1800, 2700, 0, 900}));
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

// A window drawing 1, 2, ..., n in the given number of classes.
struct DrawnWindow {
    DrawnWindow(int n, long double classes) : x(static_cast<std::size_t>(n)) {
        std::iota(x.begin(), x.end(), 1.0L);
        s = basicStatistics(x);
        t = frequencyTable(x, s, ClassRule::Manual, classes);
        HistogramInput in;
        in.stats = &s;
        in.classes = &t;
        w.setSample(in);
        w.FormActivate();
    }
    std::vector<long double> x;
    BasicStatistics s;
    FrequencyTable t;
    THistogramaPol w;
};

TEST(HistogramWindow, ManyClassesMoveTheLabels) {
    DrawnWindow d(100, 31);
    EXPECT_EQ(d.w.labelsDistance(), 10);
    EXPECT_EQ(d.w.Series2->count(), 33);
}

TEST(HistogramWindow, SavesABitmapWhateverTheExtension) {
    DrawnWindow d(10, 3);
    THistogramaPol& w = d.w;
    QTemporaryDir dir;
    test::ScopedPrompts prompts;
    prompts.files = {dir.filePath("grafico.png")};
    w.Salvar->click();
    QFile f(dir.filePath("grafico.png"));
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.read(2), "BM");
}

} // namespace
} // namespace quorel::desc

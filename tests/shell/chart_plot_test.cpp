// The chart every chart window draws on: file formats by name, text colours against any
// background, turned bottom labels, axes at extreme magnitudes.
#include "shell/chart_plot.h"
#include "support/chart_readback.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace quorel;

TEST(ChartPlot, FormatFollowsTheFileName) {
    const struct { const char* name; ImageFormat format; } names[] = {
        {"a.png", ImageFormat::Png},   {"a.PNG", ImageFormat::Png},   {"a.jpg", ImageFormat::Jpeg},
        {"a.jpeg", ImageFormat::Jpeg}, {"a.bmp", ImageFormat::Bmp},   {"a", ImageFormat::Bmp},
        {"a.png.txt", ImageFormat::Bmp}, {"dir.png/a", ImageFormat::Bmp}};
    for (const auto& n : names) EXPECT_EQ(imageFormatFor(n.name), n.format) << n.name;
}

TEST(ChartPlot, UnwritableFileIsAnErrorAndLeavesNothing) {
    QTemporaryDir dir;
    ChartPlot plot;
    const QString name = dir.filePath("missing/grafico.png");
    EXPECT_THROW(plot.saveImage(name), std::exception);
    EXPECT_FALSE(QFile::exists(name));
}

TEST(ChartPlot, TextColourContrastsWithEveryBackground) {
    for (int r = 0; r <= 255; r += 51)
        for (int g = 0; g <= 255; g += 51)
            for (int b = 0; b <= 255; b += 51) {
                const QColor bg(r, g, b);
                EXPECT_GE(test::contrastRatio(contrastingTextColour(bg), bg), 4.5) << bg.name().toStdString();
            }
}

TEST(ChartPlot, BottomLabelsTurnAndStayReadable) {
    ChartPlot plot;
    // counter-clockwise degrees -> the plot's clockwise turn, never upside down
    const struct { int degrees; double rotation; } turns[] = {{0, 0},     {45, -45},  {90, -90}, {135, 45}, {180, 0},
                                                              {225, -45}, {270, 90},  {315, 45}, {360, 0}};
    for (const auto& t : turns) {
        plot.setBottomLabelAngle(t.degrees);
        EXPECT_EQ(plot.bottomLabelAngle(), t.degrees);
        EXPECT_EQ(plot.xAxis->tickLabelRotation(), t.rotation) << t.degrees;
    }
}

TEST(ChartPlot, AxesHoldValuesOfAnyMagnitude) {
    ChartPlot plot;
    plot.resize(600, 400);
    // range -> divisor of the plotted values, first and last label shown
    const struct { long double lo, hi, scale; const char *first, *last; } ranges[] = {
        {0, 1, 1, "0", "1"},
        {0, 4e299L, 1e299L, "0", "4E+299"},
        {1e-300L, 5e-300L, 1e-300L, "1E-300", "5E-300"},
        {-2e4000L, 2e4000L, 1e4000L, "-2E+4000", "2E+4000"},
    };
    for (const auto& r : ranges) {
        EXPECT_EQ(plot.setAxisRange(plot.yAxis, r.lo, r.hi), r.scale);
        plot.toPixmap(600, 400);
        const QStringList labels = test::leftLabels(plot);
        ASSERT_FALSE(labels.isEmpty());
        EXPECT_EQ(labels.first(), r.first);
        EXPECT_EQ(labels.last(), r.last);
    }
    // A range of no width is widened around its value; one that is not a number becomes 0 to 1.
    plot.setAxisRange(plot.xAxis, 5, 5);
    EXPECT_LT(plot.xAxis->range().lower, 5);
    EXPECT_GT(plot.xAxis->range().upper, 5);
    plot.setAxisRange(plot.xAxis, 0, std::numeric_limits<long double>::infinity());
    EXPECT_EQ(plot.xAxis->range(), QCPRange(0, 1));
}

TEST(ChartPlot, TitleTakesRoomOnlyWhileItHasText) {
    ChartPlot plot;
    plot.toPixmap(600, 400);
    const int top = plot.axisRect()->rect().top();
    plot.setTitle("peso - Nível: 2");
    plot.toPixmap(600, 400);
    EXPECT_GT(plot.axisRect()->rect().top(), top + 10);
    EXPECT_EQ(plot.title(), "peso - Nível: 2");
    plot.setTitle(QString());
    plot.toPixmap(600, 400);
    EXPECT_EQ(plot.axisRect()->rect().top(), top);
    plot.setTitle("de novo");
    plot.toPixmap(600, 400);
    EXPECT_GT(plot.axisRect()->rect().top(), top + 10);
}

TEST(ChartPlot, ValueMarksUseTheFewestDigitsThatKeepValuesApart) {
    // Worked by hand: the fewest significant digits d (at most the cap) with which different values
    // read differently; a value that the cap's digits write exactly is written exactly, and whole
    // digits are never rounded away.
    const long double third = 1.0L / 3;
    const struct {
        QVector<long double> values;
        int cap;
        QStringList texts;
    } cases[] = {
        // d = 1 tells them apart; 2.5 and 100 are exact, 6.67 rounds to 7.
        {{0, 50.0L / 3, 46.0L / 3, 20.0L / 3, 2.5L, 100}, 4, {"0", "17", "15", "7", "2.5", "100"}},
        // 14.67 and 15.33 both read 15 with one or two digits: three.
        {{14.0L / 3, 44.0L / 3, 46.0L / 3, 50.0L / 3, 12}, 4, {"4.67", "14.7", "15.3", "16.7", "12"}},
        // Never more than the cap, even when the values stay alike.
        {{third, third + 1e-9L}, 4, {"0.3333", "0.3333"}},
        // 0.3334 is written exactly; then one digit tells a third apart from it.
        {{third, 0.3334L}, 6, {"0.3", "0.3334"}},
        {{third, 0.3334L}, 2, {"0.33", "0.33"}},
        // Just above 99.96 and 99.94: 100 for both with one or two digits; with three, 100 and 99.9.
        {{99.96L + 1e-9L, 99.94L + 1e-9L}, 4, {"100", "99.9"}},
        {{12345.6L, 2}, 4, {"12346", "2"}},
        {{5, 5}, 4, {"5", "5"}},
        {{1.5e-7L, 0}, 4, {"1.5E-7", "0"}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(valueMarkTexts(c.values, c.cap).join(' ').toStdString(), c.texts.join(' ').toStdString());
}

TEST(ChartPlot, EveryMarkSpacingKeepsTwoLabelledTicks) {
    ChartPlot plot;
    // range of the left axis, spacing asked for between its marks (pixels), plot height
    const struct { double lo, hi; int spacing, height; } cases[] = {
        {0, 0.2, 250, 300}, {0, 0.63, 500, 400}, {0.3, 0.9, 1000, 400}, {0, 1.05, 250, 200}, {-0.07, 0.07, 400, 300}};
    for (const auto& c : cases) {
        plot.setLeftMarkSpacing(c.spacing);
        plot.yAxis->setRange(c.lo, c.hi);
        plot.toPixmap(500, c.height);
        EXPECT_GE(test::leftLabels(plot).size(), 2) << c.lo << " " << c.hi << " " << c.spacing;
    }
}

// "Gradiente" paints the chart from the chosen colour at the top to a shade of it at the bottom,
// and the axes' ink stays readable over the whole gradient.
TEST(ChartPlot, GradientRunsFromTheChosenColourAndKeepsTheInkReadable) {
    const QColor colours[] = {Qt::white, Qt::black, QColor(0, 255, 255), QColor(0, 0, 128), Qt::yellow,
                              QColor(128, 128, 128), QColor(118, 118, 118), QColor(255, 0, 0)};
    for (const QColor& c : colours) {
        ChartPlot plot;
        plot.resize(400, 300);
        plot.setChartGradient(c);
        EXPECT_EQ(plot.chartColour(), c);
        const QColor end = ChartPlot::gradientEnd(c);
        EXPECT_NE(end, c) << c.name().toStdString();
        const QColor ink = plot.xAxis->tickLabelColor();
        EXPECT_GE(test::contrastRatio(ink, c), 4.5) << c.name().toStdString();
        EXPECT_GE(test::contrastRatio(ink, end), 4.5) << c.name().toStdString();
        // The corner pixels show the two ends.
        const QImage image = plot.image();
        EXPECT_TRUE(test::boxHasColour(image, QRectF(0, 0, 1, 1), c)) << c.name().toStdString();
        EXPECT_TRUE(test::boxHasColour(image, QRectF(0, image.height() - 1, 1, 1), end)) << c.name().toStdString();
        EXPECT_FALSE(test::boxHasColour(image, QRectF(0, image.height() - 1, 1, 1), c)) << c.name().toStdString();
    }
}

// Numbers reports write with '.' show the user's decimal mark on a chart.
TEST(ChartPlot, AxisNumbersTakeTheUsersDecimalMark) {
    const QLocale before;
    QLocale::setDefault(QLocale(QLocale::Portuguese, QLocale::Brazil));
    EXPECT_EQ(withUserDecimalMark(QStringLiteral("  -12.25")), QStringLiteral("  -12,25"));
    QLocale::setDefault(QLocale::c());
    EXPECT_EQ(withUserDecimalMark(QStringLiteral("  -12.25")), QStringLiteral("  -12.25"));
    QLocale::setDefault(before);
}

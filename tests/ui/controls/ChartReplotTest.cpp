// labels: ui
// Replots of hidden charts: none while hidden, and a chart shown again draws what changed while
// it was hidden, whether a whole replot or one layer's was asked for.

#include "ChartReplot.h"

#include <gtest/gtest.h>
#include <qcustomplot.h>
#include <QApplication>
#include <QImage>
#include <memory>

namespace {

void App() {
    if (!QCoreApplication::instance()) {
        static int argc = 1;
        static char name[] = "ChartReplotTest";
        static char* argv[] = {name, nullptr};
        new QApplication(argc, argv);
    }
}

class ChartReplot : public ::testing::Test {
protected:
    void SetUp() override {
        App();
        Host = std::make_unique<QWidget>();
        Host->resize(300, 200);
        Chart = new TCustomPlot(Host.get());
        Chart->setGeometry(0, 0, 300, 200);
        Chart->xAxis->setRange(0, 1);
        Chart->yAxis->setRange(0, 1);
        Chart->addLayer(QStringLiteral("live"));
        Live = Chart->layer(QStringLiteral("live"));
        Live->setMode(QCPLayer::lmBuffered);
        Graph = Chart->addGraph();
        Graph->setLayer(Live);
        Graph->setPen(QPen(Qt::red, 6));
        QObject::connect(Chart, &QCustomPlot::afterReplot, [this] { ++Replots; });
    }
    // A level line across the chart.
    void Level(double Y) { Graph->setData({0.0, 1.0}, {Y, Y}); }
    // Whether the chart as painted (from its buffers) shows the line at Y.
    bool Shows(double Y) {
        const QImage image = Chart->grab().toImage();
        const QPoint at(int(Chart->xAxis->coordToPixel(0.5)), int(Chart->yAxis->coordToPixel(Y)));
        return image.pixelColor(at) == QColor(Qt::red);
    }
    void Settle() {
        for (int i = 0; i < 3; ++i) {
            QCoreApplication::processEvents();
        }
    }

    std::unique_ptr<QWidget> Host;
    QCustomPlot* Chart = nullptr;
    QCPLayer* Live = nullptr;
    QCPGraph* Graph = nullptr;
    int Replots = 0;
};

TEST_F(ChartReplot, AShownChartReplotsAsQueued) {
    Host->show();
    Settle();
    const int before = Replots;
    Level(0.3);
    QueueReplot(Chart);
    QueueReplot(Chart);
    EXPECT_EQ(Replots, before);  // queued, not drawn at once
    Settle();
    EXPECT_EQ(Replots, before + 1);
    EXPECT_TRUE(Shows(0.3));
}

TEST_F(ChartReplot, AChartNeverShownIsNotReplottedUntilItShows) {
    Level(0.3);
    QueueReplot(Chart);
    ReplotLayer(Live);
    Settle();
    EXPECT_EQ(Replots, 0);
    Host->show();
    Settle();
    EXPECT_EQ(Replots, 1);  // once, by the resize it hears of as it shows
    EXPECT_TRUE(Shows(0.3));
}

TEST_F(ChartReplot, AChartShownAgainDrawsWhatChangedWhileHidden) {
    struct TCase {
        const char* Name;
        void (*Ask)(QCustomPlot*, QCPLayer*);
    };
    const TCase cases[] = {
        {"whole chart", [](QCustomPlot* C, QCPLayer*) { QueueReplot(C); }},
        {"one layer", [](QCustomPlot*, QCPLayer* L) { ReplotLayer(L); }},
    };
    Host->show();
    Level(0.2);
    QueueReplot(Chart);
    Settle();
    ASSERT_TRUE(Shows(0.2));
    double level = 0.2;
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        Host->hide();
        Settle();
        const int before = Replots;
        level += 0.3;
        Level(level);
        c.Ask(Chart, Live);
        Settle();
        EXPECT_EQ(Replots, before);
        Host->show();
        Settle();
        EXPECT_TRUE(Shows(level));
        EXPECT_FALSE(Shows(level - 0.3));
    }
}

}  // namespace

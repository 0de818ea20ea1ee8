// labels: ui
// The real-time chart over sample buffers the test fills as the polling thread would: a gap sample
// breaks the line, the 90-s window scrolls and keeps only its own points, a cleared buffer
// restarts the chart, the second input shows only with the value labels, and the captions.

#include "DigitalDisplay.h"
#include "TestApplication.h"
#include "Win.CtlRealInOutChart.h"

#include <gtest/gtest.h>
#include <qcustomplot.h>
#include <QLabel>
#include <cmath>

namespace {

struct Chart : ::testing::Test {
    static void SetUpTestSuite() { TestApplication("WinCtlRealInOutChartTest"); }
    Chart() : Ctl(nullptr, QStringLiteral("Page_CtlRealInOutChart")) {
        Ctl.Init(1, 3, eot1, {&In1, &In2, &Out, &Active, [this] { return Start; }});
    }
    void Step(std::uint32_t Time, double V1, double VOut, bool IsActive) {
        In1.Append({Time, V1, false});
        In2.Append({Time, 3.0, false});
        Active.Append(IsActive);
        Out.Append({Time, VOut, false});
    }
    static std::vector<std::pair<double, double>> Points(QCPGraph* Series) {
        std::vector<std::pair<double, double>> points;
        for (const QCPGraphData& d : *Series->data()) {
            points.emplace_back(d.key, d.value);
        }
        return points;
    }

    TAnalogSampleBuffer In1, In2, Out;
    TAnalogActiveSampleBuffer Active;
    std::uint32_t Start = 5000;
    TCtlRealInOutChart Ctl;
};

TEST_F(Chart, AGapSampleBreaksTheLineAndTheActiveMarkSitsAtFiveVolts) {
    Step(5000, 1.0, 2.0, true);
    Step(5500, KEmulGapValue, KEmulGapValue, false);
    Step(6000, 1.5, 2.5, true);
    Ctl.UpdateCyclicValues();
    const auto in1 = Points(Ctl.LineSeries_EMUL_IN_1());
    ASSERT_EQ(in1.size(), 3u);
    EXPECT_DOUBLE_EQ(in1[0].first, 0.0);
    EXPECT_DOUBLE_EQ(in1[0].second, 1.0);
    EXPECT_DOUBLE_EQ(in1[1].first, 0.5);
    EXPECT_TRUE(std::isnan(in1[1].second));
    EXPECT_DOUBLE_EQ(in1[2].second, 1.5);
    const auto active = Points(Ctl.LineSeries_Active());
    ASSERT_EQ(active.size(), 3u);
    EXPECT_DOUBLE_EQ(active[0].second, 5.0);
    EXPECT_TRUE(std::isnan(active[1].second));
    EXPECT_DOUBLE_EQ(Points(Ctl.LineSeries_EMUL_OUT())[2].second, 2.5);
    // Nothing new: nothing added twice.
    Ctl.UpdateCyclicValues();
    EXPECT_EQ(Ctl.LineSeries_EMUL_IN_1()->data()->size(), 3);
}

TEST_F(Chart, TheWindowScrollsAfterNinetySecondsAndKeepsOnlyItsPoints) {
    Step(5000, 1.0, 1.0, false);
    Ctl.UpdateCyclicValues();
    EXPECT_DOUBLE_EQ(Ctl.ChtLamEmu()->xAxis->range().lower, 0);
    EXPECT_DOUBLE_EQ(Ctl.ChtLamEmu()->xAxis->range().upper, 90);
    for (std::uint32_t t = 1; t <= 100; ++t) {
        Step(5000 + 1000 * t, 1.0, 1.0, false);
    }
    Ctl.UpdateCyclicValues();
    EXPECT_DOUBLE_EQ(Ctl.ChtLamEmu()->xAxis->range().lower, 10);
    EXPECT_DOUBLE_EQ(Ctl.ChtLamEmu()->xAxis->range().upper, 100);
    // One point before the window still draws the line into its edge; nothing older is kept.
    EXPECT_DOUBLE_EQ(Ctl.LineSeries_EMUL_IN_1()->data()->constBegin()->key, 9);
    EXPECT_EQ(Ctl.LineSeries_EMUL_IN_1()->data()->size(), 92);
}

TEST_F(Chart, ClearedBuffersRestartTheChart) {
    for (std::uint32_t t = 0; t < 5; ++t) {
        Step(5000 + 1000 * t, 1.0, 1.0, false);
    }
    Ctl.UpdateCyclicValues();
    In1.Clear();
    In2.Clear();
    Out.Clear();
    Active.Clear();
    // Without a sample of the first input the chart stays as it is.
    Ctl.UpdateCyclicValues();
    EXPECT_EQ(Ctl.LineSeries_EMUL_IN_1()->data()->size(), 5);
    Start = 20000;
    Step(20000, 4.0, 1.0, false);
    Ctl.UpdateCyclicValues();
    const auto in1 = Points(Ctl.LineSeries_EMUL_IN_1());
    ASSERT_EQ(in1.size(), 1u);
    EXPECT_DOUBLE_EQ(in1[0].first, 0.0);
    EXPECT_DOUBLE_EQ(in1[0].second, 4.0);
    EXPECT_EQ(Ctl.LineSeries_EMUL_OUT()->data()->size(), 1);
}

TEST_F(Chart, SecondInputOnlyWithLabelsAndTheCaptions) {
    EXPECT_EQ(Ctl.DisplayMode(), dmDigitals);
    EXPECT_FALSE(Ctl.LineSeries_EMUL_IN_2()->visible());
    Ctl.SetDisplayMode(dmLabels);
    EXPECT_TRUE(Ctl.LineSeries_EMUL_IN_2()->visible());
    auto* back = Ctl.PnlChartBack();
    struct TCase {
        const char* Label;
        const char* Text;
    };
    for (const TCase& c :
         {TCase{"LblRealInput", "Input 1 [V]"}, TCase{"LblRealInput1Caption", "Input 1 [V]"},
          TCase{"LblRealInput2Caption", "Input 3 [V]"}, TCase{"LblRealOutput", "Output 1 [V]"},
          TCase{"LblRealOutput1Caption", "Output 1 [V]"}}) {
        EXPECT_EQ(back->findChild<QLabel*>(QLatin1String(c.Label))->text(), QLatin1String(c.Text)) << c.Label;
    }
    EXPECT_NE(back->findChild<TDigitalDisplay*>(QStringLiteral("DgDInput")), nullptr);
    EXPECT_NE(back->findChild<TDigitalDisplay*>(QStringLiteral("DgDOutput")), nullptr);
}

}  // namespace

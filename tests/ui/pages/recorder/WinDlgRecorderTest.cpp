// labels: ui
// The recorder windows: their captions and sizes, the view each hosts following another recorder
// view, and the content hidden through a burst of size changes and laid out once it settles.

#include "Win.DlgRecorder.h"

#include "RecorderRig.h"
#include "ResizeHelper.h"
#include "WaitFor.h"
#include "Win.CtlRecorderChart.h"
#include "Win.CtlRecorderPanel.h"
#include "Win.CtlRecorderView.h"
#include "Win.PageRecorder.h"

#include <gtest/gtest.h>
#include <QApplication>
#include <QLabel>

#include <memory>

namespace {

QApplication& App() {
    static int argc = 1;
    static char name[] = "WinDlgRecorderTest";
    static char* argv[] = {name, nullptr};
    // Never destroyed: Qt's input devices outlive the tests.
    static QApplication* app = new QApplication(argc, argv);
    return *app;
}

class RecorderWindows : public ::testing::Test {
protected:
    // Shows the small window and waits until it has laid itself out; its chart, or null.
    static TCtlRecorderChart* ShowChart(TDlgRecorderSmall& Small) {
        Small.show();
        const bool shown = WaitFor([&] { return !Small.ResizePending() && Small.PnlDialog()->isVisible(); },
                                   std::chrono::milliseconds(2000));
        EXPECT_TRUE(shown);
        return shown ? qobject_cast<TCtlRecorderChart*>(Small.RecView()) : nullptr;
    }
    void SetUp() override {
        App();
        Rig.Recorder->StartRecording(false);
        for (int i = 0; i < 100; ++i) {
            Rig.Record(1000 + i, 1.0, 5);
        }
        Rig.Recorder->StopRecording();
        View = std::make_unique<TCtlRecorderView>(nullptr, Rig.Recorder.get());
        View->CtlPanel()->SetVariablesType(RECORDER_BUFFER_VARIABLES);
        View->PrepareValuesPanel();
        View->SetRecorderParamSend(rspPageRecorder);
        View->SetRecorderParamsAccept({rspPageRecorder, rspCalibrationRecorder});
    }

    TRecorderRig Rig;
    // Stands for the Recorder page's view.
    std::unique_ptr<TCtlRecorderView> View;
};

TEST_F(RecorderWindows, EachWindowHostsAViewThatFollowsThePage) {
    TDlgRecorder big;
    TDlgRecorderSmall small;
    EXPECT_EQ(big.windowTitle(), QStringLiteral("Big recorder window"));
    EXPECT_EQ(big.size(), QSize(796, 402));
    // The designed minimum 802 x 431 is the outer size with the frame (6 x 29).
    EXPECT_EQ(big.minimumSize(), QSize(796, 402));
    EXPECT_EQ(small.windowTitle(), QStringLiteral("Small recorder window"));
    EXPECT_EQ(small.size(), QSize(796, 140));
    EXPECT_EQ(small.minimumSize(), QSize(796, 140));
    auto* page = qobject_cast<TPageRecorder*>(big.RecView());
    auto* chart = qobject_cast<TCtlRecorderChart*>(small.RecView());
    ASSERT_TRUE(page && chart);
    EXPECT_EQ(chart->objectName(), QStringLiteral("CtlRecorderChart_DlgRecorderSmall"));

    // Hidden windows' views follow too; moving the big window's cursor moves the page's.
    View->SetReviewPosition(40);
    EXPECT_EQ(page->CtlView()->ReviewPosition(), 40);
    EXPECT_EQ(chart->CtlView()->ReviewPosition(), 40);
    page->CtlView()->SetReviewPosition(55);
    EXPECT_EQ(View->ReviewPosition(), 55);
    EXPECT_EQ(chart->CtlView()->ReviewPosition(), 55);
}

TEST_F(RecorderWindows, ContentIsHiddenWhileTheSizeChangesAndLaidOutOnceItSettles) {
    TDlgRecorder big;
    big.show();
    ASSERT_TRUE(WaitFor([&] { return !big.ResizePending() && big.PnlDialog()->isVisible(); },
                        std::chrono::milliseconds(2000)));
    for (int w : {850, 900, 950}) {
        big.resize(w, 500);
        EXPECT_FALSE(big.PnlDialog()->isVisible()) << w;
    }
    ASSERT_TRUE(WaitFor([&] { return big.PnlDialog()->isVisible(); }, std::chrono::milliseconds(2000)));
    EXPECT_EQ(big.PnlDialog()->size(), QSize(950, 500));
    EXPECT_EQ(big.RecView()->PnlView()->size(), QSize(950, 500));
}

// An enlarged window scales the controls of its view as the main window scales its pages; the
// chart's own layout keeps the strip and the button column it places itself.
TEST_F(RecorderWindows, EnlargedWindowScalesTheViewsControls) {
    TDlgRecorderSmall small;
    TCtlRecorderChart* chart = ShowChart(small);
    ASSERT_TRUE(chart);
    const int designed = std::abs(TResizeHelper::FontHeightOf(chart->PnlRecorderMenu));
    small.resize(796 * 2, 140 * 2);
    ASSERT_TRUE(WaitFor([&] { return !small.ResizePending() && small.PnlDialog()->isVisible(); },
                        std::chrono::milliseconds(2000)));
    EXPECT_EQ(chart->PnlControl->size(), QSize(796 * 2, 140 * 2));
    EXPECT_EQ(std::abs(TResizeHelper::FontHeightOf(chart->PnlRecorderMenu)), 2 * designed);
    EXPECT_EQ(chart->PnlRecorderMenu->geometry().right(), 796 * 2 - 1);
}

// The layout the window records at its first show, and scales from then on, is the chart laid out
// at the designed 796 x 140: not its panels before it placed them, nor its graph at the height it
// was made at (a page's).
TEST_F(RecorderWindows, SmallWindowRecordsTheChartLaidOutAtTheDesignedSize) {
    TDlgRecorderSmall small;
    TCtlRecorderChart* chart = ShowChart(small);
    ASSERT_TRUE(chart);
    // The menu 180 wide on the right, the strip 12 wide at the chart's right, the button column
    // 140 div 8 less 2 wide, the graph between them.
    const std::pair<QWidget*, QRect> designed[] = {
        {chart->PnlControl, QRect(0, 0, 796, 140)},
        {chart->PnlChart, QRect(0, 0, 616, 140)},
        {chart->PnlRecorderMenu, QRect(616, 0, 180, 140)},
        {chart->PnlShowHide, QRect(604, 0, 12, 140)},
        {chart->PnlButtons, QRect(0, 0, 15, 140)},
        {chart->PnlRecorderChartBack, QRect(15, 0, 589, 140)},
        {chart->CtlView()->Panel(), QRect(0, 0, 589, 140)},
    };
    const auto text = [](const QRect& R) {
        return QStringLiteral("%1,%2 %3x%4").arg(R.x()).arg(R.y()).arg(R.width()).arg(R.height());
    };
    for (const auto& [control, bounds] : designed) {
        const TResizeInfo* info = small.ResizeHelperDlg()->GetControlInfo(control);
        ASSERT_TRUE(info) << control->objectName().toStdString();
        EXPECT_EQ(text(QRect(info->FLeft, info->FTop, info->FWidth, info->FHeight)), text(bounds))
            << control->objectName().toStdString() << " recorded";
        EXPECT_EQ(text(control->geometry()), text(bounds)) << control->objectName().toStdString() << " shown";
    }
}

}  // namespace

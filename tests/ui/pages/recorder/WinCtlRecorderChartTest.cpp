// labels: ui
// The compact recorder chart: its name and class, the grid's columns with and without twin view and
// its font rule, the button column's picture sizes, the show/hide strip acting on every chart and
// restored per chart from the "ShowHide" section, and the inner view following another view.

#include "Win.CtlRecorderChart.h"

#include "App.Preferences.h"
#include "Lib.MessageQueue.h"
#include "Platform.IniFiles.h"
#include "RecorderRig.h"
#include "Win.CtlRecorderPanel.h"
#include "Win.CtlRecorderView.h"

#include <gtest/gtest.h>
#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QToolButton>

#include <memory>

namespace {

// The argument count and vector are static because QApplication keeps references to them for its
// whole life. The first call creates the application and later calls return the same one, so each
// test's SetUp can call this.
QApplication& App() {
    static int argc = 1;
    static char name[] = "WinCtlRecorderChartTest";
    static char* argv[] = {name, nullptr};
    // Never destroyed: Qt's input devices outlive the tests.
    static QApplication* app = new QApplication(argc, argv);
    return *app;
}

// Two charts share one recorder rig under differently named owners, so the show/hide test can
// check that one click reaches both charts and that each is restored under its own name.
class RecorderChart : public ::testing::Test {
protected:
    // The owners are named before the charts are built because each chart takes its own name from
    // its owner, e.g. "PageMap" gives "CtlRecorderChart_PageMap".
    void SetUp() override {
        App();
        OwnerA.setObjectName(QStringLiteral("PageMap"));
        OwnerB.setObjectName(QStringLiteral("PageModel"));
        A.reset(new TCtlRecorderChart(&OwnerA, false, Rig.Recorder.get()));
        B.reset(new TCtlRecorderChart(&OwnerB, false, Rig.Recorder.get()));
        for (TCtlRecorderChart* c : {A.get(), B.get()}) {
            c->InitDependencies();
            c->PnlView()->resize(796, 140);
        }
    }
    // The charts are destroyed in the reverse order of their creation, and while the rig and
    // settings they were built on still exist.
    void TearDown() override {
        B.reset();
        A.reset();
    }

    // The settings store first: the recorder makes its settings section when one exists.
    TConfig Config;
    TRecorderRig Rig;
    // These are plain objects whose only role here is to carry the names the charts are built
    // from.
    QObject OwnerA;
    QObject OwnerB;
    std::unique_ptr<TCtlRecorderChart> A;
    std::unique_ptr<TCtlRecorderChart> B;
};

TEST_F(RecorderChart, IsNamedAfterItsOwnerAndReportsItsClass) {
    EXPECT_EQ(A->objectName(), QStringLiteral("CtlRecorderChart_PageMap"));
    EXPECT_STREQ(A->metaObject()->className(), "TCtlRecorderChart");
}

// The cases fit a base of 160 by 140 at 9 points, scaled by the smaller of the two ratios: 320 x
// 140 gives min(2, 1) * 9 = 9, 80 x 280 gives min(0.5, 2) * 9 = 4.5, which rounds to 4.
TEST_F(RecorderChart, TheGridFontTakesTheSmallerFactor) {
    struct TCase {
        int W;
        int H;
        int Points;
    };
    // Round is half to even: 80 / 160 * 9 = 4.5 gives 4.
    for (const TCase c : {TCase{.W = 160, .H = 140, .Points = 9}, TCase{.W = 320, .H = 140, .Points = 9},
                          TCase{.W = 160, .H = 70, .Points = 4}, TCase{.W = 80, .H = 280, .Points = 4},
                          TCase{.W = 320, .H = 280, .Points = 18}}) {
        // The trace key is W * 1000 + H, e.g. 160140, which is unique for heights under 1000.
        SCOPED_TRACE(c.W * 1000 + c.H);
        EXPECT_EQ(TCtlRecorderChart::GridFontSize(c.W, c.H), c.Points);
    }
}

// Each picture starts on the previous picture's last row, so neighbours share one row. Starting at
// -1, the bottom is -1 + (4 * 19 + 4 * 18) - 7 shared rows - 1 = 139, which fills the 140-pixel
// column exactly.
TEST_F(RecorderChart, A140PixelButtonColumnHasFourPicturesOf19AndFourOf18) {
    A->PnlButtons->resize(18, 140);
    A->LayoutButtons();
    int top = -1;
    for (int i = 0; i < TCtlRecorderChart::KButtons; ++i) {
        const QToolButton* p = A->FImages[static_cast<std::size_t>(i)];
        SCOPED_TRACE(i);
        EXPECT_EQ(p->width(), 17);
        EXPECT_EQ(p->height(), i < 4 ? 19 : 18);
        EXPECT_EQ(p->x(), -1);
        EXPECT_EQ(p->y(), top);
        // The next picture's top is this picture's bottom row, which gives the one-row overlap.
        top = p->y() + p->height() - 1;
    }
    EXPECT_EQ(A->FImages.back()->geometry().bottom(), 139) << "the last reaches the panel's last row";
    EXPECT_EQ(A->PnlButtons->width(), 15);
}

// At a width of 160, plain view has a box column of 18 and a value column of 147. Twin view has
// two of each, with the values getting (160 - 36) / 2 = 62 each. In twin view, column 3 holds the
// second half of the channels, so row 2 shows channel 10.
TEST_F(RecorderChart, TwinViewSwitchesTheGridBetweenTwoAndFourColumns) {
    TConfigSectionRecorder* settings = Rig.Recorder->RecorderSettings();
    ASSERT_TRUE(settings);
    A->PnlRecGrid->resize(160, 140);
    settings->SetTwinView(false);
    // The grid is read only after RecorderSettingsChanged, which rebuilds it from the changed
    // setting.
    A->RecorderSettingsChanged();
    ASSERT_EQ(A->AGdRecValues->columnCount(), 2);
    EXPECT_EQ(A->AGdRecValues->columnWidth(0), 18);
    EXPECT_EQ(A->AGdRecValues->columnWidth(1), 160 - 13);
    EXPECT_EQ(A->CellChannel(7, 1), 7);
    // Without twin view there is no column 3, so this cell maps to no channel.
    EXPECT_EQ(A->CellChannel(0, 3), -1);
    EXPECT_EQ(A->AGdRecValues->item(7, 0)->checkState(), Qt::Unchecked);

    settings->SetTwinView(true);
    A->RecorderSettingsChanged();
    ASSERT_EQ(A->AGdRecValues->columnCount(), 4);
    const int half = (160 - 36) / 2;
    for (const auto& [col, width] :
         {std::pair{0, 18}, std::pair{1, half}, std::pair{2, 18}, std::pair{3, half}}) {
        EXPECT_EQ(A->AGdRecValues->columnWidth(col), width) << col;
    }
    EXPECT_EQ(A->CellChannel(2, 3), 10);
    ASSERT_TRUE(A->AGdRecValues->item(2, 2));
    EXPECT_TRUE(A->AGdRecValues->item(2, 2)->flags().testFlag(Qt::ItemIsUserCheckable));
    // The grid's boxes follow the channels' show-graph boxes.
    A->CtlView()->CtlPanel()->GetValue(10).CVisible->setChecked(true);
    // The check state is read after UpdateCyclicValues, the call that copies the panel's boxes
    // into the grid.
    A->UpdateCyclicValues();
    EXPECT_EQ(A->AGdRecValues->item(2, 2)->checkState(), Qt::Checked);
}

// The click on A alone must hide the right part of both charts once the message queue's timer
// runs, and it must store false under each chart's name.
TEST_F(RecorderChart, TheStripHidesTheRightPartInEveryChartAndEachIsRestoredByName) {
    EXPECT_TRUE(A->RecorderMenuVisible());
    A->PnlShowHideClick();
    ::MessageQueue->TimerMessagesTimer();
    for (TCtlRecorderChart* c : {A.get(), B.get()}) {
        EXPECT_FALSE(c->RecorderMenuVisible()) << c->objectName().toStdString();
        EXPECT_EQ(c->PnlShowHide->text(), QStringLiteral("<"));
        EXPECT_FALSE(Config.ShowHide()->GetShowHideSetting(c->objectName()));
    }

    QTemporaryDir dir;
    // The file lives in a temporary directory that is removed when the test ends. The keys are the
    // charts' object names.
    TMemIniFile ini(dir.filePath(QStringLiteral("orvex.ini")));
    ini.WriteBool(QStringLiteral("ShowHide"), A->objectName(), true);
    ini.WriteBool(QStringLiteral("ShowHide"), B->objectName(), false);
    Config.ShowHide()->Load(ini);
    // Loading the section acts on the existing charts at once: A turns visible and shows ">",
    // while B stays hidden.
    EXPECT_TRUE(A->RecorderMenuVisible());
    EXPECT_EQ(A->PnlShowHide->text(), QStringLiteral(">"));
    EXPECT_FALSE(B->RecorderMenuVisible());
}

TEST_F(RecorderChart, TheInnerViewIsAGraphThatFollowsAnotherView) {
    // Fifty samples are recorded so that the review positions 30 and 31 exist.
    Rig.Recorder->StartRecording(false);
    for (int i = 0; i < 50; ++i) {
        Rig.Record(1000, 1.0, 5);
    }
    Rig.Recorder->StopRecording();
    // The page view sends and accepts the page-recorder kind, so it and the chart's inner view
    // follow each other in both directions.
    TCtlRecorderView page(nullptr, Rig.Recorder.get());
    page.CtlPanel()->SetVariablesType(RECORDER_BUFFER_VARIABLES);
    page.PrepareValuesPanel();
    page.SetRecorderParamSend(rspPageRecorder);
    page.SetRecorderParamsAccept({rspPageRecorder, rspCalibrationRecorder});
    page.SetReviewPosition(30);
    EXPECT_EQ(A->CtlView()->ReviewPosition(), 30);
    EXPECT_TRUE(A->CtlView()->FullGraphsRange());
    EXPECT_FALSE(A->CtlView()->ValuePanelVisible());
    EXPECT_FALSE(A->CtlView()->DataStripesVisible());
    // The chart's own step goes to the page's view too.
    A->CtlView()->ActNextSampleExecute();
    EXPECT_EQ(page.ReviewPosition(), 31);
}

}  // namespace

// labels: ui
// Moving through a recording in the recorder view: clicks and drags of the review cursor, the
// sample steps with and without the big step, zoom in review and while recording, finding a
// channel's extremes, two views following each other through the recorder's synchronisation, and
// the hints of the graph and the data stripes.

#include "Win.CtlRecorderView.h"

#include "App.ExtraHints.h"
#include "HTMLHint.h"
#include "Lib.MessageQueue.h"
#include "RecorderRig.h"
#include "Win.CtlRecorderPanel.h"

#include <gtest/gtest.h>
#include <QApplication>
#include <QCheckBox>
#include <QTest>
#include <QToolTip>

#include <memory>
#include <vector>

namespace {

QApplication& App() {
    static int argc = 1;
    static char name[] = "WinCtlRecorderViewNavigationTest";
    static char* argv[] = {name, nullptr};
    // Never destroyed: Qt's input devices outlive the tests.
    static QApplication* app = new QApplication(argc, argv);
    return *app;
}

// A further registered view that only notes what it is sent.
struct TSyncSpy : IRecorderView {
    std::vector<TRecorderSyncData> Received;
    void RefreshView(bool, bool) override {}
    void RefreshValues() override {}
    void RequireRefresh() override {}
    void GetVariablesOrder(TOrderArray&) override {}
    void SetVariablesOrder(const TOrderArray&) override {}
    void SyncView(const TRecorderSyncData& Data) override { Received.push_back(Data); }
    void SendSync(const TRecorderSyncParams&) override {}
    void RecorderSettingsChanged() override {}
};

class ViewNavigation : public ::testing::Test {
protected:
    void SetUp() override {
        App();
        RecorderZoom = 1;
        A = MakeView();
        Graph = A->findChild<QWidget*>(QStringLiteral("PntRecGraph"));
        ASSERT_TRUE(Graph);
    }
    void TearDown() override {
        Rig.Recorder->UnregisterView(&Spy);
        B.reset();
        A.reset();
        RecorderZoom = 1;
    }
    std::unique_ptr<TCtlRecorderView> MakeView() {
        auto view = std::make_unique<TCtlRecorderView>(nullptr, Rig.Recorder.get());
        view->CtlPanel()->SetVariablesType(RECORDER_BUFFER_VARIABLES);
        view->PrepareValuesPanel();
        view->SetRecorderParamSend(rspPageRecorder);
        view->SetRecorderParamsAccept({rspPageRecorder, rspCalibrationRecorder});
        view->resize(796, 407);
        view->show();
        return view;
    }
    void Record(int Count) {
        Rig.Recorder->StartRecording(false);
        for (int i = 0; i < Count; ++i) {
            Rig.Record(1000 + i, 1.0, 5);
        }
        Rig.Recorder->StopRecording();
    }
    void Listen() { Rig.Recorder->RegisterView(&Spy); }
    // Samples visible at the current zoom.
    int Columns() const { return Graph->width() / RecorderZoom; }
    int RpmIndex() const { return Rig.Recorder->CurrentVariables()->IndexOf(QStringLiteral("RealRPM")); }
    void SetRpm(int Position, double Value) {
        Rig.Recorder->FindSample(Position).Values()[RpmIndex()] = Value;
    }
    // The graph's point of canvas x.
    QPoint At(int CanvasX) const { return QPoint(CanvasX - A->ScrollPosition(), 20); }
    void Click(int CanvasX) { QTest::mousePress(Graph, Qt::LeftButton, {}, At(CanvasX)); }

    TRecorderRig Rig;
    std::unique_ptr<TCtlRecorderView> A;
    std::unique_ptr<TCtlRecorderView> B;
    QWidget* Graph = nullptr;
    TSyncSpy Spy;
};

TEST_F(ViewNavigation, AClickWithinTwoSamplesOfTheCursorGrabsItAndFurtherAwayMovesIt) {
    Record(300);
    A->SetReviewPosition(100);

    Click(102);
    EXPECT_TRUE(A->ReviewDragging());
    EXPECT_EQ(A->ReviewPosition(), 100);
    // The grabbed cursor keeps its offset to the mouse and lands where the mouse is let go.
    QTest::mouseMove(Graph, At(120));
    EXPECT_EQ(A->ReviewPosition(), 118);
    Listen();
    QTest::mouseRelease(Graph, Qt::LeftButton, {}, At(120));
    EXPECT_FALSE(A->ReviewDragging());
    ASSERT_EQ(Spy.Received.size(), 1U);
    EXPECT_EQ(Spy.Received[0].Position, 118);
    EXPECT_TRUE(Spy.Received[0].Params.Contains(rspMiddle));

    A->SetReviewPosition(100);
    Click(103);
    EXPECT_FALSE(A->ReviewDragging());
    EXPECT_EQ(A->ReviewPosition(), 103);
    QTest::mouseRelease(Graph, Qt::LeftButton, {}, At(103));
}

// The graph's hint over the cursor and a data stripe's hint show at once, in the program's hint
// window and nowhere else; a move to where there is none, or out of the scroll box, takes it away.
TEST_F(ViewNavigation, HintsShowAtOnceInTheHintWindowAndOnlyInsideTheScrollBox) {
    QObject owner;
    TExtraHints hints;
    THTMLHint* window = hints.CreateHTMLHint(&owner);
    Record(300);  // state GAS throughout
    A->SetReviewPosition(100);
    auto* stripes = A->findChild<QWidget*>(QStringLiteral("PntRecDataStripes"));
    ASSERT_TRUE(stripes);
    // The stripes' first row (the system state) lies 1 to 7 pixels down, the second from 13 down.
    const struct {
        QWidget* Control;
        QPoint With;
        QPoint Without;
        const char* HintEnd;
    } cases[] = {
        {Graph, At(101), At(110), ""},
        {stripes, QPoint(At(40).x(), 4), QPoint(At(40).x(), 10), " = GAS"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Control->objectName().toStdString());
        QTest::mouseMove(c.Control, c.With);
        ASSERT_TRUE(window->IsHintVisible());
        EXPECT_EQ(window->HintControl(), c.Control);
        EXPECT_TRUE(c.Control->toolTip().endsWith(QLatin1String(c.HintEnd)))
            << c.Control->toolTip().toStdString();
        EXPECT_EQ(window->ShownHtml(), THTMLHint::HintToHtml(c.Control->toolTip()));
        EXPECT_FALSE(QToolTip::isVisible());
        QTest::mouseMove(c.Control, c.Without);
        EXPECT_FALSE(window->IsHintVisible());
        QTest::mouseMove(c.Control, c.With);
        ASSERT_TRUE(window->IsHintVisible());
        QEvent leave(QEvent::Leave);
        QApplication::sendEvent(c.Control, &leave);
        EXPECT_FALSE(window->IsHintVisible());
    }
}

TEST_F(ViewNavigation, PreviousAtTheStartStaysAtZeroAndSyncsEachTime) {
    Record(50);
    A->SetReviewPosition(0);
    Listen();
    A->ActPreviousSampleExecute();
    A->ActPreviousSampleExecute();
    EXPECT_EQ(A->ReviewPosition(), 0);
    ASSERT_EQ(Spy.Received.size(), 2U);
    for (const TRecorderSyncData& d : Spy.Received) {
        EXPECT_EQ(d.Position, 0);
        EXPECT_EQ(d.Params, TRecorderSyncParams({rspPosition, rspPageRecorder}));
    }
}

TEST_F(ViewNavigation, TheStepsMoveOneOrSixteenAndScrollOnlyAsFarAsNeeded) {
    Record(400);
    RecorderZoom = 8;
    A->ApplyZoom(100, true);
    // The cursor stands five columns from the right edge.
    const int first = 100 - Columns() + 6;
    A->SetScrollPosition(first * 8);
    A->SetReviewPosition(100);

    A->ActNextSampleExecute();
    EXPECT_EQ(A->ReviewPosition(), 101);
    EXPECT_EQ(A->ScrollPosition(), first * 8) << "a visible step does not scroll";

    A->BigStepBox()->setChecked(true);
    A->SetReviewPosition(100);
    A->ActNextSampleExecute();
    EXPECT_EQ(A->ReviewPosition(), 116);
    EXPECT_EQ(A->ScrollPosition() / 8 + Columns() - 1, 116) << "116 becomes the last visible column";

    // Stepping back before the first column brings that column to the left edge.
    A->SetScrollPosition(120 * 8);
    A->SetReviewPosition(125);
    A->ActPreviousSampleExecute();
    EXPECT_EQ(A->ReviewPosition(), 109);
    EXPECT_EQ(A->ScrollPosition(), 109 * 8);
}

TEST_F(ViewNavigation, OutsideReviewTheStepsTheClicksAndFindDoNotMoveTheCursor) {
    Record(50);
    A->SetReviewPosition(10);
    Rig.Recorder->StartRecording(false);
    A->ActNextSampleExecute();
    A->ActPreviousSampleExecute();
    A->FindAndMarkValueInBlock(RpmIndex(), true);
    Click(30);
    EXPECT_EQ(A->ReviewPosition(), 10);
    QTest::mouseRelease(Graph, Qt::LeftButton, {}, At(30));
    Rig.Recorder->StopRecording();
}

TEST_F(ViewNavigation, FindWalksForwardFromTheSampleAfterTheCursorAndWraps) {
    Record(10);
    struct TCase {
        const char* What;
        std::vector<double> Rpm;
        int Cursor;
        bool Maximum;
        int Expected;
    };
    const TCase cases[] = {
        {"all negative: the largest", {-9, -8, -7, -3, -6, -5, -4, -8, -9, -7}, 0, true, 3},
        {"the sample right after the cursor", {5, 1, 9, 2, 3, 4, 5, 6, 7, 8}, 1, true, 2},
        {"ties keep the first", {1, 7, 2, 7, 3, 7, 1, 1, 1, 1}, 0, true, 1},
        {"minimum from the last sample starts again at 0", {0, 4, 2, 5, 6, 7, 8, 9, 3, 1}, 9, false, 0},
        {"minimum from the second-to-last too", {2, 4, 0, 5, 6, 7, 8, 9, 3, 1}, 8, false, 2},
        {"maximum after the cursor, not before", {9, 1, 2, 3, 8, 4, 5, 6, 7, 1}, 2, true, 4},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.What);
        for (int i = 0; i < 10; ++i) {
            SetRpm(i, c.Rpm[static_cast<std::size_t>(i)]);
        }
        A->SetReviewPosition(c.Cursor);
        A->FindAndMarkValueInBlock(RpmIndex(), c.Maximum);
        EXPECT_EQ(A->ReviewPosition(), c.Expected);
    }
}

TEST_F(ViewNavigation, TwoViewsFollowEachOthersCursorChannelsAndZoomWithoutEcho) {
    Record(600);
    B = MakeView();
    Listen();
    A->SetReviewPosition(300);
    EXPECT_EQ(B->ReviewPosition(), 300);
    EXPECT_EQ(Spy.Received.size(), 1U) << "each view hears a sync once";

    // A channel's variable and its show-graph box.
    const int pcol = A->CtlPanel()->CandidateIndexOf(QStringLiteral("RealPcol"));
    ASSERT_GE(pcol, 0);
    A->CtlPanel()->SelectVariableForChannel(0, pcol);
    EXPECT_EQ(B->CtlPanel()->ChannelVariableName(0), QStringLiteral("RealPcol"));
    const bool shown = A->CtlPanel()->GetValue(1).CVisible->isChecked();
    A->CtlPanel()->GetValue(1).CVisible->click();
    EXPECT_EQ(B->CtlPanel()->GetValue(1).CVisible->isChecked(), !shown);

    // Zooming in while reviewing: each view puts the cursor 250 pixels from its left edge.
    RecorderZoom = 2;
    Spy.Received.clear();
    ::MessageQueue->DeliverImmediate(nullptr, QStringLiteral("REC_ZOOM_CHANGE"));
    for (TCtlRecorderView* v : {A.get(), B.get()}) {
        EXPECT_EQ(v->ReviewPosition(), 300);
        EXPECT_EQ(300 * 2 - v->ScrollPosition(), 250);
    }
    // A view ignores its own data and data of a kind it does not accept.
    QObject other;
    TRecorderSyncData foreign;
    foreign.Sender = &other;
    foreign.Params = {rspPosition, rspMiddle};
    foreign.Position = 40;
    A->SyncView(foreign);
    EXPECT_EQ(A->ReviewPosition(), 300);
    foreign.Params.Include(rspCalibrationRecorder);
    A->SyncView(foreign);
    EXPECT_EQ(A->ReviewPosition(), 40);
}

TEST_F(ViewNavigation, AViewTakesASynchronisedOrderWholeBeforeItsHostHears) {
    B = MakeView();
    TCtlRecorderPanel* panel = B->CtlPanel();
    // The rig's visible candidates, the first two swapped and the rest left out.
    const QStringList order = {"RealAutoReturnModeActive", "RealSystemState", "RealRPM", "RealPcol",
                               "RealTred"};
    std::vector<QStringList> heard;
    panel->FOnVariableChannelChange = [&heard, panel,
                                       host = panel->FOnVariableChannelChange](QObject* Sender) {
        QStringList names;
        for (int i = 0; i < 5; ++i) {
            names << panel->ChannelVariableName(i);
        }
        heard.push_back(names);
        host(Sender);
    };
    QObject other;
    TRecorderSyncData sync;
    sync.Sender = &other;
    sync.Params = {rspVariables, rspPageRecorder};
    for (int i = 0; i < order.size(); ++i) {
        sync.Order[std::size_t(i)] = order[i];
    }
    B->SyncView(sync);
    ASSERT_EQ(heard.size(), 1U);
    EXPECT_EQ(heard.front(), order);
}

TEST_F(ViewNavigation, ZoomWhileRecordingKeepsTheNewestSampleAtTheRightEdge) {
    Rig.Recorder->StartRecording(false);
    for (int i = 0; i < 200; ++i) {
        Rig.Record(1000, 1.0, 5);
    }
    RecorderZoom = 8;
    ::MessageQueue->DeliverImmediate(nullptr, QStringLiteral("REC_ZOOM_CHANGE"));
    const int P = Rig.Recorder->Position();
    EXPECT_EQ(P * 8 - A->ScrollPosition(),
              A->findChild<QWidget*>(QStringLiteral("ScrBRecView"))->width() - 1);
    Rig.Recorder->StopRecording();
}

TEST_F(ViewNavigation, TheCanvasGrowsInStepsOf512WithAScreenToSpare) {
    // n := (N div 512 + 1) * 512, then max(n, 512 div z + W) + 512 samples.
    const int W = A->findChild<QWidget*>(QStringLiteral("ScrBRecView"))->width();
    struct TCase {
        int Samples;
        int Zoom;
    };
    for (const TCase c : {TCase{.Samples = 0, .Zoom = 1}, TCase{.Samples = 1100, .Zoom = 1},
                          TCase{.Samples = 1100, .Zoom = 16}}) {
        SCOPED_TRACE(c.Samples * 100 + c.Zoom);
        Rig.Recorder->ClearBuffer(true);
        Record(c.Samples);
        RecorderZoom = c.Zoom;
        A->ResizeView(false);
        int n = (c.Samples / 512 + 1) * 512;
        n = std::max(n, 512 / c.Zoom + W) + 512;
        A->SetScrollPosition(1 << 30);
        EXPECT_EQ(A->ScrollPosition(), n * c.Zoom - W);
    }
}

}  // namespace

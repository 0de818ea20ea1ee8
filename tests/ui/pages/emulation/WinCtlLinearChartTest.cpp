// labels: ui
// The five-point characteristic editor on output 1's linear characteristic of the program's
// emulation UI state: the bounds that keep the shape (rising, falling), the point picked under the
// mouse, the deviations shown, dragging with the left button only (rounded to 0.1 V, clamped), the
// up/down steps, the redraw after a change from the controller and the markings while the page is
// not shown.

#include "App.Startup.h"
#include "Lib.Binder.h"
#include "Lib.MessageQueue.h"
#include "Lib.OrvexLogic.h"
#include "Lib.OrvexManager.h"
#include "Modules.Emul.Data.h"
#include "Modules.Emul.Module.h"
#include "TestApplication.h"
#include "Win.CtlEmulLinear.h"

#include <gtest/gtest.h>
#include <qcustomplot.h>
#include <QApplication>
#include <QLineEdit>
#include <QTest>

namespace {

// Each test gets a new host control, while the data module and the UI state it holds last for the
// whole suite, so every test sets the points it relies on.
struct LinearChart : ::testing::Test {
    static void SetUpTestSuite() {
        TestApplication("WinCtlLinearChartTest");
        Startup = new TStartup;
        Startup->DataModuleCreate();
        // The binder hears the UI state's changes from the first refresh on.
        OrvexLogic->ForceRefreshUI();
    }
    // The data module is destroyed before the startup object that created it, the reverse of the
    // order in SetUpTestSuite.
    static void TearDownTestSuite() {
        Startup->DataModuleDestroy();
        delete Startup;
        Startup = nullptr;
    }
    // The points are written before Init so the chart starts from a rising line. Showing and
    // replotting lays out the axes, which Pixel's coordinate-to-pixel mapping needs.
    LinearChart() {
        Host = std::make_unique<TCtlEmulLinear>(nullptr, QStringLiteral("CtlEmulLinear1"));
        Host->resize(600, 320);
        Chart = Host->CtlLinearChart();
        SetPoints({{1.0, 1.0}, {2.0, 2.0}, {3.0, 3.0}, {4.0, 4.0}, {4.5, 4.5}});
        Host->Init(Points(), lcvtRaising, Emul()->FRealAnalogInput[1], Emul()->FRealAnalogOutput[eot1]);
        Host->show();
        Chart->ChtLamEmuSimple()->replot();
    }
    static TUIStateEmul* Emul() { return Startup->ModuleEmul()->UIState(); }
    static const TLinearEmulationPointArray& Points() { return Emul()->FEmulLinears[eot1]; }
    // Writes only as many points as pairs are given, in order from point 1, and leaves the rest as
    // they were. All writes happen under one section lock.
    static void SetPoints(std::initializer_list<std::pair<double, double>> XY) {
        TVariable::TSectionLock lock("test");
        std::size_t i = 0;
        for (const auto& [x, y] : XY) {
            Points()[i]->FX->SetDoubleValue(x);
            Points()[i]->FY->SetDoubleValue(y);
            ++i;
        }
    }
    // Points are numbered 1 to 5, as the chart numbers them, so k is shifted to a zero-based
    // index.
    static double X(int k) { return Points()[static_cast<std::size_t>(k - 1)]->FX->DoubleValue(); }
    static double Y(int k) { return Points()[static_cast<std::size_t>(k - 1)]->FY->DoubleValue(); }
    // The binding events are processed first so that changes made to the UI state reach the
    // control before it refreshes and the plot is redrawn.
    void Cycle() {
        Binder->ProcessBindingEvents(QString());
        Host->UpdateCyclicValues();
        Chart->ChtLamEmuSimple()->replot();
    }
    // Rounds to the nearest pixel, so a drag lands within half a pixel of the requested voltage.
    QPoint Pixel(double x, double y) const {
        QCustomPlot* plot = Chart->ChtLamEmuSimple();
        return QPoint(qRound(plot->xAxis->coordToPixel(x)), qRound(plot->yAxis->coordToPixel(y)));
    }
    // Presses at (x, y), moves past the drag distance, then to (tx, ty), releases.
    void Drag(double x, double y, double tx, double ty, Qt::MouseButton Button = Qt::LeftButton) {
        QWidget* plot = Chart->ChtLamEmuSimple();
        const QPoint from = Pixel(x, y);
        QTest::mousePress(plot, Button, {}, from);
        const QPoint to = Pixel(tx, ty);
        // The first move goes startDragDistance + 2 pixels to the right of the press so that it
        // passes the drag threshold. The second move goes to the target.
        for (const QPoint& at : {from + QPoint(QApplication::startDragDistance() + 2, 0), to}) {
            // A move event changes no button, so the button argument is NoButton and the held
            // button goes in the buttons mask.
            QMouseEvent move(QEvent::MouseMove, at, plot->mapToGlobal(at), Qt::NoButton, Button, {});
            QApplication::sendEvent(plot, &move);
        }
        QTest::mouseRelease(plot, Button, {}, to);
    }

    // An inline static shared by every test of the suite.
    static inline TStartup* Startup = nullptr;
    std::unique_ptr<TCtlEmulLinear> Host;
    TCtlLinearChart* Chart = nullptr;
};

// With points at x 0.5 to 4.5 and y 0.8 to 4.0, rising point 3 may move only between its
// neighbours: x 1.5 to 3.5, y 1.6 to 3.2. Falling swaps the y limits, Open frees y to 0 to 5,
// point 6 gets all zeros, and the unknown type 255 keeps the x limits but gets zero y limits.
TEST_F(LinearChart, TheBoundsKeepTheShapeOfTheCharacteristic) {
    SetPoints({{0.5, 0.8}, {1.5, 1.6}, {2.5, 2.4}, {3.5, 3.2}, {4.5, 4.0}});
    struct TCase {
        int Type, Point;
        double XMin, XMax, YMin, YMax;
    };
    const TCase cases[] = {
        {lcvtRaising, 1, 0, 1.5, 0, 1.6},
        {lcvtRaising, 3, 1.5, 3.5, 1.6, 3.2},
        {lcvtRaising, 5, 3.5, 5.0, 3.2, 5.0},
        {lcvtFalling, 1, 0, 1.5, 1.6, 5.0},
        {lcvtFalling, 3, 1.5, 3.5, 3.2, 1.6},
        {lcvtFalling, 5, 3.5, 5.0, 0, 3.2},
        {lcvtOpen, 2, 0.5, 2.5, 0, 5.0},
        {lcvtRaising, 6, 0, 0, 0, 0},
        {255, 3, 1.5, 3.5, 0, 0},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(testing::Message() << "type " << c.Type << " point " << c.Point);
        Chart->SetChartVerticalType(c.Type);
        // The -1 start values show that the call writes both limits, even for an invalid point.
        double min = -1;
        double max = -1;
        Chart->GetXBoundsForPoint(c.Point, min, max);
        EXPECT_DOUBLE_EQ(min, c.XMin);
        EXPECT_DOUBLE_EQ(max, c.XMax);
        Chart->GetYBoundsForPoint(c.Point, min, max);
        EXPECT_DOUBLE_EQ(min, c.YMin);
        EXPECT_DOUBLE_EQ(max, c.YMax);
    }
}

// (2.05, 2.05) lies as near point 2 as point 3, and point 3 is picked. (1.0, 1.14) still hits
// point 1 but (1.0, 1.16) hits nothing, so the pick reach in y lies between 0.14 and 0.16.
TEST_F(LinearChart, TheHigherNumberedOfTwoClosePointsIsPicked) {
    SetPoints({{1.0, 1.0}, {2.0, 2.0}, {2.1, 2.1}, {4.0, 4.0}, {4.5, 4.5}});
    struct TCase {
        double X, Y;
        int Point;
    };
    const TCase cases[] = {
        {2.05, 2.05, 3}, {1.95, 1.95, 2}, {1.9, 2.0, 2}, {1.0, 1.14, 1}, {1.0, 1.16, -1}, {3.0, 3.0, -1},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(testing::Message() << c.X << ", " << c.Y);
        EXPECT_EQ(Chart->LocateExact(c.X, c.Y), c.Point);
    }
}

// Point 2 has Y 2.25 against X 2.0, a 12.5 % difference, and reads 12%. With Y 1.75 (-12.5 %) it
// reads -12%, so the half is not rounded away from zero.
TEST_F(LinearChart, DeviationsAreShownInWholePercentAndRedrawnAfterAChangeFromTheController) {
    SetPoints({{0.0, 1.0}, {2.0, 2.25}, {2.5, 2.5}, {3.0, 3.0}, {4.0, 4.0}});
    Cycle();
    EXPECT_EQ(Chart->EdtEmulLinearP(1)->text(), QStringLiteral("0%"));
    EXPECT_EQ(Chart->EdtEmulLinearP(2)->text(), QStringLiteral("12%"));
    EXPECT_EQ(Chart->EdtEmulLinearP(3)->text(), QStringLiteral("0%"));
    // Only points 1 and 2 are rewritten here; points 3 to 5 keep their values.
    SetPoints({{0.0, 1.0}, {2.0, 1.75}});
    Cycle();
    EXPECT_EQ(Chart->EdtEmulLinearP(2)->text(), QStringLiteral("-12%"));
    // The line runs flat beyond the ends: (-1000, Y1), the five points, (1000, Y5).
    QCPGraphDataContainer& data = *Chart->LineSeries_EMUL_POINTS_SIMPLE()->data();
    // Seven entries: the left end point, the five points and the right end point.
    ASSERT_EQ(data.size(), 7);
    EXPECT_EQ(data.at(0)->key, -1000);
    EXPECT_EQ(data.at(0)->value, 1.0);
    // Index 2 is point 2, because index 0 holds the left end point.
    EXPECT_EQ(data.at(2)->value, 1.75);
    EXPECT_EQ(data.at(6)->key, 1000);
    EXPECT_EQ(data.at(6)->value, 4.0);
}

TEST_F(LinearChart, DraggingRoundsToATenthAndStopsAtTheBounds) {
    Cycle();
    struct TCase {
        const char* Case;
        int Point;
        double ToX, ToY, X, Y;
    };
    const TCase cases[] = {
        {"point 1 to the left stops at 0 V", 1, -0.5, 1.0, 0.0, 1.0},
        {"point 5 never beyond 5.0 V", 5, 5.4, 4.5, 5.0, 4.5},
        {"point 3 up stops at point 4", 3, 3.0, 4.8, 3.0, 4.0},
        {"point 3 rounded to a tenth", 3, 3.04, 3.27, 3.0, 3.3},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Case);
        // The points are reset before each case because the previous drag moved one of them.
        SetPoints({{1.0, 1.0}, {2.0, 2.0}, {3.0, 3.0}, {4.0, 4.0}, {4.5, 4.5}});
        Cycle();
        Drag(X(c.Point), Y(c.Point), c.ToX, c.ToY);
        EXPECT_NEAR(X(c.Point), c.X, 1e-9);
        EXPECT_NEAR(Y(c.Point), c.Y, 1e-9);
    }
    SetPoints({{1.0, 1.0}, {2.0, 2.0}, {3.0, 3.0}, {4.0, 4.0}, {4.5, 4.5}});
    Cycle();
    // A drag with the right button must leave point 3 where it is.
    Drag(3.0, 3.0, 3.5, 3.5, Qt::RightButton);
    EXPECT_EQ(X(3), 3.0);
    EXPECT_EQ(Y(3), 3.0);
    // Points 2 and 3 within 0.15 V of each other: the press takes point 3 along.
    SetPoints({{1.0, 1.0}, {2.0, 2.0}, {2.1, 2.1}, {4.0, 4.0}, {4.5, 4.5}});
    Cycle();
    // The press is equidistant from points 2 and 3, so point 3 is picked, as in the picking test.
    Drag(2.05, 2.05, 3.0, 3.0);
    EXPECT_NEAR(X(3), 3.0, 1e-9);
    EXPECT_NEAR(X(2), 2.0, 1e-9);
}

TEST_F(LinearChart, StepsMoveByAHundredthOrATenthAndStopAtTheBounds) {
    SetPoints({{0.005, 1.0}, {2.0, 2.0}, {3.0, 3.0}, {4.0, 4.0}, {4.95, 4.5}});
    Chart->UpDEmulLinearXClick(1, btPrev, {});
    EXPECT_NEAR(X(1), 0.0, 1e-9);
    Chart->UpDEmulLinearXClick(5, btNext, Qt::ShiftModifier);
    EXPECT_NEAR(X(5), 5.0, 1e-9);
    Chart->UpDEmulLinearYClick(3, btNext, {});
    EXPECT_NEAR(Y(3), 3.01, 1e-9);
    Chart->UpDEmulLinearYClick(3, btNext, Qt::ShiftModifier);
    EXPECT_NEAR(Y(3), 3.11, 1e-9);
}

TEST_F(LinearChart, MarkingsAreKeptAndClearedWhileTheChartIsHidden) {
    // Hiding the host first means the following messages arrive while the chart is not shown.
    Host->hide();
    MessageQueue->DeliverImmediate(nullptr, QStringLiteral("MARKINGS_CLEAR"));
    EXPECT_EQ(Chart->Series_EMUL_MARKINGS()->dataCount(), 0);
    MessageQueue->DeliverImmediate(nullptr, QStringLiteral("MARKINGS_ADD"));
    MessageQueue->DeliverImmediate(nullptr, QStringLiteral("MARKINGS_ADD"));
    EXPECT_EQ(Chart->Series_EMUL_MARKINGS()->dataCount(), 2);
    MessageQueue->DeliverImmediate(nullptr, QStringLiteral("MARKINGS_CLEAR"));
    EXPECT_EQ(Chart->Series_EMUL_MARKINGS()->dataCount(), 0);
}

}  // namespace

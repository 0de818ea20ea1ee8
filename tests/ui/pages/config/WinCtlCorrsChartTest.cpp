// labels: ui
// The linear-correction editor over the program's own corrections (start-up data modules,
// OFF-LINE): deleting by key with its selection rule and the cleared tail, the value axis growing
// for a point one step past its limit and a point further out ending the curve, unsupported types
// shown as a message, a right-click add and a click past the last point selecting the right point,
// a half-percent curve stepping by 0.5 into the controller's byte, and live-only ticks that
// repaint without refilling the curve.

#include "AdvKeys.h"
#include "App.Startup.h"
#include "Lib.Binder.h"
#include "Lib.Variables.h"
#include "Modules.Tarvo.Maps.h"
#include "Modules.Tarvo.Module.h"
#include "Platform.Qt.h"
#include "TestApplication.h"
#include "Win.CtlCorrsChart.h"

#include <gtest/gtest.h>
#include <qcustomplot.h>

#include <QLabel>
#include <QMouseEvent>
#include <QTest>
#include <memory>

namespace {

// The program's platform with its warning beeps recorded.
class TBeepPlatform : public TPlatformQt {
public:
    // Records each warning beep with its caller and debug flag; Beeps() later reads only the
    // caller, in the order the beeps came.
    void WarningBeep(const QString& Caller, bool DebugComm) override {
        WarningBeeps.emplace_back(Caller, DebugComm);
    }
    // Cleared after every test and again just before each key under test, so a check sees only the
    // beeps of that one action.
    std::vector<std::pair<QString, bool>> WarningBeeps;
};

// Replaces the program's platform with the recording one, so the chart's warning beeps can be
// checked.
class TBeepStartup : public TStartup {
public:
    // Stays null until CreatePlatform runs; TearDown and Beeps dereference it, so they rely on the
    // platform having been created by then.
    TBeepPlatform* Fake = nullptr;

protected:
    void CreatePlatform() override {
        Fake = new TBeepPlatform;
        // FPlatform is set from the same object that Fake points to, so the beeps the program
        // raises land in the recorded list.
        FPlatform = Own(Fake, "TPlatformQt");
    }
};

// One curve point. Range is its x coordinate (PointX) and Value its y coordinate (PointY), as the
// checks against GetCorrPoint confirm.
struct TPoint {
    double Range;
    double Value;
};

class CorrsChart : public ::testing::Test {
protected:
    // One application and one start-up serve the whole suite, so the corrections are shared
    // between tests. Each chart therefore rewrites every point through SetPoints rather than
    // trusting what an earlier test left.
    static void SetUpTestSuite() {
        TestApplication("WinCtlCorrsChartTest");
        Startup = new TBeepStartup;
        Startup->DataModuleCreate();
    }
    static void TearDownTestSuite() {
        Startup->DataModuleDestroy();
        delete Startup;
        Startup = nullptr;
    }
    void TearDown() override { Startup->Fake->WarningBeeps.clear(); }

    static TUIStateTarvo* Tarvo() { return Startup->ModuleTarvo()->UIState(); }
    // FLinearCorrs is indexed by the correction type, so each type reaches its own curve in the
    // shared Tarvo state.
    static TLinearCorrs* Corr(TCorrType Type) { return Tarvo()->FLinearCorrs[std::size_t(Type)]; }

    // Every variable write in this file runs inside this "test" section lock, so the change is
    // made as one locked step.
    template <class Fn>
    static void Write(Fn&& Change) {
        TVariable::TSectionLock lock("test");
        Change();
    }
    // The curve's points as the controller would hold them; the rest disabled.
    static void SetPoints(TLinearCorrs* C, const std::vector<TPoint>& Points) {
        // The loop runs over all FCorrPointCount slots. The first Points.size() slots take the
        // given values, and ClearCorrPoint disables every later slot. For example, three points
        // leave slots 0..2 written and slots 3 and up disabled.
        Write([&] {
            for (int i = 0; i < C->FCorrPointCount; ++i) {
                TCorrectionPoint* p = C->GetCorrPoint(i);
                if (i < int(Points.size())) {
                    p->FRange->SetDoubleValue(Points[std::size_t(i)].Range);
                    p->FValue->SetDoubleValue(Points[std::size_t(i)].Value);
                } else {
                    TModuleTarvo::ClearCorrPoint(p);
                }
            }
        });
    }
    // A chart on the correction, shown and laid out, with the points loaded.
    std::unique_ptr<TCtlCorrsChart> Make(TLinearCorrs* C, const std::vector<TPoint>& Points) {
        // The points are written before BindCorrPoints, so the chart starts from them. Chart and
        // panel get the same 640 x 360 size, and after the forced control updates,
        // UpdateChart(true) and replot, the axes are final. That makes ValueToPixel match where
        // the test clicks. Each call builds a fresh chart.
        SetPoints(C, Points);
        auto chart = std::make_unique<TCtlCorrsChart>();
        chart->FCorrection = C;
        chart->BindCorrPoints();
        chart->resize(640, 360);
        chart->Panel()->resize(640, 360);
        chart->show();
        Binder->ForceUpdateControl(chart->Panel());
        Binder->ForceUpdateControl(chart->PnlEditButtons);
        chart->UpdateChart(true);
        chart->Chart()->replot();
        return chart;
    }
    static std::vector<QString> Beeps() {
        std::vector<QString> callers;
        for (const auto& [caller, debug] : Startup->Fake->WarningBeeps) {
            callers.push_back(caller);
        }
        return callers;
    }
    static void Key(TCtlCorrsChart& Chart, TVirtualKey K, TShiftState Shift = {}) {
        // Calls the chart's keyboard handler directly rather than posting a Qt key event, so no
        // focus is needed.
        Chart.ChartKeyboardEvent(K, Shift);
    }
    // A click on point 0, then Page Up to the point.
    static void Select(TCtlCorrsChart& Chart, int Index) {
        // A left click on point 0 selects it. Each Page Up then moves the selection one point on,
        // so Index 0 means just the click.
        QTest::mouseClick(Chart.Chart(), Qt::LeftButton, {},
                          Chart.ValueToPixel(Chart.PointX(0), Chart.PointY(0)));
        ASSERT_EQ(Chart.SelectedPoint(), 0);
        for (int i = 0; i < Index; ++i) {
            Key(Chart, VK_PRIOR);
        }
    }

    static inline TBeepStartup* Startup = nullptr;
};

TEST_F(CorrsChart, DeleteRemovesAnInnerPointSelectsByTheRuleAndClearsTheTail) {
    struct TCase {
        int Points;
        int Deleted;
        bool Beeps;
        int Selected;  // after the delete
    };
    const TCase cases[] = {
        {.Points = 2, .Deleted = 1, .Beeps = true, .Selected = 1},  // the last point is no inner point
        {.Points = 3, .Deleted = 1, .Beeps = false, .Selected = 0},
        {.Points = 5, .Deleted = 1, .Beeps = false, .Selected = 1},
        {.Points = 5, .Deleted = 3, .Beeps = false, .Selected = 2},
    };
    TLinearCorrs* c = Corr(ctPsys);
    for (const TCase& t : cases) {
        std::vector<TPoint> points;
        for (int i = 0; i < t.Points; ++i) {
            // Ranges 0.5, 0.75, 1.0 and so on, with values 0, 10, 20 and so on.
            points.push_back({0.5 + 0.25 * i, double(i * 10)});
        }
        auto chart = Make(c, points);
        Select(*chart, t.Deleted);
        ASSERT_EQ(chart->SelectedPoint(), t.Deleted);
        // Drops anything from the selecting click and keys, so only the Delete's beep is compared.
        Startup->Fake->WarningBeeps.clear();
        Key(*chart, VK_DELETE);
        EXPECT_EQ(Beeps(), t.Beeps ? std::vector<QString>{"EdtSelectedPointIndexAndInputKeyDown /DELETE"}
                                   : std::vector<QString>{})
            << t.Points << " points, deleting " << t.Deleted;
        // A refused delete removes nothing. For example, 2 points deleting 1 keeps 2, while 5
        // points deleting 3 leaves 4.
        const int left = t.Beeps ? t.Points : t.Points - 1;
        EXPECT_EQ(chart->PointCount(), left);
        EXPECT_EQ(chart->SelectedPoint(), t.Selected) << t.Points << " points, deleting " << t.Deleted;
        // The controller's copy: the remaining points in order, the freed one disabled.
        TCorrectionPoint* freed = c->GetCorrPoint(left);
        EXPECT_EQ(freed->FRange->DoubleValue(), freed->FDisabledRange);
        EXPECT_EQ(freed->FValue->DoubleValue(), freed->FDisabledValue);
        if (!t.Beeps) {
            // The deleted slot now holds its successor's range. With 5 points deleting 3, slot 3
            // reads 0.5 + 0.25 * 4 = 1.5.
            EXPECT_DOUBLE_EQ(c->GetCorrPoint(t.Deleted)->FRange->DoubleValue(), 0.5 + 0.25 * (t.Deleted + 1));
        }
    }
}

TEST_F(CorrsChart, APointOneStepPastTheLimitGrowsTheAxisAndOneFurtherEndsTheCurve) {
    TLinearCorrs* c = Corr(ctPsys);  // percent: ValueMax 80, display maximum 100
    ASSERT_EQ(c->FDetails.ValueMax, 80);
    // 81 is one step over ValueMax 80, so the point stays and the axis top becomes 81 + 0.5 + 10 =
    // 91.5, rounded to 92.
    auto grown = Make(c, {{0.5, 10}, {1.0, 81}});
    EXPECT_EQ(grown->PointCount(), 2);
    EXPECT_EQ(grown->ValueAxisMax(), 92);  // Round(81 + 0.5 + 10)
    // A point exactly at ValueMax keeps the display maximum of 100.
    auto inside = Make(c, {{0.5, 10}, {1.0, 80}});
    EXPECT_EQ(inside->ValueAxisMax(), 100);
    // 85 is more than one step over the limit. The curve stops before it, dropping the later point
    // too, so only the first point remains.
    auto ended = Make(c, {{0.5, 10}, {1.0, 85}, {1.5, 20}});
    EXPECT_EQ(ended->PointCount(), 1);
}

TEST_F(CorrsChart, UnsupportedTypesShowTheirMessageInsteadOfTheChart) {
    struct TCase {
        int Range;
        int Value;
        const char* Text;
    };
    const TCase cases[] = {
        {34, 2, "This correction uses ranges that are not supported by this PC software [34]"},
        {0x81, 2, "This correction uses ranges that are not supported by this PC software [129]"},
        {4, 0, "This correction uses values that are not supported by this PC software [0]"},
        {4, 11, "This correction uses values that are not supported by this PC software [11]"},
        {0, 11,
         "This correction uses ranges that are not supported by this PC software [0]\r\n"
         "This correction uses values that are not supported by this PC software [11]"},
    };
    TLinearCorrs* c = Corr(ctUniver2);
    for (const TCase& t : cases) {
        Write([&] {
            c->FRangeType->SetIntValue(t.Range);
            c->FValueType->SetIntValue(t.Value);
        });
        // No points: every slot is disabled, and only the type message is under test.
        auto chart = Make(c, {});
        EXPECT_EQ(chart->LblRangeValueWarning->text(), QString::fromLatin1(t.Text));
        // isVisibleTo checks visibility relative to the panel, so the label and the plot are
        // judged inside the same page.
        EXPECT_TRUE(chart->LblRangeValueWarning->isVisibleTo(chart->Panel()));
        EXPECT_FALSE(chart->Chart()->isVisibleTo(chart->Panel()));
    }
    // A supported pair written last, so the curve shows again and ctUniver2 ends with types the
    // chart accepts.
    Write([&] {
        c->FRangeType->SetIntValue(LinearCorr_Range_Rpm);
        c->FValueType->SetIntValue(LinearCorr_Value_PercentSigned);
    });
    auto chart = Make(c, {{1000, 0}, {3000, 5}});
    EXPECT_FALSE(chart->LblRangeValueWarning->isVisibleTo(chart->Panel()));
    EXPECT_TRUE(chart->Chart()->isVisibleTo(chart->Panel()));
}

TEST_F(CorrsChart, ARightClickAddsTheInterpolatedPointAndSelectsIt) {
    TLinearCorrs* c = Corr(ctPsys);
    auto chart = Make(c, {{0.5, 0}, {1.5, 10}, {2.0, 10}});
    // The click's 30 is ignored for the value. The new point takes the curve's value at x 1.0,
    // interpolated between (0.5, 0) and (1.5, 10), which gives 5.
    QTest::mouseClick(chart->Chart(), Qt::RightButton, {}, chart->ValueToPixel(1.0, 30));
    ASSERT_EQ(chart->PointCount(), 4);
    EXPECT_DOUBLE_EQ(chart->PointX(1), 1.0);
    EXPECT_DOUBLE_EQ(chart->PointY(1), 5);
    EXPECT_EQ(chart->SelectedPoint(), 1);
    EXPECT_TRUE(chart->InEditMode());
    EXPECT_DOUBLE_EQ(c->GetCorrPoint(1)->FRange->DoubleValue(), 1.0);
    EXPECT_DOUBLE_EQ(c->GetCorrPoint(1)->FValue->DoubleValue(), 5);
    // The insert shifts the later points up one slot, so 2.0 moves from slot 2 to slot 3.
    EXPECT_DOUBLE_EQ(c->GetCorrPoint(3)->FRange->DoubleValue(), 2.0);
}

TEST_F(CorrsChart, AClickOnEmptySpaceSelectsTheNearestPointAndPastTheEndTheLast) {
    struct TCase {
        double X;
        int Selected;
    };
    // The clicks are at y -60, away from the curve. 0.9 is nearest 1.0, giving point 1. 1.3 is 0.2
    // from 1.5 but 0.3 from 1.0, giving point 2. 2.4 is past the end, giving the last point.
    const TCase cases[] = {{0.1, 0}, {0.9, 1}, {1.3, 2}, {1.5, 2}, {2.4, 2}};
    TLinearCorrs* c = Corr(ctPsys);
    for (const TCase& t : cases) {
        auto chart = Make(c, {{0.5, 0}, {1.0, 20}, {1.5, 10}});
        QTest::mouseClick(chart->Chart(), Qt::LeftButton, {}, chart->ValueToPixel(t.X, -60));
        EXPECT_EQ(chart->SelectedPoint(), t.Selected) << "click at " << t.X;
    }
}

TEST_F(CorrsChart, ADragMovesAnInnerPointWithinItsNeighboursAndWritesOnceAtItsEnd) {
    TLinearCorrs* c = Corr(ctPsys);
    auto chart = Make(c, {{0.5, 0}, {1.0, 10}, {1.5, 20}});
    QWidget* plot = chart->Chart();
    // The event carries a local and a global position and is delivered synchronously, so each
    // check sees its effect at once.
    const auto send = [plot](QEvent::Type Type, const QPoint& At, Qt::MouseButtons Buttons) {
        QMouseEvent event(Type, QPointF(At), plot->mapToGlobal(QPointF(At)), Qt::LeftButton, Buttons,
                          Qt::NoModifier);
        QCoreApplication::sendEvent(plot, &event);
    };
    send(QEvent::MouseButtonPress, chart->ValueToPixel(1.0, 10), Qt::LeftButton);
    ASSERT_EQ(chart->SelectedPoint(), 1);
    // Past the left neighbour and up: the point stops one range step right of it.
    for (double x : {0.9, 0.7, 0.3}) {
        send(QEvent::MouseMove, chart->ValueToPixel(x, 30), Qt::LeftButton);
    }
    // The left neighbour sits at 0.5, so the range stops at 0.51, one step of 0.01 to its right.
    // The value follows the cursor freely.
    EXPECT_DOUBLE_EQ(chart->PointX(1), 0.51);
    EXPECT_DOUBLE_EQ(chart->PointY(1), 30);
    EXPECT_DOUBLE_EQ(c->GetCorrPoint(1)->FRange->DoubleValue(), 1.0) << "written while dragging";
    EXPECT_DOUBLE_EQ(c->GetCorrPoint(1)->FValue->DoubleValue(), 10) << "written while dragging";
    // Only the release writes to the controller's variables; the moves before it changed just the
    // chart.
    send(QEvent::MouseButtonRelease, chart->ValueToPixel(0.3, 30), Qt::NoButton);
    EXPECT_DOUBLE_EQ(c->GetCorrPoint(1)->FRange->DoubleValue(), 0.51);
    EXPECT_DOUBLE_EQ(c->GetCorrPoint(1)->FValue->DoubleValue(), 30);
    // The first point moves only up and down.
    send(QEvent::MouseButtonPress, chart->ValueToPixel(0.5, 0), Qt::LeftButton);
    for (double x : {0.6, 0.8}) {
        send(QEvent::MouseMove, chart->ValueToPixel(x, -20), Qt::LeftButton);
    }
    send(QEvent::MouseButtonRelease, chart->ValueToPixel(0.8, -20), Qt::NoButton);
    EXPECT_DOUBLE_EQ(c->GetCorrPoint(0)->FRange->DoubleValue(), 0.5);
    EXPECT_DOUBLE_EQ(c->GetCorrPoint(0)->FValue->DoubleValue(), -20);
}

TEST_F(CorrsChart, AHalfPercentCurveStepsByHalvesIntoTheControllersByte) {
    TLinearCorrs* c = Corr(ctUniver1);
    Write([&] {
        c->FRangeType->SetIntValue(LinearCorr_Range_Rpm);
        c->FValueType->SetIntValue(LinearCorr_Value_PercentSignedHalf);
    });
    // The half-percent value type makes each step 0.5 rather than 1.
    ASSERT_EQ(c->FDetails.ValueStep, 0.5);
    auto chart = Make(c, {{1000, 10}, {3000, 20}, {5000, 30}});
    Select(*chart, 0);
    Key(*chart, VK_UP);
    EXPECT_DOUBLE_EQ(chart->PointY(0), 10.5);
    EXPECT_DOUBLE_EQ(c->GetCorrPoint(0)->FValue->DoubleValue(), 10.5);
    // The raw byte counts half percents: 10.5 * 2 = 21.
    EXPECT_EQ(c->GetCorrPoint(0)->FValue->GetRawByte(0), 21);  // half percents
    EXPECT_EQ(chart->PnlSelectedPointCoords->text(), QStringLiteral("( 1000 ; 10.5 )"));
    // Shift+Up moves by a larger step. From 10.5 it reaches 13, which is five half-percent steps.
    Key(*chart, VK_UP, {ssShift});
    EXPECT_DOUBLE_EQ(c->GetCorrPoint(0)->FValue->DoubleValue(), 13);
}

TEST_F(CorrsChart, AnEzpCurveKeepsItsPointsAndItsFirstTwoValues) {
    TLinearCorrs* c = Corr(ctUniver1);
    Write([&] {
        c->FRangeType->SetIntValue(LinearCorr_Range_VoltAnIn1);
        c->FValueType->SetIntValue(LinearCorr_Value_PercentSigned);
        c->FCorrFunc->SetIntValue(LinearCorr_FUNC_EzpCorr);
    });
    // The Ezp function has a ValueMax of 0 here, and each step is 1, as the -40 to -39 case shows.
    ASSERT_EQ(c->FDetails.ValueMax, 0);
    struct TCase {
        const char* What;
        std::vector<double> Values;  // of the four points
        int Point;
        TVirtualKey Key;
        std::vector<double> After;  // nothing changes when empty
        const char* Beep;
    };
    const TCase cases[] = {
        {"insert", {-10, -20, -30, -40}, 1, VK_INSERT, {}, "EdtSelectedPointIndexAndInputKeyDown /INSERT"},
        {"delete", {-10, -20, -30, -40}, 1, VK_DELETE, {}, "EdtSelectedPointIndexAndInputKeyDown /DELETE"},
        {"raise point 1", {-10, -20, -30, -40}, 1, VK_UP, {}, "EdtSelectedPointIndexAndInputKeyDown /UP"},
        {"lower point 0", {-10, -20, -30, -40}, 0, VK_DOWN, {}, "EdtSelectedPointIndexAndInputKeyDown /DOWN"},
        {"last above its neighbour",
         {-10, -20, -30, -30},
         3,
         VK_UP,
         {},
         "EdtSelectedPointIndexAndInputKeyDown /UP"},
        {"last below its neighbour", {-10, -20, -30, -40}, 3, VK_UP, {-10, -20, -30, -39}, nullptr},
        {"point 2 takes an equal point 3", {-10, -20, -30, -30}, 2, VK_DOWN, {-10, -20, -31, -31}, nullptr},
        {"point 2 leaves a lower point 3", {-10, -20, -30, -40}, 2, VK_UP, {-10, -20, -29, -40}, nullptr},
    };
    for (const TCase& t : cases) {
        std::vector<TPoint> points;
        for (std::size_t i = 0; i < t.Values.size(); ++i) {
            points.push_back({0.5 + double(i), t.Values[i]});
        }
        auto chart = Make(c, points);
        Select(*chart, t.Point);
        Startup->Fake->WarningBeeps.clear();
        Key(*chart, t.Key);
        EXPECT_EQ(Beeps(), t.Beep ? std::vector<QString>{t.Beep} : std::vector<QString>{}) << t.What;
        // An empty After means the key is refused and every value must stay as given.
        const std::vector<double>& expected = t.After.empty() ? t.Values : t.After;
        ASSERT_EQ(chart->PointCount(), int(expected.size())) << t.What;
        for (std::size_t i = 0; i < expected.size(); ++i) {
            EXPECT_EQ(c->GetCorrPoint(int(i))->FValue->DoubleValue(), expected[i])
                << t.What << ", point " << i;
        }
    }
    // The start-up is shared by the whole suite, so this write decides the function that any later
    // test on ctUniver1 sees.
    Write([&] { c->FCorrFunc->SetIntValue(LinearCorr_FUNC_GasCorr); });
}

TEST_F(CorrsChart, LiveOnlyTicksRepaintWithoutRefillingTheCurve) {
    TLinearCorrs* c = Corr(ctPsys);
    auto chart = Make(c, {{0.5, 0}, {1.5, 10}});
    // Settles pending binding events first, so the recorded count excludes anything from building
    // the chart.
    Binder->ProcessBindingEvents(QString());
    chart->UpdateCyclicValues();
    const int rebuilt = chart->CurveRebuildCount();
    for (double psys : {1.0, 1.2, 1.4}) {
        // Only the live pressure changes on these ticks; the curve is repainted but must not be
        // refilled.
        Write([&] { Tarvo()->FRealPsys->SetDoubleValue(psys); });
        Binder->ProcessBindingEvents(QString());
        chart->UpdateCyclicValues();
    }
    EXPECT_EQ(chart->CurveRebuildCount(), rebuilt);
    // Many point changes in one tick (as a read from the controller marks them): one refill.
    Write([&] {
        c->GetCorrPoint(0)->FValue->SetDoubleValue(3);
        c->GetCorrPoint(1)->FValue->SetDoubleValue(7);
        c->GetCorrPoint(1)->FRange->SetDoubleValue(1.7);
    });
    // The casts give the initializer list one element type, since the range and value variables
    // are of different classes.
    for (TVariable* v : {static_cast<TVariable*>(c->GetCorrPoint(0)->FValue),
                         static_cast<TVariable*>(c->GetCorrPoint(1)->FValue),
                         static_cast<TVariable*>(c->GetCorrPoint(1)->FRange)}) {
        Binder->MarkBindingsForUpdate(v);
    }
    Binder->ProcessBindingEvents(QString());
    chart->UpdateCyclicValues();
    EXPECT_EQ(chart->CurveRebuildCount(), rebuilt + 1);
    // After the refill the chart shows the new range 1.7 for point 1.
    EXPECT_DOUBLE_EQ(chart->PointX(1), 1.7);
}

}  // namespace

// labels: ui
// The map page and its chart over the program's own objects (start-up data modules, OFF-LINE):
// RPM limits that cannot end crossed, the accuracy buttons at the track bar's ends, the OBD warning
// only with OBD hardware, the polling options a deactivated page removes, one redraw for many
// point changes in a tick, the legends' percentages, the hover hint's labels, the axis caption of
// an unknown X type and what hiding the base maps hides.

#include "AdvGlowButton.h"
#include "AdvKeys.h"
#include "App.DataConfig.h"
#include "App.Startup.h"
#include "Lib.Binder.h"
#include "Lib.OrvexController.h"
#include "Lib.OrvexManager.h"
#include "Lib.Variables.h"
#include "Modules.Tarvo.Maps.h"
#include "Modules.Tarvo.Module.h"
#include "TestApplication.h"
#include "Win.CtlMapChart.h"
#include "Win.PageMap.h"

#include <gtest/gtest.h>
#include <qcustomplot.h>

#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QSlider>
#include <memory>

namespace {

// One start-up and one page serve the suite; SetUp resets the map variables that tests change.
class PageMap : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        TestApplication("WinPageMapTest");
        Startup = new TStartup;
        Startup->DataModuleCreate();
        // One page for the suite: its chart registers its show/hide setting once.
        Page = TBaseView::Create<TPageMap>(nullptr, false);
        Page->resize(900, 500);
        Page->PnlView()->resize(900, 500);
        Page->CtlMap()->Panel()->resize(700, 500);
        Page->show();
    }
    static void TearDownTestSuite() {
        delete Page;
        Page = nullptr;
        Startup->DataModuleDestroy();
        delete Startup;
        Startup = nullptr;
    }
    // Puts the petrol map's times to 0, both last-point indices to 0, the base maps to visible and
    // fuel pressure to hidden, so no test sees another test's points or series.
    void SetUp() override {
        Write([] {
            for (TMapPoint* p : State()->FLocalMapPetrol) {
                p->FTb->SetDoubleValue(0);
            }
            State()->FLocalLastPetrolMapPointIdx->SetIntValue(0);
            State()->FLocalLastGasMapPointIdx->SetIntValue(0);
            State()->FLocalBaseMapVisible->SetIntValue(1);
            State()->FLocalShowMapFuelPressure->SetIntValue(0);
        });
    }

    static TUIStateTarvo* State() { return Startup->ModuleTarvo()->UIState(); }
    template <class Fn>
    static void Write(Fn&& Change) {
        TVariable::TSectionLock lock("test");
        Change();
    }
    // The binder's pass and the page's cycle, as one main tick.
    static void Tick() {
        Binder->ProcessBindingEvents(QString());
        Page->UpdateCyclicValues();
    }
    // The value menu's item with that caption, reached as a user does.
    static QAction* Item(TAdvGlowButton* Button, const QString& Caption) {
        TVirtualKey enter = VK_RETURN;
        if (Button->OnKeyDown) {
            Button->OnKeyDown(Button, enter, {});
        }
        QMenu* menu = Button->DropDownMenu();
        if (!menu) {
            return nullptr;
        }
        menu->popup(QPoint(0, 0));
        menu->hide();
        for (QAction* item : menu->findChildren<QAction*>()) {
            if (item->text() == Caption) {
                return item;
            }
        }
        return nullptr;
    }

    static inline TStartup* Startup = nullptr;
    static inline TPageMap* Page = nullptr;
};

// A chosen limit that crosses the other one pushes it past by a fixed gap. Min 6000 over max 3000
// gives max 6500 (500 above). Max 1100 under min 1500 gives min 1000 (100 below). Choices that do
// not cross leave the other limit as it was.
TEST_F(PageMap, ChosenRpmLimitsPushTheOtherPastThem) {
    struct TCase {
        int Min, Max;        // before
        bool ChooseMin;      // which menu
        const char* Chosen;  // the item
        int NewMin, NewMax;
    };
    const TCase cases[] = {
        {.Min = 1000, .Max = 3000, .ChooseMin = true, .Chosen = "6000", .NewMin = 6000, .NewMax = 6500},
        {.Min = 1500, .Max = 3000, .ChooseMin = false, .Chosen = "1100", .NewMin = 1000, .NewMax = 1100},
        {.Min = 1000, .Max = 3000, .ChooseMin = true, .Chosen = "2000", .NewMin = 2000, .NewMax = 3000},
        {.Min = 1000, .Max = 3000, .ChooseMin = false, .Chosen = "3500", .NewMin = 1000, .NewMax = 3500},
    };
    for (const TCase& t : cases) {
        Write([&] {
            State()->FMinRpmForMap->SetIntValue(t.Min);
            State()->FMaxRpmForMap->SetIntValue(t.Max);
        });
        QAction* item = Item(t.ChooseMin ? Page->GwBMinRpmForMap : Page->GwBMaxRpmForMap, t.Chosen);
        ASSERT_NE(item, nullptr) << t.Chosen;
        item->trigger();
        EXPECT_EQ(State()->FMinRpmForMap->IntValue(), t.NewMin) << t.Chosen;
        EXPECT_EQ(State()->FMaxRpmForMap->IntValue(), t.NewMax) << t.Chosen;
    }
}

// At 5, Less leaves the bar at 5 and More raises it to 10. At 25, More leaves it at 25, so the
// buttons stop at the bar's ends.
TEST_F(PageMap, TheAccuracyButtonsStopAtTheTrackBarsEnds) {
    QSlider* bar = Page->TrBConfCollectingMapPointsAccuracy;
    bar->setValue(5);
    Page->BtnConfCollMapPointAccuracyLess->click();
    EXPECT_EQ(bar->value(), 5);
    Page->BtnConfCollMapPointAccuracyMore->click();
    EXPECT_EQ(bar->value(), 10);
    bar->setValue(25);
    Page->BtnConfCollMapPointAccuracyMore->click();
    EXPECT_EQ(bar->value(), 25);
}

// The M32 eco type hides the warning even with the closed-loop option set. The M48 type shows it
// only with that option, reading "OBD disconnected" while off-line.
TEST_F(PageMap, TheObdWarningShowsOnlyWithObdHardwareAndTheClosedLoopOption) {
    struct TCase {
        TApplicationType Type;
        bool ClosedLoop;
        bool Shown;
    };
    const TCase cases[] = {
        {AT_MPI_M32_eco, true, false},  // no OBD in this controller
        {AT_MPI_M48_std, false, false},
        {AT_MPI_M48_std, true, true},  // OBD not connected
    };
    for (const TCase& t : cases) {
        // RefreshUIFlags makes the controller recompute its UI flags from the newly set
        // application type before the tick reads them.
        Startup->Manager()->SetSoftwareApplicationType(t.Type);
        OrvexController->RefreshUIFlags();
        Write([&] { State()->FOptionMapsOnlyInClosedLoop->SetEnabled(t.ClosedLoop); });
        Tick();
        EXPECT_EQ(Page->PnlWarningOBD->isVisibleTo(Page->PnlView()), t.Shown) << int(t.Type);
        if (t.Shown) {
            EXPECT_EQ(Page->PnlWarningOBD->text(), "OBD disconnected");
        }
    }
    // Switches the option off again, since the page and variables are shared with later tests.
    Write([] { State()->FOptionMapsOnlyInClosedLoop->SetEnabled(false); });
}

// Activation adds the map, petrol, gas and standard real-variable options. Deactivation removes
// every map option, including the preset optMapGas5000 and optMapPetrol2000, and keeps only
// optRealVarsStd and optMosaTable.
TEST_F(PageMap, ADeactivatedPageRemovesEveryMapPollingOption) {
    TThreadOptions options{optRealVarsStd, optMapGas5000, optMapPetrol2000, optMosaTable};
    Startup->Manager()->SetThreadOptions(options);
    Page->SetThreadOptions(true);
    const TThreadOptions active = Startup->Manager()->GetThreadOptions();
    for (TTimerThreadOption o : {optRealVarsMaps, optMapPetrol, optMapGas, optRealVarsStd}) {
        EXPECT_TRUE(active.Contains(o)) << int(o);
    }
    Page->SetThreadOptions(false);
    EXPECT_EQ(Startup->Manager()->GetThreadOptions(), (TThreadOptions{optRealVarsStd, optMosaTable}));
}

// Eighty points of each map change in one locked write, and each variable's bindings are marked.
// One tick must still draw the chart exactly once, with 80 points per series.
TEST_F(PageMap, ManyPointChangesInOneTickDrawOnce) {
    Tick();
    const int drawn = Page->CtlMap()->DrawCount();
    Write([] {
        State()->FLocalLastPetrolMapPointIdx->SetIntValue(80);
        State()->FLocalLastGasMapPointIdx->SetIntValue(80);
        for (int i = 0; i < 80; ++i) {
            State()->FLocalMapPetrol[std::size_t(i)]->FTb->SetDoubleValue(1 + i * 0.05);
            State()->FLocalMapGas[std::size_t(i)]->FTb->SetDoubleValue(2 + i * 0.05);
        }
    });
    for (int i = 0; i < 80; ++i) {
        Binder->MarkBindingsForUpdate(State()->FLocalMapPetrol[std::size_t(i)]->FTb);
        Binder->MarkBindingsForUpdate(State()->FLocalMapGas[std::size_t(i)]->FTb);
    }
    Tick();
    EXPECT_EQ(Page->CtlMap()->DrawCount(), drawn + 1);
    EXPECT_EQ(Page->CtlMap()->Series("MAP_PETROL")->dataCount(), 80);
    EXPECT_EQ(Page->CtlMap()->Series("MAP_GAS")->dataCount(), 80);
    // A live value alone redraws no map.
    Write([] { State()->FRealAvgTb->SetDoubleValue(3.2); });
    Tick();
    Tick();
    EXPECT_EQ(Page->CtlMap()->DrawCount(), drawn + 1);
}

// The legends show collected points out of 80 as a whole percent. 40 gives 50% and 80 gives 100%.
// 1 and 2 give 1.25 and 2.5, shown as 1% and 2%, so the fraction is dropped.
TEST_F(PageMap, TheLegendsShowTheCollectedShareOfEightyPoints) {
    const std::pair<int, const char*> cases[] = {{0, "0%"}, {40, "50%"}, {80, "100%"}, {1, "1%"}, {2, "2%"}};
    for (const auto& [count, text] : cases) {
        const int n = count;
        Write([n] {
            State()->FRealLastPetrolMapPointIdx->SetIntValue(n);
            State()->FRealLastGasMapPointIdx->SetIntValue(n);
        });
        Tick();
        for (QLabel* label : Page->CtlMap()->LblPetrolPointsCount) {
            EXPECT_EQ(label->text(), text) << count;
        }
        for (QLabel* label : Page->CtlMap()->LblGasPointsCount) {
            EXPECT_EQ(label->text(), text) << count;
        }
    }
}

TEST_F(PageMap, TheHintListsAtMostFiveDistinctLabelsOfThePointsUnderTheMouse) {
    // What lies on the spot under the mouse: a map's point k with its petrol time (-1) or one of
    // its recorded levels (0 Input 1, 1 Output 1, 2 Input 3). Each series hits one point.
    struct TOnSpot {
        bool Gas;
        int Point;
        int Level;
    };
    struct TCase {
        std::vector<TOnSpot> OnSpot;
        int Labels;
        bool Ellipsis;
    };
    // Four distinct labels give four parts and no ellipsis. Six labels are cut to five, with "..."
    // as an extra part. Petrol point 0 lies on the spot both by its time and by its fuel-pressure
    // level, yet it is listed once, so the third row gives two labels.
    const TCase cases[] = {
        {{{false, 0, -1}, {false, 1, 0}, {false, 2, 1}, {false, 3, 2}}, 4, false},
        {{{false, 0, -1}, {false, 1, 0}, {false, 2, 1}, {false, 3, 2}, {true, 0, -1}, {true, 1, 0}}, 5, true},
        {{{false, 0, -1}, {false, 0, 0}, {true, 2, -1}}, 2, false},  // one point in two series: once
    };
    TCtlMapChart* map = Page->CtlMap();
    // All values sit at KAway = 0.5, far in pixels from KSpot = 4, so the mouse at (1.0, 4) hits
    // only the points a case moves onto the spot.
    constexpr double KSpot = 4, KAway = 0.5;
    for (const TCase& t : cases) {
        Write([&] {
            State()->FLocalLastPetrolMapPointIdx->SetIntValue(4);
            State()->FLocalLastGasMapPointIdx->SetIntValue(4);
            // The three level series are shown, so their points are plotted and can be hit.
            for (TVariable* shown : {static_cast<TVariable*>(State()->FLocalShowMapFuelPressure),
                                     static_cast<TVariable*>(State()->FLocalShowMapEmulPressure),
                                     static_cast<TVariable*>(State()->FLocalShowMapInput3)}) {
                shown->SetIntValue(1);
            }
            for (const TMapPointArray* points : {&State()->FLocalMapPetrol, &State()->FLocalMapGas}) {
                for (int i = 0; i < 4; ++i) {
                    TMapPoint* p = (*points)[std::size_t(i)];
                    p->FLocalPcol->SetDoubleValue(1.0);
                    for (TVariable* v :
                         {static_cast<TVariable*>(p->FTb), static_cast<TVariable*>(p->FFuelPressure),
                          static_cast<TVariable*>(p->FOutput1), static_cast<TVariable*>(p->FInput3)}) {
                        v->SetDoubleValue(KAway);
                    }
                }
            }
            // The left axis becomes 0 .. 5 like the right one, so 4 ms and 4 V share a pixel.
            State()->FLocalMapPetrol[3]->FTb->SetDoubleValue(4.5);
            for (const TOnSpot& o : t.OnSpot) {
                TMapPoint* p =
                    (o.Gas ? State()->FLocalMapGas : State()->FLocalMapPetrol)[std::size_t(o.Point)];
                TVariable* v = o.Level < 0    ? static_cast<TVariable*>(p->FTb)
                               : o.Level == 0 ? static_cast<TVariable*>(p->FFuelPressure)
                               : o.Level == 1 ? static_cast<TVariable*>(p->FOutput1)
                                              : static_cast<TVariable*>(p->FInput3);
                v->SetDoubleValue(KSpot);
            }
        });
        // The chart binding and UpdateMap load the new values. Resizing and replotting fix the
        // axes, so coordToPixel yields the pixel of (1.0, 4).
        Binder->ForceUpdateControl(map->Chart());
        Page->UpdateMap(false);
        map->Chart()->resize(680, 480);
        map->Chart()->replot();
        const QPoint at(int(map->Chart()->xAxis->coordToPixel(1.0)),
                        int(map->Chart()->yAxis->coordToPixel(KSpot)));
        const QString hint = map->HintAt(at);
        // Labels are separated by blank lines (CRLF twice), so the part count is the label count
        // plus one when the hint ends in "...".
        const QStringList parts = hint.split(QStringLiteral("\r\n\r\n"));
        EXPECT_EQ(parts.size(), t.Labels + (t.Ellipsis ? 1 : 0)) << hint.toStdString();
        EXPECT_EQ(hint.endsWith(QStringLiteral("\r\n\r\n...")), t.Ellipsis);
        EXPECT_TRUE(hint.startsWith(QStringLiteral("1 - PETROL:\r\nMAP: "))) << hint.toStdString();
    }
    // Hides the two extra level series again; SetUp already resets fuel pressure for the next
    // test.
    Write([] {
        State()->FLocalShowMapEmulPressure->SetIntValue(0);
        State()->FLocalShowMapInput3->SetIntValue(0);
    });
}

// Known types have their own captions. 0 reads "Unknown" and the out-of-range type 3 reads
// "Unknown [3]", with its number.
TEST_F(PageMap, TheBottomAxisNamesTheXTypeAndUnknownTypesByNumber) {
    const std::pair<int, const char*> cases[] = {
        {0, "Unknown"}, {1, "MAP [bar]"}, {2, ".MAP * Load OBD"}, {3, "Unknown [3]"}};
    for (const auto& [type, caption] : cases) {
        const int value = type;
        Write([value] { State()->FConfigCalcedPcolType->SetIntValue(value); });
        Binder->ForceUpdateControl(Page->CtlMap()->LblBottomAxis);
        EXPECT_EQ(Page->CtlMap()->LblBottomAxis->text(), caption);
    }
}

// Hiding the base maps hides the petrol, gas, horizontal-line and actual-point series, while the
// vertical cursor line stays visible. The loop ends on visible, so the shared page is left showing
// the maps.
TEST_F(PageMap, HidingTheBaseMapsKeepsOnlyTheVerticalCursorLine) {
    TCtlMapChart* map = Page->CtlMap();
    for (const bool visible : {false, true}) {
        Write([&] { State()->FLocalBaseMapVisible->SetIntValue(visible ? 1 : 0); });
        Binder->ForceUpdateControl(map->Chart());
        Tick();
        for (const char* name : {"MAP_PETROL", "MAP_GAS", "MAP_HLINE", "MAP_ACTUAL"}) {
            EXPECT_EQ(map->Series(QString::fromLatin1(name))->visible(), visible) << name;
        }
        EXPECT_TRUE(map->Series("MAP_VLINE")->visible());
    }
}

}  // namespace

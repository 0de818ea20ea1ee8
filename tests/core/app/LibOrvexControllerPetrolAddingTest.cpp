// labels: core
// The petrol-adding assistants of a direct-injection installation over the real main and DI
// modules: the after-stop pattern of map 6 with its complementary gas map 2, map 7 calculated from
// the collected petrol points (breakpoints, the row rule, refusals that leave the map as it was)
// with map 3, and the uniform start of the angle map 8.

#include "App.Preferences.h"
#include "ConnectionRig.h"
#include "Lib.OrvexController.h"
#include "Modules.Tarvo.Maps.h"

#include <gtest/gtest.h>
#include <QCoreApplication>
#include <deque>
#include <memory>

namespace {

QCoreApplication& App() {
    static int argc = 1;
    static char name[] = "LibOrvexControllerPetrolAddingTest";
    static char* argv[] = {name, nullptr};
    static QCoreApplication app(argc, argv);
    return app;
}

constexpr double KMark = 400.0;
// A manifold pressure beyond every row breakpoint: such a point is near no row.
constexpr double KFarPcol = 50.0;

struct PetrolAdding : ::testing::Test {
    PetrolAdding() {
        App();
        Config.SetPreventSaveIniFile(true);
        Rig.Manager->SetSoftwareApplicationType(AT_DI_M48_std);
        Rig.Logic.OnProgramStart();
        Ctl = std::make_unique<TOrvexController>(Rig.Manager.get(), &Rig.Logic, nullptr, nullptr, &Config,
                                                 nullptr);
    }
    ~PetrolAdding() override { Ctl.reset(); }

    TUIStateTarvo* Ui() const { return Rig.TarvoModule->UIState(); }
    TMapCorrs* Map(int Number) const { return Ui()->FMapCorrs[static_cast<std::size_t>(Number - 1)]; }
    static double Cell(TMapCorrs* Map, int Col, int Row) {
        return Map->FCorrValue[static_cast<std::size_t>(Col * 15 + Row)]->DoubleValue();
    }
    // The boxes answer in this order, questions and notes alike: the platform reads its scripted
    // result after the open-box hook, so the hook sets the answer of the box that is open.
    void Answers(std::vector<int> List) { Hook(std::make_shared<std::deque<int>>(List.begin(), List.end())); }
    void Hook(const std::shared_ptr<std::deque<int>>& Queue) {
        Rig.Platform.WhileMessageBoxOpen = [this, Queue] {
            Rig.Platform.MessageBoxResult = Queue->empty() ? mrNo : Queue->front();
            if (!Queue->empty()) {
                Queue->pop_front();
            }
            Hook(Queue);
        };
    }
    // The collected petrol points: fuel pressure and manifold pressure of each, in order.
    void Collect(const std::vector<std::pair<double, double>>& Points) {
        for (std::size_t i = 0; i < Points.size(); ++i) {
            TMapPoint* point = Ui()->FLocalMapPetrol[i];
            point->FFuelPressure->SetDoubleValue(Points[i].first);
            point->FLocalPcol->SetDoubleValue(Points[i].second);
        }
        Ui()->FLocalLastPetrolMapPointIdx->SetIntValue(static_cast<int>(Points.size()));
    }
    QStringList Boxes() const {
        QStringList texts;
        for (const auto& box : Rig.Platform.MessageBoxes) {
            texts << box.Msg;
        }
        return texts;
    }
    // Map 7's standard breakpoints, as the calculation finds them after its reset.
    std::array<double, 15> StandardRows7() {
        TSectionNames sections;
        sections.Include(snTarvoMapCorrs7);
        Rig.Logic.SetStandardSettings(sections, false);
        std::array<double, 15> y{};
        for (int r = 0; r < 15; ++r) {
            y[static_cast<std::size_t>(r)] = Map(7)->FLocalRangeY[static_cast<std::size_t>(r)]->DoubleValue();
        }
        return y;
    }
    void ExpectColumns(TMapCorrs* Map, const std::vector<std::pair<int, double>>& Expected) {
        const double half = Map->FRangeXStep->DoubleValue() / 2 + 1e-9;
        for (const auto& [c, x] : Expected) {
            EXPECT_NEAR(Map->FLocalRangeX[static_cast<std::size_t>(c)]->DoubleValue(), x, half) << "X" << c;
        }
    }

    TConnectionRig Rig{60, false, true};
    TConfig Config;
    std::unique_ptr<TOrvexController> Ctl;
};

TEST_F(PetrolAdding, AfterStopPatternFillsMap6AndItsComplementaryGasMap2) {
    Answers({mrYes, mrYes});
    Ctl->EnableDIPetrolAddingAfterStop();
    ASSERT_EQ(Rig.Platform.MessageBoxes.size(), 2u);
    EXPECT_EQ(
        Boxes()[0],
        "Adding petrol - Direct injection\r\n\r\nDo you want to use the suggested petrol adding for high "
        "fuel pressure letting off (ranges and values)?");
    EXPECT_TRUE(Boxes()[1].startsWith(
        "Do you want to enable and automatically configure complementary gas corrections map? - ("));
    EXPECT_TRUE(Boxes()[1].endsWith(
        ")\r\n\r\nCAUTION!!!\r\nAll existing settings of this corrections map will be overwritten."));

    TMapCorrs* map6 = Map(6);
    TMapCorrs* map2 = Map(2);
    EXPECT_TRUE(map6->FCorrsEnabled->Enabled());
    EXPECT_TRUE(map2->FCorrsEnabled->Enabled());
    for (int c = 0; c < 15; ++c) {
        for (int r = 0; r < 15; ++r) {
            const bool marked = c >= 6 && r <= 1;
            EXPECT_EQ(Cell(map6, c, r) == KMark, marked) << c << "," << r;
            // The gas map takes -10 where petrol is added, 0 elsewhere.
            EXPECT_DOUBLE_EQ(Cell(map2, c, r), marked ? -10.0 : 0.0) << c << "," << r;
        }
    }
    EXPECT_EQ(map2->FCorrsRangeRows->IntValue(), map6->FCorrsRangeRows->IntValue());
    EXPECT_EQ(map2->FCorrsRangeCols->IntValue(), map6->FCorrsRangeCols->IntValue());
    for (std::size_t i = 0; i < 15; ++i) {
        EXPECT_EQ(map2->FRangeX[i]->IntValue(), map6->FRangeX[i]->IntValue());
        EXPECT_EQ(map2->FRangeY[i]->IntValue(), map6->FRangeY[i]->IntValue());
    }
}

TEST_F(PetrolAdding, NoLeavesTheMapsAsTheyWere) {
    Map(2)->FCorrValue[7]->SetDoubleValue(5);
    Answers({mrYes, mrNo});
    Ctl->EnableDIPetrolAddingAfterStop();
    EXPECT_DOUBLE_EQ(Cell(Map(6), 6, 0), KMark);  // the petrol map already written stays
    EXPECT_DOUBLE_EQ(Map(2)->FCorrValue[7]->DoubleValue(), 5);
    EXPECT_FALSE(Map(2)->FCorrsEnabled->Enabled());

    Rig.Platform.MessageBoxes.clear();
    Map(6)->FCorrValue[100]->SetDoubleValue(3);
    Answers({mrNo});
    Ctl->EnableDIPetrolAddingAfterStop();
    EXPECT_EQ(Rig.Platform.MessageBoxes.size(), 1u);
    EXPECT_DOUBLE_EQ(Map(6)->FCorrValue[100]->DoubleValue(), 3);
}

TEST_F(PetrolAdding, SmartCalculationNeedsSixtyCollectedPoints) {
    // 59 points: refused with the error, map 7 untouched; 60: calculated.
    std::vector<std::pair<double, double>> points(59, {3.0, KFarPcol});
    Collect(points);
    Map(7)->FCorrValue[0]->SetDoubleValue(7);
    Answers({mrYes});
    Ctl->EnableDIPetrolPetrolAddingSmart();
    ASSERT_EQ(Rig.Platform.MessageBoxes.size(), 2u);
    EXPECT_EQ(Rig.Platform.MessageBoxes[1].DlgType, mtError);
    EXPECT_EQ(
        Boxes()[1],
        "Adding petrol - Direct injection\r\n\r\nUnfortunately it is impossible to automatically calculate "
        "petrol adding.\r\n\r\nCAUTION!!!\r\nAutomatic calculation of petrol adding is made on the basis of "
        "the collected high pressure map while driving on petrol\r\nIt is necessary to collect at least 75% "
        "of petrol map");
    EXPECT_DOUBLE_EQ(Map(7)->FCorrValue[0]->DoubleValue(), 7);
    EXPECT_FALSE(Map(7)->FCorrsEnabled->Enabled());

    Rig.Platform.MessageBoxes.clear();
    points.emplace_back(1.0, KFarPcol);
    Collect(points);
    Answers({mrYes, mrOk, mrNo});
    Ctl->EnableDIPetrolPetrolAddingSmart();
    ASSERT_EQ(Rig.Platform.MessageBoxes.size(), 3u);
    EXPECT_TRUE(Boxes()[0].endsWith(
        "\r\n\r\nAutomatic calculation of petrol adding is made on the basis of the collected high pressure map "
        "while driving on petrol.\r\nIt is necessary to collect at least 75% of petrol high pressure map."));
    EXPECT_EQ(Rig.Platform.MessageBoxes[1].DlgType, mtInformation);
    EXPECT_TRUE(
        Boxes()[1].startsWith("Adding petrol - Direct injection\r\n\r\nProgram automatically determined "
                              "petrol adding based on the collected high pressure map.\r\n\r\n"));
    EXPECT_TRUE(Map(7)->FCorrsEnabled->Enabled());
    EXPECT_FALSE(Map(3)->FCorrsEnabled->Enabled());  // the complementary map was declined
}

TEST_F(PetrolAdding, BreakpointsFollowTheLowestAndTheThreeHighestPressures) {
    struct Case {
        const char* Name;
        std::vector<double> Pressures;  // the first points; the rest of 60 repeat the last one
        std::vector<std::pair<int, double>> Columns;
    };
    const std::vector<Case> cases = {
        // Pmin 1.0: 0.8 x Pmin is below 0.801; Pavg 4.0: X14 capped at 4.6.
        {"Pmin 1, Pavg 4",
         {4.0, 4.0, 4.0, 1.0},
         {{0, 0.801}, {1, 1.0}, {2, 1.2}, {3, 1.52}, {7, 2.8}, {11, 4.08}, {12, 4.4}, {13, 4.5}, {14, 4.6}}},
        // 3, 2, 1 then 2.5: the middle of 1, 2, 3 is replaced, H = 1, 2.5, 3 and Pavg 6.5 / 3.
        {"three highest kept",
         {3.0, 2.0, 1.0, 2.5, 1.0},
         {{0, 0.801}, {1, 1.0}, {2, 1.2}, {12, 6.5 / 3 * 1.1}, {13, 2.6}, {14, 6.5 / 3 * 1.3}}},
        // Pmin 2.0: X0 = 1.6, X1 = Pmin, X2 = 1.2 x Pmin.
        {"Pmin 2", {4.0, 4.0, 4.0, 2.0}, {{0, 1.6}, {1, 2.0}, {2, 2.4}, {12, 4.4}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        std::vector<std::pair<double, double>> points;
        for (double p : c.Pressures) {
            points.emplace_back(p, KFarPcol);
        }
        while (points.size() < 60) {
            points.push_back(points.back());
        }
        Collect(points);
        Rig.Platform.MessageBoxes.clear();
        Answers({mrYes, mrOk, mrNo});
        Ctl->EnableDIPetrolPetrolAddingSmart();
        ASSERT_EQ(Rig.Platform.MessageBoxes.size(), 3u);
        ExpectColumns(Map(7), c.Columns);
    }
}

TEST_F(PetrolAdding, RowsMarkAboveThePressureFoundNearThemAndTheHighColumnsEverywhere) {
    const std::array<double, 15> y = StandardRows7();
    ASSERT_LT(y[1], 0.55);
    ASSERT_GT(y[1] - y[0], 0.09);  // a point at row 1 is near no other row
    ASSERT_GT(y[2] - y[1], 0.09);
    // Pmin 1.0 and Pavg 4.0 give X = 0.801, 1.0, 1.2, 1.52, 1.84, 2.16, ... 4.08, 4.4, 4.5, 4.6. Row 1
    // finds 2.0, so its limit is 2.1: columns 5 to 12 add petrol there and at the row below it;
    // columns 12 (above 4.35), 13 and 14 at every row.
    std::vector<std::pair<double, double>> points = {
        {4.0, KFarPcol}, {4.0, KFarPcol}, {4.0, KFarPcol}, {1.0, KFarPcol}};
    while (points.size() < 60) {
        points.emplace_back(2.0, y[1]);
    }
    Collect(points);
    Answers({mrYes, mrOk, mrYes});
    Ctl->EnableDIPetrolPetrolAddingSmart();
    ASSERT_EQ(Rig.Platform.MessageBoxes.size(), 3u);
    TMapCorrs* map7 = Map(7);
    TMapCorrs* map3 = Map(3);
    for (int c = 0; c < 15; ++c) {
        for (int r = 0; r < 15; ++r) {
            const bool marked = c >= 12 || (r <= 1 && c >= 5);
            EXPECT_EQ(Cell(map7, c, r) == KMark, marked) << c << "," << r;
            EXPECT_DOUBLE_EQ(Cell(map3, c, r), marked ? -10.0 : 0.0) << c << "," << r;
        }
    }
    EXPECT_TRUE(map3->FCorrsEnabled->Enabled());
    for (std::size_t i = 0; i < 15; ++i) {
        EXPECT_EQ(map3->FRangeX[i]->IntValue(), map7->FRangeX[i]->IntValue());
    }
}

TEST_F(PetrolAdding, NarrowPressuresAreRefusedAndMap7StaysByteIdentical) {
    // 60 points at 4.0 bar: X2 = 4.8 is not below X12 = 4.4, which would give descending columns.
    Collect(std::vector<std::pair<double, double>>(60, {4.0, KFarPcol}));
    Map(7)->FCorrValue[42]->SetDoubleValue(12);
    std::vector<int> before;
    for (TVariable* v : Map(7)->FCorrValue) {
        before.push_back(v->IntValue());
    }
    for (TVariable* v : Map(7)->FRangeX) {
        before.push_back(v->IntValue());
    }
    Answers({mrYes, mrOk});
    Ctl->EnableDIPetrolPetrolAddingSmart();
    ASSERT_EQ(Rig.Platform.MessageBoxes.size(), 2u);
    EXPECT_EQ(Rig.Platform.MessageBoxes[1].DlgType, mtError);
    EXPECT_TRUE(
        Boxes()[1].contains("Unfortunately it is impossible to automatically calculate petrol adding."));
    std::vector<int> after;
    for (TVariable* v : Map(7)->FCorrValue) {
        after.push_back(v->IntValue());
    }
    for (TVariable* v : Map(7)->FRangeX) {
        after.push_back(v->IntValue());
    }
    EXPECT_EQ(after, before);
    EXPECT_FALSE(Map(7)->FCorrsEnabled->Enabled());
}

TEST_F(PetrolAdding, AngleMapTakesTheSmallerOfItsDefaultAndTheReferenceDelay) {
    // The standard default of map 8 is 180.
    for (const auto& [delay, expected] : std::vector<std::pair<int, int>>{{45, 45}, {200, 180}}) {
        SCOPED_TRACE(delay);
        Map(8)->FCorrValue[3]->SetDoubleValue(1);
        Rig.DI->UIState()->FDIRefDelay->SetIntValue(delay);
        Ctl->EnableDIAngleDelayMap();
        EXPECT_TRUE(Rig.Platform.MessageBoxes.empty());
        EXPECT_TRUE(Map(8)->FCorrsEnabled->Enabled());
        for (TVariable* cell : Map(8)->FCorrValue) {
            ASSERT_DOUBLE_EQ(cell->DoubleValue(), expected);
        }
    }
}

}  // namespace

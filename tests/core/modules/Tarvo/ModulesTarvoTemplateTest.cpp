// labels: core
// The gas-model template's arithmetic: class averages, template points from the two maps, the
// merge into the model and the map trends. Expected values are worked out by hand from the
// least-squares formulas on small maps whose points lie on known lines.

#include "Modules.Common.h"
#include "Modules.Tarvo.Maps.h"
#include "Modules.Tarvo.Template.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

TDoubleModelPoints Model(std::initializer_list<TDoubleModelPoint> Points) {
    TDoubleModelPoints model;
    model.fill({65535, 65535});
    std::copy(Points.begin(), Points.end(), model.begin());
    return model;
}

void ExpectPoint(const TDoubleModelPoint& Actual, double Tb, double Tg) {
    EXPECT_NEAR(Actual.Tb, Tb, 1e-9);
    EXPECT_NEAR(Actual.Tg, Tg, 1e-9);
}

TEST(ModelTemplate, ClassAveragesFromRecordedPoints) {
    TModuleCommon common;
    TVariableList list;
    std::vector<TMapPoint*> points;
    for (int i = 0; i < 3; ++i) {
        points.push_back(TMapPoint::Create(&list, QStringLiteral("P%1_").arg(i)));
    }
    points[0]->FPcolClass->SetIntValue(2);
    points[0]->FTb->SetDoubleValue(4);
    points[0]->FLocalPcol->SetDoubleValue(0.25);
    points[1]->FPcolClass->SetIntValue(2);
    points[1]->FTb->SetDoubleValue(6);
    points[1]->FLocalPcol->SetDoubleValue(0.3);
    points[2]->FPcolClass->SetIntValue(5);
    const std::vector<TRecordedMapPoint> recorded = RecordedMapPoints(points, 2);
    ASSERT_EQ(recorded.size(), 2u);  // only the recorded ones

    std::vector<TRecordedMapPoint> all = recorded;
    all.push_back({.PcolClass = 5, .LocalPcol = 0.45, .Tb = 8});
    all.push_back({.PcolClass = 200, .LocalPcol = 9, .Tb = 9});  // no such class
    TMapClassAverages classes;
    classes[7] = {.Tb = 1, .Pcol = 1, .Count = 1};
    CalculateClassAverages(all, classes);
    EXPECT_NEAR(classes[2].Tb, 5, 1e-9);
    EXPECT_NEAR(classes[2].Pcol, 0.3, 1e-6);  // the last point's pressure
    EXPECT_EQ(classes[2].Count, 2);
    EXPECT_EQ(classes[5].Count, 1);
    EXPECT_EQ(classes[7].Count, 0);
    int total = 0;
    for (const TMapClassAverage& c : classes) {
        total += c.Count;
    }
    EXPECT_EQ(total, 3);
}

TEST(ModelTemplate, LineAndOutlier) {
    // Tb = 10 Pcol + 1 exactly.
    const std::vector<TRecordedMapPoint> onLine = {{.PcolClass = 0, .LocalPcol = 0.2, .Tb = 3},
                                                   {.PcolClass = 1, .LocalPcol = 0.4, .Tb = 5},
                                                   {.PcolClass = 2, .LocalPcol = 0.6, .Tb = 7}};
    const TMapLine line = FitMapLine(onLine);
    EXPECT_NEAR(line.Slope, 10, 1e-9);
    EXPECT_NEAR(line.Intercept, 1, 1e-9);
    // One pressure only: no line.
    const TMapLine none = FitMapLine(std::vector<TRecordedMapPoint>{
        {.PcolClass = 0, .LocalPcol = 0.2, .Tb = 3}, {.PcolClass = 0, .LocalPcol = 0.2, .Tb = 4}});
    EXPECT_EQ(none.Slope, 0);
    EXPECT_EQ(none.Intercept, 0);

    TMapClassAverages classes{};
    classes[1] = {.Tb = 5.5, .Pcol = 0.4, .Count = 1};  // 0.25 off
    classes[3] = {.Tb = 9, .Pcol = 0.6, .Count = 1};    // 4 off
    classes[6] = {.Tb = 20, .Pcol = 0.5, .Count = 0};   // no points
    classes[8] = {.Tb = 30, .Pcol = 0.5, .Count = 2};   // beyond the limit below
    EXPECT_EQ(FindOutlierClass(classes, line, 80), 8);
    EXPECT_EQ(FindOutlierClass(classes, line, 8), 3);
    EXPECT_EQ(FindOutlierClass(classes, line, 3), 1);
    EXPECT_EQ(FindOutlierClass(TMapClassAverages{}, line, 80), 0);
}

TEST(ModelTemplate, GasTimeFromTheModel) {
    const TDoubleModelPoints model = Model({{1, 1.5}, {2, 3}, {4, 6}, {6, 9}, {8, 12}});
    struct {
        double Tb;
        int LastIdx;
        double Tg;
    } const cases[] = {
        {0.5, 4, 0.75},  // below the first point: the first segment extended
        {4, 4, 6},      {4.5, 4, 6.75},
        {7, 4, 10.5},   {9, 4, 13.5},  // above the last point: the last segment extended
        {9, 2, 13.5},                  // only the first three points count
        {5, 0, 1.5},                   // a single point
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Tb);
        EXPECT_NEAR(ModelGasTime(model, c.LastIdx, c.Tb), c.Tg, 1e-9);
    }
}

TEST(ModelTemplate, TemplatePointsFromBothMaps) {
    // Petrol: Tb = 10 Pcol + 1 for classes 0..4, class 5 far off (the outlier).
    const std::vector<TRecordedMapPoint> petrol = {
        {.PcolClass = 0, .LocalPcol = 0.2, .Tb = 3}, {.PcolClass = 1, .LocalPcol = 0.3, .Tb = 4},
        {.PcolClass = 2, .LocalPcol = 0.4, .Tb = 5}, {.PcolClass = 3, .LocalPcol = 0.5, .Tb = 6},
        {.PcolClass = 4, .LocalPcol = 0.6, .Tb = 7}, {.PcolClass = 5, .LocalPcol = 0.7, .Tb = 20}};
    // Gas: Tb = 5 Pcol + 2 but class 9, far off the line and so the outlier, though petrol classes
    // lie on both sides of it. Class 7 has petrol classes below it only.
    const std::vector<TRecordedMapPoint> gas = {
        {.PcolClass = 1, .LocalPcol = 0.3, .Tb = 3.5},  {.PcolClass = 2, .LocalPcol = 0.4, .Tb = 4.0},
        {.PcolClass = 3, .LocalPcol = 0.5, .Tb = 4.5},  {.PcolClass = 4, .LocalPcol = 0.6, .Tb = 5.0},
        {.PcolClass = 7, .LocalPcol = 0.72, .Tb = 5.6}, {.PcolClass = 9, .LocalPcol = 0.46, .Tb = 9}};
    const TDoubleModelPoints model = Model({{1, 1.5}, {2, 3}, {4, 6}, {6, 9}, {8, 12}});
    std::array<TDoubleModelPoint, KMapClassCount> templ;
    templ.fill({99, 99});

    const TTemplateResult r = CalculateModMapPoints(petrol, gas, model, 4, templ);
    EXPECT_EQ(r.ModMapClasses, (std::vector<int>{1, 2, 3, 4}));
    ASSERT_EQ(r.ModMap.size(), 4u);
    // The petrol time at the gas class's pressure, and the model's gas time at its petrol time.
    ExpectPoint(r.ModMap[0], 4, 5.25);
    ExpectPoint(r.ModMap[1], 5, 6);
    ExpectPoint(r.ModMap[2], 6, 6.75);
    ExpectPoint(r.ModMap[3], 7, 7.5);
    ExpectPoint(templ[2], 5, 6);
    ExpectPoint(templ[7], 99, 99);
    ExpectPoint(templ[9], 99, 99);
    EXPECT_NEAR(r.Petrol[5].Tb, 20, 1e-9);
    EXPECT_EQ(r.Gas[9].Count, 1);
}

struct TMergeCase {
    const char* Name;
    TDoubleModelPoints Original;
    int LastIdx;
    std::vector<TDoubleModelPoint> ModMap;
    std::vector<TDoubleModelPoint> Expected;  // working points 0 .. expected last index
    std::vector<TDoubleModelPoint> ModPoints;
    int LastFitted;
};

TEST(ModelTemplate, MergeIntoTheModel) {
    const std::vector<TMergeCase> cases = {
        // A model point at 6 lies within 1.5 ms below the largest template Tb (7): no extra point.
        // Point 3 (Tb 6) is fitted on Tg = Tb + 0.5; point 4 (Tb 8) never has template points
        // above it, even after nine widenings, and keeps its time.
        {.Name = "no extension",
         .Original = Model({{0, 0}, {2, 2}, {4, 4}, {6, 6}, {8, 8}}),
         .LastIdx = 4,
         .ModMap = {{5, 5.5}, {5.5, 6}, {6.5, 7}, {7, 7.5}},
         .Expected = {{0, 0}, {2, 2}, {4, 4}, {6, 6.5}, {8, 8}},
         .ModPoints = {{0, 0}, {2, 2}, {4, 4}, {6, 6}, {8, 8}},
         .LastFitted = 3},
        // Point 3 (Tb 8) is the first above the largest template Tb (6): it moves to 5.5 on the line
        // from (4, 4), rounded to (6, 6) in the working points, and is fitted at 5.5 on the line
        // through (5, 5) and (6, 6.5): 5.75. Point 4 then follows the change of point 3: factor
        // 1 + (5.5 - 6) / (8 - 0) = 0.9375.
        {.Name = "point replaced",
         .Original = Model({{0, 0}, {2, 2}, {4, 4}, {8, 8}, {10, 10}}),
         .LastIdx = 4,
         .ModMap = {{5, 5}, {6, 6.5}},
         .Expected = {{0, 0}, {2, 2}, {4, 4}, {6, 5.75}, {10, 9.375}},
         .ModPoints = {{0, 0}, {2, 2}, {4, 4}, {5.5, 5.5}, {10, 10}},
         .LastFitted = 3},
        // The last point is the first above: a point is inserted before it.
        {.Name = "point inserted",
         .Original = Model({{0, 0}, {2, 2}, {4, 4}, {8, 8}}),
         .LastIdx = 3,
         .ModMap = {{5, 5}, {6, 6.5}},
         .Expected = {{0, 0}, {2, 2}, {4, 4}, {6, 5.75}, {8, 7.5}},
         .ModPoints = {{0, 0}, {2, 2}, {4, 4}, {5.5, 5.5}, {8, 8}},
         .LastFitted = 3},
        // Nothing to fit: the model is taken over as it is.
        {.Name = "no template points",
         .Original = Model({{0, 0}, {2, 2}, {4, 4}, {8, 8}}),
         .LastIdx = 3,
         .ModMap = {},
         .Expected = {{0, 0}, {2, 2}, {4, 4}, {8, 8}, {65535, 65535}},
         .ModPoints = {{0, 0}, {2, 2}, {4, 4}, {8, 8}},
         .LastFitted = -1},
    };
    for (const TMergeCase& c : cases) {
        SCOPED_TRACE(c.Name);
        TDoubleModelPoints working = Model({});
        const TMergeResult r = MergeTemplateIntoModel(c.Original, c.LastIdx, c.ModMap, working);
        EXPECT_EQ(r.LastFitted, c.LastFitted);
        ASSERT_EQ(r.ModPoints.size(), c.ModPoints.size());
        for (std::size_t i = 0; i < c.ModPoints.size(); ++i) {
            ExpectPoint(r.ModPoints[i], c.ModPoints[i].Tb, c.ModPoints[i].Tg);
        }
        for (std::size_t i = 0; i < c.Expected.size(); ++i) {
            SCOPED_TRACE(i);
            ExpectPoint(working[i], c.Expected[i].Tb, c.Expected[i].Tg);
        }
        ExpectPoint(working[14], 65535, 65535);
    }
}

TEST(ModelTemplate, FullModelGetsNoInsertedPoint) {
    TDoubleModelPoints original;
    for (int i = 0; i < 14; ++i) {
        original[static_cast<std::size_t>(i)] = {static_cast<double>(i), static_cast<double>(i)};
    }
    original[14] = {30, 30};
    TDoubleModelPoints working = Model({});
    const TMergeResult r = MergeTemplateIntoModel(original, 14, {{19, 19}, {20, 20}}, working);
    EXPECT_EQ(r.LastIdx, 14);
    EXPECT_EQ(r.ModPoints.size(), 15u);
    EXPECT_EQ(working[14].Tb, 30);
    EXPECT_EQ(working[13].Tb, 13);
}

std::vector<TRecordedMapPoint> Spread(int Count, double From, double To, double (*Pcol)(double)) {
    std::vector<TRecordedMapPoint> points;
    for (int i = 0; i < Count; ++i) {
        const double tb = From + (To - From) * i / (Count - 1);
        points.push_back({.PcolClass = i, .LocalPcol = Pcol(tb), .Tb = tb});
    }
    return points;
}

double Cubic(double X) {
    return 0.002 * X * X * X - 0.03 * X * X + 0.2 * X + 0.1;
}

TEST(ModelTemplate, Trends) {
    const auto trend = CalculateTrend(Spread(15, 3, 11, &Cubic));
    ASSERT_EQ(trend.size(), 9u);  // 3, 4, ..., 11
    for (std::size_t i = 0; i < trend.size(); ++i) {
        const double x = 3.0 + static_cast<double>(i);
        EXPECT_DOUBLE_EQ(trend[i].Tb, x);
        EXPECT_NEAR(trend[i].Tg, Cubic(x), 1e-6);
    }
    EXPECT_NEAR(trend[2].Tg, 0.6, 1e-6);  // 0.25 - 0.75 + 1 + 0.1 at 5 ms

    EXPECT_TRUE(CalculateTrend(Spread(10, 3, 11, &Cubic)).empty());
    EXPECT_TRUE(CalculateTrend(Spread(15, 3, 7.9, &Cubic)).empty());
    // A span of 6.5 ms rounds to 6 (half to even): 7 points.
    EXPECT_EQ(CalculateTrend(Spread(15, 2, 8.5, &Cubic)).size(), 7u);
}

}  // namespace

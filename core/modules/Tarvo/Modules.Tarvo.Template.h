#pragma once
// The arithmetic of the gas-model template: from the recorded petrol and gas maps it derives
// template points (petrol time, gas time) per manifold-pressure class, merges them into the model's
// points, and fits the cubic trends the model chart draws. Everything here works on plain numbers;
// the template object over the UI state gathers them from its variables. Pure and thread-safe.
//
// Times are ms, pressures bar. A model has at most 15 points; a map has 80 pressure classes.

#include <array>
#include <cstdint>
#include <functional>
#include <span>
#include <vector>

class TMapPoint;

inline constexpr int KModelPointCount = 15;
inline constexpr int KMapClassCount = 80;

struct TDoubleModelPoint {
    double Tb = 0;
    double Tg = 0;
    bool operator==(const TDoubleModelPoint&) const = default;
};

using TDoubleModelPoints = std::array<TDoubleModelPoint, KModelPointCount>;

// One recorded map point as the template reads it.
struct TRecordedMapPoint {
    int PcolClass = 0;
    double LocalPcol = 0;
    double Tb = 0;
};

// The average of one pressure class of a map.
struct TMapClassAverage {
    double Tb = 0;
    double Pcol = 0;
    int Count = 0;
};

using TMapClassAverages = std::array<TMapClassAverage, KMapClassCount>;

// The first Count points of a map (Count is clamped to the points given).
std::vector<TRecordedMapPoint> RecordedMapPoints(std::span<TMapPoint* const> Points, int Count);

// Per class: the last point's pressure, the average petrol time and the number of points. A class
// byte beyond the 80 classes is not a class: its point is left out.
void CalculateClassAverages(std::span<const TRecordedMapPoint> Points, TMapClassAverages& Classes);

// The least-squares line Tb = Slope * Pcol + Intercept; both 0 when the points do not span a line.
struct TMapLine {
    double Slope = 0;
    double Intercept = 0;
};
TMapLine FitMapLine(std::span<const TRecordedMapPoint> Points);

// Among classes 0 .. ClassLimit - 1 with points, the one farthest from the line (squared residual,
// strictly largest wins); 0 when none is off the line.
int FindOutlierClass(const TMapClassAverages& Classes, const TMapLine& Line, int ClassLimit);

// The gas time of the model at Tb on the segment whose end is the first point beyond Tb
// (extrapolated on the first segment below it, on the last one above it).
double ModelGasTime(const TDoubleModelPoints& Model, int LastIdx, double Tb);

// The template points: the class averages of both maps, then for every gas class (but the gas
// outlier) the petrol time that the petrol classes within 0.15 bar give at its pressure, paired
// with the model's gas time at its petrol time. Template[k] is replaced for every class that gets a
// point; those points are returned in class order. Classes without petrol classes on both sides
// keep their previous template values.
struct TTemplateResult {
    TMapClassAverages Petrol;
    TMapClassAverages Gas;
    std::vector<TDoubleModelPoint> ModMap;
    std::vector<int> ModMapClasses;
};
TTemplateResult CalculateModMapPoints(std::span<const TRecordedMapPoint> PetrolPoints,
                                      std::span<const TRecordedMapPoint> GasPoints,
                                      const TDoubleModelPoints& OriginalModel, int OriginalModelLastIdx,
                                      std::array<TDoubleModelPoint, KMapClassCount>& Template);

// Merges template points into a model. Working holds the local model points on entry and the merged
// points on return; points 0 .. OriginalModelLastIdx are first taken from OriginalModel, a point may
// be inserted below the template's largest petrol time, and points 3 onwards are refitted from the
// template points near them.
struct TMergeResult {
    std::vector<TDoubleModelPoint> ModPoints;  // the working copy of the original model
    int LastIdx = 0;                           // index of the last model point after an insertion
    int LastFitted = -1;                       // -1: no point was refitted
};
TMergeResult MergeTemplateIntoModel(const TDoubleModelPoints& OriginalModel, int OriginalModelLastIdx,
                                    const std::vector<TDoubleModelPoint>& ModMap,
                                    TDoubleModelPoints& Working);

// The cubic Pcol(Tb) through the recorded points, sampled at every whole ms from the smallest
// petrol time: empty with fewer than 15 points or when they span less than 5 ms.
std::vector<TDoubleModelPoint> CalculateTrend(std::span<const TRecordedMapPoint> Points);
